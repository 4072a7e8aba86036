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
// average of the close. The series families have their own files.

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
