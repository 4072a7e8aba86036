// For the drawing-tool benchmarks: a pane of daily bars for the figures, and
// one mouse move over them or one drawing of them off-screen, each timed
// beside a plain loop over the strokes they draw.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/figure_painter_kit.h"
#include "qv_orbisk/chart/canvas/pane_geometry.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/chart/drawing/drawing_object.h"
#include "qv_orbisk/chart/drawing/geometry.h"

namespace qv::bench {

using Stroke = std::pair<PointF, PointF>;

// A pane of `bars` daily bars, values 0 to 100, 1260 x 600 pixels, all bars
// in view.
struct FigurePane {
  explicit FigurePane(int bars) : bar_count(bars) {
    geometry->AxisX().SetData(DailyBars(bars), {DAY, 1});
    geometry->SetRect(0, 0, 1260, 600);
    geometry->SetOutputs({}, bars);
    geometry->SetVisibleRange(0, bars);
    geometry->AxisY().SetRange(0, 100);
    plot = geometry->GetPlotRect();
  }

  int bar_count;
  std::shared_ptr<ChartTheme> theme = std::make_shared<ChartTheme>();
  std::shared_ptr<PaneGeometry> geometry = std::make_shared<PaneGeometry>(theme);
  RectF plot;
};

// Each iteration draws the figures on an off-screen image of the pane's
// size through the canvas's painter, then the strokes as plain canvas
// lines. Counters: `<what>_ms`, lines_ms and `<what>_vs_lines`.
inline void MeasureDrawing(benchmark::State& state, const FigurePane& pane,
                           const std::vector<DrawingObjectPtr>& figures,
                           const std::shared_ptr<DataProvider>& bars,
                           const std::vector<Stroke>& strokes, const std::string& what) {
  using Clock = std::chrono::steady_clock;
  kit::OffscreenImage image({1260, 600}, *wxWHITE);
  Clock::duration drawing{}, lines{};
  for (auto _ : state) {
    image.Draw([&](kit::Canvas& canvas) {
      const auto t0 = Clock::now();
      KitFigurePainter painter(canvas);
      for (const auto& figure : figures) {
        figure->Draw(painter, pane.plot, false, bars, 0, pane.bar_count);
      }
      const auto t1 = Clock::now();
      canvas.SetPen(*wxBLUE, 1);
      for (const auto& [a, b] : strokes) canvas.Line(to_pixel(a), to_pixel(b));
      const auto t2 = Clock::now();
      drawing += t1 - t0;
      lines += t2 - t1;
    });
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters[what + "_ms"] =
      std::chrono::duration<double, std::milli>(drawing).count() / iterations;
  state.counters["lines_ms"] = std::chrono::duration<double, std::milli>(lines).count() / iterations;
  state.counters[what + "_vs_lines"] =
      std::chrono::duration<double>(drawing).count() / std::chrono::duration<double>(lines).count();
}

// Each iteration moves the mouse to a random place in `plot` and asks every
// figure for its handles, then the figure itself, as the canvas does when
// nothing is under the pointer. The yardstick, timed in the same iteration,
// is one point-to-line distance per stroke. Counters: move_us, loop_us and
// their ratio move_vs_loop.
inline void MeasureMouseMoves(benchmark::State& state, const RectF& plot,
                              const std::vector<DrawingObjectPtr>& figures,
                              const std::vector<Stroke>& strokes, unsigned seed) {
  using Clock = std::chrono::steady_clock;
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> x(plot.X, plot.GetRight()), y(plot.Y, plot.GetBottom());
  Clock::duration hit{}, loop{};
  for (auto _ : state) {
    const PointF mouse{x(random), y(random)};
    const auto t0 = Clock::now();
    int found = -1;
    for (std::size_t i = 0; i < figures.size(); ++i) {
      const auto& figure = figures[i];
      if (figure->HitTestHandle(mouse.X, mouse.Y) >= 0 || figure->HitTest(mouse.X, mouse.Y, false))
        found = static_cast<int>(i);
    }
    benchmark::DoNotOptimize(found);
    const auto t1 = Clock::now();
    float nearest = 1e30f;
    for (const auto& [a, b] : strokes) nearest = std::min(nearest, distance_to_line(mouse, a, b));
    benchmark::DoNotOptimize(nearest);
    const auto t2 = Clock::now();
    hit += t1 - t0;
    loop += t2 - t1;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["move_us"] = std::chrono::duration<double, std::micro>(hit).count() / iterations;
  state.counters["loop_us"] = std::chrono::duration<double, std::micro>(loop).count() / iterations;
  state.counters["move_vs_loop"] =
      std::chrono::duration<double>(hit).count() / std::chrono::duration<double>(loop).count();
}

}  // namespace qv::bench
