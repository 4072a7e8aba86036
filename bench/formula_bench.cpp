// Formula compiler and stack machine: compile time of a 50-line script, run
// time of a moving-average cross over a million bars, and how compiling and
// running a long formula grows with its length.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

class GeneratedBars : public DataProvider {
 public:
  explicit GeneratedBars(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(i);
      close_.push_back(100 + 10 * std::sin(t / 50) + 3 * std::sin(t / 7));
      time_.push_back(40000 + t / 1440);
    }
  }
  std::vector<double> GetSeries(int fieldId) override {
    if (fieldId == kBarTime) {
      return time_;
    }
    return close_;
  }
  std::string GetText(int) override { return "BENCH"; }

 private:
  std::vector<double> close_;
  std::vector<double> time_;
};

std::string fifty_line_script() {
  std::string text = "INPUT N(5, 1, 100, 1, 'bars');\n";
  for (int i = 1; i < 50; ++i) {
    const std::string n = std::to_string(i);
    text.append("V").append(n).append(" : MA(CLOSE, N + ").append(n);
    text.append(") * 2 - (HIGH + LOW) / 2 >= ").append(n);
    text.append(".5 && CROSS(C, O, 1), COLORRED, WIDTH2;");
    if (i < 49) {
      text += "\n";
    }
  }
  return text;
}

void BM_Compile50Lines(benchmark::State& state) {
  const std::string text = fifty_line_script();
  for (auto _ : state) {
    benchmark::DoNotOptimize(compile_script(text, {}));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Compile50Lines)->Unit(benchmark::kMicrosecond);

void BM_MovingAverageCross(benchmark::State& state) {
  const std::size_t bars = static_cast<std::size_t>(state.range(0));
  auto provider = std::make_shared<GeneratedBars>(bars);
  // CROSS takes a bar count as its third argument.
  const auto formula = compile_script("MA5 := MA(CLOSE,5); CROSS(MA5, MA(CLOSE,20), 1);", {});
  for (auto _ : state) {
    benchmark::DoNotOptimize(formula->Calculate(provider));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bars));
  state.counters["bars/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(bars),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovingAverageCross)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One output summing `terms` distinct terms, each a call and two operations
// on series (MA(CLOSE, k) * k, added on), so that every operation of the run
// is new to the machine's repeat detection.
std::string long_formula(std::size_t terms) {
  std::string text = "A : 0";
  for (std::size_t k = 1; k <= terms; ++k) {
    const std::string n = std::to_string(k % 97 + 2);
    text.append(" + MA(CLOSE, ").append(n).append(") * ").append(std::to_string(k));
  }
  text += ";";
  return text;
}

double seconds_to_compile_and_run(const std::string& text,
                                  const std::shared_ptr<DataProvider>& provider) {
  const auto start = std::chrono::steady_clock::now();
  const auto formula = compile_script(text, {});
  benchmark::DoNotOptimize(formula->Calculate(provider));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Compiling and running a formula of n terms beside one of 2n terms, in the
// same iterations: "doubling" is the time of 2n over the time of n, its own
// yardstick (2 for a linear path; a quadratic one tends to 4).
void BM_LongFormulaDoubling(benchmark::State& state) {
  const std::size_t terms = static_cast<std::size_t>(state.range(0));
  auto provider = std::make_shared<GeneratedBars>(2000);
  const std::string single = long_formula(terms);
  const std::string twice = long_formula(2 * terms);
  double once = 0;
  double doubled = 0;
  for (auto _ : state) {
    once += seconds_to_compile_and_run(single, provider);
    doubled += seconds_to_compile_and_run(twice, provider);
  }
  state.counters["doubling"] = once > 0 ? doubled / once : 0;
  state.counters["bytes"] = static_cast<double>(twice.size());
}
BENCHMARK(BM_LongFormulaDoubling)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// A formula of 100 KB compiled and run over 2,000 bars (budget 1.5 s).
void BM_HundredKilobyteFormula(benchmark::State& state) {
  auto provider = std::make_shared<GeneratedBars>(2000);
  std::size_t terms = 1;
  while (long_formula(terms).size() < 100 * 1024) terms *= 2;
  std::size_t low = terms / 2;
  while (low + 1 < terms) {
    const std::size_t mid = (low + terms) / 2;
    (long_formula(mid).size() < 100 * 1024 ? low : terms) = mid;
  }
  const std::string text = long_formula(terms);
  for (auto _ : state) {
    benchmark::DoNotOptimize(seconds_to_compile_and_run(text, provider));
  }
  state.counters["terms"] = static_cast<double>(terms);
  state.counters["budget_s"] = 1.5;
}
BENCHMARK(BM_HundredKilobyteFormula)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
