#pragma once

#include <vector>

#include "qv_orbisk/formula/formula_data.h"

// Crosses, relations over the last bars and counters of events. X is above
// Y when X - Y > 1e-7 and equal within 1e-7; a condition holds within 1e-7
// of 1. A flag result holds one value on every bar of the shorter input: 1
// when the test holds at the last bar, else 0. The forms with a number take
// it as a series of that number as long as the other argument
// (with_number_right, with_number_left).

// The forms that take a number for Y (right) or for X (left): the number as
// a series as long as the other argument, then the two-series form.
template <auto Function, class... Rest>
FormulaData with_number_right(const FormulaData& x, double y, Rest... rest) {
  return Function(x, FormulaData(std::vector<double>(x.values.size(), y)), rest...);
}
template <auto Function, class... Rest>
FormulaData with_number_left(double x, const FormulaData& y, Rest... rest) {
  return Function(FormulaData(std::vector<double>(y.values.size(), x)), y, rest...);
}

// 1 where X rises above Y after at least n bars not above it, else 0; a
// missing value ends a run like a bar above.
FormulaData cross(const FormulaData& x, const FormulaData& y, int n);
FormulaData cross_number_right(const FormulaData& x, double y, int n);
FormulaData cross_number_left(double x, const FormulaData& y, int n);

// Flag: over the last n bars X is never below or equal to Y and above it at
// least once (bars with a missing value neither break nor count).
FormulaData above_for(const FormulaData& x, const FormulaData& y, int n);
FormulaData below_for(const FormulaData& x, const FormulaData& y, int n);

// Flag: the current run of X above Y began within the last `within` bars
// (0: any time) and followed at least n bars of X not above Y.
FormulaData crossed_over_since(const FormulaData& x, const FormulaData& y, int n, int within);
FormulaData crossed_over(const FormulaData& x, const FormulaData& y, int n);

// 1 on every bar when the last value is the highest (lowest) of the last n
// bars, else 0; NaN on every bar for n < 1 or n longer than the series.
FormulaData new_high(const FormulaData& x, int n);
FormulaData new_low(const FormulaData& x, int n);
// Per bar, the bars since the last non-zero bar (0 before the first one).
FormulaData bars_since(const FormulaData& x);
// Per bar, its index.
FormulaData bar_numbers(const FormulaData& x);
// X's values on the n bars ending at each non-zero bar, 0 elsewhere.
FormulaData back_set(const FormulaData& x, int n);
// Per bar, X at the n-th most recent bar at which the condition holds;
// NaN before it and for n <= 0.
FormulaData value_when(const FormulaData& condition, const FormulaData& x, int n);
// Per bar, the bars since the n-th most recent bar at which the condition
// holds. The three-argument form ignores its second argument.
FormulaData bars_since_event(const FormulaData& condition, int n);
FormulaData bars_since_event_ignoring(const FormulaData& condition, const FormulaData& ignored,
                                      int n);
