/*
 * Computes a formula's arithmetic, comparisons and logic one element at a time. The two-operand
 * functions go through combine, which brings both operands to the longer length, and the
 * one-operand ones through transform; each passes its element rule from series_elements as a
 * template argument. Result buffers come from the running formula's pool, or from an ordinary
 * allocation without one. The operands are read and left unchanged.
 */
#include "qv_orbisk/formula/series_operations.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qv_orbisk/formula/series_elements.h"
#include "qv_orbisk/formula/series_pool.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The fill value with which a series is lengthened.
double extension_fill(const FormulaData& s) {
  return (s.isSeries || s.values.empty()) ? kNaN : s.values.front();
}

template <class Op>
FormulaData combine(const FormulaData& l, const FormulaData& r, Op op) {
  const std::size_t n = std::max(l.values.size(), r.values.size());
  // The buffer may still hold values of an earlier use, so whichever branch runs has to write all
  // n elements.
  FormulaData result{pooled_buffer(n)};
  double* out = result.values.data();
  // Here n > 1 and l has one value, so r is the operand that set n and b[i] stays in range. The
  // branch below mirrors this, still passing l's value first because difference, quotient and
  // remainder depend on the order.
  if (repeats_number(l, n)) {
    const double a = l.values.front();
    const double* b = r.values.data();
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = op(a, b[i]);
    }
  } else if (repeats_number(r, n)) {
    const double* a = l.values.data();
    const double b = r.values.front();
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = op(a[i], b);
    }
  } else {
    // Reached by two series, by two single constants (n is 1) and by empty operands. A one-value
    // series is not repeated: {1} + {1, 2, 3} gives {2, NaN, NaN}.
    const AlignedValues left(l, n);
    const AlignedValues right(r, n);
    const double* a = left.data();
    const double* b = right.data();
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = op(a[i], b[i]);
    }
  }
  result.isSeries = l.isSeries || r.isSeries;
  return result;
}

template <class Op>
FormulaData transform(const FormulaData& s, Op op) {
  FormulaData result(pooled_buffer(s.values.size()));
  const double* in = s.values.data();
  double* out = result.values.data();
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    out[i] = op(in[i]);
  }
  result.isSeries = s.isSeries;
  return result;
}

}  // namespace

bool repeats_number(const FormulaData& s, std::size_t n) {
  return !s.isSeries && s.values.size() == 1 && n > 1;
}

// When s is long enough, data_ points into its own storage, so s must outlive this object and keep
// its values unchanged meanwhile.
AlignedValues::AlignedValues(const FormulaData& s, std::size_t n) {
  if (s.values.size() >= n) {
    data_ = s.values.data();
  } else {
    copy_ = pooled_values(n, extension_fill(s));
    std::copy(s.values.begin(), s.values.end(), copy_.begin());
    data_ = copy_.data();
  }
}

// After an in-place read copy_ has no capacity, and the pool ignores such a buffer.
AlignedValues::~AlignedValues() { give_back(std::move(copy_)); }

namespace e = series_elements;

FormulaData series_sum(const FormulaData& l, const FormulaData& r) { return combine(l, r, e::op<e::sum>); }
FormulaData series_difference(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, e::op<e::difference>);
}
FormulaData series_product(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, e::op<e::product>);
}
FormulaData series_quotient(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, e::op<e::quotient>);
}
FormulaData series_remainder(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, e::op<e::remainder>);
}
FormulaData series_maximum(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, e::op<e::maximum>);
}
FormulaData series_minimum(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, e::op<e::minimum>);
}
FormulaData series_equal(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, e::op<e::equal>);
}
FormulaData series_not_equal(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, e::op<e::not_equal>);
}
FormulaData series_greater(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, e::op<e::greater>);
}
FormulaData series_greater_equal(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, e::op<e::greater_equal>);
}
FormulaData series_less(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, e::op<e::less>);
}
FormulaData series_less_equal(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, e::op<e::less_equal>);
}
FormulaData series_logical_and(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, e::op<e::logical_and>);
}
FormulaData series_logical_or(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, e::op<e::logical_or>);
}

FormulaData series_increment(const FormulaData& s) { return transform(s, e::op<e::increment>); }
FormulaData series_decrement(const FormulaData& s) { return transform(s, e::op<e::decrement>); }
FormulaData series_negation(const FormulaData& s) { return transform(s, e::op<e::negation>); }
