// The series built-ins over a million bars, family by family (bars per
// second). Moving sums and window extremes run in one pass whatever the
// window: the scaling benchmarks time windows of 5 and 500 bars in the same
// run and report their ratio (about 1 for one pass, about 100 if the work
// grew with the window). The moving average is also compared with a plain
// running-sum loop over the raw values, and so are the weighted average and
// the deviation, which must stay exact where such a loop is not (a spike
// that leaves the window leaves nothing behind, high prices keep their
// digits): "WMA/plain" and "STD/plain" at most 1.5.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "qv_orbisk/formula/builtin_attributes.h"
#include "qv_orbisk/formula/builtin_conditionals.h"
#include "qv_orbisk/formula/builtin_crosses.h"
#include "qv_orbisk/formula/builtin_dispersion.h"
#include "qv_orbisk/formula/builtin_drawing.h"
#include "qv_orbisk/formula/builtin_elementwise.h"
#include "qv_orbisk/formula/builtin_extremes.h"
#include "qv_orbisk/formula/builtin_moving.h"
#include "qv_orbisk/formula/builtin_zigzag.h"

namespace {

constexpr std::size_t kBars = 1000000;

struct Bars {
  FormulaData close;
  FormulaData high;
  FormulaData low;
  FormulaData condition;
  FormulaData times;
  Bars() {
    std::vector<double> c(kBars), h(kBars), l(kBars), k(kBars), t(kBars);
    for (std::size_t i = 0; i < kBars; ++i) {
      const double x = static_cast<double>(i);
      c[i] = 100 + 10 * std::sin(x / 50) + 3 * std::sin(x / 7);
      h[i] = c[i] + 1;
      l[i] = c[i] - 1;
      k[i] = (i % 97 == 0) ? 1 : 0;
      t[i] = 40000 + x / 1440;
    }
    close = FormulaData(std::move(c));
    high = FormulaData(std::move(h));
    low = FormulaData(std::move(l));
    condition = FormulaData(std::move(k));
    times = FormulaData(std::move(t));
  }
};

const Bars& bars() {
  static const Bars b;
  return b;
}

void count_bars(benchmark::State& state) {
  state.counters["bars/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(kBars),
                         benchmark::Counter::kIsRate);
}

void run(benchmark::State& state, const std::function<FormulaData(const Bars&)>& body) {
  const Bars& b = bars();
  for (auto _ : state) {
    benchmark::DoNotOptimize(body(b));
  }
  count_bars(state);
}

// Runs both calls alternately in every iteration; the time of the first over
// that of the second.
template <class First, class Second>
double time_ratio(benchmark::State& state, First first, Second second) {
  double firstTime = 0;
  double secondTime = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(first());
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(second());
    const auto t2 = std::chrono::steady_clock::now();
    firstTime += std::chrono::duration<double>(t1 - t0).count();
    secondTime += std::chrono::duration<double>(t2 - t1).count();
  }
  return firstTime / secondTime;
}

using Windowed = FormulaData (*)(const FormulaData&, int);

// The time of a window of 500 bars over that of a window of 5, both over the
// close, measured alternately in the same run.
void window_scaling(benchmark::State& state, Windowed function) {
  const Bars& b = bars();
  const double ratio = time_ratio(
      state, [&] { return function(b.close, 500); }, [&] { return function(b.close, 5); });
  state.counters["500/5"] = ratio;
  state.counters["bars/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2 * static_cast<double>(kBars),
                         benchmark::Counter::kIsRate);
}

// The plain loop: a running sum over the raw values, no missing values.
std::vector<double> plain_moving_average(const std::vector<double>& x, std::size_t n) {
  std::vector<double> out(x.size(), std::nan(""));
  double sum = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sum += x[i];
    if (i >= n) {
      sum -= x[i - n];
    }
    if (i + 1 >= n) {
      out[i] = sum / static_cast<double>(n);
    }
  }
  return out;
}

void BM_MovingAverageAgainstPlainLoop(benchmark::State& state) {
  const Bars& b = bars();
  state.counters["MA/plain"] = time_ratio(
      state, [&] { return moving_average(b.close, 20); },
      [&] { return plain_moving_average(b.close.values, 20); });
}
BENCHMARK(BM_MovingAverageAgainstPlainLoop)->Unit(benchmark::kMillisecond);

// The plain weighted average: the running plain and weighted sums, the
// leaving bar taken out again.
std::vector<double> plain_weighted_average(const std::vector<double>& x, std::size_t n) {
  std::vector<double> out(x.size(), std::nan(""));
  const double divisor = static_cast<double>(n) * static_cast<double>(n + 1) / 2;
  double sum = 0;
  double weighted = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    weighted += static_cast<double>(n) * x[i] - sum;
    sum += x[i];
    if (i >= n) {
      weighted += x[i - n];
      sum -= x[i - n];
    }
    if (i + 1 >= n) {
      out[i] = weighted / divisor;
    }
  }
  return out;
}

// The plain sample deviation: running sums of the values and their squares.
std::vector<double> plain_deviation(const std::vector<double>& x, std::size_t n) {
  std::vector<double> out(x.size(), std::nan(""));
  const double count = static_cast<double>(n);
  double sum = 0;
  double squares = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sum += x[i];
    squares += x[i] * x[i];
    if (i >= n) {
      sum -= x[i - n];
      squares -= x[i - n] * x[i - n];
    }
    if (i + 1 >= n) {
      const double mean = sum / count;
      out[i] = std::sqrt(std::fmax(0.0, (squares / count - mean * mean) * count / (count - 1)));
    }
  }
  return out;
}

// The first `count` bars of the close (the argument), for the comparisons
// at a chart's and at a long history's length.
FormulaData first_closes(benchmark::State& state) {
  const auto count = static_cast<std::ptrdiff_t>(state.range(0));
  const std::vector<double>& close = bars().close.values;
  return FormulaData(std::vector<double>(close.begin(), close.begin() + count));
}

void BM_WeightedAverageAgainstPlainLoop(benchmark::State& state) {
  const FormulaData close = first_closes(state);
  state.counters["WMA/plain"] = time_ratio(
      state, [&] { return weighted_moving_average(close, 20); },
      [&] { return plain_weighted_average(close.values, 20); });
}
BENCHMARK(BM_WeightedAverageAgainstPlainLoop)->Arg(10000)->Arg(kBars)->Unit(benchmark::kMicrosecond);

void BM_DeviationAgainstPlainLoop(benchmark::State& state) {
  const FormulaData close = first_closes(state);
  state.counters["STD/plain"] = time_ratio(
      state, [&] { return standard_deviation(close, 20); },
      [&] { return plain_deviation(close.values, 20); });
}
BENCHMARK(BM_DeviationAgainstPlainLoop)->Arg(10000)->Arg(kBars)->Unit(benchmark::kMicrosecond);

void register_families() {
  struct Entry {
    const char* name;
    std::function<FormulaData(const Bars&)> body;
  };
  const std::vector<Entry> entries = {
      // Moving averages and sums.
      {"moving/MA20", [](const Bars& b) { return moving_average(b.close, 20); }},
      {"moving/EMA20", [](const Bars& b) { return exponential_moving_average(b.close, 20); }},
      {"moving/WMA20", [](const Bars& b) { return weighted_moving_average(b.close, 20); }},
      {"moving/SMA20", [](const Bars& b) { return smoothed_moving_average(b.close, 20, 1); }},
      {"moving/WilderSum14", [](const Bars& b) { return wilder_sum(b.close, 14); }},
      {"moving/SUM20", [](const Bars& b) { return window_sum(b.close, 20); }},
      {"moving/MUL", [](const Bars& b) { return cumulative_product(b.close); }},
      // Dispersion and regression.
      {"dispersion/STD20", [](const Bars& b) { return standard_deviation(b.close, 20); }},
      {"dispersion/AVEDEV20", [](const Bars& b) { return average_deviation(b.close, 20); }},
      {"dispersion/AVEDEV5000", [](const Bars& b) { return average_deviation(b.close, 5000); }},
      {"dispersion/CORR20", [](const Bars& b) { return correlation(b.close, b.high, 20); }},
      {"dispersion/SLOPE20", [](const Bars& b) { return slope(b.close, 20); }},
      // Extremes.
      {"extremes/HHV20", [](const Bars& b) { return highest_values(b.close, 20); }},
      {"extremes/LLVBARS20", [](const Bars& b) { return bars_since_lowest(b.close, 20); }},
      {"extremes/HIGHESTSINCE",
       [](const Bars& b) { return highest_since(b.condition, b.close, 3); }},
      {"extremes/MAX_LAST_N", [](const Bars& b) { return highest_of_last(b.close, 100); }},
      // Element-wise and calendar.
      {"elementwise/ROUND2", [](const Bars& b) { return round_to(b.close, 2); }},
      {"elementwise/LOG", [](const Bars& b) { return natural_log(b.close); }},
      {"elementwise/SQRT", [](const Bars& b) { return square_root(b.close); }},
      {"elementwise/DAYOFWEEK", [](const Bars& b) { return day_of_week(b.times); }},
      {"elementwise/DAYOFMONTH", [](const Bars& b) { return day_of_month(b.times); }},
      {"elementwise/DRAWTEXT", [](const Bars& b) { return draw_text(b.condition, b.close, "x"); }},
      // Crosses and event counters.
      {"crosses/CROSS", [](const Bars& b) { return cross(b.close, b.high, 1); }},
      {"crosses/ABOVE", [](const Bars& b) { return above_for(b.close, b.low, 50); }},
      {"crosses/BARSSINCE", [](const Bars& b) { return bars_since(b.condition); }},
      {"crosses/BACKSET", [](const Bars& b) { return back_set(b.condition, 10); }},
      {"crosses/VALUEWHEN", [](const Bars& b) { return value_when(b.condition, b.close, 2); }},
      // Conditionals, references and recursion.
      {"conditionals/IF", [](const Bars& b) { return if_then_else(b.condition, b.close, b.low); }},
      {"conditionals/IF_PREV",
       [](const Bars& b) { return if_else_accumulate(b.condition, b.close, b.low); }},
      {"conditionals/REF", [](const Bars& b) { return reference(b.close, 5); }},
      {"conditionals/RECUSIVE_LOOP",
       [](const Bars& b) { return recursion_shifted(b.close, 0.9, 0.1, b.low); }},
      // Zig-zag.
      {"zigzag/ZIG5", [](const Bars& b) { return zig_zag(b.low, b.high, 5); }},
      {"zigzag/PEAK", [](const Bars& b) { return peak_value(b.low, b.high, 5, 1); }},
  };
  for (const Entry& e : entries) {
    benchmark::RegisterBenchmark(e.name, [body = e.body](benchmark::State& state) {
      run(state, body);
    })->Unit(benchmark::kMillisecond);
  }
  const std::vector<std::pair<const char*, Windowed>> scaling = {
      {"scaling/MA", moving_average},
      {"scaling/SUM", window_sum},
      {"scaling/WMA", weighted_moving_average},
      {"scaling/HHV", highest_values},
      {"scaling/LLV", lowest_values},
      {"scaling/HHVBARS", bars_since_highest},
      {"scaling/SLOPE", slope},
  };
  for (const auto& [name, function] : scaling) {
    benchmark::RegisterBenchmark(name, [f = function](benchmark::State& state) {
      window_scaling(state, f);
    })->Unit(benchmark::kMillisecond);
  }
}

// The attribute and drawing built-ins read their script arguments.
void BM_AttributesClone(benchmark::State& state) {
  BuiltinArguments arguments{std::make_shared<FormulaData>(bars().close)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(builtin_clone(nullptr, arguments));
  }
  count_bars(state);
}
BENCHMARK(BM_AttributesClone)->Unit(benchmark::kMillisecond);

void BM_DrawingFillRegion(benchmark::State& state) {
  BuiltinArguments arguments{std::make_shared<FormulaData>(bars().condition),
                             std::make_shared<FormulaData>(bars().high),
                             std::make_shared<FormulaData>(bars().low)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(builtin_fill_region(nullptr, arguments));
  }
  count_bars(state);
}
BENCHMARK(BM_DrawingFillRegion)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Every built-in allocates its result (8 MB here). Freed blocks of that
  // size go back to the system by default, and on a virtual machine taking
  // fresh pages can cost more than the computation; keeping them in the
  // allocator times the built-ins rather than the page faults.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  register_families();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
