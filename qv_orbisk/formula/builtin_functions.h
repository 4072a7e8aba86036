#pragma once

#include <deque>
#include <memory>
#include <string>

#include "qv_orbisk/formula/builtin_function_table.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/formula_error.h"

// The bodies of the built-in functions that the runtime core itself needs:
// constants, the attribute setter that compiled scripts call, the moving
// average and the cross. The table registers the others as well; their
// bodies come with the function families they belong to.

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

// The simple moving average over n bars; NaN where the window holds a NaN.
FormulaData moving_average(const FormulaData& x, int n);
// 1 where X rises above Y after at least n bars not above it, else 0.
FormulaData cross(const FormulaData& x, const FormulaData& y, int n);
// The same with a number for Y, or for X.
FormulaData cross_number_right(const FormulaData& x, double y, int n);
FormulaData cross_number_left(double x, const FormulaData& y, int n);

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
