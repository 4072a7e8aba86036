// Feeds arbitrary bytes to the indicator library as a document and as a call
// text, and to the function catalogue's reader: synced stores and imported
// script files are outside input, so none may crash, hang or read out of
// bounds; failures come back as warnings, raised errors or empty results.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "qv_orbisk/formula/formula_call.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/function_catalogue.h"
#include "qv_orbisk/formula/script_formula.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FormulaLibrary library;
  library.SetWarningSink([](const std::string&) {});
  library.ReadNamespaces(text);
  for (const FormulaNamespace& space : library.GetNamespaces()) {
    for (const FormulaDefinition& definition : space.definitions) {
      library.HasFormula(definition.name, space.groupType);
      library.CreateFormula(definition.name);
    }
  }
  const std::string rewritten = rewrite_legacy_call(text);
  if (const auto call = parse_formula_call(rewritten)) {
    library.CreateFormula(text);
    try {
      library.CreateFormulaOrThrow(text);
    } catch (const std::exception&) {
      // Raised failures are the expected answer to a bad call.
    }
  }
  FunctionCatalogue catalogue;
  read_function_catalogue(catalogue, text);
  build_lexer_configuration(catalogue);
  return 0;
}
