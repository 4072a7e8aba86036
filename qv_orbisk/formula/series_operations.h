#pragma once

#include <cstdint>
#include <vector>

#include "qv_orbisk/formula/formula_data.h"

// Element-wise operations on series. Two series of different lengths meet
// from their first element; the shorter is lengthened as FormulaData::ExtendTo
// does (a one-value series repeats its value, an ordinary one gets NaN). The
// result is a new series whose flag is a constant's only when both operands
// are constants. Comparisons and zero tests use the tolerance below.
inline constexpr double kSeriesTolerance = 1e-7;

FormulaData series_sum(const FormulaData& l, const FormulaData& r);
FormulaData series_difference(const FormulaData& l, const FormulaData& r);
FormulaData series_product(const FormulaData& l, const FormulaData& r);
// 0 where the divisor is zero.
FormulaData series_quotient(const FormulaData& l, const FormulaData& r);
FormulaData series_remainder(const FormulaData& l, const FormulaData& r);
FormulaData series_maximum(const FormulaData& l, const FormulaData& r);
FormulaData series_minimum(const FormulaData& l, const FormulaData& r);
FormulaData series_equal(const FormulaData& l, const FormulaData& r);
FormulaData series_not_equal(const FormulaData& l, const FormulaData& r);
FormulaData series_greater(const FormulaData& l, const FormulaData& r);
FormulaData series_greater_equal(const FormulaData& l, const FormulaData& r);
FormulaData series_less(const FormulaData& l, const FormulaData& r);
FormulaData series_less_equal(const FormulaData& l, const FormulaData& r);
FormulaData series_logical_and(const FormulaData& l, const FormulaData& r);
FormulaData series_logical_or(const FormulaData& l, const FormulaData& r);

FormulaData series_increment(const FormulaData& s);
FormulaData series_decrement(const FormulaData& s);
// Flips the sign bit of every element (0 becomes -0, NaN stays NaN).
FormulaData series_negation(const FormulaData& s);

// Shift in place by k places, keeping the length; vacated places get the
// fill value and elements shifted past either end are lost.
void shift_values(std::vector<double>& values, int k, double fill);
void shift_colors(std::vector<std::uint32_t>& colors, int k, std::uint32_t fill);
