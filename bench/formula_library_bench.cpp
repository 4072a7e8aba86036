// Formulas made from the indicator library by call text: a cached name
// (parse the call, clone the compiled formula, set the arguments) beside a
// fresh compilation of the same script, the work the cache saves (the
// ratio is printed as "x_compile"). Charts and scanners ask for the same
// few names many times; the cached path should manage 100,000 a second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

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

}  // namespace

BENCHMARK_MAIN();
