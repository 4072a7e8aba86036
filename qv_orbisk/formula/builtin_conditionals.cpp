#include "qv_orbisk/formula/builtin_conditionals.h"

#include <algorithm>
#include <cmath>

#include "qv_orbisk/formula/builtin_series_support.h"
#include "qv_orbisk/formula/formula_value.h"

using builtin_support::kNaN;
using builtin_support::values_extended_to;

namespace {

std::size_t longest(const FormulaData& a, const FormulaData& b, const FormulaData& c) {
  return std::max({a.values.size(), b.values.size(), c.values.size()});
}

// One recursion over coefficient series of length n: bar 0 stays NaN, and
// a NaN in X or in the previous result contributes nothing.
FormulaData recursion(const std::vector<double>& x, const std::vector<double>& k1,
                      const std::vector<double>& k2, const std::vector<double>& s,
                      const std::vector<double>& m) {
  const std::size_t n = x.size();
  FormulaData result = builtin_support::missing_series(n);
  for (std::size_t i = 1; i < n; ++i) {
    const double previous = result.values[i - 1];
    const double t1 = std::isnan(x[i]) ? 0.0 : k1[i] * x[i];
    const double t2 = std::isnan(previous) ? 0.0 : k2[i] * previous;
    result.values[i] = (t1 + t2 + s[i]) * m[i];
  }
  return result;
}

std::vector<double> repeated(std::size_t n, double value) { return std::vector<double>(n, value); }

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
    // Both branches are read and one is picked, without a jump a bar.
    for (std::size_t i = 0; i < n; ++i) {
      const double picked = builtin_support::is_zero(c[i]) ? otherwise(i) : then(i);
      out[i] = std::isnan(c[i]) ? kNaN : picked;
    }
  };
  const auto number = [](const FormulaData& s) {
    return [v = s.values.front()](std::size_t) { return v; };
  };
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
  const std::vector<double> cond = values_extended_to(condition, n);
  const std::vector<double> added = values_extended_to(b, n);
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
  const std::vector<double> from = values_extended_to(old, n);
  const std::vector<double> to = values_extended_to(replacement, n);
  FormulaData result = builtin_support::pooled_copy(x);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = x.values[i];
    if (builtin_support::equal(v, from[i]) || (std::isnan(v) && std::isnan(from[i]))) {
      result.values[i] = to[i];
    }
  }
  return result;
}

FormulaData reference(const FormulaData& x, int n) {
  FormulaData result = builtin_support::pooled_copy(x);
  result.Displace(n, false);
  return result;
}

FormulaData reference_expanded(const FormulaData& x, int n) {
  FormulaData result = builtin_support::pooled_copy(x);
  result.Displace(n, true);
  return result;
}

FormulaData recursion_scaled(const FormulaData& x, const FormulaData& y, double a) {
  const std::size_t n = std::max(x.values.size(), y.values.size());
  return recursion(values_extended_to(x, n), repeated(n, a), values_extended_to(y, n),
                   repeated(n, 0.0), repeated(n, 1.0));
}

FormulaData recursion_shifted(const FormulaData& x, double a, double b, const FormulaData& y) {
  const std::size_t n = std::max(x.values.size(), y.values.size());
  return recursion(values_extended_to(x, n), repeated(n, b), repeated(n, a),
                   values_extended_to(y, n), repeated(n, 1.0));
}

FormulaData recursion_multiplied(const FormulaData& x, double a, double b, const FormulaData& y,
                                 double c) {
  // The coefficients are declared as integers: whole numbers, rounded as
  // every integer argument is.
  const std::size_t n = std::max(x.values.size(), y.values.size());
  return recursion(values_extended_to(x, n), repeated(n, round_to_int(b)),
                   repeated(n, round_to_int(a)), values_extended_to(y, n),
                   repeated(n, round_to_int(c)));
}
