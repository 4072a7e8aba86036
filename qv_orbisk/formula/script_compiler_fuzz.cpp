// Feeds arbitrary bytes to the script compiler and runs what compiles over a
// few bars: neither may crash, hang or read out of bounds; failures must be
// reported as errors.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

class FewBars : public DataProvider {
 public:
  std::vector<double> GetSeries(int fieldId) override {
    if (fieldId == kBarTime) {
      return {1, 2, 3, 4};
    }
    return {1.5 + fieldId, 2.5, 0.5 * fieldId, 4.0};
  }
  std::string GetText(int) override { return "FEW"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::shared_ptr<ScriptFormula> formula;
  try {
    formula = compile_script(text, {FormulaParam("N", FormulaParam::kInteger)});
  } catch (const ScriptCompileError&) {
    return 0;
  }
  if (!formula) {
    __builtin_trap();  // a failed compile must never yield a formula
  }
  try {
    formula->Calculate(std::make_shared<FewBars>());
  } catch (const std::runtime_error&) {
  }
  return 0;
}
