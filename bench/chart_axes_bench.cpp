// The axes of one chart pane over 2,000 daily bars: choosing the time labels
// of the visible bars against the yardstick of a plain loop over the same
// period numbers (one per bar and label level, the least the choice must
// compute), and drawing both axes off-screen as one frame does. A click's
// time on a long history (50,000 bars, every one in view) against a binary
// search over the bars' x positions kept in a plain vector. Needs a display
// for the fonts: scripts/bench gives it a virtual one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/formula_axis_x.h"
#include "qv_orbisk/chart/canvas/formula_axis_y.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBars = 2000;

struct Axes {
  std::shared_ptr<ChartTheme> theme = std::make_shared<ChartTheme>();
  FormulaAxisX x{theme};
  FormulaAxisY y{theme};
  Axes() {
    theme->GridMode = 3;
    x.SetData(qv::bench::DailyBars(kBars), {DAY, 1});
    x.SetRect(6, 560, 1200, x.GetHeight());
    y.SetRect(1206, 0, theme->ValueAxisWidth, 560);
    y.SetRange(12.5, 97.25);
  }
};

// The label choice, and in the same run its yardstick: the period numbers
// of every bar under each label level.
void BM_TimeLabelChoice(benchmark::State& state) {
  Axes axes;
  const std::vector<double>& times = axes.x.GetTimes();
  const auto levels = axes.x.ComputeLabels().levels;
  Clock::duration choice{}, loop{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(axes.x.ComputeLabels());
    const auto t1 = Clock::now();
    std::int64_t sum = 0;
    for (double t : times)
      for (const DataCycle& level : levels) sum += level.PeriodIndex(t);
    benchmark::DoNotOptimize(sum);
    const auto t2 = Clock::now();
    choice += t1 - t0;
    loop += t2 - t1;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["choice_us"] =
      std::chrono::duration<double, std::micro>(choice).count() / iterations;
  state.counters["loop_us"] = std::chrono::duration<double, std::micro>(loop).count() / iterations;
  state.counters["choice_vs_loop"] =
      std::chrono::duration<double>(choice).count() / std::chrono::duration<double>(loop).count();
  state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_TimeLabelChoice)->Unit(benchmark::kMicrosecond);

// The time under the pointer at 64 places across the plot, as clicks and
// drags ask it, and in the same run its yardstick: the first bar right of
// each place found by std::upper_bound over the bars' x positions, and the
// same interpolation to the time.
void BM_ClickToTime(benchmark::State& state) {
  constexpr int kLongHistory = 50000;
  Axes axes;
  axes.x.SetData(qv::bench::DailyBars(kLongHistory), {DAY, 1});
  axes.x.SetVisibleRange(0, kLongHistory);
  const std::vector<double>& times = axes.x.GetTimes();
  std::vector<float> bar_x;
  for (int i = 0; i < kLongHistory; ++i) bar_x.push_back(axes.x.IndexToX(i));
  const float slot = bar_x[1] - bar_x[0];
  std::vector<float> places;
  for (int k = 0; k < 64; ++k) places.push_back(6 + 1200.0f * static_cast<float>(k) / 64);
  Clock::duration axis{}, search{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    double sum = 0;
    for (const float x : places) sum += axes.x.XToTime(x);
    benchmark::DoNotOptimize(sum);
    const auto t1 = Clock::now();
    double plain = 0;
    for (const float x : places) {
      const auto right = std::upper_bound(bar_x.begin(), bar_x.end(), x);
      const auto i = static_cast<std::size_t>(right - bar_x.begin());
      if (i == bar_x.size()) continue;
      const double previous = i == 0 ? 0 : times[i - 1];
      plain += times[i] - (times[i] - previous) / slot * (bar_x[i] - x);
    }
    benchmark::DoNotOptimize(plain);
    const auto t2 = Clock::now();
    axis += t1 - t0;
    search += t2 - t1;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["axis_us"] = std::chrono::duration<double, std::micro>(axis).count() / iterations;
  state.counters["search_us"] =
      std::chrono::duration<double, std::micro>(search).count() / iterations;
  state.counters["axis_vs_search"] =
      std::chrono::duration<double>(axis).count() / std::chrono::duration<double>(search).count();
}
BENCHMARK(BM_ClickToTime)->Unit(benchmark::kMicrosecond);

// Both axes with their grid lines and a crosshair box each, off-screen.
void BM_DrawAxes(benchmark::State& state) {
  Axes axes;
  kit::OffscreenImage image({1260, 600}, *wxWHITE);
  const RectF plot{6, 0, 1200, 560};
  for (auto _ : state) {
    image.Draw([&](kit::Canvas& canvas) {
      PanePainter painter(canvas, axes.theme);
      axes.x.Draw(painter, plot);
      axes.y.Draw(painter, plot);
      axes.x.DrawCursorLabel(painter, kBars / 2, 0x00FF00);
      axes.y.DrawCursorLabel(painter, 50, 0xFF0000FF);
    });
  }
}
BENCHMARK(BM_DrawAxes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return qv::bench::RunWithToolkit(argc, argv, "chart_axes_bench");
}
