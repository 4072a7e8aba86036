// The chart window asks the frame for the visible range of its duration at
// every recalculation, so once per live trade: the range of "1 Week",
// "2 Days", "100 Units" and "All" over 100,000 intraday bars of ten years.
// The yardstick finds the cut-off of a calendar span by a plain binary
// search over the bar times (std::lower_bound); calendar_vs_search prints
// the frame's range against it (spans under a week count the days that have
// bars, walking back from the newest bar).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "qv_orbisk/chart/frame/chart_duration.h"

namespace {

using Clock = std::chrono::steady_clock;

// 100,000 bars of 15 minutes, 38 a weekday, from an OLE Monday on.
std::vector<double> IntradayTimes() {
  std::vector<double> times;
  double day = 40000;  // a Monday
  while (times.size() < 100000) {
    if (static_cast<long long>(day) % 7 >= 2) {  // day 0 was a Saturday
      for (int slot = 0; slot < 38 && times.size() < 100000; ++slot)
        times.push_back(day + 0.375 + slot / 96.0);
    }
    day += 1;
  }
  return times;
}

void BM_VisibleRange(benchmark::State& state, ChartDuration duration) {
  const std::vector<double> times = IntradayTimes();
  const int n = static_cast<int>(times.size());
  Clock::duration walk{}, search{};
  long long sum = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    int first = 0, count = n;
    compute_visible_range(duration, times, first, count);
    const auto t1 = Clock::now();
    // The cut-off of the same span by binary search.
    const double limit =
        std::trunc(times.back()) - (duration.kind == ChartDuration::kDays ? duration.days : 0) + 1;
    const auto at = std::lower_bound(times.begin(), times.end(), limit);
    const auto t2 = Clock::now();
    walk += t1 - t0;
    search += t2 - t1;
    sum += first + count + (at - times.begin());
    benchmark::DoNotOptimize(sum);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["walk_ns"] = std::chrono::duration<double, std::nano>(walk).count() / runs;
  state.counters["search_ns"] = std::chrono::duration<double, std::nano>(search).count() / runs;
  state.counters["calendar_vs_search"] =
      std::chrono::duration<double>(walk).count() / std::chrono::duration<double>(search).count();
}
BENCHMARK_CAPTURE(BM_VisibleRange, one_week, ChartDuration::Days(7));
BENCHMARK_CAPTURE(BM_VisibleRange, ten_years, ChartDuration::Days(3650));
BENCHMARK_CAPTURE(BM_VisibleRange, two_days, ChartDuration::Days(2));
BENCHMARK_CAPTURE(BM_VisibleRange, hundred_units, ChartDuration::Bars(100));
BENCHMARK_CAPTURE(BM_VisibleRange, all, ChartDuration::All());

}  // namespace

BENCHMARK_MAIN();
