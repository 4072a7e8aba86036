#include "qv_orbisk/chart/panels/indicator_panel_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/chart/panels/indicator_panel_fixture.h"
#include "qv_orbisk/chart/panels/tool_panel_constants.h"

namespace chart_panels {
namespace {

using testing::PanelFormulasTest;

// What the list tells its listener, one line an announcement.
struct ListRecorder : IndicatorInstanceListListener {
  // The optional parts are left out of the line when the pane or the next pane is null, so "show
  // RSI in Ind_RSI" also proves that no following pane was named.
  void OnIndicatorChecked(const PanePtr& pane, const FormulaPtr& formula, bool checked,
                          const PanePtr& next) override {
    lines.push_back(std::string(checked ? "show " : "hide ") + Name(formula) +
                    (pane ? " in " + pane->GetName() : "") +
                    (next ? " before " + next->GetName() : ""));
  }
  void OnIndicatorSelected(const PanePtr&, const FormulaPtr& formula, bool checked) override {
    // A null formula is a valid announcement here: it means that no row is selected, and it is
    // written "none" so that the test can tell it from a named row.
    lines.push_back("select " + (formula ? Name(formula) : std::string("none")) +
                    (checked ? "" : " unchecked"));
  }
  void OnListHeightChanged(int height) override {
    lines.push_back("height " + std::to_string(height));
  }
  void OnIndicatorMoving(const std::string& key, bool done) override {
    lines.push_back(std::string(done ? "moved " : "moving ") + key);
  }
  static std::string Name(const FormulaPtr& formula) {
    return formula ? formula->GetName() : std::string("-");
  }
  std::vector<std::string> lines;
};

class IndicatorRowsTest : public PanelFormulasTest {
 protected:
  // The row height is set before the recorder is attached, so nothing the setting might announce
  // enters the record. With 16 a row, the list height the tests expect is 5 * 16 + 2 = 82.
  void SetUp() override {
    PanelFormulasTest::SetUp();
    rows.SetRowHeight(16);
    rows.attach(&recorder);
  }
  // The recorder is declared after the rows and is therefore destroyed before them. Detaching here
  // makes sure the rows hold no pointer to it by then.
  void TearDown() override { rows.detach(&recorder); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& row : rows.Rows()) names.push_back(row.formula->GetName());
    return names;
  }

  IndicatorInstanceRows rows;
  ListRecorder recorder;
};

// Formulas go in out of order, and the sorted names show that the place comes from the order rules
// and not from the time of adding.
TEST_F(IndicatorRowsTest, MainPaneIndicatorsComeFirstByNameAndPaneIndicatorsBelowThem) {
  rows.AddFormula(main, Create("SAR"));
  rows.AddFormula(main, Create("EMA"));
  rows.AddFormula(main, Create("MA(13)"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"EMA", "MA", "SAR"}));
  // MA was added last and landed between EMA and SAR, so the selection follows the row to index 1
  // and does not stay at the end.
  EXPECT_EQ(rows.GetSelection(), 1) << "the added row is selected";
  EXPECT_EQ(rows.Rows()[1].text, "MA(Close,13)");

  // Index 0 is only a wish: a pane's own indicator may not stand above the three main pane rows,
  // so the row goes to 3, and the returned index is the real place.
  const int at = rows.InsertItem(own, Create("RSI"), 0, true);
  EXPECT_EQ(at, 3);
  EXPECT_EQ(Names(), (std::vector<std::string>{"EMA", "MA", "SAR", "RSI"}));
  // The chart's additions announce nothing but the list's height.
  for (const std::string& line : recorder.lines) EXPECT_EQ(line.rfind("height", 0), 0u) << line;
}

TEST_F(IndicatorRowsTest, MovesKeepTheOrderRulesAndAnnounceAroundTheMove) {
  rows.AddFormula(main, Create("MA(13)"));
  rows.AddFormula(own, Create("RSI"));
  rows.AddFormula(make_formula_panel("Ind_VOL", 0), Create("VOL"));
  // Row 0 is MA in the main pane, rows 1 and 2 are RSI and VOL in panes of their own. The record
  // is cleared next, so the additions do not show up in the expected lines.
  rows.SetSelection(1);
  recorder.lines.clear();

  // The first pane row up: main pane rows stay above, so it lands where it was.
  rows.MoveItem(1, -1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"MA", "RSI", "VOL"}));
  EXPECT_EQ(rows.GetSelection(), 1);
  // A move is a removal and a new insertion between "moving" and "moved". Taking RSI out hides it
  // and selects VOL, which slid into its index; putting it back shows it before VOL's pane. The
  // height is announced for both halves and stays 82, with two rows as with three. The key starts
  // with the pane's name.
  const std::vector<std::string> expected = {"moving Ind_RSIRelative Strength Index",
                                             "height 82",
                                             "hide RSI in Ind_RSI",
                                             "select VOL",
                                             "height 82",
                                             "show RSI in Ind_RSI before Ind_VOL",
                                             "moved Ind_RSIRelative Strength Index"};
  EXPECT_EQ(recorder.lines, expected);

  // The last row down and the first up do nothing.
  recorder.lines.clear();
  // The refused moves must not even announce "moving", since a listener would otherwise begin
  // handling a move that has no end.
  rows.MoveItem(2, +1);
  rows.MoveItem(0, -1);
  EXPECT_TRUE(recorder.lines.empty());
  EXPECT_EQ(Names(), (std::vector<std::string>{"MA", "RSI", "VOL"}));

  // A row moved down past another pane row; a hidden row announces no show.
  rows.OnCheckChange(1, false);
  // Cleared after the uncheck, so that its own "hide" line does not become the first line checked
  // below.
  recorder.lines.clear();
  rows.MoveItem(1, +1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"MA", "VOL", "RSI"}));
  EXPECT_EQ(rows.GetSelection(), 2);
  EXPECT_EQ(recorder.lines.front(), "moving Ind_RSIRelative Strength Index");
  // Searching backwards from position 0 can match only at the start of the line, so this asks
  // whether the line begins with "show".
  for (const std::string& line : recorder.lines) EXPECT_NE(line.rfind("show", 0), 0u) << line;
}

TEST_F(IndicatorRowsTest, DeletingAndUncheckingTellTheChartInOrder) {
  // Kept in a variable because the same formula object is deleted, added again, removed and added
  // once more below.
  const auto ma = Create("MA(13)");
  rows.AddFormula(main, ma);
  recorder.lines.clear();
  rows.DeleteItem(0);
  // The height comes first, then the hide, then the empty selection. The height is 82 even for no
  // rows, so the list does not shrink to nothing.
  EXPECT_EQ(recorder.lines,
            (std::vector<std::string>{"height 82", "hide MA in Main", "select none unchecked"}));
  EXPECT_TRUE(rows.Rows().empty());

  // Unchecking keeps the pane, so checking hands the same pane back.
  rows.AddFormula(own, Create("RSI"));
  // MA is a main pane indicator and goes in above RSI, which moves to row 1. That is why the calls
  // below use index 1 for RSI.
  rows.AddFormula(main, ma);
  recorder.lines.clear();
  rows.OnCheckChange(1, false);
  rows.OnCheckChange(1, true);
  EXPECT_EQ(recorder.lines,
            (std::vector<std::string>{"hide RSI in Ind_RSI", "show RSI in Ind_RSI"}));

  // The chart removing a formula unchecks and keeps its row; adding it again
  // only checks it.
  recorder.lines.clear();
  // Only a selection line is expected and no "hide", because here the chart itself took the
  // formula away and needs no order to do so.
  rows.RemoveFormula(main, ma);
  EXPECT_FALSE(rows.Rows()[0].checked);
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"select MA unchecked"}));
  // The size is checked along with the tick: a second row for the same formula would make it
  // three.
  rows.AddFormula(main, ma);
  EXPECT_TRUE(rows.Rows()[0].checked);
  EXPECT_EQ(rows.Rows().size(), 2u);

  // Deleting the last of three selects the new last.
  rows.AddFormula(make_formula_panel("Ind_VOL", 0), Create("VOL"));
  // Index 2 no longer exists after the deletion, so the selection steps back to 1, the new last
  // row.
  rows.DeleteItem(2);
  EXPECT_EQ(rows.GetSelection(), 1);
}

TEST_F(IndicatorRowsTest, HiddenRowsAreSavedWithTheirPlacesAndComeBackUnchecked) {
  // A, B, C, D with B and D hidden save two entries, Pos 1 and 3.
  const auto a = Create("EMA"), b = Create("MA(21)"), c = Create("SAR");
  const auto d = Create("RSI");
  rows.AddFormula(main, a);
  rows.AddFormula(main, b);
  rows.AddFormula(main, c);
  rows.AddFormula(own, d);
  // Unchecking leaves the row in place, so RSI is still at index 3 for the next call.
  rows.OnCheckChange(1, false);
  rows.OnCheckChange(3, false);
  // The node is the storage shared by the writing and the reading exchange. The flag given to the
  // exchange picks the direction: false saves, true loads.
  auto node = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange out(node, false);
    rows.DoPropExchange(out, library);
  }
  kit::MemoryPropExchange in(node, true);
  auto section = in.GetSection(IndicatorInstanceRows::kSection);
  ASSERT_TRUE(section);
  // The saved entries are read by hand instead of through a second list, so the stored form itself
  // is checked and not just that saving and loading agree with each other.
  auto list = section->GetEnumerator(IndicatorInstanceRows::kEntry);
  ASSERT_EQ(list.Begin(), 2u);
  std::vector<std::pair<int, std::string>> saved;
  for (std::size_t i = 0; i < 2; ++i) {
    auto entry = list.Item(i);
    // Starting at -1, with -1 as the default as well, makes a missing "Pos" appear as -1, which
    // cannot be mistaken for row 0.
    int pos = -1;
    std::string text;
    entry->Exchange("Pos", pos, -1);
    entry->Exchange("Text", text);
    saved.emplace_back(pos, text);
  }
  EXPECT_EQ(saved, (std::vector<std::pair<int, std::string>>{{1, "MA(Close,21)"}, {3, "RSI"}}));

  // Loaded into a chart that shows three rows: Pos 1 goes in at its place;
  // Pos 3 is past nothing here, but an entry past the rows is kept at the
  // end rather than lost.
  IndicatorInstanceRows reopened;
  reopened.AddFormula(main, Create("EMA"));
  reopened.AddFormula(main, Create("SAR"));
  {
    auto far = std::make_shared<kit::PropNode>();
    kit::MemoryPropExchange write(far, false);
    auto farSection = write.GetSection(IndicatorInstanceRows::kSection);
    auto farList = farSection->GetEnumerator(IndicatorInstanceRows::kEntry);
    // When writing, the number of entries is given up front; when reading, the same call without a
    // number returned how many there are.
    farList.Begin(3);
    // Traced from the rows EMA, SAR: MA(21) goes in at 1 and gives EMA, MA, SAR; Pos 5 is beyond
    // those three, so RSI is appended as row 3; NOSUCH has a usable place but no formula of that
    // name, so it leaves no row at all.
    const std::pair<int, std::string> entries[] = {{1, "MA(21)"}, {5, "RSI"}, {0, "NOSUCH(1)"}};
    for (std::size_t i = 0; i < 3; ++i) {
      auto entry = farList.Item(i);
      int pos = entries[i].first;
      std::string text = entries[i].second;
      entry->Exchange("Pos", pos);
      entry->Exchange("Text", text);
    }
    kit::MemoryPropExchange read(far, true);
    reopened.DoPropExchange(read, library);
  }
  std::vector<std::pair<std::string, bool>> shown;
  for (const auto& row : reopened.Rows()) shown.emplace_back(row.text, row.checked);
  // The restored row shows "MA(21)", the text as stored, and not the "MA(Close,21)" an added
  // formula shows.
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{
                       {"EMA", true}, {"MA(21)", false}, {"SAR", true}, {"RSI", false}}));
  EXPECT_FALSE(reopened.Rows()[3].pane) << "no pane until first shown";
}

// ---- the property page -------------------------------------------------------

struct PageOwner : IndicatorPropertiesOwner {
  void OnFormulaParametersChanged(const FormulaPtr&) override { ++parameters; }
  void OnFormulaAttributesChanged(const FormulaPtr&) override { ++attributes; }
  int parameters = 0;
  int attributes = 0;
};

// The owner is declared before the page because the page is constructed with it. The outputs are
// looked up when a formula is shown, as the tests fill the map only after the page exists.
class IndicatorPageTest : public PanelFormulasTest {
 protected:
  // The captions of a row's children, "(hidden)" after hidden ones.
  static std::vector<std::string> Captions(const PageItem& item) {
    std::vector<std::string> captions;
    for (const auto& child : item.children)
      captions.push_back(child->caption + (child->hidden ? " (hidden)" : ""));
    return captions;
  }
  static std::vector<std::string> Categories(const PageTree& page) {
    std::vector<std::string> captions;
    for (const auto& category : page.Categories()) captions.push_back(category->caption);
    return captions;
  }

  PageOwner owner;
  IndicatorProperties page{owner, Outputs()};
};

TEST_F(IndicatorPageTest, OutputsAreShownByTheirDrawingKinds) {
  const auto ma = Create("MA(13)");
  // No outputs: an empty page, though the formula has parameters.
  EXPECT_FALSE(page.SetFormula(ma, main));
  // The result of SetFormula is false when there is nothing to show, as here, and also when the
  // same pair is only refreshed; true means that the page was built anew.
  EXPECT_TRUE(page.Page().Empty());

  // Only signals: "Components" empty and "Signals" below it.
  const auto sar = Create("SAR");
  // The named icon gets a row with its name, the unnamed shape a plain "Visibility" row, and the
  // text output gets none, which is why three outputs give two rows.
  outputs[sar] = {Output("Buy", kDrawIcon), Output("", kDrawShape), Output("T", kDrawText)};
  EXPECT_TRUE(page.SetFormula(sar, main));
  EXPECT_EQ(Categories(page.Page()), (std::vector<std::string>{"Components", "Signals"}));
  EXPECT_TRUE(page.Page().Categories()[0]->children.empty());
  EXPECT_EQ(Captions(*page.Page().Categories()[1]),
            (std::vector<std::string>{"Buy", "Visibility"}));
  EXPECT_FALSE(page.Page().Categories()[1]->children[0]->bold) << "a named ICON is not bold";

  // A named LINE in bold with its rows below it; an unnamed one's rows in
  // the category; a stick's shift but no line.
  auto line = Output("MA1", kDrawLine);
  // An invisible output shows the text "Invisible" and stays closed, a width of 1.5 must survive
  // as the spin value, and with line style 7 the "Line Style" row is present but hidden.
  line->visualAttribute.visible = false;
  line->visualAttribute.width = 1.5f;
  line->visualAttribute.lineStyle = 7;
  outputs[ma] = {line, Output("", kDrawVolStick)};
  ASSERT_TRUE(page.SetFormula(ma, main));
  EXPECT_EQ(Categories(page.Page()), (std::vector<std::string>{"Parameters", "Components"}));
  EXPECT_EQ(Captions(*page.Page().Categories()[0]), (std::vector<std::string>{"P", "N"}));
  EXPECT_EQ(page.Page().Categories()[0]->children[0]->kind, PageItemKind::kText);
  EXPECT_EQ(page.Page().Categories()[0]->children[0]->text, "Close");
  EXPECT_EQ(page.Page().Categories()[0]->children[1]->kind, PageItemKind::kSpin);
  const PageItem& components = *page.Page().Categories()[1];
  // "MA1" is the named line with its rows nested inside. The other three captions belong to the
  // unnamed stick and stand directly in the category, without weight or style.
  EXPECT_EQ(Captions(components),
            (std::vector<std::string>{"MA1", "Visibility", "Horizontal Shift", "Line Color"}));
  const PageItem& named = *components.children[0];
  EXPECT_TRUE(named.bold);
  EXPECT_EQ(named.text, "Invisible");
  EXPECT_EQ(named.description, "Visibility");
  EXPECT_FALSE(named.expanded) << "an invisible output stays closed";
  EXPECT_EQ(Captions(named), (std::vector<std::string>{"Horizontal Shift", "Line Weight",
                                                       "Line Style (hidden)", "Line Color"}));
  const PageItem& shift = *named.children[0];
  const PageItem& weight = *named.children[1];
  EXPECT_EQ((std::vector<double>{shift.minimum, shift.maximum, shift.step}),
            (std::vector<double>{-100, 100, 1}));
  // The minimum, maximum and step come first, the current value last. One decimal place is enough
  // for a step of 0.5.
  EXPECT_EQ((std::vector<double>{weight.minimum, weight.maximum, weight.step, weight.number}),
            (std::vector<double>{0, 100, 0.5, 1.5}));
  EXPECT_EQ(weight.decimals, 1);
}

TEST_F(IndicatorPageTest, EditsAreWrittenBackAsAttributeTexts) {
  const auto ma = Create("MA(13)");
  auto line = Output("MA1", kDrawLine);
  // A palette index is set on purpose: picking a colour of one's own must reset it to -1, which
  // the "Line Color" case checks.
  line->visualAttribute.colorIndex = 3;
  line->visualAttribute.colorScripts = {{"Default", ""}, {"Trend", "C > O"}};
  outputs[ma] = {line, Output("Other", kDrawLine)};
  ASSERT_TRUE(page.SetFormula(ma, main));
  // Category 0 holds the parameters, so the outputs are in category 1, and its first child is the
  // block of "MA1".
  PageItem& block = *page.Page().Categories()[1]->children[0];
  PageItem& style = *block.FindChild("Color Style");
  // The "Default" script: the line colour shown, the up/down colours hidden.
  EXPECT_EQ(Captions(style), (std::vector<std::string>{"Up/Down Color (hidden)", "Line Color"}));

  // The number of writes is how many attribute changes the owner hears of for one edit, and the
  // check looks at the resulting attribute.
  struct Case {
    const char* caption;
    void (*edit)(PageItem&);
    int writes;
    bool (*check)(const VisualAttribute&);
  };
  // The cases run on one page and one output, so their changes add up. "MA1" stands last and
  // switches the output off, which is why the block reads "Invisible" at the end. Up and down
  // colours are two attributes, hence two writes for one edited row, and a colour of kNoColor is
  // stored as none.
  const Case cases[] = {
      {"Line Weight", [](PageItem& i) { i.number = 2.5; }, 1,
       [](const VisualAttribute& a) { return a.width == 2.5f; }},
      {"Horizontal Shift", [](PageItem& i) { i.number = -7; }, 1,
       [](const VisualAttribute& a) { return a.horizontalDisplacement == -7; }},
      {"Line Style", [](PageItem& i) { i.text = "DOTDASH"; }, 1,
       [](const VisualAttribute& a) { return a.lineStyle == 2; }},
      {"Line Color", [](PageItem& i) { i.colors = {0xFFFF0000}; }, 1,
       [](const VisualAttribute& a) { return a.color.argb == 0xFFFF0000 && a.colorIndex == -1; }},
      {"Up/Down Color",
       [](PageItem& i) {
         i.colors = {0xFF00FF00, kNoColor};
       },
       2,
       [](const VisualAttribute& a) { return a.upColor.argb == 0xFF00FF00 && a.downColor.isNone; }},
      {"MA1", [](PageItem& i) { i.SetChoiceValue(0); }, 1,
       [](const VisualAttribute& a) { return !a.visible; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // "MA1" is the block itself. The others are looked for among its rows first and then under
    // "Color Style", where the colour rows are when an output has scripts.
    PageItem* item = std::string(c.caption) == "MA1" ? &block : block.FindChild(c.caption);
    if (!item) item = style.FindChild(c.caption);
    ASSERT_TRUE(item);
    const int before = owner.attributes;
    c.edit(*item);
    // The call returns a refusal message if there is one, so false means that the edit was taken.
    EXPECT_FALSE(page.OnItemChanged(*item));
    EXPECT_EQ(owner.attributes - before, c.writes);
    EXPECT_TRUE(c.check(line->visualAttribute));
    // The formula keeps the change for later runs; the other output is untouched.
    ASSERT_TRUE(ma->GetVisualAttribute("MA1"));
    // The same check runs twice because the change must reach both the output drawn now and the
    // attribute the formula keeps under the output's name.
    EXPECT_TRUE(c.check(*ma->GetVisualAttribute("MA1")));
    EXPECT_FALSE(ma->GetVisualAttribute("Other"));
  }

  // Another colour script: written, and the next refresh swaps the colour rows.
  PageItem* const upDownBefore = style.FindChild("Up/Down Color");
  style.SetChoiceText("Trend");
  page.OnItemChanged(style);
  EXPECT_EQ(line->visualAttribute.colorScriptName, "Trend");
  EXPECT_FALSE(page.SetFormula(ma, main)) << "the same pair is refreshed in place";
  // The same address proves that the rows were updated and not replaced, so references such as
  // style and block remain usable after a refresh.
  EXPECT_EQ(style.FindChild("Up/Down Color"), upDownBefore);
  EXPECT_EQ(Captions(style), (std::vector<std::string>{"Up/Down Color", "Line Color (hidden)"}));
  EXPECT_EQ(block.text, "Invisible");
}

TEST_F(IndicatorPageTest, ReferenceTimesSwitchBetweenAutoAndCustomToTheSecond) {
  const auto vol = Create("VOL");
  auto profile = Output("V", kDrawVolumeOverPrice);
  outputs[vol] = {profile};
  ASSERT_TRUE(page.SetFormula(vol, own));
  // VOL has no parameters category here, so the components come first, at index 0.
  PageItem& block = *page.Page().Categories()[0]->children[0];
  EXPECT_EQ(Captions(block),
            (std::vector<std::string>{"Line Color", "Date & Time", "Start Date/Time (hidden)",
                                      "End Date/Time (hidden)"}));
  PageItem& mode = *block.FindChild("Date & Time");
  EXPECT_EQ(mode.text, "Auto");

  // Custom: both dates shown and written; 12:34:56 on a day stays 12:34:56.
  const double start = 45000 + (12 * 3600 + 34 * 60 + 56) / 86400.0;
  // Times are days with a fraction: 12:34:56 is 45296 seconds, so start is 45000 + 45296 / 86400,
  // about 45000.52426. Both dates are filled in before the mode is switched, as the switch to
  // custom is what writes them.
  block.FindChild("Start Date/Time")->number = start;
  block.FindChild("End Date/Time")->number = start + 1;
  mode.SetChoiceValue(1);
  page.OnItemChanged(mode);
  EXPECT_EQ(Captions(block), (std::vector<std::string>{"Line Color", "Date & Time",
                                                       "Start Date/Time", "End Date/Time"}));
  // The tolerance is half a second in days, so the time must come back as the same second though
  // not bit for bit.
  EXPECT_NEAR(profile->visualAttribute.refStartTime, start, 0.5 / 86400);
  EXPECT_NEAR(profile->visualAttribute.refEndTime, start + 1, 0.5 / 86400);
  // One notice for each of the two dates.
  EXPECT_EQ(owner.attributes, 2);

  // Auto: hidden again, both written as 0.
  mode.SetChoiceValue(0);
  page.OnItemChanged(mode);
  EXPECT_EQ(profile->visualAttribute.refStartTime, 0);
  EXPECT_EQ(profile->visualAttribute.refEndTime, 0);
  EXPECT_TRUE(block.FindChild("Start Date/Time")->hidden);
  // Eight decimals of a day are steps of about 0.9 milliseconds, fine enough to keep whole seconds
  // exact when the time is carried as text.
  EXPECT_EQ(reference_time_attribute("REFSTARTTIME", 0), "REFSTARTTIME0.00000000");
}

TEST_F(IndicatorPageTest, AParameterThatIsNoNumberOrOutOfRangeIsRefusedAndKept) {
  const auto ma = Create("BAND(13)");
  outputs[ma] = {Output("B1", kDrawLine)};
  ASSERT_TRUE(page.SetFormula(ma, main));
  // Only N is given in "BAND(13)"; K starts from its default of 0.5, the value the refused edit
  // below must leave in place.
  PageItem& n = *page.Page().Categories()[0]->children[0];
  PageItem& k = *page.Page().Categories()[0]->children[1];
  EXPECT_EQ(n.number, 13);

  struct Case {
    PageItem* item;
    const char* typed;
    const char* message;  // none: taken
    double kept;
  };
  // The kept values follow from the cases before: N stays 13 through two refusals and becomes 21
  // only when " 21 " is taken, with the blanks around it ignored. The range is named in the
  // message when the text is a number but lies outside it.
  const Case cases[] = {
      {&n, "abc", "\"N\" takes a number.", 13},
      {&n, "300", "\"N\" takes a number from 1 to 250.", 13},
      {&k, "2.5", "\"K\" takes a number from 0 to 2.", 0.5},
      {&n, " 21 ", nullptr, 21},
      {&k, "1.25", nullptr, 1.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const int before = owner.parameters;
    // The typed text goes into the item's text, and the page turns it into the number. On a
    // refusal the number is still the old one.
    c.item->text = c.typed;
    const std::optional<std::string> refused = page.OnItemChanged(*c.item);
    EXPECT_EQ(refused.value_or("taken"), c.message ? c.message : "taken");
    EXPECT_EQ(c.item->number, c.kept);
    EXPECT_EQ(owner.parameters - before, c.message ? 0 : 1);
    ParameterValue value{c.item->caption, {}};
    // The value goes in empty with just the name set and is filled by the call, so the comparison
    // is with the formula's own parameter and not with what the page shows.
    ASSERT_TRUE(ma->GetParameter(value));
    EXPECT_DOUBLE_EQ(to_double(value.value), c.kept);
  }
  EXPECT_EQ(ma->GetDescription(), "BAND(21,1.25)");
}

// ---- the panel ---------------------------------------------------------------------

struct PanelOwner : IndicatorPanelOwner {
  void ShowIndicator(const PanePtr&, const FormulaPtr& f, bool checked, const PanePtr&) override {
    calls.push_back(std::string(checked ? "show " : "hide ") + f->GetDescription());
  }
  void KeepDrawingsAcrossMove(const std::string&, bool) override {}
  void RecalculatePanel(const PanePtr&, const FormulaPtr& f) override {
    calls.push_back("recalculate " + f->GetDescription());
  }
  void OnFormulaAttributesChanged(const PanePtr&, const FormulaPtr& f) override {
    calls.push_back("redraw " + f->GetDescription());
  }
  void AddFormula(const std::string& text) override {
    calls.push_back("add " + text);
    // The answer comes back inside the call, so the panel gets the new row while it is still
    // asking for it. Without a chart function set, the request is only recorded.
    if (chart) chart(text, false);
  }
  void RebuildFormulaInstances(const std::string& name) override {
    calls.push_back("rebuild " + name);
    if (chart) chart(name, true);
  }
  // The chart behind the frame, when a test needs one: an added formula, or
  // a rebuilt one the chart did not show, comes back as a row.
  std::function<void(const std::string& name, bool rebuild)> chart;
  // Read from a plain field, so a test can take the privilege away and give it back while the
  // panel exists.
  bool HasCustomScriptPrivilege() const override { return privilege; }
  bool privilege = true;
  std::vector<std::string> calls;
};

struct PanelView : IndicatorPanelView {
  void RequestGroupHeight(int group, int height) override { heights.emplace_back(group, height); }
  // Counts pages built anew; a refresh in place leaves the count alone.
  void ShowPage(bool rebuilt) override { rebuilds += rebuilt ? 1 : 0; }
  std::vector<std::pair<int, int>> heights;
  int rebuilds = 0;
};

class IndicatorPanelTest : public PanelFormulasTest {
 protected:
  PanelOwner owner;
  PanelView view;
  // Built from the owner and the view, which must therefore be declared above it.
  IndicatorPanelModel panel{owner, view, Outputs()};
};

TEST_F(IndicatorPanelTest, EditNeedsAShownEditableIndicatorAndThePrivilege) {
  const auto ma = Create("MA(13)");
  outputs[ma] = {Output("MA1", kDrawLine)};
  EXPECT_FALSE(panel.IsEditEnabled()) << "no selection";
  panel.AddIndicator(main, ma);
  EXPECT_TRUE(panel.IsEditEnabled());
  EXPECT_EQ(view.rebuilds, 1) << "the added indicator's page";
  // The row stays selected, so this isolates the tick as the reason for refusing the edit.
  panel.Rows().OnCheckChange(0, false);
  EXPECT_FALSE(panel.IsEditEnabled()) << "an unchecked row";
  panel.Rows().OnCheckChange(0, true);
  owner.privilege = false;
  EXPECT_FALSE(panel.IsEditEnabled());
  owner.privilege = true;
  ma->SetEditable(false);
  EXPECT_FALSE(panel.IsEditEnabled()) << "a definition that is not enabled";

  // An edit on the page reaches the chart: a parameter recalculates, a
  // style redraws; the row shows the new description.
  owner.calls.clear();
  // The definition is still not editable at this point, yet the page takes the change: the edit
  // check does not govern the parameters and styles. Child 0 is P and child 1 is N.
  PageItem& n = *panel.Properties().Page().Categories()[0]->children[1];
  n.number = 21;
  panel.OnItemChanged(n);
  EXPECT_EQ(panel.Rows().Rows()[0].text, "MA(Close,21)");
  PageItem& weight =
      *panel.Properties().Page().Categories()[1]->children[0]->FindChild("Line Weight");
  weight.number = 3;
  panel.OnItemChanged(weight);
  // The recorded description already has 21, so the formula is changed before the owner is asked
  // to recalculate.
  EXPECT_EQ(owner.calls,
            (std::vector<std::string>{"recalculate MA(Close,21)", "redraw MA(Close,21)"}));
}

TEST_F(IndicatorPanelTest, TheFormulaDialogsChangesReachTheList) {
  panel.AddIndicator(main, Create("MA(13)"));
  panel.AddIndicator(main, Create("MA(26)"));
  panel.AddIndicator(own, Create("RSI"));
  owner.calls.clear();
  // Saved under the same name: nothing removed, the instances made again.
  panel.OnFormulaListChanged("MA", "MA", false);
  EXPECT_EQ(panel.Rows().Rows().size(), 3u);
  // Deleted: both rows of MA go, RSI stays.
  panel.OnFormulaListChanged("MA", "", true);
  ASSERT_EQ(panel.Rows().Rows().size(), 1u);
  EXPECT_EQ(panel.Rows().Rows()[0].formula->GetName(), "RSI");
  // Saving gives a single "rebuild", while deleting hides the rows one by one, the later added
  // MA(26) first, with no rebuild.
  EXPECT_EQ(owner.calls,
            (std::vector<std::string>{"rebuild MA", "hide MA(Close,26)", "hide MA(Close,13)"}));
}

TEST_F(IndicatorPanelTest, AScriptSavedInTheDialogIsOnTheChartOnce) {
  // Counts afresh at each use, because the chart function below asks for the number in the middle
  // of a step.
  const auto count = [&] {
    return std::count_if(panel.Rows().Rows().begin(), panel.Rows().Rows().end(),
                         [](const auto& row) { return row.formula->GetName() == "MA"; });
  };
  // An added formula brings a row every time; a rebuilt one does so only when no MA row exists
  // yet.
  owner.chart = [&](const std::string& name, bool rebuild) {
    if (!rebuild || count() == 0) panel.AddIndicator(main, Create(name));
  };
  // Steps: "new" saves a script not stored before, "save" a stored one,
  // "ok" picks it, "open" opens the dialog again.
  struct Case {
    const char* path;
    bool onChart;
    std::vector<std::string> steps;
    long panes;
  };
  // In "New, Save, OK" the save rebuilds MA, the chart has none and adds it, and the OK that
  // follows is held back: 1. A second OK is no longer held back and gives 2. Opening the dialog
  // again forgets the earlier save, so its OK also gives 2.
  const Case cases[] = {
      {"New, Save, OK", false, {"new", "ok"}, 1},
      {"New, Save, Cancel", false, {"new"}, 1},
      {"Edit of the shown script, Save, OK", true, {"save", "ok"}, 1},
      {"New, Save twice, OK", false, {"new", "save", "ok"}, 1},
      {"a second OK asks for another", false, {"new", "ok", "ok"}, 2},
      {"OK without a save", true, {"ok"}, 2},
      {"saved in an earlier dialog", false, {"new", "open", "ok"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Clearing the rows and beginning a dialog give each case a fresh start, free of rows and
    // remembered saves from the one before.
    panel.Rows().Clear();
    panel.BeginFormulaDialog();
    if (c.onChart) panel.AddIndicator(main, Create("MA(13)"));
    for (const std::string& step : c.steps) {
      if (step == "ok") panel.OnFormulaChosen("MA");
      if (step == "open") panel.BeginFormulaDialog();
      if (step == "new" || step == "save")
        panel.OnFormulaListChanged(step == "new" ? "" : "MA", "MA", false);
    }
    EXPECT_EQ(count(), c.panes);
  }
  // Another formula's OK is not held back by a saved one.
  panel.BeginFormulaDialog();
  panel.OnFormulaListChanged("", "MA", false);
  owner.calls.clear();
  panel.OnFormulaChosen("RSI");
  // The chart function adds a row for RSI as well, but a row that comes from the chart makes no
  // "show" call, so "add RSI" stands alone.
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"add RSI"}));
}

TEST_F(IndicatorPanelTest, GroupHeightsAndDefaultsWithoutAShownIndicator) {
  // Without a toolbar the list's heights leave group 0 alone.
  panel.AddIndicator(own, Create("RSI"));
  panel.Rows().OnResize();
  for (const auto& [group, height] : view.heights) EXPECT_NE(group, kIndicatorListGroup);
  panel.SetToolbarHeight(24);
  panel.Rows().OnResize();
  // One row is in the list, yet the height is that of five: 24 for the toolbar plus 5 * 16 + 2,
  // together 106.
  EXPECT_EQ(view.heights.back(), (std::pair<int, int>{kIndicatorListGroup, 24 + 5 * 16 + 2}));

  int stored = 0;
  panel.Properties().SetDefaultStore([&](const FormulaPtr&) { ++stored; });
  // RSI is selected, but a formula without outputs has no page, so the save is refused and the
  // store is not called.
  EXPECT_FALSE(panel.Properties().SaveAsDefault()) << "RSI has no outputs: nothing shown";
  const auto ma = Create("MA(13)");
  outputs[ma] = {Output("MA1", kDrawLine)};
  panel.AddIndicator(main, ma);
  EXPECT_TRUE(panel.Properties().SaveAsDefault());
  EXPECT_EQ(stored, 1);
  // Page height: the row height times the shown rows plus one.
  EXPECT_EQ(view.heights.back().first, kIndicatorPropertiesGroup);
  // The last request belongs to the page and not to the list, so adding a shown indicator sizes
  // the page after the list.
  EXPECT_EQ(view.heights.back().second, 20 * (panel.Properties().Page().VisibleRowCount() + 1));
}

}  // namespace
}  // namespace chart_panels
