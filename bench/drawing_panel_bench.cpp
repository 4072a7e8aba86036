// A line dragged on a chart of 2,000 one-minute bars (1200 x 700, 300 bars
// in view) while the "Drawing Toolkit" panel shows it: each mouse move
// reshapes the line, draws the chart's overlay and refreshes the line's rows
// in the panel's property grid in place. Budget 4 ms a move. The yardstick is
// the same drag on a second chart whose frame has no panel, so
// `drag_vs_bare` is what the panel adds; `drag_vs_budget` is against the
// budget. Needs a display: scripts/bench gives it a virtual one.
#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include <chrono>
#include <memory>

#include "bench/chart_bench_fixture.h"
#include "bench/chart_script_fixture.h"
#include "bench/generated_bars.h"
#include "kit/timer_service.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/ui/drawing_task_panel.h"
#include "qv_orbisk/chart/window/chart_window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1200, kHeight = 700;

// The chart frame's relay of the drawing events to the panel (none for the
// yardstick).
struct PanelFrame : bench::LastBarsFrame {
  PanelFrame() : LastBarsFrame(300) {}
  CDrawObjTaskPanel* panel = nullptr;
  int changes = 0;
  void OnDrawingObjectAdded(const DrawingObjectPtr& o, bool flag) override {
    if (panel) panel->OnObjectAdded(o, flag);
  }
  void OnDrawingObjectChanged(const DrawingObjectPtr& o, bool) override {
    ++changes;
    if (panel) panel->OnObjectChanged(o);
  }
  void OnDrawingObjectSelected(const DrawingObjectPtr& o, bool) override {
    if (panel) panel->OnObjectSelected(o);
  }
};

struct Chart {
  std::shared_ptr<kit::TimerService> timers =
      std::make_shared<kit::TimerService>(nullptr, kit::TimerService::ClockKind::Manual);
  PanelFrame frame;
  bench::CountingHost host;
  ChartWindow window;
  DrawingObjectPtr line;
  PointF grip;

  explicit Chart(CDrawObjTaskPanel* panel) {
    frame.panel = panel;
    window.SetTimerService(timers);
    window.SetFrameHooks(&frame);
    window.SetHost(&host);
    window.OnCreate(kWidth, kHeight);
    auto main = make_formula_panel("Main", 0);
    main->AddFormula(bench::Script("MAIN", "MAIN : STOCK;"));
    window.AddPanel(main);
    window.SetDataProvider(std::make_shared<qv::bench::GeneratedBars>(2000));
    window.Paint();
    const RectF plot = main->GetPlotRect();
    line = create_drawing_object("Line");
    window.DrawingObjects().AddObject(main, line, true);
    line->MovePoint(0, plot.X + 100, plot.Y + 100, true, window.GetDataProvider());
    line->MovePoint(1, plot.X + 500, plot.Y + 300, false, window.GetDataProvider());
    window.Paint();
    const PointF a = line->DataToScreen(line->GetValuePoints()[0]);
    const PointF b = line->DataToScreen(line->GetValuePoints()[1]);
    grip = {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
    window.OnMouseMove(grip.X, grip.Y, 0);
    window.OnLeftDown(grip.X, grip.Y, kChartLeftButton);
  }
  void Move(int step) {
    const float d = static_cast<float>(1 + step % 200);
    window.OnMouseMove(grip.X + d, grip.Y + d / 4, kChartLeftButton);
  }
};

void BM_DrawingPanelLineDrag(benchmark::State& state) {
  auto* top = new wxFrame(nullptr, wxID_ANY, "drawing panel", wxDefaultPosition, wxSize(260, 700));
  DrawingPanelOwner owner;  // the buttons go nowhere here
  auto* panel = new CDrawObjTaskPanel(top, wxID_ANY, owner);
  top->Show();
  wxYield();
  Chart withPanel(panel);
  Chart bare(nullptr);
  wxYield();
  Clock::duration shown{}, yardstick{};
  int step = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    withPanel.Move(step);
    const auto t1 = Clock::now();
    bare.Move(step);
    const auto t2 = Clock::now();
    ++step;
    shown += t1 - t0;
    yardstick += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  const double ms = std::chrono::duration<double, std::milli>(shown).count() / n;
  const double bareMs = std::chrono::duration<double, std::milli>(yardstick).count() / n;
  state.counters["drag_ms"] = ms;
  state.counters["bare_ms"] = bareMs;
  state.counters["drag_vs_bare"] = ms / bareMs;
  state.counters["drag_vs_budget"] = ms / 4.0;
  state.counters["grid_shows_line"] = panel->Properties().GetObject() == withPanel.line;
  state.counters["changes_per_move"] =
      static_cast<double>(withPanel.frame.changes) / static_cast<double>(step);
  state.counters["dragging"] =
      withPanel.window.GetMouseState().mode == ChartMouseState::kMoveObject;
  top->Destroy();
  wxYield();
}
BENCHMARK(BM_DrawingPanelLineDrag)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return qv::bench::RunWithToolkit(argc, argv, "drawing_panel_bench");
}
