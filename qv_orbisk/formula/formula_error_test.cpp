#include "qv_orbisk/formula/formula_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

#include "qv_orbisk/formula/operators.h"
#include "qv_orbisk/formula/script_compiler.h"

namespace {

// Failures of the library are FormulaErrors (so std::runtime_errors) with
// their messages as they were; context added to a caught one and rethrown
// keeps its class.
TEST(FormulaError, LibraryFailuresKeepTheirClassWhenContextIsAdded) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    const std::type_info& kind;
    std::string message;
  };
  const Case cases[] = {
      {"script without a value", [] { compile_script("A : ;", {}); }, typeid(ScriptCompileError),
       "syntax error. when parsing to line 1"},
      {"text times text",
       [] { eval_mul(FormulaValue(std::string("a")), FormulaValue(std::string("b"))); },
       typeid(FormulaError), "* operation not applicable on string type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      try {
        c.raise();
      } catch (FormulaError& e) {
        EXPECT_EQ(e.message(), c.message);
        e.add_context("formula X");
        throw;
      }
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(typeid(e), c.kind);
      EXPECT_EQ(e.what(), "formula X: " + c.message);
    }
  }
}

}  // namespace
