#pragma once

#include "qv_orbisk/formula/formula_data.h"

// Choices between series bar by bar, references to other bars and the
// first-order recursion. The three-series functions work on copies of
// their inputs lengthened to the longest (a one-value input repeats its
// value, a shorter series is filled up with NaN).

// A where the condition is non-zero, B where it is zero, NaN where it is
// NaN.
FormulaData if_then_else(const FormulaData& condition, const FormulaData& a, const FormulaData& b);
// A where the condition is non-zero; where it is zero, B plus the previous
// bar's result. Bar 0 is NaN.
FormulaData if_else_accumulate(const FormulaData& condition, const FormulaData& a,
                               const FormulaData& b);
// X (name and attributes kept) with New's value where X equals Old, or
// where both are NaN.
FormulaData replace_values(const FormulaData& x, const FormulaData& old,
                           const FormulaData& replacement);
// X moved n bars later (negative: earlier), its length kept; name,
// attributes and per-bar colours move with it.
FormulaData reference(const FormulaData& x, int n);
// The same, but for n > 0 the result grows by n bars so that the last
// values remain.
FormulaData reference_expanded(const FormulaData& x, int n);
// out[i] = a * X[i] + Y[i] * out[i - 1].
FormulaData recursion_scaled(const FormulaData& x, const FormulaData& y, double a);
// out[i] = b * X[i] + a * out[i - 1] + Y[i].
FormulaData recursion_shifted(const FormulaData& x, double a, double b, const FormulaData& y);
// out[i] = (b * X[i] + a * out[i - 1] + Y[i]) * c, with a, b and c rounded
// to whole numbers.
FormulaData recursion_multiplied(const FormulaData& x, double a, double b, const FormulaData& y,
                                 double c);
