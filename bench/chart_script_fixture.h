// Pieces the chart benchmarks share: a frame showing the last bars, a host
// that counts the pictures handed to the screen, a compiled script and the
// timing of a marks' hit test.
#pragma once

#include <benchmark/benchmark.h>
#include <wx/bitmap.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/drawing/geometry.h"
#include "qv_orbisk/chart/window/chart_frame_hooks.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace bench {

// The frame's default view: the last `visible` bars.
struct LastBarsFrame : ChartFrameHooks {
  explicit LastBarsFrame(int visible) : visible(visible) {}
  bool ComputeVisibleRange(int bars, int& first, int& count) override {
    count = std::min(bars, visible);
    first = bars - count;
    return true;
  }
  int visible;
};

// Counts the pictures handed to the screen.
struct CountingHost : ChartWindowHost {
  int presents = 0;
  void Present(const wxBitmap&) override { ++presents; }
};

// Times one mouse move's hit test of a chart's marks over the points, one
// point a run in turn, against a plain loop over the drawn rectangles, and
// sets the counters "hit_us", "loop_us", "hit_vs_budget" and
// "hit_vs_yardstick". `hit` answers how many marks lie under a point.
template <class Hit>
void TimeHitTest(benchmark::State& state, const std::vector<PointF>& points,
                 const std::vector<RectF>& rects, Hit hit, double budgetUs) {
  using Clock = std::chrono::steady_clock;
  Clock::duration hits{}, loop{};
  std::size_t found = 0, step = 0;
  for (auto _ : state) {
    const PointF p = points[step++ % points.size()];
    const auto t0 = Clock::now();
    found += hit(p);
    const auto t1 = Clock::now();
    for (const RectF& r : rects)
      if (p.X >= r.X && p.X < r.X + r.Width && p.Y >= r.Y && p.Y < r.Y + r.Height) {
        ++found;
        break;
      }
    const auto t2 = Clock::now();
    hits += t1 - t0;
    loop += t2 - t1;
  }
  benchmark::DoNotOptimize(found);
  const auto us = [&state](Clock::duration d) {
    return std::chrono::duration<double>(d).count() * 1e6 / static_cast<double>(state.iterations());
  };
  state.counters["hit_us"] = us(hits);
  state.counters["loop_us"] = us(loop);
  state.counters["hit_vs_budget"] = us(hits) / budgetUs;
  state.counters["hit_vs_yardstick"] = us(hits) / us(loop);
}

inline std::shared_ptr<ScriptFormula> Script(const std::string& name, const std::string& text) {
  auto formula = compile_script_cstring(text, {});
  formula->SetName(name);
  return formula;
}

}  // namespace bench
