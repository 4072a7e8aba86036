// Formula compiler and stack machine: compile time of a 50-line script, and
// run time of a moving-average cross over a million bars.

#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
