// The chart provider's bar building: a year of one-minute bars (~100,000)
// and its daily bars, compressed into every cycle from 1 MINUTE to 1 YEAR
// (budget: all of them within 20 ms), and one cycle rebuilt after a batch of
// live trades (budget: within 2 ms); "vs_budget" is the time over the
// budget. No yardstick: the plainest loop that gives the same bars needs the
// same calendar (sessions, weeks, months, quarters), missing values and
// live bars as the provider, and a loop without them (fixed-length periods
// by integer division) does so much less that its ratio said nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "qv_orbisk/chart/data/common_data_provider.h"
#include "qv_orbisk/common/ole_date.h"

namespace {

using Clock = std::chrono::steady_clock;

// The milliseconds of one iteration since `start`.
double MillisecondsEach(Clock::time_point start, const benchmark::State& state) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() /
         static_cast<double>(state.iterations());
}

constexpr int kDays = 250;
constexpr int kMinutesPerDay = 400;  // 09:00 to 15:40

const std::vector<DataCycle> kCycles = {{MINUTE, 1}, {MINUTE, 5},  {MINUTE, 15},  {MINUTE, 30},
                                        {HOUR, 1},   {HOUR, 2},    {DAY, 1},      {WEEK, 1},
                                        {MONTH, 1},  {QUARTER, 1}, {HALFYEAR, 1}, {YEAR, 1}};

BarRecord bar(double time, double price, double volume) {
  BarRecord r;
  r.time = time;
  r.open = price;
  r.high = price + 0.02;
  r.low = price - 0.02;
  r.close = price + 0.01;
  r.volume = volume;
  r.short_sell_volume = 0;
  return r;
}

struct Year {
  Year() {
    double day = 45292;  // 1 January 2024
    for (int d = 0; d < kDays; ++day) {
      const int weekday = static_cast<int>(std::fmod(day, 7));  // 0 Saturday
      if (weekday == 0 || weekday == 1) continue;
      const double price = 10 + d * 0.01;
      daily.push_back(bar(day, price, 1000));
      for (int m = 0; m < kMinutesPerDay; ++m) {
        minutes.push_back(bar(day + (9 * 60 + m) / 1440.0, price + m * 0.0001, 10));
      }
      ++d;
    }
    provider = make_common_data_provider(nullptr, "BENCH.SI");
    provider->AddBaseBars({DAY, 1}, daily);
    provider->AddBaseBars({MINUTE, 1}, minutes);
  }
  std::vector<BarRecord> daily;
  std::vector<BarRecord> minutes;
  std::shared_ptr<CommonDataProvider> provider;
};

Year& year() {
  static Year y;
  return y;
}

void BM_EveryCycleFromAYearOfMinutes(benchmark::State& state) {
  Year& y = year();
  std::size_t bars = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    y.provider->ClearDerivedSeries();
    for (const DataCycle& c : kCycles) bars += y.provider->BarsOf(c).size();
    benchmark::DoNotOptimize(bars);
  }
  state.counters["minute_bars"] = static_cast<double>(y.minutes.size());
  state.counters["vs_budget"] = MillisecondsEach(start, state) / 20.0;
}
BENCHMARK(BM_EveryCycleFromAYearOfMinutes)->Unit(benchmark::kMillisecond);

void BM_OneCycleAfterALiveBatch(benchmark::State& state) {
  Year y;  // its own provider: the live bars grow
  double t = y.minutes.back().time + 1.0 / 1440;
  std::vector<BarRecord> batch(20);
  const auto start = Clock::now();
  for (auto _ : state) {
    for (BarRecord& r : batch) {
      r = bar(t, 12, 1);
      t += 1.0 / 86400;
    }
    y.provider->AddLiveTrades(batch);
    benchmark::DoNotOptimize(y.provider->BarsOf({MINUTE, 1}).size());
  }
  state.counters["vs_budget"] = MillisecondsEach(start, state) / 2.0;
}
BENCHMARK(BM_OneCycleAfterALiveBatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
