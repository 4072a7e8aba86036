/*
 * Drives the comparison panel without windows, with a recorder standing in for both the chart
 * frame and the view. A fixture builds a main formula and compared ones from a small formula
 * library and supplies their outputs from a map, so a test can change a name or a source and
 * refresh the panel to see the effect. The tests follow row texts and selection through adding,
 * replacing and deleting, then edits on the style page, then the reference settings. Several clear
 * the recorded calls first, so that the exact list they compare covers just the steps that follow.
 */
#include "qv_orbisk/chart/panels/compare_panel_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qv_orbisk/chart/canvas/formula_panel_fixture.h"
#include "qv_orbisk/chart/panels/indicator_panel_fixture.h"
#include "qv_orbisk/formula/builtin_attributes.h"

namespace chart_panels {
namespace {

// The chart's own price ("MAIN") and compared counters ("Compare").
const char* const kCompareLibrary =
    "<?xml version=\"1.0\"?><Namespaces Name=\"FML\"><Namespace Name=\"Price\" GroupType=\"4\">"
    "<Program Name=\"MAIN\" IsMainView=\"true\"><FullName>Price</FullName>"
    "<Code IsEnabled=\"true\">P : CLOSE;</Code></Program>"
    "<Program Name=\"Compare\" IsMainView=\"true\"><FullName>Compare</FullName>"
    "<Code IsEnabled=\"true\">C : CLOSE;</Code><Params>"
    "<FormulaParam Name=\"StockCode\" DefaultValue=\"\" ParamType=\"string\"/></Params></Program>"
    "</Namespace></Namespaces>";

// Implements both interfaces so that one object can be passed twice to the panel. Owner calls are
// kept as text in the order they came, which lets a test check order as well as content; heights
// keeps the latest request for a group.
struct Recorder : ComparePanelOwner, ComparePanelView {
  void ShowIndicator(const PanePtr&, const FormulaPtr& f, bool checked, const PanePtr&) override {
    calls.push_back(std::string(checked ? "show " : "hide ") + f->GetDescription());
  }
  void ResetRelativeScale() override { calls.push_back("linear"); }
  void AddComparison(const std::string& code) override { calls.push_back("compare " + code); }
  void OnFormulaAttributesChanged(const PanePtr&, const FormulaPtr& f) override {
    calls.push_back("redraw " + f->GetDescription());
  }
  void RecalculatePanel(const PanePtr& pane) override {
    calls.push_back("recalculate " + pane->GetName());
  }
  void RequestGroupHeight(int group, int height) override { heights[group] = height; }
  void ShowPage(int, bool) override {}
  std::vector<std::string> calls;
  std::map<int, int> heights;
};

// The pane called main and the outputs map come from the base fixture. The map is what the panel
// reads through Outputs(), so replacing an entry acts like a new calculation.
class ComparePanelTest : public testing::PanelFormulasTest {
 protected:
  void SetUp() override {
    PanelFormulasTest::SetUp();
    ASSERT_TRUE(library.ReadNamespaces(kCompareLibrary));
    price = Create("MAIN");
    outputs[price] = {Named("P", "Own Co")};
  }
  // The caption is stored as a std::string because GetRowText asks for exactly that type; a plain
  // character pointer would be passed over.
  std::shared_ptr<FormulaData> Named(const std::string& output, const std::string& caption) {
    auto data = Output(output, kDrawStock);
    data->attributeObjects[attribute_object::kInstrumentName] = caption;
    return data;
  }
  // The code parameter shows up in the formula's description, so recorded calls and unnamed rows
  // read "Compare(A1)".
  FormulaPtr Counter(const std::string& code) {
    auto formula = Create("Compare");
    formula->SetParameter({"StockCode", code});
    outputs[formula] = {Named("C", code + " Co")};
    return formula;
  }
  // Reads all stored rows, the chooser's "Dummy" included, so the expected lists also pin its
  // place at the end.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& row : panel.Rows().Rows()) texts.push_back(row.text);
    return texts;
  }

  FormulaPtr price;
  Recorder recorder;
  // Declared after the recorder because the panel keeps references to it: members are built in
  // this order and destroyed in reverse.
  ComparePanelModel panel{recorder, recorder, Outputs()};
};

TEST_F(ComparePanelTest, TheMainRowIsFixedAndComparisonsGoAboveTheChooser) {
  panel.AddComparison(main, price);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Own Co", "Dummy"}));
  EXPECT_EQ(panel.Rows().GetSelection(), 0);
  EXPECT_TRUE(panel.Rows().Rows()[0].checked);
  EXPECT_TRUE(CompInstanceRows::IsFixedItem(0));
  EXPECT_TRUE(panel.Rows().IsChooserRow(1));

  // Its name comes with the first calculation over the counter's bars; a
  // series without it is named by the instrument it was read from (its
  // code while its name is unknown), one of no known instrument by its call.
  const auto first = Counter("A1");
  // Without a name and without a source provider, the row falls back to the call text.
  outputs[first].front()->attributeObjects.clear();
  panel.AddComparison(main, first);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Own Co", "Compare(A1)", "Dummy"}));
  auto source = qv::testing::SeriesProvider::FromCloses({1, 2}, "A1.SI");
  // With the name gone from the source, its code is the next choice.
  source->texts.erase(DataProvider::kName);
  outputs[first].front()->sourceProvider = source;
  panel.Refresh();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Own Co", "A1.SI", "Dummy"}));
  source->texts[DataProvider::kName] = "A1 HOLDINGS";
  panel.Refresh();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Own Co", "A1 HOLDINGS", "Dummy"}));
  // The replacement output carries its own name, which is looked at before any source.
  outputs[first] = {Named("C", "A1 Co")};
  panel.Refresh();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Own Co", "A1 Co", "Dummy"}));
  EXPECT_EQ(panel.Rows().GetSelection(), 1);
  EXPECT_FALSE(panel.Rows().HasNoComparison());

  // A new "MAIN" takes row 0's place; its text follows on the refresh.
  const auto fresh = Create("MAIN");
  outputs[fresh] = {Named("P", "Own Co Ltd")};
  // The new formula is not in the list, but its name sends it to row 0. The list therefore stays
  // at three rows, and row 0 becomes the selection.
  panel.AddComparison(main, fresh);
  EXPECT_EQ(panel.Rows().Rows()[0].formula, fresh);
  EXPECT_EQ(panel.Rows().Rows().size(), 3u);
  panel.Refresh();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Own Co Ltd", "A1 Co", "Dummy"}));

  // The main row's box, delete square, and the chooser's do nothing; the
  // chooser is never selected.
  recorder.calls.clear();
  // The rows are now 0 main, 1 the comparison and 2 the chooser; each of these four acts must
  // return before it reaches a listener.
  panel.Rows().OnCheckChange(0, false);
  panel.Rows().OnDeleteRequest(0);
  panel.Rows().OnDeleteRequest(2);
  panel.Rows().OnSelChange(2);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_TRUE(panel.Rows().Rows()[0].checked);
  EXPECT_EQ(panel.Rows().GetSelection(), 0) << "the new main row was selected";

  // A chosen counter goes to the chart only from a market the user may see.
  panel.Rows().OnCounterChosen("B2", false);
  panel.Rows().OnCounterChosen("B2", true);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"compare B2"}));

  // Deleting the only comparison: the main row selected, the chart linear.
  recorder.calls.clear();
  // Two rows remain, and index 1 is now the chooser, so the selection steps back to 0. The hide
  // call comes before "linear" because the scale is looked at only after the owner has handled the
  // formula.
  panel.Rows().OnDeleteRequest(1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Own Co Ltd", "Dummy"}));
  EXPECT_EQ(panel.Rows().GetSelection(), 0);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"hide Compare(A1)", "linear"}));

  // Emptied, the next addition brings the chooser back.
  panel.ClearComparisons();
  EXPECT_TRUE(panel.Rows().Rows().empty());
  panel.AddComparison(main, price);
  EXPECT_EQ(panel.Rows().Rows().size(), 2u);
}

TEST_F(ComparePanelTest, DeletingOneOfTwoComparisonsKeepsTheRelativeScale) {
  panel.AddComparison(main, price);
  panel.AddComparison(main, Counter("A1"));
  panel.AddComparison(main, Counter("B2"));
  recorder.calls.clear();
  // The rows are main, A1, B2 and the chooser. Removing index 2 leaves A1 in the list, so no
  // "linear" is recorded, and the selection moves from the chooser's new place at 2 back to 1.
  panel.Rows().OnDeleteRequest(2);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"hide Compare(B2)"}));
  EXPECT_EQ(panel.Rows().GetSelection(), 1) << "not the chooser row";
}

TEST_F(ComparePanelTest, EachOutputsRowsWriteToTheirOwnOutput) {
  panel.AddComparison(main, price);
  const auto counter = Create("Compare");
  auto bars = Named("First", "A1 Co");
  auto line = Named("Second", "A1 Co");
  // Style 0 and colour index 4 differ from what the edits below must leave, 5 and -1, so the
  // checks cannot pass on the starting values.
  bars->visualAttribute.stockStyle = 0;
  bars->visualAttribute.colorIndex = 4;
  outputs[counter] = {bars, line};
  panel.AddComparison(main, counter);
  const PageTree& page = panel.Properties().Page();
  ASSERT_EQ(page.Categories().size(), 1u);
  const PageItem& components = *page.Categories()[0];
  // Two outputs with five rows each: children 0 to 4 belong to "First", 5 to 9 to "Second".
  ASSERT_EQ(components.children.size(), 10u);
  EXPECT_EQ(recorder.heights[kComparePropertiesGroup], 20 * 12);

  // Rows of the first block reach the first output, not the last built.
  struct Case {
    // The row is a position in the first block. The lambdas capture nothing, which is what lets
    // them convert to plain function pointers.
    int row;
    void (*edit)(PageItem&);
    bool (*check)(const VisualAttribute&);
  };
  const Case cases[] = {
      {0, [](PageItem& i) { i.SetChoiceValue(0); },
       [](const VisualAttribute& a) { return !a.visible; }},
      {1, [](PageItem& i) { i.SetChoiceText("Hollow Solid Candlestick"); },
       [](const VisualAttribute& a) { return a.stockStyle == 5; }},
      {2, [](PageItem& i) { i.colors = {0xFF0000FF}; },
       [](const VisualAttribute& a) { return a.color.argb == 0xFF0000FF && a.colorIndex == -1; }},
      {3,
       [](PageItem& i) {
         i.colors = {0xFF00FF00, 0xFFFF0000};
       },
       [](const VisualAttribute& a) {
         return a.upColor.argb == 0xFF00FF00 && a.downColor.argb == 0xFFFF0000;
       }},
      {4, [](PageItem& i) { i.number = 1.5; },
       [](const VisualAttribute& a) { return a.width == 1.5f; }},
  };
  // Each edit is made on the row and then reported, as a user's change would be. The cases share
  // one formula, so earlier edits stay in force. The width 1.5 is exact in binary, so comparing it
  // with == is sound.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    PageItem& item = *components.children[c.row];
    c.edit(item);
    panel.OnStyleItemChanged(item);
    EXPECT_TRUE(c.check(bars->visualAttribute));
    // Also shows that the condition does not hold by default, so the line above passes because of
    // the edit.
    EXPECT_FALSE(c.check(line->visualAttribute));
  }
  // The formula itself holds an attribute record only for the output that was written to.
  EXPECT_TRUE(counter->GetVisualAttribute("First"));
  EXPECT_FALSE(counter->GetVisualAttribute("Second"));

  // OHLC bars: the refresh shows and writes the bar colours.
  PageItem& second = *components.children[6];
  // Child 6 is 5 + 1, the stock style row of the second block.
  second.SetChoiceText("OHLC Bars");
  panel.OnStyleItemChanged(second);
  // The refresh switches the caption of the colour row; without it the edit below would go by the
  // old caption and its keywords.
  panel.Refresh();
  // Child 8 is 5 + 3, the up/down colour row of the same output.
  PageItem& pair = *components.children[8];
  EXPECT_EQ(pair.caption, "Up/Down Bar Color");
  // One real colour and one kNoColor, to show that "none" passes through the attribute text as
  // well.
  pair.colors = {0xFF112233, kNoColor};
  panel.OnStyleItemChanged(pair);
  EXPECT_EQ(line->visualAttribute.upBarColor.argb, 0xFF112233u);
  EXPECT_TRUE(line->visualAttribute.downBarColor.isNone);
}

// Both rows sit on the same pane, so the reference is stored once on main, whichever of them is
// selected.
TEST_F(ComparePanelTest, TheReferenceIsAutoOrAChosenDateOfTheSelectedPane) {
  panel.AddComparison(main, price);
  const auto counter = Counter("A1");
  panel.AddComparison(main, counter);
  CompReferenceSettings& reference = panel.Reference();
  // NaN: "Auto" without the date row.
  EXPECT_EQ(reference.FindItem(kReferencePriceItem)->text, "Auto");
  EXPECT_TRUE(reference.FindItem(kReferenceDateItem)->hidden);
  EXPECT_EQ(reference.Page().VisibleRowCount(), 3);

  recorder.calls.clear();
  PageItem& date = *reference.FindItem(kReferenceDateItem);
  // Entered before the switch to "Custom", because that switch reports the number the date row
  // holds: 45000.5 reaches the pane without a separate date edit.
  date.number = 45000.5;
  PageItem& mode = *reference.FindItem(kReferencePriceItem);
  mode.SetChoiceValue(1);
  panel.OnReferenceItemChanged(mode);
  EXPECT_EQ(main->GetReferenceValue(), 45000.5);
  EXPECT_FALSE(date.hidden);
  date.number = 45001.25;
  panel.OnReferenceItemChanged(date);
  EXPECT_EQ(main->GetReferenceValue(), 45001.25);
  PageItem& scale = *reference.FindItem(kVerticalScaleItem);
  // The scale row reports nothing, so the two recalculations come from the mode edit and the date
  // edit.
  panel.OnReferenceItemChanged(scale);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"recalculate Main", "recalculate Main"}));

  // A pane with a date shows "Custom"; back to "Auto" stores NaN.
  panel.SelectComparison(counter);
  EXPECT_EQ(reference.FindItem(kReferencePriceItem)->text, "Custom");
  EXPECT_EQ(reference.FindItem(kReferenceDateItem)->number, 45001.25);
  PageItem& again = *reference.FindItem(kReferencePriceItem);
  again.SetChoiceValue(0);
  panel.OnReferenceItemChanged(again);
  EXPECT_TRUE(std::isnan(main->GetReferenceValue()));

  // Unchecked: the style page empties and the reference is automatic; a
  // change then reaches no pane.
  panel.Rows().OnCheckChange(1, false);
  panel.Rows().OnSelChange(1);
  EXPECT_TRUE(panel.Properties().Page().Empty());
  EXPECT_TRUE(reference.FindItem(kReferenceDateItem)->hidden);
  recorder.calls.clear();
  // The selected row is unchecked, so the value is dropped before a pane is touched or a
  // recalculation requested.
  panel.OnReferenceValueChanged(45002);
  EXPECT_TRUE(recorder.calls.empty());
}

}  // namespace
}  // namespace chart_panels
