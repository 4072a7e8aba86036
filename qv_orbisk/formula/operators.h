#pragma once

#include "qv_orbisk/formula/formula_value.h"

// The operators of the script language, one function per operator opcode.
// They never change their operands; every failure is a FormulaError
// with a fixed message. A number that meets a series is promoted to a
// one-value series in its own position; text meets only text.

FormulaValue eval_inc(const FormulaValue& x);
FormulaValue eval_dec(const FormulaValue& x);
FormulaValue eval_neg(const FormulaValue& x);
FormulaValue eval_log_not(const FormulaValue& x);

FormulaValue eval_mul(const FormulaValue& l, const FormulaValue& r);
FormulaValue eval_div(const FormulaValue& l, const FormulaValue& r);
FormulaValue eval_mod(const FormulaValue& l, const FormulaValue& r);
FormulaValue eval_add(const FormulaValue& l, const FormulaValue& r);
FormulaValue eval_sub(const FormulaValue& l, const FormulaValue& r);

FormulaValue eval_less_eq(const FormulaValue& l, const FormulaValue& r);
FormulaValue eval_less(const FormulaValue& l, const FormulaValue& r);
FormulaValue eval_grtr_eq(const FormulaValue& l, const FormulaValue& r);
FormulaValue eval_grtr(const FormulaValue& l, const FormulaValue& r);
FormulaValue eval_eq(const FormulaValue& l, const FormulaValue& r);
FormulaValue eval_neq(const FormulaValue& l, const FormulaValue& r);

// The bitwise operators have no result on any kind pair; each call fails.
FormulaValue eval_bit_and(const FormulaValue& l, const FormulaValue& r);
FormulaValue eval_bit_or(const FormulaValue& l, const FormulaValue& r);
FormulaValue eval_bit_xor(const FormulaValue& l, const FormulaValue& r);

// Defined on series; a number is accepted beside a series.
FormulaValue eval_log_and(const FormulaValue& l, const FormulaValue& r);
FormulaValue eval_log_or(const FormulaValue& l, const FormulaValue& r);
