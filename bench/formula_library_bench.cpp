// The indicator library as charts and scanners use it.
// - Formulas made from the library by call text: a cached name (parse the
//   call, clone the compiled formula, set the arguments) beside a fresh
//   compilation of the same script, the work the cache saves (the ratio is
//   printed as "x_compile"). Charts and scanners ask for the same few names
//   many times; the cached path should manage 100,000 a second.
// - The library's indicators over a million bars, each run as a chart runs
//   it (the same formula again into the same output list) beside a plain
//   loop of the same definition written by hand, the yardstick: "x_loop" is
//   the script's time over the loop's (within 2 is the aim),
//   "max_rel_diff" shows that both compute the same values.
// - Linear in the bar count: the time per bar at a million bars over that
//   at 10,000 ("x_per_bar_1M_10k", about 1 when no run touches fresh
//   memory).
// - Resident memory after 1,000 reruns less that after 10, in MB
//   ("rss_growth_MB", within 1): a recalculation keeps nothing behind.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "generated_bars.h"

#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

const std::string kCode =
    "DIF : EMA(CLOSE, S) - EMA(CLOSE, L);\nDEA : EMA(DIF, M);\n"
    "MACD : 2 * (DIF - DEA);";

FormulaParams MacdParams() {
  FormulaParams params;
  for (const auto& [name, value] : {std::pair{"S", 12}, {"L", 26}, {"M", 9}}) {
    FormulaParam param(name, FormulaParam::kInteger);
    param.defaultValue = value;
    params.push_back(param);
  }
  return params;
}

double CompileSeconds() {
  const auto start = std::chrono::steady_clock::now();
  constexpr int kRuns = 200;
  for (int i = 0; i < kRuns; ++i) {
    benchmark::DoNotOptimize(
        compile_definition("MACD", "", "", kCode, MacdParams(), false, true, false));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRuns;
}

void BM_CreateFormulaOfACachedName(benchmark::State& state) {
  FormulaLibrary library;
  library.ReadNamespaces(
      "<Namespaces><Namespace Name=\"Trend\" GroupType=\"5\"><Program Name=\"MACD\"><Code>" +
      kCode +
      "</Code><Params><FormulaParam Name=\"S\" DefaultValue=\"12\" ParamType=\"integer\"/>"
      "<FormulaParam Name=\"L\" DefaultValue=\"26\" ParamType=\"integer\"/>"
      "<FormulaParam Name=\"M\" DefaultValue=\"9\" ParamType=\"integer\"/></Params></Program>"
      "</Namespace></Namespaces>");
  if (!library.CreateFormula("MACD(12,26,9)")) {
    state.SkipWithError("the definition does not compile");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(library.CreateFormula("MACD(12,26,9)"));
  }
  state.SetItemsProcessed(state.iterations());
  // A rate of (compile time x iterations) over the loop's time: compile
  // time per cached creation.
  state.counters["x_compile"] = benchmark::Counter(
      CompileSeconds() * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CreateFormulaOfACachedName);

using qv::bench::GeneratedBars;
using Series = std::vector<double>;
using Outputs = std::vector<Series>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The plain loops: one pass over the bars, writing every output into
// buffers made once. Each follows its script's definition, start bars and
// NaN bars included.
using Loop = void (*)(const GeneratedBars&, Outputs&);

// SMA(X, n, 1) stepped by hand: the seed is the mean of the first n valid
// values, then each value moves the average by 1 / n.
struct Smoothed {
  explicit Smoothed(int n) : n(n), w(1.0 / n) {}
  // The average after x; NaN until the seed.
  double Step(double x) {
    if (std::isnan(x)) return kNaN;
    if (seen < n) {
      sum += x;
      return ++seen == n ? (value = sum / n) : kNaN;
    }
    return value = (1 - w) * value + w * x;
  }
  int n;
  double w;
  int seen = 0;
  double sum = 0;
  double value = kNaN;
};

// The series quotient: 0 where the divisor is within the tolerance of 0.
double quotient(double a, double b) {
  return std::isnan(a) || std::isnan(b) ? kNaN : std::fabs(b) < 1e-7 ? 0.0 : a / b;
}

void loop_ma(const GeneratedBars& bars, Outputs& out) {
  const Series& c = bars.close();
  const std::size_t n = 20;
  double sum = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    sum += c[i];
    if (i >= n) sum -= c[i - n];
    out[0][i] = i + 1 >= n ? sum / 20.0 : kNaN;
  }
}

void loop_rsi(const GeneratedBars& bars, Outputs& out) {
  const Series& c = bars.close();
  Smoothed up(14), all(14);
  out[0][0] = kNaN;
  for (std::size_t i = 1; i < c.size(); ++i) {
    const double d = c[i] - c[i - 1];
    const double u = up.Step(std::max(d, 0.0));
    const double a = all.Step(std::fabs(d));
    out[0][i] = quotient(u, a) * 100;
  }
}

void loop_kdj(const GeneratedBars& bars, Outputs& out) {
  const Series& c = bars.close();
  const Series& h = bars.Series(DataProvider::kHigh);
  const Series& l = bars.Series(DataProvider::kLow);
  const std::size_t n = 9;
  Smoothed k(3), d(3);
  // Monotone queues of bar indices for the highest high and lowest low,
  // made once like the outputs.
  static thread_local std::vector<std::size_t> hq, lq;
  hq.resize(c.size());
  lq.resize(c.size());
  std::size_t hh = 0, ht = 0, lh = 0, lt = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    while (ht > hh && h[i] > h[hq[ht - 1]]) --ht;
    hq[ht++] = i;
    while (lt > lh && l[i] < l[lq[lt - 1]]) --lt;
    lq[lt++] = i;
    if (hq[hh] + n <= i) ++hh;
    if (lq[lh] + n <= i) ++lh;
    double rsv = kNaN;
    if (i + 1 >= n) {
      rsv = quotient(c[i] - l[lq[lh]], h[hq[hh]] - l[lq[lh]]) * 100;
    }
    const double kv = k.Step(rsv);
    const double dv = d.Step(kv);
    out[0][i] = kv;
    out[1][i] = dv;
    out[2][i] = 3 * kv - 2 * dv;
  }
}

// EMA(X, n) stepped by hand: the first valid value seeds it unwritten, the
// first n - 1 bars from there stay NaN.
struct Exponential {
  explicit Exponential(int n) : alpha(2.0 / (n + 1)), n(n) {}
  double Step(double x) {
    if (!std::isnan(e)) ++sinceSeed;
    if (std::isnan(x)) return kNaN;
    if (std::isnan(e)) {
      e = x;  // the seed is never written
      return kNaN;
    }
    e = e * (1 - alpha) + x * alpha;
    return sinceSeed >= n - 1 ? e : kNaN;
  }
  double alpha;
  int n;
  int sinceSeed = 0;
  double e = kNaN;
};

void loop_macd(const GeneratedBars& bars, Outputs& out) {
  const Series& c = bars.close();
  Exponential fast(12), slow(26), signal(9);
  for (std::size_t i = 0; i < c.size(); ++i) {
    const double f = fast.Step(c[i]);
    const double s = slow.Step(c[i]);
    const double dif = f - s;
    const double dea = signal.Step(dif);
    out[0][i] = dif;
    out[1][i] = dea;
    out[2][i] = (dif - dea) * 2;
  }
}

void loop_boll(const GeneratedBars& bars, Outputs& out) {
  const Series& c = bars.close();
  const std::size_t n = 20;
  double sum = 0;
  double squares = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    sum += c[i];
    squares += c[i] * c[i];
    if (i >= n) {
      sum -= c[i - n];
      squares -= c[i - n] * c[i - n];
    }
    if (i + 1 < n) {
      out[0][i] = out[1][i] = out[2][i] = kNaN;
      continue;
    }
    const double mid = sum / 20.0;
    const double v = (squares / 20.0 - mid * mid) * (20.0 / 19.0);
    const double deviation = std::sqrt(v > -1e-10 && v < 0 ? 0.0 : v);
    out[0][i] = mid;
    out[1][i] = mid + 2 * deviation;
    out[2][i] = mid - 2 * deviation;
  }
}

void loop_atr(const GeneratedBars& bars, Outputs& out) {
  const Series& c = bars.close();
  const Series& h = bars.Series(DataProvider::kHigh);
  const Series& l = bars.Series(DataProvider::kLow);
  const std::size_t n = 14;
  // True ranges from bar 1 on, in a ring of the window.
  std::vector<double> ring(n, 0.0);
  double sum = 0;
  out[0][0] = kNaN;
  for (std::size_t i = 1; i < c.size(); ++i) {
    const double tr =
        std::max(std::max(h[i] - l[i], std::fabs(c[i - 1] - h[i])), std::fabs(c[i - 1] - l[i]));
    sum += tr - ring[i % n];
    ring[i % n] = tr;
    out[0][i] = i >= n ? sum / 14.0 : kNaN;
  }
}

void loop_obv(const GeneratedBars& bars, Outputs& out) {
  const Series& c = bars.close();
  const Series& v = bars.Series(DataProvider::kVolume);
  double total = 0;
  out[0][0] = kNaN;
  for (std::size_t i = 1; i < c.size(); ++i) {
    const double diff = c[i] - c[i - 1];
    total += diff > 1e-7 ? v[i] : -diff > 1e-7 ? -v[i] : 0.0;
    out[0][i] = total;
  }
}

struct Indicator {
  const char* name;
  // The library's definition with its default arguments.
  const char* script;
  std::size_t outputs;
  Loop loop;
};

const Indicator kIndicators[] = {
    {"MA", "MA1 : MA(CLOSE, 20);", 1, loop_ma},
    {"RSI",
     "LC := REF(CLOSE, 1);\n"
     "RSI : SMA(MAX(CLOSE - LC, 0), 14, 1) / SMA(ABS(CLOSE - LC), 14, 1) * 100;",
     1, loop_rsi},
    {"KDJ",
     "RSV := (CLOSE - LLV(LOW, 9)) / (HHV(HIGH, 9) - LLV(LOW, 9)) * 100;\n"
     "K : SMA(RSV, 3, 1); D : SMA(K, 3, 1); J : 3 * K - 2 * D;",
     3, loop_kdj},
    {"MACD",
     "DIF : EMA(CLOSE, 12) - EMA(CLOSE, 26); DEA : EMA(DIF, 9);\n"
     "MACD : (DIF - DEA) * 2, COLORSTICK;",
     3, loop_macd},
    {"BOLL",
     "MID : MA(CLOSE, 20); UPPER : MID + 2 * STD(CLOSE, 20);\n"
     "LOWER : MID - 2 * STD(CLOSE, 20);",
     3, loop_boll},
    {"ATR",
     "TR := MAX(MAX(HIGH - LOW, ABS(REF(CLOSE, 1) - HIGH)), ABS(REF(CLOSE, 1) - LOW));\n"
     "ATR : MA(TR, 14);",
     1, loop_atr},
    {"OBV", "OBV : SUM(IF(CLOSE > REF(CLOSE, 1), VOL, IF(CLOSE < REF(CLOSE, 1), -VOL, 0)), 0);", 1,
     loop_obv},
};

std::shared_ptr<DataProvider> provider_of(std::size_t bars) {
  return std::make_shared<GeneratedBars>(bars);
}

const GeneratedBars& bars_of(const std::shared_ptr<DataProvider>& provider) {
  return static_cast<const GeneratedBars&>(*provider);
}

Outputs buffers(const Indicator& indicator, std::size_t bars) {
  return Outputs(indicator.outputs, Series(bars));
}

// The largest difference between script and loop relative to the value
// (at least 1); infinite where one is NaN and the other is not.
double largest_difference(const FormulaOutputs& script, const Outputs& loop) {
  double worst = 0;
  for (std::size_t k = 0; k < loop.size() && k < script.size(); ++k) {
    const SeriesValues& a = script[k]->values;
    for (std::size_t i = 0; i < loop[k].size(); ++i) {
      const double x = a[i];
      const double y = loop[k][i];
      if (std::isnan(x) != std::isnan(y)) return std::numeric_limits<double>::infinity();
      if (!std::isnan(x)) worst = std::max(worst, std::fabs(x - y) / std::max(1.0, std::fabs(y)));
    }
  }
  return worst;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Script and loop alternately over a million bars, so that both see the
// same machine load.
void BM_IndicatorAgainstPlainLoop(benchmark::State& state) {
  const Indicator& indicator = kIndicators[state.range(0)];
  state.SetLabel(indicator.name);
  constexpr std::size_t kBars = 1000000;
  const auto provider = provider_of(kBars);
  const auto formula = compile_script(indicator.script, {});
  FormulaOutputs outputs;
  Outputs loop = buffers(indicator, kBars);
  formula->Calculate(provider, outputs);
  indicator.loop(bars_of(provider), loop);
  const double difference = largest_difference(outputs, loop);
  double scriptSeconds = 0;
  double loopSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    formula->Calculate(provider, outputs);
    benchmark::DoNotOptimize(outputs.front()->values.data());
    const auto middle = std::chrono::steady_clock::now();
    indicator.loop(bars_of(provider), loop);
    benchmark::DoNotOptimize(loop.front().data());
    scriptSeconds += std::chrono::duration<double>(middle - start).count();
    loopSeconds += seconds_since(middle);
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  state.counters["x_loop"] = scriptSeconds / loopSeconds;
  state.counters["loop_ms"] = 1000 * loopSeconds / static_cast<double>(state.iterations());
  state.counters["max_rel_diff"] = difference;
}
BENCHMARK(BM_IndicatorAgainstPlainLoop)
    ->DenseRange(0, std::size(kIndicators) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A million bars once and 10,000 bars a hundred times, alternately; the
// time per bar of the first over that of the second.
void BM_IndicatorTimePerBar(benchmark::State& state) {
  const Indicator& indicator = kIndicators[state.range(0)];
  state.SetLabel(indicator.name);
  constexpr std::size_t kLong = 1000000;
  constexpr std::size_t kShort = 10000;
  constexpr int kShortRuns = kLong / kShort;
  const auto longBars = provider_of(kLong);
  const auto shortBars = provider_of(kShort);
  const auto longFormula = compile_script(indicator.script, {});
  const auto shortFormula = compile_script(indicator.script, {});
  FormulaOutputs longOutputs;
  FormulaOutputs shortOutputs;
  longFormula->Calculate(longBars, longOutputs);
  shortFormula->Calculate(shortBars, shortOutputs);
  double longSeconds = 0;
  double shortSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    longFormula->Calculate(longBars, longOutputs);
    benchmark::DoNotOptimize(longOutputs.front()->values.data());
    longSeconds += seconds_since(start);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kShortRuns; ++i) {
      shortFormula->Calculate(shortBars, shortOutputs);
      benchmark::DoNotOptimize(shortOutputs.front()->values.data());
    }
    shortSeconds += seconds_since(start);
  }
  state.counters["x_per_bar_1M_10k"] = longSeconds / shortSeconds;
  state.counters["ns_per_bar_1M"] =
      1e9 * longSeconds / static_cast<double>(state.iterations()) / static_cast<double>(kLong);
}
BENCHMARK(BM_IndicatorTimePerBar)
    ->DenseRange(0, std::size(kIndicators) - 1)
    ->Unit(benchmark::kMillisecond);

// Resident memory of the process in bytes.
double resident_bytes() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Reruns as a chart makes them on every tick, over 100,000 bars: what stays
// resident after 1,000 beyond what stayed after 10.
void BM_IndicatorMemoryOverReruns(benchmark::State& state) {
  const Indicator& indicator = kIndicators[state.range(0)];
  state.SetLabel(indicator.name);
  const auto provider = provider_of(100000);
  for (auto _ : state) {
    const auto formula = compile_script(indicator.script, {});
    FormulaOutputs outputs;
    for (int run = 0; run < 10; ++run) formula->Calculate(provider, outputs);
    const double afterTen = resident_bytes();
    for (int run = 10; run < 1000; ++run) formula->Calculate(provider, outputs);
    state.counters["rss_growth_MB"] = (resident_bytes() - afterTen) / (1024.0 * 1024.0);
    state.counters["pool_buffers"] = static_cast<double>(formula->Pool().BufferCount());
  }
}
BENCHMARK(BM_IndicatorMemoryOverReruns)
    ->DenseRange(0, std::size(kIndicators) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
