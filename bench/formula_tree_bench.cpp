// One filter keystroke in the formula manager over a library of 2,000
// definitions: the library's namespaces copied, every definition tested
// against the filter in its full name and name, the tree's items and the
// listed definitions built (the goal: 5 ms at most). The yardstick is the
// least such a keystroke must do: the same copy of the namespaces and the
// same case-blind search in a plain loop that only counts the matches.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "qv_orbisk/formula/editor/formula_tree_model.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<FormulaNamespace> Library() {
  std::vector<FormulaNamespace> spaces;
  for (int s = 0; s < 20; ++s) {
    FormulaNamespace space;
    space.name = "Group " + std::to_string(s);
    space.groupType = s % 4 == 3 ? 3 : 0;
    for (int i = 0; i < 100; ++i) {
      FormulaDefinition d;
      d.name = "IND" + std::to_string(s * 100 + i);
      d.fullName = (i % 3 ? "Moving Average of " : "Relative Strength over ") + std::to_string(i);
      d.description = "<p>" + d.fullName + ": a description of some length for the pane.</p>";
      d.code = "X : MA(C, N); Y : REF(X, 1);";
      d.params.emplace_back("N", FormulaParam::kInteger);
      space.definitions.push_back(std::move(d));
    }
    spaces.push_back(std::move(space));
  }
  return spaces;
}

bool Contains(const std::string& text, const std::string& upperFilter) {
  const auto it =
      std::search(text.begin(), text.end(), upperFilter.begin(), upperFilter.end(),
                  [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
  return it != text.end();
}

void BM_FilterKeystroke(benchmark::State& state) {
  const std::vector<FormulaNamespace> library = Library();
  formula_editor::FormulaTreeServices services;
  services.namespaces = [&library] { return library; };
  services.customScriptPrivilege = [] { return true; };
  formula_editor::FormulaTreeModel model(formula_editor::kIndicatorKind, services);
  const std::vector<std::string> keystrokes{"s", "st", "str", "stre", "r", "", "ind1", "ave"};
  Clock::duration listed{}, plain{};
  std::size_t i = 0, matches = 0;
  for (auto _ : state) {
    const std::string& filter = keystrokes[i++ % keystrokes.size()];
    const auto t0 = Clock::now();
    model.SetFilter(filter);
    const auto t1 = Clock::now();
    std::string upper = filter;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::vector<FormulaNamespace> copy = services.namespaces();
    for (const FormulaNamespace& space : copy)
      for (const FormulaDefinition& d : space.definitions)
        matches += Contains(d.fullName, upper) || Contains(d.name, upper);
    const auto t2 = Clock::now();
    listed += t1 - t0;
    plain += t2 - t1;
    benchmark::DoNotOptimize(model.Items().size());
  }
  benchmark::DoNotOptimize(matches);
  const double n = static_cast<double>(state.iterations());
  state.counters["keystroke_ms"] = std::chrono::duration<double, std::milli>(listed).count() / n;
  state.counters["plain_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
  state.counters["keystroke_vs_plain"] =
      std::chrono::duration<double>(listed).count() / std::chrono::duration<double>(plain).count();
  state.counters["keystroke_vs_budget"] =
      std::chrono::duration<double, std::milli>(listed).count() / n / 5.0;
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
