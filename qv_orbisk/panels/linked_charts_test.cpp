// The chart links against recording windows: symbols and crosshairs reach
// exactly the charts that belong together, once each, and never bounce.
#include "qv_orbisk/panels/linked_charts.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Point = std::pair<double, double>;

// A chart window that records what the links make it do. A window may report
// a placed crosshair back at once: `echo` does so, as a careless window would.
class RecordingChartWindow : public qv2::ChartFrameSlots {
 public:
  // A change of code leaves the old one first: `clears` counts those.
  void SetSymbol(const std::string& code) override {
    // ChartFrameLinks::detach hands over an empty code, so leaving a code is counted here and
    // symbols holds only the codes shown.
    if (code.empty())
      ++clears;
    else
      symbols.push_back(code);
  }
  bool AcceptsCode(const std::string& code) const override { return !refused.count(code); }
  void PlaceCrosshair(double time, double value) override {
    placed.emplace_back(time, value);
    // Reports back while MoveCrosshairTo is still running, the case that placing_ has to stop. The
    // pointer is null until Chart has set it.
    if (echo && links) links->OnCrosshairMoved(time, value);
  }
  void RetitleWithLink(const std::string& code, const std::string& text) override {
    events.emplace_back(code, text);
  }
  std::vector<std::string> symbols;
  int clears = 0;
  std::vector<Point> placed;
  std::vector<std::pair<std::string, std::string>> events;
  std::set<std::string> refused{"BAD..CODE"};
  bool echo = false;
  qv2::ChartFrameLinks* links = nullptr;
};

// The window comes before the links because they keep a reference to it and must be destroyed
// first. The window points back at its sibling, so a Chart has to stay at one address; the linked
// ones are therefore held by unique_ptr.
template <class Links>
struct Chart {
  Chart() : links(window) { window.links = &links; }
  RecordingChartWindow window;
  Links links;
};

// A dynamic chart and the linked charts it opened.
struct DynamicCharts {
  // The maker and the docking question are set before any chart is opened, and the code too, so
  // that each opened chart starts with D05.SG. The lambdas capture this, so the struct must not be
  // moved.
  explicit DynamicCharts(int linked_count) {
    dynamic.links.set_linked_chart_maker([this](unsigned flags) {
      flags_seen.push_back(flags);
      // The chart lives on the heap, so the pointer returned to the links stays good when the
      // vector grows.
      linked.push_back(std::make_unique<Chart<qv2::ChartFrameLinks>>());
      return &linked.back()->links;
    });
    dynamic.links.set_advance_docking([this] { return advance_docking; });
    dynamic.links.ChangeSymbol("D05.SG");
    for (int i = 0; i < linked_count; ++i) dynamic.links.OpenLinkedChart();
  }
  // Index 0 is the dynamic chart and index i is linked[i - 1]; the tables and loops of the tests
  // count on this order.
  std::vector<RecordingChartWindow*> windows() {
    std::vector<RecordingChartWindow*> all{&dynamic.window};
    for (auto& chart : linked) all.push_back(&chart->window);
    return all;
  }
  // Drops what the setup recorded, so that a test sees only its own step. Flags and link events
  // are kept.
  void clear() {
    for (RecordingChartWindow* w : windows()) {
      w->symbols.clear();
      w->clears = 0;
      w->placed.clear();
    }
  }
  // Declared before the linked charts, so they are destroyed first and unlink from a source that
  // still exists.
  Chart<qv2::DynamicChartLinks> dynamic;
  std::vector<std::unique_ptr<Chart<qv2::ChartFrameLinks>>> linked;
  std::vector<unsigned> flags_seen;
  bool advance_docking = false;
};

// A stock frame that moves every linked chart of its own.
struct RecordingStockFrame : CrosshairOwner {
  // Places the point in the reporting chart as well, and counts the reports so that a bounced echo
  // would show.
  void UpdateLinkedDynamicCharts(double time, double value) override {
    ++updates;
    for (CrosshairTarget* chart : charts) chart->MoveCrosshairTo(time, value);
  }
  std::vector<CrosshairTarget*> charts;
  int updates = 0;
};

TEST(LinkedCharts, OpenedChartsShowTheDynamicChartsCodeAndFloatUnlessDockingIsAdvanced) {
  DynamicCharts charts(2);
  EXPECT_EQ(charts.flags_seen, (std::vector<unsigned>{0x22, 0x22}));
  // Changed between two openings: the charts opened before keep 0x22 and only the third is asked
  // for with 0x2, since the question is put at each opening.
  charts.advance_docking = true;
  charts.dynamic.links.OpenLinkedChart();
  EXPECT_EQ(charts.flags_seen.back(), 0x2u);
  for (RecordingChartWindow* w : charts.windows())
    EXPECT_EQ(w->symbols, std::vector<std::string>{"D05.SG"});
  for (auto& chart : charts.linked) EXPECT_EQ(chart->links.owner_chart(), &charts.dynamic.links);
  EXPECT_EQ(charts.dynamic.links.size(), 3u);
}

TEST(LinkedCharts, SymbolChangesReachTheChartsBelowTheOneChanged) {
  // An empty inner list means that the window must see nothing at all, neither a new code nor a
  // clearing.
  struct Case {
    const char* name;
    int changed;  // 0: the dynamic chart, else that linked chart
    std::string code;
    std::vector<std::vector<std::string>> symbols;  // per window after the change
  };
  const Case cases[] = {
      {"in the dynamic chart", 0, "U11.SG", {{"U11.SG"}, {"U11.SG"}, {"U11.SG"}}},
      {"in a linked chart", 1, "U11.SG", {{}, {"U11.SG"}, {}}},
      {"an empty code", 0, "", {{}, {}, {}}},
      {"an empty code in a linked chart", 2, "", {{}, {}, {}}},
      {"a code the chart refuses", 0, "BAD..CODE", {{}, {}, {}}},
      {"the code already shown", 0, "D05.SG", {{}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DynamicCharts charts(2);
    charts.clear();
    qv2::ChartFrameLinks& changed =
        c.changed == 0 ? charts.dynamic.links : charts.linked[c.changed - 1]->links;
    changed.ChangeSymbol(c.code);
    const auto windows = charts.windows();
    for (std::size_t i = 0; i < windows.size(); ++i) {
      EXPECT_EQ(windows[i]->symbols, c.symbols[i]) << i;
      // A change leaves the old code once and shows the new one once, so D05.SG to U11.SG gives
      // one clearing and one symbol. For the refused, empty and repeated codes both are zero,
      // which shows that ChangeSymbol checks before it leaves the shown code.
      EXPECT_EQ(windows[i]->clears, static_cast<int>(c.symbols[i].size())) << i;
    }
    // The dynamic chart's code changes only in the first case. A change made in a linked chart
    // does not travel up, so D05.SG stays.
    const std::string expected = c.changed == 0 && !c.symbols[0].empty() ? c.code : "D05.SG";
    EXPECT_EQ(charts.dynamic.links.code(), expected);
  }
}

TEST(LinkedCharts, DetachingTheDynamicChartEmptiesItAndItsLinkedCharts) {
  DynamicCharts charts(2);
  charts.clear();
  charts.dynamic.links.detach_code();
  for (RecordingChartWindow* w : charts.windows()) {
    EXPECT_TRUE(w->symbols.empty());
    // Exactly one clearing per window: the detach goes down to each linked chart once.
    EXPECT_EQ(w->clears, 1);
  }
  for (auto& chart : charts.linked) {
    EXPECT_TRUE(chart->links.is_detached());
    EXPECT_EQ(chart->links.code(), "");
  }
  // Still linked: the next code reaches them all again.
  charts.dynamic.links.ChangeSymbol("C6L.SG");
  for (auto& chart : charts.linked) EXPECT_EQ(chart->links.code(), "C6L.SG");
}

TEST(LinkedCharts, ADynamicChartWhosePanelRelaysTheCodesStillSharesItsCrosshair) {
  DynamicCharts charts(2);
  // Turned off after the charts were opened, so they already hold D05.SG and must keep it through
  // both the change and the detach below.
  charts.dynamic.links.set_relays_codes(false);
  charts.clear();
  charts.dynamic.links.ChangeSymbol("U11.SG");
  charts.dynamic.links.detach_code();
  EXPECT_EQ(charts.dynamic.window.symbols, std::vector<std::string>{"U11.SG"});
  for (auto& chart : charts.linked) {
    EXPECT_TRUE(chart->window.symbols.empty());
    EXPECT_EQ(chart->window.clears, 0);
    EXPECT_EQ(chart->links.code(), "D05.SG");
  }
  // Starts in a linked chart, so the move has to go up to the dynamic chart and from there to all
  // three windows.
  charts.linked[0]->links.OnCrosshairMoved(3, 4);
  for (RecordingChartWindow* w : charts.windows())
    EXPECT_EQ(w->placed, (std::vector<Point>{{3, 4}}));
}

TEST(LinkedCharts, OneCrosshairMoveReachesEveryChartOfTheDynamicChartOnce) {
  for (const bool echo : {false, true}) {
    SCOPED_TRACE(echo ? "windows echo placed crosshairs" : "quiet windows");
    // 0 starts the move in the dynamic chart, 1 to 3 in one of its linked charts; the outcome must
    // be the same from each.
    for (int from = 0; from <= 3; ++from) {
      SCOPED_TRACE(from);
      DynamicCharts charts(3);
      for (RecordingChartWindow* w : charts.windows()) w->echo = echo;
      RecordingChartWindow& mover = *charts.windows()[from];
      // The fraction 0.375 of a day is 09:00. The same doubles are passed along without
      // arithmetic, so the exact comparison recognises an echo even for 8.22.
      mover.links->OnCrosshairMoved(40000.375, 8.22);
      for (RecordingChartWindow* w : charts.windows())
        EXPECT_EQ(w->placed, (std::vector<Point>{{40000.375, 8.22}}));
      // A window that reports the placed point later, on its next paint.
      for (RecordingChartWindow* w : charts.windows()) w->links->OnCrosshairMoved(40000.375, 8.22);
      // The late report equals the point in placed_ and is dropped, so the count stays at one.
      for (RecordingChartWindow* w : charts.windows()) EXPECT_EQ(w->placed.size(), 1u);
      // The user's next move goes round again.
      mover.links->OnCrosshairMoved(1700000060, 1240);
      // Another point is no echo, so it goes round once more and each window has two.
      for (RecordingChartWindow* w : charts.windows()) EXPECT_EQ(w->placed.size(), 2u);
    }
  }
}

TEST(LinkedCharts, InAStockFrameTheFrameMovesItsOwnChartsInstead) {
  DynamicCharts charts(1);
  RecordingStockFrame frame;
  // Declared after the dynamic chart and the frame, so both charts are destroyed first and the
  // linked one can still unlink.
  Chart<qv2::ChartFrameLinks> a, b;
  for (auto* chart : {&a, &b}) {
    chart->window.echo = true;
    chart->links.SetCrosshairOwner(&frame);
    frame.charts.push_back(&chart->links);
  }
  // One of the frame's charts is also linked to the dynamic chart: the frame wins.
  charts.dynamic.links.attach(static_cast<qv2::LinkableObserver*>(&a.links));
  charts.clear();
  a.links.OnCrosshairMoved(5, 7);
  // Both windows echo the placed point at once; a count of one shows that neither echo reached the
  // frame.
  EXPECT_EQ(frame.updates, 1);
  EXPECT_EQ(a.window.placed, (std::vector<Point>{{5, 7}}));
  EXPECT_EQ(b.window.placed, (std::vector<Point>{{5, 7}}));
  // The frame is asked before the dynamic chart, so the link to the latter carries no crosshair
  // here.
  EXPECT_TRUE(charts.dynamic.window.placed.empty());
  EXPECT_TRUE(charts.linked[0]->window.placed.empty());
}

TEST(LinkedCharts, AChartOfItsOwnMovesNothingElseAndAnOpenedChartOutlivingItsSourceIsFree) {
  Chart<qv2::ChartFrameLinks> alone;
  // Without an owner the move falls to the chart's own SyncCrosshair, which does nothing in a
  // chart that is not dynamic.
  alone.links.OnCrosshairMoved(1, 2);
  EXPECT_TRUE(alone.window.placed.empty());
  EXPECT_EQ(alone.links.OpenLinkedChart(), nullptr);

  std::unique_ptr<Chart<qv2::ChartFrameLinks>> kept;
  {
    DynamicCharts charts(1);
    kept = std::move(charts.linked[0]);
    // The move left a null pointer in the vector, which windows() would dereference.
    charts.linked.clear();
    EXPECT_EQ(kept->links.owner_chart(), &charts.dynamic.links);
  }
  // The source's destructor cleared the pointer; otherwise the crosshair move below would go
  // through a destroyed owner.
  EXPECT_EQ(kept->links.owner_chart(), nullptr);
  kept->links.OnCrosshairMoved(3, 4);
  kept->links.ChangeSymbol("Z74.SG");
  EXPECT_EQ(kept->links.code(), "Z74.SG");

  // A linked chart that goes first leaves the dynamic chart's list.
  DynamicCharts charts(2);
  // Erasing destroys the chart, whose destructor takes it off the dynamic chart's list before the
  // next move goes round.
  charts.linked.erase(charts.linked.begin());
  EXPECT_EQ(charts.dynamic.links.size(), 1u);
  charts.dynamic.links.OnCrosshairMoved(8, 9);
  EXPECT_EQ(charts.linked[0]->window.placed, (std::vector<Point>{{8, 9}}));
}

TEST(LinkedCharts, ALinkEventReachesTheWindow) {
  Chart<qv2::ChartFrameLinks> chart;
  // Goes through the virtual on_link_event to the window's RetitleWithLink, with both texts
  // unchanged.
  chart.links.OnLinkEvent("D05.SG", "DBS");
  EXPECT_EQ(chart.window.events, (std::vector<std::pair<std::string, std::string>>{{"D05.SG", "DBS"}}));
}

}  // namespace
