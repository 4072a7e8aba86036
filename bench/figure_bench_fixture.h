// For the drawing-tool benchmarks: one mouse move over a pane's figures,
// timed beside a plain loop over the strokes they draw.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <utility>
#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"
#include "qv_orbisk/chart/drawing/geometry.h"

namespace qv::bench {

using Stroke = std::pair<PointF, PointF>;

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
