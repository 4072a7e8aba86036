/*
 * These tests pin down how a formula pane keeps its formula list, turns their outputs into styled
 * series and reports changes to listeners. Most of them build stub formulas with prepared outputs,
 * add them to a pane, run Calculate with a small provider and then read the outputs back. The
 * fixture's event recorder is attached to the panes it makes, and one map of external counts goes
 * by reference into each calculation, so panes within a test can share listeners. Outputs come
 * back in formula order, which is why many checks pick them by position.
 */
#include "qv_orbisk/chart/canvas/formula_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "qv_orbisk/chart/canvas/chart_canvas_fixture.h"
#include "qv_orbisk/chart/canvas/formula_panel_fixture.h"
#include "qv_orbisk/formula/builtin_attributes.h"

namespace {

using qv::testing::Output;
using qv::testing::PanelEvents;
using qv::testing::SeriesProvider;
using qv::testing::StubFormula;

// Opaque ARGB values. The script word for green means 0xFF008000, whereas the text #00FF00 in a
// later test gives 0xFF00FF00.
constexpr ArgbColor kRed = 0xFFFF0000;
constexpr ArgbColor kGreen = 0xFF008000;
constexpr ArgbColor kBlue = 0xFF0000FF;
const double kNaN = std::nan("");

class FormulaPanelTest : public ::testing::Test {
 protected:
  // The pane is given a pointer to the fixture's recorder. Panes local to a test body are gone
  // before the fixture's members are, so the recorder outlives them.
  std::shared_ptr<FormulaPanel> Pane(const std::string& name = "Main") {
    auto pane = std::make_shared<FormulaPanel>(name, 0, qv::testing::ProbeTheme());
    pane->attach(&events);
    return pane;
  }
  static std::shared_ptr<StubFormula> Stub(std::string name, std::vector<FormulaData> outputs) {
    return std::make_shared<StubFormula>(std::move(name), std::move(outputs));
  }
  PanelEvents events;
  // Shared by the panes of one test; clearing it marks the start of a fresh calculation of all
  // panes.
  FormulaPanel::ExternalCounts counts;
  // Seven bars, with NaN at index 5. Bar counts and per-bar colour counts of 7 in the tests come
  // from here.
  std::shared_ptr<SeriesProvider> provider = SeriesProvider::FromCloses({10, -10, 0, 1, 2, kNaN, 5});
};

TEST_F(FormulaPanelTest, TheFormulaListHoldsEachFormulaOnceAndTellsEveryChange) {
  auto pane = Pane();
  auto a = Stub("A", {}), b = Stub("B", {}), c = Stub("C", {});
  // The second add of the same pointer and the add of null change nothing and send no event, so
  // two formulas remain.
  pane->AddFormula(a);
  pane->AddFormula(a);
  pane->AddFormula(nullptr);
  pane->AddFormula(b);
  EXPECT_EQ(pane->GetFormulaCount(), 2);
  // A formula that is not in the list can be neither removed nor replaced. Both calls return
  // false, and the event list at the end shows no trace of them.
  EXPECT_FALSE(pane->RemoveFormula(c));
  EXPECT_FALSE(pane->ReplaceFormula(c, Stub("D", {})));
  // The replacement goes to the end, whatever the old one's place.
  EXPECT_TRUE(pane->ReplaceFormula(a, c));
  EXPECT_EQ(pane->GetFormulas(), (std::vector<FormulaPanel::FormulaPtr>{b, c}));
  // The search goes by description, "C()" for a stub named C, so the bare name finds nothing.
  EXPECT_EQ(pane->FindFormula("C()"), c);
  EXPECT_EQ(pane->FindFormula("C"), nullptr);
  // Sends one removal per formula in list order, B before C, instead of a single event for the
  // whole list.
  pane->RemoveAllFormulas();
  EXPECT_EQ(pane->GetFormulaCount(), 0);
  EXPECT_EQ(events.seen, (std::vector<std::string>{"added A", "added B", "replaced A by C",
                                                   "removed B", "removed C"}));
}

// Outputs without a colour of their own take the theme's line colours in
// turn; every output with a negative index moves the turn on; an index k
// takes indexed colour k modulo their number.
TEST_F(FormulaPanelTest, ColoursRotateAndIndexedColoursWrap) {
  // The nesting lets a case spread outputs over several formulas, since the colour turn runs on
  // from one formula to the next.
  struct Case {
    const char* what;
    std::vector<std::vector<std::vector<std::string>>> formulas;  // formulas > outputs > words
    std::vector<ArgbColor> expected;
  };
  auto theme = qv::testing::ProbeTheme();
  const auto& line = theme->LineColors;
  const auto& indexed = theme->IndexedColors;
  // In the first case the green output uses up turn 0, so the next formula starts at line colour
  // 1. In the third, the two indexed outputs leave the turn alone and the plain one gets line
  // colour 0. In the last, the index wins over COLORRED.
  const std::vector<Case> cases = {
      {"explicit colour still advances", {{{"COLORGREEN"}}, {{}, {}}}, {kGreen, line[1], line[2]}},
      {"the turn wraps", {{{}, {}, {}, {}, {}, {}, {}, {}}},
       {line[0], line[1], line[2], line[3], line[4], line[5], line[6], line[0]}},
      {"same index, same colour", {{{"COLORINDEX2"}}, {{"COLORINDEX2"}, {}}},
       {indexed[2], indexed[2], line[0]}},
      {"index past the list wraps", {{{"COLORINDEX9", "COLORRED"}}}, {indexed[1]}},
  };
  for (const Case& c : cases) {
    auto pane = Pane();
    // The pane gets the very theme whose lists the cases refer to, so the expected colours and the
    // assigned ones have one source.
    pane->SetTheme(theme);
    for (std::size_t f = 0; f < c.formulas.size(); ++f) {
      std::vector<FormulaData> outs;
      for (const auto& words : c.formulas[f]) outs.push_back(Output("O", {1, 2}, words));
      pane->AddFormula(Stub("F" + std::to_string(f), outs));
    }
    pane->Calculate(provider, counts);
    std::vector<ArgbColor> colours;
    for (const auto& o : pane->GetOutputs()) colours.push_back(o->visualAttribute.color.argb);
    EXPECT_EQ(colours, c.expected) << c.what;
  }
}

// A style the user saved for an output replaces the script's style but keeps
// what only the script sets: alignment, colour scripts and per-bar colours.
TEST_F(FormulaPanelTest, SavedStylesKeepTheScriptsAlignmentAndColourScripts) {
  // Colour and width differ from the saved style and must give way to it, while LEFT, read back as
  // alignment 2, must survive.
  FormulaData scripted = Output("A", {1, 2, 3, 4, 5, 6, 7}, {"COLORRED", "LEFT", "WIDTH1"});
  scripted.visualAttribute.colorScripts = {{"Default", "S : CLOSE;"}};
  FormulaData level = Output("L", {5, 5, 5, 5, 5, 5, 5}, {"HORZLINE", "COLORBLUE"});
  auto formula = Stub("IND", {scripted, level});
  auto saved = std::make_shared<VisualAttribute>();
  saved->color = OptionalColor(kGreen);
  saved->width = 3;
  // Marks 3 as a chosen width. With the flag left on, drawing would take the theme's line width
  // and ignore the number.
  saved->widthIsDefault = false;
  formula->SetVisualAttribute("A", saved);
  // The same style object is saved for both outputs, so any difference in the results comes from
  // the outputs themselves.
  formula->SetVisualAttribute("L", saved);
  auto pane = Pane();
  pane->AddFormula(formula);
  pane->Calculate(provider, counts);
  const auto outs = pane->GetOutputs();
  ASSERT_EQ(outs.size(), 2U);
  const VisualAttribute& a = outs[0]->visualAttribute;
  EXPECT_EQ(a.color.argb, kGreen);
  EXPECT_EQ(a.width, 3);
  EXPECT_EQ(a.horizontalAlignment, 2);
  EXPECT_EQ(a.CurrentColorScript(), "S : CLOSE;");
  // Stops the test here if the count is wrong, because the next check indexes the vector.
  ASSERT_EQ(a.barColors1.size(), 7U);
  EXPECT_EQ(a.barColors1[0], pane->GetTheme()->UpColor);  // the script's 10 at bar 0
  // A level line keeps the script's colour whatever was saved.
  EXPECT_EQ(outs[1]->visualAttribute.color.argb, kBlue);
  EXPECT_EQ(outs[1]->visualAttribute.width, pane->GetTheme()->LineWidth);
}

// The closes 10, -10, 0, 1, 2, NaN, 5 are the colour script's classes.
TEST_F(FormulaPanelTest, ColourScriptsClassifyTheBars) {
  auto theme = qv::testing::ProbeTheme();
  // Border colours that occur nowhere else in the test, so a second colour can be traced to the
  // theme's up or down border.
  theme->UpBorderColor = 0xFF112233;
  theme->DownBorderColor = 0xFF445566;
  // Eight values against seven closes, which gives one bar that the script has no value for. The
  // down colour is set on the output while the up colour is left to the theme, so both sources are
  // tested.
  FormulaData o = Output("A", {1, 2, 3, 4, 5, 6, 7, 8}, {"COLORRED", "DOWNCOLOR#00FF00"});
  o.visualAttribute.colorScripts = {{"Default", "S : CLOSE, COLORBLUE;"}, {"Off", ""}};
  auto pane = Pane();
  pane->SetTheme(theme);
  pane->AddFormula(Stub("IND", {o}));
  pane->Calculate(provider, counts);
  const VisualAttribute& va = pane->GetOutputs()[0]->visualAttribute;
  struct Bar {
    int bar;
    ArgbColor first, second;
  };
  const std::vector<Bar> bars = {
      {0, theme->UpColor, 0xFF112233},  // 10: the theme's up colour (the output has none)
      {1, 0xFF00FF00, 0xFF445566},      // -10: the output's own down colour
      {2, kRed, kNoColor},              // 0: the output's colour
      {3, kBlue, kNoColor},             // 1: the script output's colour
      {4, kRed, kBlue},                 // 2: the second colour only
      {5, kRed, kNoColor},              // NaN: unchanged
      {6, kRed, kNoColor},              // any other value: unchanged
      {7, kRed, kNoColor},              // past the script's values
  };
  ASSERT_EQ(va.barColors1.size(), 8U);
  ASSERT_EQ(va.barColors2.size(), 8U);
  for (const Bar& b : bars) {
    EXPECT_EQ(va.barColors1[b.bar], b.first) << b.bar;
    EXPECT_EQ(va.barColors2[b.bar], b.second) << b.bar;
  }
}

TEST_F(FormulaPanelTest, AColourScriptCompilesOncePerText) {
  // Three values chosen for three classes: 0 leaves the colour, 2 sets the second colour and 10
  // gives the up colour.
  FormulaData a = Output("A", {0, 2, 10});
  a.visualAttribute.colorScripts = {{"Default", "S : THIS_DATA;"}};
  FormulaData broken = Output("B", {1, 2, 3});
  broken.visualAttribute.colorScripts = {{"Default", "S : ;"}};
  auto pane = Pane();
  pane->AddFormula(Stub("IND", {a, a, broken}));
  // Together the formulas give five outputs with two distinct script texts, calculated twice. The
  // count must still be 2, which shows that a text that fails to compile is remembered as well.
  auto again = Stub("IND2", {a, broken});
  pane->AddFormula(again);
  pane->Calculate(provider, counts);
  pane->Calculate(provider, counts);
  EXPECT_EQ(pane->GetCompiledColorScriptCount(), 2U);
  const auto outs = pane->GetOutputs();
  ASSERT_EQ(outs.size(), 5U);
  // The script reads the output itself: 0, 2 and 10 give its own colour, a
  // second colour and the up colour; the script runs over all bars.
  const VisualAttribute& va = outs[0]->visualAttribute;
  // The output has three values but gets seven colours, one per bar of the provider.
  ASSERT_EQ(va.barColors1.size(), 7U);
  EXPECT_EQ(va.barColors1[0], va.color.argb);
  EXPECT_EQ(va.barColors1[1], va.color.argb);
  EXPECT_NE(va.barColors2[1], kNoColor);
  EXPECT_EQ(va.barColors1[2], pane->GetTheme()->UpColor);
  // A script that does not compile leaves no per-bar colours.
  EXPECT_TRUE(outs[2]->visualAttribute.barColors1.empty());
}

TEST_F(FormulaPanelTest, DisplacementThemeDefaultsAndBarColoursOfTheMainFormula) {
  FormulaData price = Output("K", {1, 2, 3}, {"STOCK"});
  // Displacement by 2 puts two NaN values in front: 1, 2, 3 becomes NaN, NaN, 1, 2, 3, hence the
  // size of 5 below. The up colour is given and the down colour is not, so the latter must come
  // from the theme.
  FormulaData shifted = Output("M", {1, 2, 3}, {"HORIZONTALDISPLACEMENT2", "UPCOLORBLUE"});
  FormulaData colours = Output("C", {1, 2, 3});
  // Holds bar colours meant for the price series. The same output sits in a formula before the
  // main one and in one after it; the latter's object must end up on the main formula's output.
  colours.attributeObjects[attribute_object::kFillColors] = std::string("fill");
  auto main = Stub(FormulaPanel::kMainFormulaName, {price});
  auto pane = Pane();
  pane->AddFormula(Stub("BEFORE", {colours}));  // evaluated before the price: ignored
  pane->AddFormula(main);
  pane->AddFormula(Stub("IND", {shifted, colours}));
  pane->Calculate(provider, counts);
  // The order is the early C, the price K, the shifted M and the late C, so index 2 is M.
  const auto outs = pane->GetOutputs();
  ASSERT_EQ(outs.size(), 4U);
  const FormulaData& m = *outs[2];
  ASSERT_EQ(m.values.size(), 5U);
  EXPECT_TRUE(std::isnan(m.values[1]));
  EXPECT_EQ(m.values[2], 1);
  EXPECT_EQ(m.visualAttribute.upColor.argb, kBlue);
  EXPECT_EQ(m.visualAttribute.downColor.argb, pane->GetTheme()->DownColor);
  EXPECT_EQ(m.visualAttribute.width, pane->GetTheme()->LineWidth);
  EXPECT_EQ(pane->GetFormulaOutputs(main).front()->attributeObjects.count(attribute_object::kFillColors), 1U);
  EXPECT_EQ(pane->GetFormulaOf(outs[1]), main);
  EXPECT_EQ(pane->GetFormulaOf(std::make_shared<FormulaData>()), nullptr);
  // The bar count and the time axis follow the provider's seven bars, not the three or five values
  // of the outputs.
  EXPECT_EQ(pane->GetBarCount(), 7);
  EXPECT_EQ(pane->AxisX().GetTimes().size(), 7U);
}

// Two instruments may share a name: the code tells them apart. One listener
// per code serves every pane of a window and tells each pane that shows the
// instrument, through any recalculation of all panes or of one.
TEST_F(FormulaPanelTest, OneListenerPerOtherInstrumentCode) {
  auto x = SeriesProvider::FromCloses({1, 2}, "X1");
  auto y = SeriesProvider::FromCloses({1, 2}, "Y1");
  x->texts[DataProvider::kName] = y->texts[DataProvider::kName] = "Same name";
  // Gives an output a source of its own, other than the provider passed to Calculate, which makes
  // the pane treat it as another instrument.
  auto from = [](const std::shared_ptr<SeriesProvider>& p) {
    FormulaData o = Output("O", {1, 2});
    o.sourceProvider = p;
    return o;
  };
  auto first = Pane("First");
  auto second = Pane("Second");
  // X1 appears twice in this pane and must still give one code, one listener and one event per
  // change. Y1 is shown by both panes, so its single listener has to reach both.
  first->AddFormula(Stub("CMP", {from(x), from(x), from(y)}));
  second->AddFormula(Stub("CMP2", {from(y)}));
  struct Step {
    const char* what;
    // Plain pointers, because the panes belong to the two variables above; the steps must be
    // finished before either is reset.
    std::vector<FormulaPanel*> recalculated;
    bool clearFirst;
  };
  // The panes live on through all steps, so each step starts from the listeners the last one left.
  // Recalculating one pane must not drop or double a listener the other still needs.
  const std::vector<Step> steps = {{"full", {first.get(), second.get()}, true},
                                   {"full again", {first.get(), second.get()}, true},
                                   {"the pane that made the listener", {first.get()}, false},
                                   {"the other pane", {second.get()}, false},
                                   {"full without clearing", {first.get(), second.get()}, false}};
  for (const Step& step : steps) {
    if (step.clearFirst) counts.clear();
    for (FormulaPanel* pane : step.recalculated) pane->Calculate(provider, counts);
    EXPECT_EQ(first->GetExternalCodes(), (std::vector<std::string>{"X1", "Y1"})) << step.what;
    EXPECT_EQ(second->GetExternalCodes(), (std::vector<std::string>{"Y1"})) << step.what;
    EXPECT_EQ(x->ListenerCount(), 1U) << step.what;
    EXPECT_EQ(y->ListenerCount(), 1U) << step.what;
    EXPECT_EQ(counts.size(), 2U) << step.what;
    events.seen.clear();
    // The change of X1 reaches First, and that of Y1 reaches First and Second, which makes three
    // events.
    x->Changed();
    y->Changed();
    std::sort(events.seen.begin(), events.seen.end());  // panes in any order
    EXPECT_EQ(events.seen, (std::vector<std::string>{"data of First", "data of First",
                                                     "data of Second"}))
        << step.what;
  }
  // X1 was shown by this pane alone, so its listener goes. The one for Y1 stays until the second
  // pane is gone too.
  first.reset();
  EXPECT_EQ(x->ListenerCount(), 0U);
  EXPECT_EQ(y->ListenerCount(), 1U);
  second.reset();
  EXPECT_EQ(y->ListenerCount(), 0U);
}

TEST_F(FormulaPanelTest, AFailingFormulaLeavesTheOutputsBeforeIt) {
  struct Throwing : StubFormula {
    using StubFormula::StubFormula;
    // Throws before returning any outputs. The exception must pass through the pane's Calculate to
    // the caller, with the output of the formula before it still in the pane.
    FormulaOutputs Calculate(std::shared_ptr<DataProvider>) override {
      throw std::runtime_error("bad script");
    }
  };
  auto pane = Pane();
  pane->AddFormula(Stub("OK", {Output("A", {1})}));
  pane->AddFormula(std::make_shared<Throwing>("BAD", std::vector<FormulaData>{}));
  EXPECT_THROW(pane->Calculate(provider, counts), std::runtime_error);
  EXPECT_EQ(pane->GetOutputs().size(), 1U);
}

TEST_F(FormulaPanelTest, SettersAskForARepaintAndClampTheSelection) {
  auto pane = Pane();
  pane->AddFormula(Stub("A", {Output("A", std::vector<double>(20, 1.0))}));
  pane->Calculate(provider, counts);
  pane->SetRect(0, 0, 400, 200);
  // Drops the events of the set-up above, so that the final count covers the setters alone.
  events.seen.clear();
  pane->SetVisibleRange(2, 4);
  pane->SetCloseable(true);  // unchanged: no repaint
  pane->SetCloseable(false);
  // Bars 0 to 9 are asked for but bars 2 to 5 are visible, so the selection shrinks to first 2,
  // count 4.
  pane->SetSelectedRange(0, 10);
  EXPECT_EQ(pane->GetSelectedFirst(), 2);
  EXPECT_EQ(pane->GetSelectedCount(), 4);
  // A negative count becomes an empty selection instead of reaching backwards.
  pane->SetSelectedRange(5, -3);
  EXPECT_EQ(pane->GetSelectedCount(), 0);
  pane->SetReferenceValue(3);
  EXPECT_EQ(pane->GetReferenceValue(), 3);
  // Five events: the visible range, the real change of the closeable flag, two selections and the
  // reference value.
  EXPECT_EQ(events.seen, std::vector<std::string>(5, "changed"));
}

}  // namespace
