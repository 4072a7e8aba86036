// IVWAP over five days of one-second bars on a five-minute chart, through
// the built-in as a script calls it (the provider's copies included), beside
// a plain loop that sums price times volume per day and reads the average at
// each bar's end, the yardstick. "x_plain" is the built-in's time over the
// loop's. A chart recalculates it on every live bar: at most 10 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <vector>

#include "qv_orbisk/formula/builtin_function_table.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_data.h"

namespace {

constexpr int kDays = 5;
constexpr int kSecondsPerDay = 86400;
constexpr double kSecond = 1.0 / kSecondsPerDay;
constexpr int kBarSeconds = 300;

struct Bars {
  std::vector<double> secondTimes, closes, volumes, chartTimes;
};

const Bars& bars() {
  static const Bars b = [] {
    Bars g;
    double price = 100;
    for (int d = 0; d < kDays; ++d) {
      for (int s = 0; s < kSecondsPerDay; ++s) {
        price += ((s * 7919) % 13 - 6) * 0.001;
        g.secondTimes.push_back(45000 + d + s * kSecond);
        g.closes.push_back(price);
        g.volumes.push_back(100 + (s * 31) % 500);
        if (s % kBarSeconds == 0) g.chartTimes.push_back(45000 + d + s * kSecond);
      }
    }
    return g;
  }();
  return b;
}

class SecondBarsProvider : public DataProvider {
 public:
  std::vector<double> GetSeries(int fieldId) override {
    return fieldId == kBarTime ? bars().chartTimes : std::vector<double>();
  }
  std::string GetText(int) override { return {}; }
  DataCycle GetDataCycle() override { return {MINUTE, 5}; }
  // Lent in place, as the chart's providers lend their bars.
  const std::vector<double>* FindSeriesForCycle(const DataCycle& cycle, int fieldId) override {
    if (cycle != DataCycle{SECOND, 1}) return nullptr;
    switch (fieldId) {
      case kBarTime: return &bars().secondTimes;
      case kClose: return &bars().closes;
      case kVolume: return &bars().volumes;
      default: return nullptr;
    }
  }
};

// The yardstick: bars in order, whole days and whole chart bars.
std::vector<double> plain_vwap(const Bars& b) {
  std::vector<double> out;
  out.reserve(b.chartTimes.size());
  double pv = 0, v = 0;
  for (std::size_t e = 0; e < b.secondTimes.size(); ++e) {
    if (e % kSecondsPerDay == 0) pv = v = 0;
    pv += b.closes[e] * b.volumes[e];
    v += b.volumes[e];
    if ((e + 1) % kBarSeconds == 0) out.push_back(pv / v);
  }
  return out;
}

double PlainSeconds() {
  constexpr int kRuns = 20;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRuns; ++i) benchmark::DoNotOptimize(plain_vwap(bars()).data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRuns;
}

void BM_PlainVwapLoop(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plain_vwap(bars()).data());
}
BENCHMARK(BM_PlainVwapLoop)->Unit(benchmark::kMillisecond);

void BM_IntradayVwap(benchmark::State& state) {
  auto provider = std::make_shared<SecondBarsProvider>();
  std::deque<FormulaValue> none;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    FormulaValue result;
    resolve_function(result, provider, "IVWAP", none);
    benchmark::DoNotOptimize(result);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["x_plain"] =
      seconds / static_cast<double>(state.iterations()) / PlainSeconds();
  state.counters["one-second bars"] = static_cast<double>(bars().secondTimes.size());
}
BENCHMARK(BM_IntradayVwap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
