// The formula runtime against plain loops: each kernel run through a compiled
// script over a million bars beside a hand-written loop computing the same
// values over the same close prices (the ratio is printed as "x_loop"), the
// heap allocations per run of multi-call scripts (a counting allocator), the
// room a formula's series pool keeps for runs over 1,000 bars after one run
// over the million (against a formula that only ever ran over the 1,000:
// "held_vs_short_only"), and the compile cost per line at 10 and 200 lines.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "counting_allocator.h"
#include "generated_bars.h"

#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

using qv::bench::GeneratedBars;

constexpr std::size_t kBars = 1000000;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

GeneratedBars& bars() {
  static GeneratedBars instance(kBars);
  return instance;
}

std::shared_ptr<DataProvider> provider() {
  static std::shared_ptr<DataProvider> shared(&bars(), [](DataProvider*) {});
  return shared;
}

// The plain loops, writing into a buffer made once.
using Loop = void (*)(const std::vector<double>&, std::vector<double>&);

// The running sum of 20 bars, written as it is or as the average.
template <bool kAverage>
void loop_window(const std::vector<double>& x, std::vector<double>& out) {
  const std::size_t n = 20;
  double s = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    s += x[i];
    if (i >= n) {
      s -= x[i - n];
    }
    out[i] = i + 1 >= n ? (kAverage ? s / 20.0 : s) : kNaN;
  }
}

void loop_ema(const std::vector<double>& x, std::vector<double>& out) {
  const double alpha = 2.0 / 21.0;
  double e = x[0];
  out[0] = kNaN;
  for (std::size_t i = 1; i < x.size(); ++i) {
    e = e * (1 - alpha) + x[i] * alpha;
    out[i] = i >= 19 ? e : kNaN;
  }
}

void loop_wma(const std::vector<double>& x, std::vector<double>& out) {
  const std::size_t n = 20;
  const double divisor = 20.0 * 21 / 2;
  double plain = 0;
  double weighted = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (i < n) {
      weighted += static_cast<double>(i + 1) * x[i];
      plain += x[i];
    } else {
      weighted += 20.0 * x[i] - plain;
      plain += x[i] - x[i - n];
    }
    out[i] = i + 1 >= n ? weighted / divisor : kNaN;
  }
}

template <bool kHighest>
void loop_extreme(const std::vector<double>& x, std::vector<double>& out) {
  const std::size_t n = 20;
  std::vector<std::size_t> ring(x.size());  // a deque of bar indices
  std::size_t head = 0;
  std::size_t tail = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    while (tail > head && (kHighest ? x[i] > x[ring[tail - 1]] : x[i] < x[ring[tail - 1]])) {
      --tail;
    }
    ring[tail++] = i;
    if (ring[head] + n <= i) {
      ++head;
    }
    out[i] = i + 1 >= n ? x[ring[head]] : kNaN;
  }
}

void loop_std(const std::vector<double>& x, std::vector<double>& out) {
  const std::size_t n = 20;
  double s = 0;
  double q = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    s += x[i];
    q += x[i] * x[i];
    if (i >= n) {
      s -= x[i - n];
      q -= x[i - n] * x[i - n];
    }
    if (i + 1 >= n) {
      const double m = s / 20.0;
      const double v = (q / 20.0 - m * m) * (20.0 / 19.0);
      out[i] = std::sqrt(v > -1e-10 && v < 0 ? 0.0 : v);
    } else {
      out[i] = kNaN;
    }
  }
}

struct Kernel {
  const char* script;
  Loop loop;
};

const Kernel kKernels[] = {
    {"X : MA(CLOSE, 20);", loop_window<true>},   {"X : EMA(CLOSE, 20);", loop_ema},
    {"X : WMA(CLOSE, 20);", loop_wma},           {"X : SUM(CLOSE, 20);", loop_window<false>},
    {"X : HHV(CLOSE, 20);", loop_extreme<true>}, {"X : LLV(CLOSE, 20);", loop_extreme<false>},
    {"X : STD(CLOSE, 20);", loop_std},
};

// Runs the script and the loop alternately (timing each with its own clock)
// so that both see the same machine load; reports the script's time and
// its ratio to the loop, and the largest relative difference of the values.
void BM_KernelVersusLoop(benchmark::State& state) {
  const Kernel& kernel = kKernels[state.range(0)];
  state.SetLabel(kernel.script);
  const auto formula = compile_script(kernel.script, {});
  std::vector<double> out(kBars);
  double scriptSeconds = 0;
  double loopSeconds = 0;
  FormulaOutputs outputs = formula->Calculate(provider());
  double worst = 0;
  kernel.loop(bars().close(), out);
  for (std::size_t i = 0; i < kBars; ++i) {
    const double a = outputs.front()->values[i];
    const double b = out[i];
    if (std::isnan(a) != std::isnan(b)) {
      worst = std::numeric_limits<double>::infinity();
    } else if (!std::isnan(a)) {
      worst = std::max(worst, std::fabs(a - b) / std::max(1.0, std::fabs(b)));
    }
  }
  outputs.clear();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    outputs = formula->Calculate(provider());
    benchmark::DoNotOptimize(outputs.front()->values.data());
    auto middle = std::chrono::steady_clock::now();
    kernel.loop(bars().close(), out);
    benchmark::DoNotOptimize(out.data());
    auto end = std::chrono::steady_clock::now();
    outputs.clear();
    scriptSeconds += std::chrono::duration<double>(middle - start).count();
    loopSeconds += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  state.counters["x_loop"] = scriptSeconds / loopSeconds;
  state.counters["loop_ms"] = 1000 * loopSeconds / static_cast<double>(state.iterations());
  state.counters["max_rel_diff"] = worst;
}
BENCHMARK(BM_KernelVersusLoop)->DenseRange(0, 6)->UseManualTime()->Unit(benchmark::kMillisecond);

// A ten-output indicator calling several built-ins and operators.
const char* kTenOutputs =
    "M5 := MA(CLOSE, 5);\n"
    "A : M5;\n"
    "B : MA(CLOSE, 20);\n"
    "D : EMA(CLOSE, 12) - EMA(CLOSE, 26);\n"
    "E : HHV(HIGH, 10);\n"
    "F : LLV(LOW, 10);\n"
    "G : STD(CLOSE, 20);\n"
    "H : CROSS(M5, B, 1);\n"
    "I : (CLOSE - OPEN) * 2;\n"
    "J : SUM(CLOSE, 10) / 10;\n"
    "K : WMA(CLOSE, 14);";

const char* const kMultiCall[] = {"MA5 := MA(CLOSE,5); CROSS(MA5, MA(CLOSE,20), 1);", kTenOutputs};

// Heap allocations per run from the third run on (the formula keeps what it
// allocated in the first); "first_run" counts the first.
void BM_AllocationsPerRun(benchmark::State& state) {
  const auto formula = compile_script(kMultiCall[state.range(0)], {});
  state.SetLabel(state.range(0) == 0 ? "cross of averages" : "ten outputs");
  FormulaOutputs outputs;
  const long long before = bench_alloc::allocations;
  formula->Calculate(provider(), outputs);
  const long long first = bench_alloc::allocations - before;
  formula->Calculate(provider(), outputs);
  long long later = 0;
  long long runs = 0;
  for (auto _ : state) {
    const long long start = bench_alloc::allocations;
    formula->Calculate(provider(), outputs);
    later += bench_alloc::allocations - start;
    ++runs;
  }
  state.counters["first_run"] = static_cast<double>(first);
  state.counters["per_run"] = static_cast<double>(later) / static_cast<double>(runs);
  state.counters["bars/s"] =
      benchmark::Counter(static_cast<double>(runs) * kBars, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AllocationsPerRun)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// A chart that showed a long history and now shows a short one (another
// data cycle, fewer bars loaded): the runs over the short one, and the room
// the pool keeps for them beside that of a formula that never ran longer.
void BM_PoolRoomAfterALongerRun(benchmark::State& state) {
  auto shorter = std::make_shared<GeneratedBars>(1000);
  const auto after_long = compile_script(kTenOutputs, {});
  const auto only_short = compile_script(kTenOutputs, {});
  FormulaOutputs outputs;
  after_long->Calculate(provider(), outputs);
  for (int run = 0; run < 3; ++run) only_short->Calculate(shorter, outputs);
  for (auto _ : state) after_long->Calculate(shorter, outputs);
  const auto mb = [](std::size_t values) {
    return static_cast<double>(values * sizeof(double)) / (1 << 20);
  };
  state.counters["held_MB"] = mb(after_long->Pool().HeldValues());
  state.counters["short_only_MB"] = mb(only_short->Pool().HeldValues());
  state.counters["held_vs_short_only"] = static_cast<double>(after_long->Pool().HeldValues()) /
                                         static_cast<double>(only_short->Pool().HeldValues());
}
BENCHMARK(BM_PoolRoomAfterALongerRun)->Unit(benchmark::kMicrosecond);

std::string script_of_lines(int lines) {
  std::string text = "INPUT N(5, 1, 100, 1, 'bars');\n";
  for (int i = 1; i < lines; ++i) {
    const std::string n = std::to_string(i);
    text.append("V").append(n).append(" : MA(CLOSE, N + ").append(n);
    text.append(") * 2 - (HIGH + LOW) / 2 >= ").append(n);
    text.append(".5 && CROSS(C, O, 1), COLORRED, WIDTH2;");
    if (i + 1 < lines) {
      text += "\n";
    }
  }
  return text;
}

// Compile time per line ("us_per_line"); linear compilation keeps it flat.
void BM_CompilePerLine(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string text = script_of_lines(lines);
  for (auto _ : state) {
    benchmark::DoNotOptimize(compile_script(text, {}));
  }
  // Seconds per line (printed with its unit prefix, "u" for microseconds).
  state.counters["per_line"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * lines,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompilePerLine)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
