// Candlestick patterns: each of the seventy over a million bars (bars per
// second), all seventy in a row, and the same number of bars through the
// formula language; a plain pass over the four price series is the floor.
// The scripts read their bars from a provider that lends its series, as the
// chart's does, and each is timed in the same run against its built-in
// called straight on the series ("script_vs_direct"): a pattern, and a
// moving average of a price named by its text ("CLOSE").

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "qv_orbisk/formula/builtin_moving.h"
#include "qv_orbisk/formula/candlestick_patterns.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

constexpr std::size_t kBars = 1000000;
constexpr int kPeriod = 10;

// A random walk of bars with bodies and shadows of varied length and an
// occasional bar without body, so that every pattern finds some marks.
struct GeneratedCandles {
  FormulaData open, close, high, low;

  explicit GeneratedCandles(std::size_t count) {
    std::uint64_t state = 88172645463325252ull;
    auto next = [&state] {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      return static_cast<double>(state % 1000000) / 1000000.0;
    };
    double price = 100;
    for (std::size_t i = 0; i < count; ++i) {
      const double o = price + (next() - 0.5) * 0.5;
      double c = o + (next() - 0.5) * 3;
      if (next() < 0.05) {
        c = o;
      }
      const double h = std::fmax(o, c) + next() * next() * 2;
      const double l = std::fmin(o, c) - next() * next() * 2;
      open.values.push_back(o);
      close.values.push_back(c);
      high.values.push_back(h);
      low.values.push_back(l);
      price = c;
    }
  }
};

const GeneratedCandles& candles() {
  static const GeneratedCandles generated(kBars);
  return generated;
}

void set_rate(benchmark::State& state, double barsPerIteration) {
  state.counters["bars/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * barsPerIteration, benchmark::Counter::kIsRate);
}

void BM_PlainPass(benchmark::State& state) {
  const GeneratedCandles& g = candles();
  for (auto _ : state) {
    FormulaData out(kBars, 0.0);
    double sum = 0;
    for (std::size_t i = 0; i < kBars; ++i) {
      sum += std::fabs(g.close.values[i] - g.open.values[i]) + (g.high.values[i] - g.low.values[i]);
      out.values[i] = sum > 0 ? 1 : 0;
    }
    benchmark::DoNotOptimize(out.values.data());
  }
  set_rate(state, kBars);
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond);

void BM_Pattern(benchmark::State& state, const candle::CandlePattern* pattern) {
  const GeneratedCandles& g = candles();
  double marks = 0;
  for (auto _ : state) {
    const FormulaData out =
        candle::run_candle_pattern(*pattern, g.open, g.close, g.high, g.low, kPeriod);
    marks = 0;
    for (double v : out.values) {
      marks += v != 0;
    }
    benchmark::DoNotOptimize(marks);
  }
  set_rate(state, kBars);
  state.counters["marks"] = marks;
}

void BM_AllPatterns(benchmark::State& state) {
  const GeneratedCandles& g = candles();
  for (auto _ : state) {
    for (const candle::CandlePattern& p : candle::candle_patterns()) {
      benchmark::DoNotOptimize(
          candle::run_candle_pattern(p, g.open, g.close, g.high, g.low, kPeriod).values.data());
    }
  }
  set_rate(state, static_cast<double>(kBars));
  state.counters["pattern bars/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBars * candle::candle_patterns().size(),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AllPatterns)->Unit(benchmark::kMillisecond);

class CandleProvider : public DataProvider {
 public:
  std::vector<double> GetSeries(int fieldId) override { return *FindSeries(fieldId); }
  const std::vector<double>* FindSeries(int fieldId) override {
    const GeneratedCandles& g = candles();
    switch (fieldId) {
      case kOpen:
        return &g.open.values.Read();
      case kHigh:
        return &g.high.values.Read();
      case kLow:
        return &g.low.values.Read();
      default:
        return &g.close.values.Read();
    }
  }
  std::string GetText(int) override { return "BENCH"; }
};

// A script over the provider's bars, and in the same run its built-in called
// straight on the series.
template <class Direct>
void ScriptAgainstDirect(benchmark::State& state, const char* script, Direct direct) {
  using Clock = std::chrono::steady_clock;
  auto provider = std::make_shared<CandleProvider>();
  const auto formula = compile_script(script, {});
  Clock::duration scripted{}, straight{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(formula->Calculate(provider));
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(direct().values.data());
    const auto t2 = Clock::now();
    scripted += t1 - t0;
    straight += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["script_ms"] = std::chrono::duration<double, std::milli>(scripted).count() / n;
  state.counters["direct_ms"] = std::chrono::duration<double, std::milli>(straight).count() / n;
  state.counters["script_vs_direct"] = std::chrono::duration<double>(scripted).count() /
                                       std::chrono::duration<double>(straight).count();
}

// The scanner's way: one script calling a pattern by name.
void BM_ScriptHammer(benchmark::State& state) {
  const GeneratedCandles& g = candles();
  const candle::CandlePattern* hammer = candle::find_candle_pattern("CSP_HAMMER");
  ScriptAgainstDirect(state, "X : CSP_HAMMER(10);", [&] {
    return candle::run_candle_pattern(*hammer, g.open, g.close, g.high, g.low, kPeriod);
  });
}
BENCHMARK(BM_ScriptHammer)->Unit(benchmark::kMillisecond);

// A moving average of the price a text names.
void BM_ScriptMovingAverageOfAPriceText(benchmark::State& state) {
  const GeneratedCandles& g = candles();
  ScriptAgainstDirect(state, "X : MA(\"CLOSE\", 20);", [&] { return moving_average(g.close, 20); });
}
BENCHMARK(BM_ScriptMovingAverageOfAPriceText)->Unit(benchmark::kMillisecond);

const bool kRegistered = [] {
  for (const candle::CandlePattern& p : candle::candle_patterns()) {
    benchmark::RegisterBenchmark(p.name, BM_Pattern, &p)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
