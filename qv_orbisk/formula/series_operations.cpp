#include "qv_orbisk/formula/series_operations.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qv_orbisk/formula/series_pool.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool is_zero(double x) { return std::fabs(x) < kSeriesTolerance; }

// The fill value with which a series is lengthened.
double extension_fill(const FormulaData& s) {
  return (s.isSeries || s.values.empty()) ? kNaN : s.values.front();
}

// The two operands' values at a common length n: an operand that is
// already n long is read in place, a shorter one through a lengthened copy.
class AlignedValues {
 public:
  AlignedValues(const FormulaData& s, std::size_t n) {
    if (s.values.size() >= n) {
      data_ = s.values.data();
    } else {
      copy_ = pooled_values(n, extension_fill(s));
      std::copy(s.values.begin(), s.values.end(), copy_.begin());
      data_ = copy_.data();
    }
  }
  ~AlignedValues() {
    if (SeriesPool* pool = SeriesPool::Current()) {
      pool->Give(std::move(copy_));
    }
  }
  AlignedValues(const AlignedValues&) = delete;
  AlignedValues& operator=(const AlignedValues&) = delete;
  const double* data() const { return data_; }

 private:
  std::vector<double> copy_;
  const double* data_ = nullptr;
};

template <class Op>
FormulaData combine(const FormulaData& l, const FormulaData& r, Op op) {
  const std::size_t n = std::max(l.values.size(), r.values.size());
  const AlignedValues left(l, n);
  const AlignedValues right(r, n);
  FormulaData result{pooled_buffer(n)};
  const double* a = left.data();
  const double* b = right.data();
  double* out = result.values.data();
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = op(a[i], b[i]);
  }
  result.isSeries = l.isSeries || r.isSeries;
  return result;
}

// An operation whose element is NaN when either element is NaN.
template <class Op>
FormulaData combine_guarded(const FormulaData& l, const FormulaData& r, Op op) {
  return combine(l, r, [op](double a, double b) {
    return (std::isnan(a) || std::isnan(b)) ? kNaN : op(a, b);
  });
}

template <class Op>
FormulaData transform(const FormulaData& s, Op op) {
  FormulaData result(s.values);
  for (double& x : result.values) {
    x = op(x);
  }
  result.isSeries = s.isSeries;
  return result;
}

double truth(bool b) { return b ? 1.0 : 0.0; }

template <class T>
void shift(std::vector<T>& v, int k, T fill) {
  const std::size_t m = v.size();
  if (k >= 0) {
    const std::size_t places = std::min<std::size_t>(static_cast<std::size_t>(k), m);
    std::move_backward(v.begin(), v.end() - static_cast<std::ptrdiff_t>(places), v.end());
    std::fill(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(places), fill);
  } else {
    const std::size_t places = std::min<std::size_t>(static_cast<std::size_t>(-(k + 1)) + 1, m);
    std::move(v.begin() + static_cast<std::ptrdiff_t>(places), v.end(), v.begin());
    std::fill(v.end() - static_cast<std::ptrdiff_t>(places), v.end(), fill);
  }
}

}  // namespace

FormulaData series_sum(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, [](double a, double b) { return a + b; });
}
FormulaData series_difference(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, [](double a, double b) { return a - b; });
}
FormulaData series_product(const FormulaData& l, const FormulaData& r) {
  return combine(l, r, [](double a, double b) { return a * b; });
}
FormulaData series_quotient(const FormulaData& l, const FormulaData& r) {
  return combine_guarded(l, r, [](double a, double b) { return is_zero(b) ? 0.0 : a / b; });
}
FormulaData series_remainder(const FormulaData& l, const FormulaData& r) {
  return combine_guarded(l, r, [](double a, double b) { return std::fmod(a, b); });
}
FormulaData series_maximum(const FormulaData& l, const FormulaData& r) {
  return combine_guarded(l, r, [](double a, double b) { return std::max(a, b); });
}
FormulaData series_minimum(const FormulaData& l, const FormulaData& r) {
  return combine_guarded(l, r, [](double a, double b) { return std::min(a, b); });
}
FormulaData series_equal(const FormulaData& l, const FormulaData& r) {
  return combine_guarded(l, r, [](double a, double b) { return truth(is_zero(a - b)); });
}
FormulaData series_not_equal(const FormulaData& l, const FormulaData& r) {
  return combine_guarded(l, r, [](double a, double b) { return truth(!is_zero(a - b)); });
}
FormulaData series_greater(const FormulaData& l, const FormulaData& r) {
  return combine_guarded(l, r, [](double a, double b) { return truth(a - b > kSeriesTolerance); });
}
FormulaData series_greater_equal(const FormulaData& l, const FormulaData& r) {
  return combine_guarded(
      l, r, [](double a, double b) { return truth(a - b > kSeriesTolerance || is_zero(a - b)); });
}
FormulaData series_less(const FormulaData& l, const FormulaData& r) {
  return combine_guarded(l, r, [](double a, double b) { return truth(b - a > kSeriesTolerance); });
}
FormulaData series_less_equal(const FormulaData& l, const FormulaData& r) {
  return combine_guarded(
      l, r, [](double a, double b) { return truth(b - a > kSeriesTolerance || is_zero(a - b)); });
}
FormulaData series_logical_and(const FormulaData& l, const FormulaData& r) {
  return combine_guarded(l, r,
                         [](double a, double b) { return truth(!is_zero(a) && !is_zero(b)); });
}
FormulaData series_logical_or(const FormulaData& l, const FormulaData& r) {
  return combine_guarded(l, r,
                         [](double a, double b) { return truth(!is_zero(a) || !is_zero(b)); });
}

FormulaData series_increment(const FormulaData& s) {
  return transform(s, [](double x) { return x + 1; });
}
FormulaData series_decrement(const FormulaData& s) {
  return transform(s, [](double x) { return x - 1; });
}
FormulaData series_negation(const FormulaData& s) {
  return transform(s, [](double x) { return -x; });
}

void shift_values(std::vector<double>& values, int k, double fill) { shift(values, k, fill); }

void shift_colors(std::vector<std::uint32_t>& colors, int k, std::uint32_t fill) {
  shift(colors, k, fill);
}
