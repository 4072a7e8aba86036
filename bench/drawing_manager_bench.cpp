// The chart's drawing-object manager over a real pane with 200 straight-line
// drawings: one mouse move's hit test and one drawing of the pane through the
// manager, each against the yardstick of the same work done by a plain loop
// over the figures, so the ratio is what the manager adds (the pane lookup,
// visibility, selection and font). Needs a display for the fonts:
// scripts/bench gives it a virtual one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/figure_painter_kit.h"
#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/chart/drawing/drawing_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFigures = 200;
constexpr int kBars = 800;

// A pane of 800 daily bars, values 0 to 100, with the figures at random
// places in its plot area, held by a manager and in a plain list.
struct ChartPane {
  std::shared_ptr<ChartTheme> theme = std::make_shared<ChartTheme>();
  std::shared_ptr<FormulaPanel> pane = std::make_shared<FormulaPanel>("MAIN", 0, theme);
  std::shared_ptr<FormulaPanel> other = std::make_shared<FormulaPanel>("VOL", 1, theme);
  DrawingObjectManager<FormulaPanel> manager;
  std::vector<DrawingObjectPtr> figures;
  ChartFontPtr font = theme->GetFont(ChartTheme::kRegularFont);
  RectF plot;

  ChartPane() {
    pane->AxisX().SetData(qv::bench::DailyBars(kBars), {DAY, 1});
    pane->SetRect(0, 0, 1260, 600);
    pane->SetOutputs({}, kBars);
    pane->SetVisibleRange(0, kBars);
    pane->AxisY().SetRange(0, 100);
    plot = pane->GetPlotRect();
    const char* keys[] = {"Line", "LineSegment", "ArrowLine", "HorizontalLine", "VerticalLine"};
    std::mt19937 random(200);
    std::uniform_real_distribution<float> x(plot.X, plot.GetRight()), y(plot.Y, plot.GetBottom());
    for (int i = 0; i < kFigures; ++i) {
      DrawingObjectPtr figure = create_drawing_object(keys[i % 5]);
      manager.AddObject(pane, figure, false);
      for (int p = 0; p < figure->GetPointCount(); ++p)
        figure->MovePoint(p, x(random), y(random), true, nullptr);
      figures.push_back(std::move(figure));
    }
    // Another pane of the chart with figures of its own.
    for (int i = 0; i < 20; ++i) manager.AddObject(other, create_drawing_object("Line"), false);
  }
};

void BM_ManagerHitTest(benchmark::State& state) {
  ChartPane chart;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(chart.plot.X, chart.plot.GetRight()),
      y(chart.plot.Y, chart.plot.GetBottom());
  Clock::duration managed{}, loop{};
  for (auto _ : state) {
    const PointF mouse{x(random), y(random)};
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(chart.manager.HitTest(chart.pane, mouse.X, mouse.Y));
    const auto t1 = Clock::now();
    DrawingObjectPtr found;
    for (const DrawingObjectPtr& figure : chart.figures) {
      if (figure->HitTest(mouse.X, mouse.Y, false)) {
        found = figure;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
    const auto t2 = Clock::now();
    managed += t1 - t0;
    loop += t2 - t1;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["manager_us"] =
      std::chrono::duration<double, std::micro>(managed).count() / iterations;
  state.counters["loop_us"] = std::chrono::duration<double, std::micro>(loop).count() / iterations;
  state.counters["manager_vs_loop"] =
      std::chrono::duration<double>(managed).count() / std::chrono::duration<double>(loop).count();
}
BENCHMARK(BM_ManagerHitTest)->Unit(benchmark::kMicrosecond);

void BM_ManagerDrawPane(benchmark::State& state) {
  ChartPane chart;
  kit::OffscreenImage image({1260, 600}, *wxWHITE);
  Clock::duration managed{}, loop{};
  for (auto _ : state) {
    image.Draw([&](kit::Canvas& canvas) {
      KitFigurePainter painter(canvas);
      const auto t0 = Clock::now();
      chart.manager.DrawPaneObjects(chart.pane, painter, nullptr, chart.font);
      const auto t1 = Clock::now();
      for (const DrawingObjectPtr& figure : chart.figures)
        figure->Draw(painter, chart.plot, false, nullptr, 0, kBars);
      const auto t2 = Clock::now();
      managed += t1 - t0;
      loop += t2 - t1;
    });
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["manager_ms"] =
      std::chrono::duration<double, std::milli>(managed).count() / iterations;
  state.counters["loop_ms"] = std::chrono::duration<double, std::milli>(loop).count() / iterations;
  state.counters["manager_vs_loop"] =
      std::chrono::duration<double>(managed).count() / std::chrono::duration<double>(loop).count();
}
BENCHMARK(BM_ManagerDrawPane)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return qv::bench::RunWithToolkit(argc, argv, "drawing_manager_bench");
}
