// Any imported ".fml" script file: read, checked and compiled without
// crashing; a script that is ready names itself and was run once.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "qv_orbisk/formula/editor/formula_tree_model.h"
#include "testing/fuzz_input.h"

using namespace formula_editor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FormulaTreeServices services;
  services.namespaces = [] { return std::vector<FormulaNamespace>{}; };
  services.customScriptPrivilege = [] { return true; };
  int runs = 0;
  services.trialRun = [&runs](ScriptFormula&) { ++runs; };
  const FormulaTreeModel model(kIndicatorKind, services);
  const FormulaTreeModel::ImportResult result = model.Import(qv::testing::FuzzInputFile(data, size, ".fml"));
  if (result.ready && (runs != 1 || !result.message.text.empty())) std::abort();
  if (!result.ready && runs == 1 && result.message.text.empty()) std::abort();
  return 0;
}
