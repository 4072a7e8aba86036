#include "qv_orbisk/chart/window/chart_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/window/chart_window_fixture.h"
#include "qv_orbisk/common/xml_prop_exchange.h"
#include "qv_orbisk/formula/formula_library.h"
#include "testing/temp_folder.h"

namespace {

using qv::testing::ChartWindowFixture;
using qv::testing::LinePane;

// The formulas a saved chart names, in a namespace of the library.
void DefineTestFormulas() {
  // The library outlives each test, so a function-local static reads the namespace on the first
  // call and later calls do nothing.
  static const bool defined = [] {
    FormulaLibrary::instance().ReadNamespaces(
        "<?xml version=\"1.0\"?><Namespaces Name=\"FML\"><Namespace Name=\"ChartWinTest\" "
        "GroupType=\"5\"><Program Name=\"CWMA\"><Code>M1 : MA(CLOSE, N);</Code><Params>"
        "<FormulaParam Name=\"N\" DefaultValue=\"5\" MinValue=\"1\" MaxValue=\"250\" "
        "ParamType=\"integer\"/></Params></Program></Namespace></Namespaces>");
    return true;
  }();
  (void)defined;
}

// An empty pct leaves the HeightPct attribute out altogether, which is a different input from a
// stored "0". The formula flag exists for the case of a first panel without a formula.
std::string Panel(const std::string& pct, const std::string& name, int index, bool formula = true) {
  std::string text = "<Panel";
  if (!pct.empty()) text += " HeightPct=\"" + pct + "\"";
  text += " Name=\"" + name + "\" Index=\"" + std::to_string(index) + "\">";
  if (formula) text += "<Formula Name=\"CWMA(13)\"/>";
  return text + "</Panel>";
}

class ChartWindowTest : public ChartWindowFixture {
 protected:
  // The base set-up runs first. The formulas must be known before a test calls Load(), because the
  // panels name CWMA.
  void SetUp() override {
    ChartWindowFixture::SetUp();
    DefineTestFormulas();
  }

  // Loads "QvChartWin" from the panels; the error text, empty on success.
  std::string Load(const std::string& panels) {
    // The third exchange argument selects loading. Just std::runtime_error becomes a result;
    // another exception type leaves the helper and fails the test. Panes created before the error
    // stay in the window, and a test below checks them.
    XmlDocument doc;
    EXPECT_TRUE(doc.set_document("<Chart><QvChartWin>" + panels + "</QvChartWin></Chart>"));
    doc.reset_position();
    doc.find_element();
    XmlPropExchange px(doc, doc.current(), true);
    try {
      window->DoPropExchange(px, 0);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return {};
  }

  // Storing goes through the same DoPropExchange() as loading, with the flag false, into an empty
  // Chart element. The returned text is the whole document, not the bare section that Load()
  // expects.
  std::string Store() {
    XmlDocument doc;
    doc.set_document("<Chart/>");
    doc.reset_position();
    doc.find_element();
    XmlPropExchange px(doc, doc.current(), false);
    window->DoPropExchange(px, 0);
    return doc.text();
  }

  // Gives "name/index" in window order, so one comparison checks names, indexes and order
  // together.
  std::vector<std::string> PaneNames() const {
    std::vector<std::string> names;
    for (const auto& pane : window->GetPanels())
      names.push_back(pane->GetName() + "/" + std::to_string(pane->GetIndex()));
    return names;
  }
};

// The one gap takes 3 of the 403 pixels and leaves 400. With shares 1 and 0.4 the main pane gets
// 400 / 1.4 = 285.71 and the lower one 400 * 0.4 / 1.4 = 114.29. The lower pane starts after the
// gap, at 285.71 + 3 = 288.71.
TEST_F(ChartWindowTest, PanesShareTheHeightLeftByTheGapsByTheirShares) {
  auto sub = LinePane("Ind_VOL", 0, closes);
  window->AddPanel(sub);
  window->SetPanelHeight(sub, 0.4f);
  window->OnSize(800, 403);
  const auto* top = window->GetPaneLayout(main);
  const auto* bottom = window->GetPaneLayout(sub);
  ASSERT_TRUE(top && bottom);
  EXPECT_NEAR(top->rect.Height, 285.71, 0.01);
  EXPECT_NEAR(bottom->rect.Height, 114.29, 0.01);
  EXPECT_NEAR(bottom->rect.Y, 288.71, 0.01);
  // Only the bottom pane shows the time labels.
  EXPECT_FALSE(main->GetTimeLabels());
  EXPECT_TRUE(sub->GetTimeLabels());

  // Lower than the gaps: every pane gets height 0.
  window->OnSize(800, 2);
  EXPECT_EQ(window->GetPaneLayout(main)->rect.Height, 0);
  EXPECT_EQ(window->GetPaneLayout(sub)->rect.Height, 0);
}

TEST_F(ChartWindowTest, AChosenRangeSurvivesLiveUpdatesAndAClearedLockTakesTheFramesAgain) {
  // The frame's default: the last 100 of 200 bars.
  EXPECT_EQ(First(), 100);
  EXPECT_EQ(Count(), 100);
  EXPECT_FALSE(window->IsRangeLocked());

  // A negative first bar is moved to 0 while the count stays 20. Choosing a range also sets the
  // lock, which the next update must respect.
  window->SetVisibleRange(-5, 20);
  EXPECT_EQ(First(), 0);
  EXPECT_EQ(Count(), 20);
  EXPECT_TRUE(window->IsRangeLocked());
  EXPECT_EQ(main->GetFirstBar(), 0);

  // A live update: one more bar, the view stays.
  provider->fields[DataProvider::kClose].push_back(60);
  // The bar times grow together with the closes, so that both series keep the same length when the
  // change is announced.
  provider->fields[DataProvider::kBarTime].push_back(kBars + 1);
  provider->Changed();
  EXPECT_EQ(First(), 0);
  EXPECT_EQ(Count(), 20);

  // The next update takes the frame's default of 100 bars again, now counted from the end of 201
  // bars: 201 - 100 = 101.
  window->ClearRangeLock();
  provider->Changed();
  EXPECT_EQ(First(), 101);
  EXPECT_EQ(Count(), 100);
  EXPECT_EQ(window->GetScrollExtent(), kBars + 1);
}

TEST_F(ChartWindowTest, ZoomShowsAllZoomsInAtTheEndAndOutAroundTheMiddle) {
  struct Case {
    const char* what;
    int first, count;
    double factor;
    int wantFirst, wantCount;
  };
  // Each case sets its own range, so the order is free. At the end, 100 * 0.8 = 80 bars and the
  // last bar stays in view, so the first is 200 - 80 = 120. In the middle, 40 bars from 80 centre
  // on 100; 40 * 1.5 = 60 bars around it start at 70. In the last case 160 * 1.5 = 240 is cut to
  // 200.
  const Case cases[] = {
      {"-2 shows every bar", 150, 30, -2.0, 0, 200},
      {"0 shows the scroll extent", 150, 30, 0.0, 0, 200},
      {"0.8 at the end keeps the last bar", 100, 100, 0.8, 120, 80},
      {"1.5 in the middle stays centred", 80, 40, 1.5, 70, 60},
      {"1.5 never shows more than the extent", 20, 160, 1.5, 0, 200},
  };
  for (const Case& c : cases) {
    window->SetVisibleRange(c.first, c.count);
    window->Zoom(c.factor);
    EXPECT_EQ(First(), c.wantFirst) << c.what;
    EXPECT_EQ(Count(), c.wantCount) << c.what;
  }
}

TEST_F(ChartWindowTest, TheScrollBarShowsWhenPartOfTheBarsIsInView) {
  window->EnableScrollBar(true);
  window->SetVisibleRange(40, 50);
  EXPECT_TRUE(host.scrollShown);
  // The maximum is the index of the last bar, 200 - 1, while the page is the number of visible
  // bars and the position the first of them.
  EXPECT_EQ(host.scrollMaximum, 199);
  EXPECT_EQ(host.scrollPage, 50);
  EXPECT_EQ(host.scrollPosition, 40);
  // The right end is the last position that still fills the page: 200 - 50 = 150.
  window->OnScroll(ChartWindow::kRightEnd, 0);
  EXPECT_EQ(First(), 150);
  window->Zoom(-2);
  EXPECT_FALSE(host.scrollShown);
}

TEST_F(ChartWindowTest, LoadingPanesByNameAndIndexWithTheirShares) {
  struct Case {
    const char* what;
    std::string panels;
    std::string error;
    std::vector<std::string> panes;
  };
  // The cases share one window, so every load must first clear the panes left by the one before.
  // "no panels" fails with an empty pane list, while a missing formula in the first panel is
  // reported with both panes already in place.
  const Case cases[] = {
      {"no panels", "", "no panels", {}},
      {"no formula in the first panel", Panel("", "Main", 0, false) + Panel("", "Sub", 0),
       "no formula in first panel", {"Main/0", "Sub/0"}},
      {"a second Main is dropped", Panel("", "Main", 0) + Panel("", "Main", 0), "", {"Main/0"}},
      {"a repeated Sub takes the next index", Panel("", "Sub", 0) + Panel("", "Sub", 0), "",
       {"Sub/0", "Sub/1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.panels), c.error) << c.what;
    EXPECT_EQ(PaneNames(), c.panes) << c.what;
  }
}

// A stored layout keeps a partner study only for a user who may load it.
TEST_F(ChartWindowTest, PanesLoadedFromTheSectionAskTheWindowsStudyEntitlement) {
  // Two namespaces define CWPSA, one of group type 4 and one of group type 5. This gives the
  // refused case below a plain program of the same name that could wrongly be taken instead.
  static const bool partner = [] {
    FormulaLibrary& library = FormulaLibrary::instance();
    library.ReadNamespaces(
        "<?xml version=\"1.0\"?><Namespaces Name=\"FML\"><Namespace Name=\"ChartWinPartner\" "
        "GroupType=\"4\"><Program Name=\"CWPSA\"><Code></Code></Program></Namespace></Namespaces>");
    library.ReadNamespaces(
        "<?xml version=\"1.0\"?><Namespaces Name=\"FML\"><Namespace Name=\"ChartWinPlain\" "
        "GroupType=\"5\"><Program Name=\"CWPSA\"><Code>T1 : CLOSE;</Code></Program></Namespace>"
        "</Namespaces>");
    return true;
  }();
  ASSERT_TRUE(partner);
  const std::string panels = Panel("", "Main", 0) +
                             "<Panel Name=\"Sub\" Index=\"0\"><Formula Name=\"CWPSA\"/>"
                             "<Formula Name=\"CWMA(13)\"/></Panel>";
  for (const bool entitled : {true, false}) {
    SCOPED_TRACE(entitled);
    std::vector<std::string> asked;
    // The callback refers to variables of this loop turn, so the load that asks it has to run
    // within the same turn.
    window->SetStudyEntitlement([&](const std::string& name) {
      asked.push_back(name);
      return entitled;
    });
    ASSERT_EQ(Load(panels), "");
    const auto sub = window->FindPanel("Sub", 0);
    ASSERT_TRUE(sub);
    // A refusal drops CWPSA without falling back to the plain program of that name, which leaves
    // CWMA(13) alone. The load itself still succeeds.
    EXPECT_EQ(sub->GetFormulaCount(), entitled ? 2u : 1u);
    EXPECT_FALSE(asked.empty());
  }
}

TEST_F(ChartWindowTest, StoredHeightsOutsideTheirRangeLoadAsOneShare) {
  struct Case {
    std::string pct;
    float share;
  };
  // Stored heights are thousandths of a share: "400" loads as 0.4 and "2500" as 2.5. Missing,
  // zero, negative, non-finite and too large values become 1, which keeps them out of the height
  // division.
  const Case cases[] = {{"400", 0.4f}, {"", 1.0f},    {"0", 1.0f},      {"-1", 1.0f},
                        {"NaN", 1.0f}, {"inf", 1.0f}, {"100001", 1.0f}, {"2500", 2.5f}};
  for (const Case& c : cases) {
    ASSERT_EQ(Load(Panel("", "Main", 0) + Panel(c.pct, "Sub", 0)), "") << c.pct;
    const auto sub = window->FindPanel("Sub", 0);
    ASSERT_TRUE(sub);
    EXPECT_FLOAT_EQ(window->GetPaneLayout(sub)->share, c.share) << c.pct;
    EXPECT_GE(window->GetPaneLayout(sub)->rect.Height, 0) << c.pct;
  }
}

TEST_F(ChartWindowTest, TheSectionRoundTripsAsWellFormedXml) {
  // The third name holds characters that XML must escape, so it tests the writer's escaping as
  // well as the reader's unescaping.
  ASSERT_EQ(Load(Panel("1000", "Main", 0) + Panel("400", "Ind_MACD", 0) + Panel("", "Sub & <x>", 2)),
            "");
  window->EnablePatternMarking(true);
  window->SetNewsSources({"SGX", "Announcements"});
  const std::string text = Store();
  EXPECT_NE(text.find("HeightPct=\"400\""), std::string::npos) << text;
  EXPECT_NE(text.find("Name=\"CWMA(13)\""), std::string::npos) << text;

  const auto folder = qv::testing::MakeTempFolder("chartwin");
  const auto file = folder / "chart.xml";
  // The temporary stream closes at the end of the statement, so the text is on disk before xmllint
  // opens the file.
  std::ofstream(file) << text;
  // The check by an outside parser is skipped where xmllint is not installed; the round trip below
  // still runs.
  if (std::system("xmllint --version > /dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "'").c_str()), 0) << text;
  }
  std::filesystem::remove_all(folder);

  // A fresh window ensures that the panes, pattern marking and news sources checked below come
  // from the text. The base set-up is enough, since the formulas stay in the library.
  ChartWindowTest::TearDown();
  ChartWindowFixture::SetUp();
  // Load() adds the Chart and QvChartWin tags itself, so the inner text is cut out; 12 is the
  // length of "<QvChartWin>".
  ASSERT_EQ(Load(text.substr(text.find("<QvChartWin>") + 12,
                             text.find("</QvChartWin>") - text.find("<QvChartWin>") - 12)),
            "");
  EXPECT_EQ(PaneNames(), (std::vector<std::string>{"Main/0", "Ind_MACD/0", "Sub & <x>/2"}));
  EXPECT_FLOAT_EQ(window->GetPaneLayout(window->FindPanel("Ind_MACD", 0))->share, 0.4f);
  EXPECT_TRUE(window->IsPatternMarkingEnabled());
  EXPECT_EQ(window->GetNewsSettings().Sources, (std::vector<std::string>{"SGX", "Announcements"}));
  // Storing the reloaded window must give identical text, so repeated saves do not drift.
  EXPECT_EQ(Store(), text);
}

TEST_F(ChartWindowTest, ARemovedPaneTakesItsFiguresAndTheirUndoRecords) {
  auto sub = LinePane("Sub", 0, closes);
  window->AddPanel(sub);
  const RectF plot = sub->GetPlotRect();
  const DrawingObjectPtr line = PlaceLine(sub, {plot.X + 50, plot.Y + 20}, {plot.X + 150, plot.Y + 40});
  // With an undo record in place before the removal, CanUndo() turning false shows that the pane's
  // records went with it.
  window->UndoHistory().RecordAdd(sub, line);
  window->RemovePanel(sub);
  EXPECT_EQ(window->DrawingObjects().CountObjects(), 0);
  EXPECT_FALSE(window->CanUndo());
  window->Undo();
  // Nothing came back onto the pane that is gone.
  EXPECT_EQ(window->DrawingObjects().CountObjects(), 0);
  EXPECT_FALSE(window->DrawingObjects().HasPane(sub));

  // A pane not in the chart changes nothing.
  const auto panes = window->GetPanels();
  window->RemovePanel(LinePane("Stranger", 0, closes));
  EXPECT_EQ(window->GetPanels(), panes);

  // Loading a layout drops the figures of the panes it replaces.
  PlaceLine(main, {100, 100}, {200, 120});
  // The fixture's main pane object outlives its place in the window, so a record left behind could
  // still put a figure on it; the Undo() after the load checks that none does.
  window->UndoHistory().RecordAdd(main, window->DrawingObjects().GetPaneObjects(main).front());
  ASSERT_EQ(Load(Panel("", "Main", 0)), "");
  EXPECT_EQ(window->DrawingObjects().CountObjects(), 0);
  window->Undo();
  EXPECT_EQ(window->DrawingObjects().CountObjects(), 0);
}

TEST_F(ChartWindowTest, RemovingThePaneThatShowsAnotherInstrumentRecalculatesTheRest) {
  auto mainFormula = std::static_pointer_cast<qv::testing::StubFormula>(main->GetFormulas().front());
  auto other = qv::testing::SeriesProvider::FromCloses(closes, "X1");
  FormulaData foreign = qv::testing::Output("X", closes);
  // A source provider other than the window's own makes this output count as another instrument,
  // listed under its code "X1".
  foreign.sourceProvider = other;
  auto sub = make_formula_panel("Sub", 0);
  auto subFormula = std::make_shared<qv::testing::StubFormula>("OTHER", std::vector<FormulaData>{foreign});
  sub->AddFormula(subFormula);
  window->AddPanel(sub);
  auto plain = LinePane("Plain", 0, closes);
  window->AddPanel(plain);
  EXPECT_EQ(window->GetExternalCounts().count("X1"), 1u);

  // The other instrument's data changed: only the pane that shows it.
  const int mainRuns = mainFormula->calculations, subRuns = subFormula->calculations;
  other->Changed();
  EXPECT_EQ(subFormula->calculations, subRuns + 1);
  EXPECT_EQ(mainFormula->calculations, mainRuns);

  // Removing a pane with the chart's own data costs no recalculation; removing the one with the
  // foreign output makes the main formula run once more.
  window->RemovePanel(plain);
  EXPECT_EQ(mainFormula->calculations, mainRuns);
  window->RemovePanel(sub);
  EXPECT_EQ(mainFormula->calculations, mainRuns + 1);
  EXPECT_TRUE(window->GetExternalCounts().empty());
}

TEST_F(ChartWindowTest, DrawingObjectsLoadUndoablyOnlyWhenRecorded) {
  const RectF plot = main->GetPlotRect();
  PlaceLine(main, {plot.X + 50, plot.Y + 20}, {plot.X + 150, plot.Y + 40});
  XmlDocument doc;
  doc.set_document("<Chart/>");
  doc.reset_position();
  doc.find_element();
  {
    // The inner scope ends the storing exchange before the document text is read back.
    XmlPropExchange px(doc, doc.current(), false);
    window->SerializeDrawingObjects(px, false);
  }
  for (bool record : {false, true}) {
    XmlDocument in;
    in.set_document(doc.text());
    in.reset_position();
    in.find_element();
    XmlPropExchange px(in, in.current(), true);
    // Loading replaces the pane's line instead of adding to it, so the count stays 1 in both
    // rounds. Undo then changes nothing for the unrecorded load, but takes the figure away after
    // the recorded one, leaving 0.
    window->SerializeDrawingObjects(px, record);
    EXPECT_EQ(window->DrawingObjects().CountObjects(), 1);
    EXPECT_EQ(window->CanUndo(), record);
    window->Undo();
    EXPECT_EQ(window->DrawingObjects().CountObjects(), record ? 0 : 1);
  }
}

TEST_F(ChartWindowTest, FormulaChangesRecalculateThePaneAndReachTheFrame) {
  auto sub = LinePane("Sub", 0, closes);
  window->AddPanel(sub);
  auto formula = std::make_shared<qv::testing::StubFormula>(
      "TWO", std::vector<FormulaData>{qv::testing::Output("T", closes)});
  sub->AddFormula(formula);
  EXPECT_GE(formula->calculations, 1);
  sub->RemoveFormula(formula);
  // The formula LinePane() put in before the pane joined the window is not reported, so the list
  // holds exactly the two later changes.
  EXPECT_EQ(frame.events, (std::vector<std::string>{"added", "removed"}));

  // Without a frame the notices are dropped.
  window->SetFrameHooks(nullptr);
  sub->AddFormula(formula);
  EXPECT_EQ(frame.events.size(), 2u);
}

}  // namespace

namespace {

TEST_F(ChartWindowTest, TheStatisticsModeComesBackWithTheChartAndAnUnknownOneIsOff) {
  // Replaces the fixture's pane with one whose formula the library knows, so the stored text can
  // be loaded again.
  ASSERT_EQ(Load(Panel("", "Main", 0)), "");
  // Loads a whole stored document.
  const auto reload = [&](const std::string& text) {
    XmlDocument doc;
    ASSERT_TRUE(doc.set_document(text));
    doc.reset_position();
    doc.find_element();
    XmlPropExchange px(doc, doc.current(), true);
    window->DoPropExchange(px, 0);
  };
  window->ShowStatistic(2);
  std::string stored = Store();
  const std::size_t key = stored.find("StatisticMode=\"2\"");
  ASSERT_NE(key, std::string::npos) << stored;
  // Switching the mode off first means that the 2 seen after the reload must come from the stored
  // text.
  window->ShowStatistic(0);
  reload(stored);
  EXPECT_EQ(window->GetStatisticMode(), 2);

  // The search starts at the attribute name, which has no '2' in it, so the digit replaced is the
  // value. The window is still in mode 2 here, so the 0 below shows that an unknown mode resets it
  // rather than leaving the old one.
  stored[stored.find('2', key)] = '7';
  reload(stored);
  EXPECT_EQ(window->GetStatisticMode(), 0);
}

}  // namespace
