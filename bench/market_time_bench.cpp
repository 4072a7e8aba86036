// Trade times of the Australian market are shifted by Sydney's offset at
// each instant, looked up in the zone database; the yardstick is the fixed
// shift of the other markets, run in the same benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "qv_orbisk/datacache/market_time.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_ShiftTradeTimes(benchmark::State& state) {
  // A thousand trade times spread over a year, across both changes.
  std::vector<std::int64_t> times;
  for (std::int64_t i = 0; i < 1000; ++i) times.push_back(1577836800 + i * 31557);
  Clock::duration zone{}, fixed{};
  std::int64_t sum = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (std::int64_t t : times) sum += data_module::shift_to_market_time(t, 9);
    const auto t1 = Clock::now();
    for (std::int64_t t : times) sum += data_module::shift_to_market_time(t, 0);
    const auto t2 = Clock::now();
    zone += t1 - t0;
    fixed += t2 - t1;
    benchmark::DoNotOptimize(sum);
  }
  const double shifts = static_cast<double>(state.iterations()) * times.size();
  state.counters["sydney_ns"] = std::chrono::duration<double, std::nano>(zone).count() / shifts;
  state.counters["fixed_ns"] = std::chrono::duration<double, std::nano>(fixed).count() / shifts;
  state.counters["sydney_vs_fixed"] =
      std::chrono::duration<double>(zone).count() / std::chrono::duration<double>(fixed).count();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(times.size()));
}
BENCHMARK(BM_ShiftTradeTimes);

}  // namespace

BENCHMARK_MAIN();
