/*
 * Computes the bar-by-bar choices, replacements, displacements and recursions of the formula
 * language. Inputs of different lengths are brought to a common one through AlignedValues, which
 * is the longest input except in replace_values, where the first argument sets it. The arguments
 * are constant, and each function writes into a buffer of its own. The three public recursions
 * share one template and differ only in which factors come from Y and which are constants.
 */
#include "qv_orbisk/formula/builtin_conditionals.h"

#include <algorithm>
#include <cmath>

#include "qv_orbisk/formula/builtin_series_support.h"
#include "qv_orbisk/formula/series_elements.h"
#include "qv_orbisk/formula/formula_value.h"

using builtin_support::kNaN;
using builtin_support::values_extended_to;

namespace {

std::size_t longest(const FormulaData& a, const FormulaData& b, const FormulaData& c) {
  return std::max({a.values.size(), b.values.size(), c.values.size()});
}

// One recursion over the n bars of X and Y (the shorter read lengthened,
// in a buffer of the running formula): out[i] = (k1 * X[i] + k2(i) *
// out[i - 1] + s(i)) * m, where k2 and s read Y or are constants. Bar 0
// stays NaN, and a NaN in X or in the previous result contributes nothing.
template <class K2, class S>
FormulaData recursion(const FormulaData& xs, const FormulaData& ys, double k1, K2 k2, S s,
                      double m) {
  const std::size_t n = std::max(xs.values.size(), ys.values.size());
  const AlignedValues xa(xs, n);
  const AlignedValues ya(ys, n);
  const double* x = xa.data();
  const double* y = ya.data();
  FormulaData result = builtin_support::missing_series(n);
  // Starts at 1 because each bar reads the one before it; with one bar or none the loop does not
  // run and the result stays as missing_series made it.
  for (std::size_t i = 1; i < n; ++i) {
    const double previous = result.values[i - 1];
    const double t1 = std::isnan(x[i]) ? 0.0 : k1 * x[i];
    const double t2 = std::isnan(previous) ? 0.0 : k2(y, i) * previous;
    // Only X and the previous result are guarded. A NaN read from Y makes this bar NaN, and the
    // next bar then goes on without a carried part.
    result.values[i] = (t1 + t2 + s(y, i)) * m;
  }
  return result;
}

double of_y(const double* y, std::size_t i) { return y[i]; }

}  // namespace

FormulaData if_then_else(const FormulaData& condition, const FormulaData& a, const FormulaData& b) {
  const std::size_t n = longest(condition, a, b);
  const AlignedValues cond(condition, n);
  FormulaData result(pooled_buffer(n));
  // A number among the branches (IF(C, X, 0)) is read as it is, not as a
  // lengthened copy.
  const auto choose = [&](auto then, auto otherwise) {
    const double* c = cond.data();
    double* out = result.values.data();
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = series_elements::choice(c[i], then(i), otherwise(i));
    }
  };
  // front() needs at least one value, so this reader is used only for a branch that passed
  // repeats_number.
  const auto number = [](const FormulaData& s) {
    return [v = s.values.front()](std::size_t) { return v; };
  };
  // Captures a bare pointer, so the AlignedValues must be a named local that lives until choose
  // returns.
  const auto series = [](const AlignedValues& s) {
    return [p = s.data()](std::size_t i) { return p[i]; };
  };
  const bool thenNumber = repeats_number(a, n);
  const bool otherwiseNumber = repeats_number(b, n);
  if (thenNumber && otherwiseNumber) {
    choose(number(a), number(b));
  } else if (thenNumber) {
    const AlignedValues otherwise(b, n);
    choose(number(a), series(otherwise));
  } else if (otherwiseNumber) {
    const AlignedValues then(a, n);
    choose(series(then), number(b));
  } else {
    const AlignedValues then(a, n);
    const AlignedValues otherwise(b, n);
    choose(series(then), series(otherwise));
  }
  return result;
}

FormulaData if_else_accumulate(const FormulaData& condition, const FormulaData& a,
                               const FormulaData& b) {
  const std::size_t n = longest(condition, a, b);
  const AlignedValues aligned(condition, n);
  const AlignedValues addedValues(b, n);
  const double* cond = aligned.data();
  const double* added = addedValues.data();
  // Starts as a copy of A, so a bar whose condition is neither zero nor NaN needs no step of its
  // own. With condition {1, 1, 0, 0}, A all 5 and B all 1 the result is NaN, 5, 6, 7. A NaN
  // carries on through zero conditions until A is taken again.
  FormulaData result(values_extended_to(a, n));
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isnan(cond[i]) || i == 0) {
      result.values[i] = kNaN;
    } else if (builtin_support::is_zero(cond[i])) {
      result.values[i] = added[i] + result.values[i - 1];
    }
  }
  return result;
}

FormulaData replace_values(const FormulaData& x, const FormulaData& old,
                           const FormulaData& replacement) {
  const std::size_t n = x.values.size();
  const AlignedValues fromValues(old, n);
  const AlignedValues toValues(replacement, n);
  const double* from = fromValues.data();
  const double* to = toValues.data();
  FormulaData result = builtin_support::pooled_copy(x);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = x.values[i];
    // NaN equals nothing, so it needs its own test; this is what lets a formula replace missing
    // values.
    if (builtin_support::equal(v, from[i]) || (std::isnan(v) && std::isnan(from[i]))) {
      result.values[i] = to[i];
    }
  }
  return result;
}

FormulaData reference(const FormulaData& x, int n) {
  // Displace shifts in place, so it works on a copy and x stays as it was.
  FormulaData result = builtin_support::pooled_copy(x);
  result.Displace(n, false);
  return result;
}

FormulaData reference_expanded(const FormulaData& x, int n) {
  FormulaData result = builtin_support::pooled_copy(x);
  result.Displace(n, true);
  return result;
}

// out[i] = a * X[i] + Y[i] * out[i - 1]. With a = 1, X = {1, 2, 3} and Y all 0.5 this gives NaN,
// 2, 4.
FormulaData recursion_scaled(const FormulaData& x, const FormulaData& y, double a) {
  return recursion(x, y, a, of_y, [](const double*, std::size_t) { return 0.0; }, 1.0);
}

// out[i] = b * X[i] + a * out[i - 1] + Y[i]. The first coefficient belongs to the previous result
// and the second to X, the reverse of the order recursion takes them in.
FormulaData recursion_shifted(const FormulaData& x, double a, double b, const FormulaData& y) {
  return recursion(x, y, b, [a](const double*, std::size_t) { return a; }, of_y, 1.0);
}

FormulaData recursion_multiplied(const FormulaData& x, double a, double b, const FormulaData& y,
                                 double c) {
  // The coefficients are declared as integers: whole numbers, rounded as
  // every integer argument is.
  const double k2 = round_to_int(a);
  // c multiplies the whole sum, the carried part included, so it compounds: with a = 1, b = 1, c =
  // 2, X all 1 and Y all 0 the bars are NaN, 2, 6.
  return recursion(
      x, y, round_to_int(b), [k2](const double*, std::size_t) { return k2; }, of_y,
      round_to_int(c));
}
