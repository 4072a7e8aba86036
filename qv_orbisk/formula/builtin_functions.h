#pragma once

#include <deque>
#include <memory>
#include <string>

#include "qv_orbisk/formula/builtin_crosses.h"
#include "qv_orbisk/formula/builtin_function_table.h"
#include "qv_orbisk/formula/builtin_moving.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/formula_error.h"

// The bodies of the built-in functions that the runtime core itself needs:
// constants, the attribute setter that compiled scripts call and the moving
// average of the close. The series families have their own files; bodies
// that read other data come with their families and answer "not built yet"
// until then.

// "TRUE": the integer 1. "FALSE": the integer 0.
FormulaValue builtin_true(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&);
FormulaValue builtin_false(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&);
// "NAN": a one-value series of NaN without value label.
FormulaValue builtin_nan(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&);
// "SET_ATTRIBUTE"(series, text): applies the attribute text; returns 0.
FormulaValue builtin_set_attribute(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&);
// "SetTextVisible"(int) and "SetName"(text): accepted, change nothing, 0.
FormulaValue builtin_ignore(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&);
// "MA"(int): the moving average of the close.
FormulaValue builtin_ma_of_close(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&);

// A registered body that its function family has not built yet: raises
// "built-in function <name> is not built yet".
BuiltinFunction not_built(const std::string& name);
// The same for the inner function of an adaptor.
template <class Adaptor>
Adaptor not_built_inner(const std::string& name) {
  return Adaptor([name](auto&&...) -> FormulaData {
    throw FormulaError("built-in function " + name + " is not built yet");
  });
}
