// The axes of one chart pane over 2,000 daily bars: choosing the time labels
// of the visible bars against the yardstick of a plain loop over the same
// period numbers (one per bar and label level, the least the choice must
// compute), and drawing both axes off-screen as one frame does. Needs a
// display for the fonts: scripts/bench gives it a virtual one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/bar_times.h"
#include "bench/wx_bench_main.h"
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
    x.SetData(qv::bench::DailyBarTimes(kBars), {DAY, 1});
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

int main(int argc, char** argv) { return qv::bench::RunWxBenchmarks(argc, argv, "chart_axes_bench"); }
