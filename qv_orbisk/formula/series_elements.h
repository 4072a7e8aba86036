#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "qv_orbisk/formula/formula_data.h"

// The value of one bar of each element-wise operation, as the whole-series
// operations (series_operations.h, ABS, MAX, MIN, IF) and the fused
// evaluation of their chains (fused_elements.h) both work it out: one
// definition, so the two agree bit for bit.
namespace series_elements {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline bool is_zero(double x) { return std::fabs(x) < kSeriesTolerance; }
inline double truth(bool b) { return b ? 1.0 : 0.0; }

// NaN when either operand is NaN, else op(a, b).
template <class Op>
inline double guarded(double a, double b, Op op) {
  return (std::isnan(a) || std::isnan(b)) ? kNaN : op(a, b);
}

inline double sum(double a, double b) { return a + b; }
inline double difference(double a, double b) { return a - b; }
inline double product(double a, double b) { return a * b; }
// 0 where the divisor is zero.
inline double quotient(double a, double b) {
  return guarded(a, b, [](double x, double y) { return is_zero(y) ? 0.0 : x / y; });
}
inline double remainder(double a, double b) {
  return guarded(a, b, [](double x, double y) { return std::fmod(x, y); });
}
inline double maximum(double a, double b) {
  return guarded(a, b, [](double x, double y) { return std::max(x, y); });
}
inline double minimum(double a, double b) {
  return guarded(a, b, [](double x, double y) { return std::min(x, y); });
}
// The comparisons' tests of two numbers, neither NaN.
inline bool is_equal(double x, double y) { return is_zero(x - y); }
inline bool is_not_equal(double x, double y) { return !is_zero(x - y); }
inline bool is_greater(double x, double y) { return x - y > kSeriesTolerance; }
inline bool is_greater_equal(double x, double y) {
  return x - y > kSeriesTolerance || is_zero(x - y);
}
inline bool is_less(double x, double y) { return y - x > kSeriesTolerance; }
inline bool is_less_equal(double x, double y) { return y - x > kSeriesTolerance || is_zero(x - y); }

template <bool (*Test)(double, double)>
inline double comparison(double a, double b) {
  return guarded(a, b, [](double x, double y) { return truth(Test(x, y)); });
}
inline double equal(double a, double b) { return comparison<is_equal>(a, b); }
inline double not_equal(double a, double b) { return comparison<is_not_equal>(a, b); }
inline double greater(double a, double b) { return comparison<is_greater>(a, b); }
inline double greater_equal(double a, double b) { return comparison<is_greater_equal>(a, b); }
inline double less(double a, double b) { return comparison<is_less>(a, b); }
inline double less_equal(double a, double b) { return comparison<is_less_equal>(a, b); }
inline double logical_and(double a, double b) {
  return guarded(a, b, [](double x, double y) { return truth(!is_zero(x) && !is_zero(y)); });
}
inline double logical_or(double a, double b) {
  return guarded(a, b, [](double x, double y) { return truth(!is_zero(x) || !is_zero(y)); });
}

inline double increment(double x) { return x + 1; }
inline double decrement(double x) { return x - 1; }
inline double negation(double x) { return -x; }
inline double absolute(double x) { return std::fabs(x); }

// IF: both branches are read and one is picked (no jump a bar); NaN where
// the condition is NaN.
inline double choice(double condition, double then, double otherwise) {
  const double picked = is_zero(condition) ? otherwise : then;
  return std::isnan(condition) ? kNaN : picked;
}

// IF(comparison<Test>(a, b), then, otherwise) in one step: the
// comparison's NaN where either side is NaN makes IF's NaN, its 1 picks
// `then` and its 0 `otherwise`.
template <bool (*Test)(double, double)>
inline double choice_of(double a, double b, double then, double otherwise) {
  const double picked = Test(a, b) ? then : otherwise;
  return std::isnan(a) || std::isnan(b) ? kNaN : picked;
}

// An element function as a function object, so that the loops that take it
// inline it.
template <auto F>
inline constexpr auto op = [](auto... x) { return F(x...); };

}  // namespace series_elements
