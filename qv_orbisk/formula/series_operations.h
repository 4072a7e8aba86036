#pragma once

#include <vector>

#include "qv_orbisk/formula/formula_data.h"

// Element-wise operations on series. Two series of different lengths meet
// from their first element; the shorter is lengthened as FormulaData::ExtendTo
// does (a one-value series repeats its value, an ordinary one gets NaN). The
// result is a new series whose flag is a constant's only when both operands
// are constants. Comparisons and zero tests use kSeriesTolerance.

// A number standing for a constant met by a longer series (n bars): its
// value is read once instead of lengthening it (CLOSE * 100, MAX(X, 0),
// IF(C, X, 0)).
bool repeats_number(const FormulaData& s, std::size_t n);

// The values of a series at a common length n: a series already n long is
// read in place, a shorter one through a lengthened copy in a buffer of the
// running formula's pool, which gets it back at the end.
class AlignedValues {
 public:
  AlignedValues(const FormulaData& s, std::size_t n);
  ~AlignedValues();
  AlignedValues(const AlignedValues&) = delete;
  AlignedValues& operator=(const AlignedValues&) = delete;
  const double* data() const { return data_; }

 private:
  std::vector<double> copy_;
  const double* data_ = nullptr;
};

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
