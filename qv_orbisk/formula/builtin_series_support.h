#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/series_operations.h"
#include "qv_orbisk/formula/series_pool.h"

// Small helpers shared by the series built-ins: the missing value, the
// tolerance tests of the language and the lengthening of plain value lists.
namespace builtin_support {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Valid and at least the tolerance away from zero.
inline bool non_zero(double x) { return !std::isnan(x) && std::fabs(x) >= kSeriesTolerance; }
// Within the tolerance of zero (a NaN is not zero).
inline bool is_zero(double x) { return std::fabs(x) < kSeriesTolerance; }
// A condition holds when it is within the tolerance of 1.
inline bool holds(double x) { return std::fabs(x - 1.0) < kSeriesTolerance; }
// Within the tolerance of each other.
inline bool equal(double a, double b) { return std::fabs(a - b) < kSeriesTolerance; }
// a above b.
inline bool above(double a, double b) { return a - b > kSeriesTolerance; }

// A new ordinary series of n missing values.
inline FormulaData missing_series(std::size_t n) { return FormulaData(pooled_values(n, kNaN)); }

// A copy of a series (name and attributes included) made in a shell of the
// running formula's pool, so that a rerun copies without allocating.
inline FormulaData pooled_copy(const FormulaData& x) {
  SeriesPool* pool = SeriesPool::Current();
  if (pool == nullptr) {
    return x;
  }
  FormulaData copy = pool->TakeShell(x);
  copy = x;
  return copy;
}

// The values of a series lengthened to n bars as FormulaData::ExtendTo does
// (a one-value series repeats its value, an ordinary one gets NaN), in a
// buffer of the running formula's pool (for a result); longer series keep
// their length. Values only read go through AlignedValues instead.
inline std::vector<double> values_extended_to(const FormulaData& s, std::size_t n) {
  const std::size_t size = s.values.size();
  const double fill = (s.isSeries || size == 0) ? kNaN : s.values.front();
  std::vector<double> values = pooled_buffer(std::max(n, size));
  std::copy(s.values.begin(), s.values.end(), values.begin());
  std::fill(values.begin() + static_cast<std::ptrdiff_t>(size), values.end(), fill);
  return values;
}

// A buffer of the running formula's pool, handed back when the scope ends.
struct ScratchValues {
  explicit ScratchValues(std::vector<double> v) : values(std::move(v)) {}
  ~ScratchValues() { give_back(std::move(values)); }
  ScratchValues(const ScratchValues&) = delete;
  ScratchValues& operator=(const ScratchValues&) = delete;
  std::vector<double> values;
};

// n bar indices in a scratch buffer of the running formula's pool, each
// stored bit for bit in one of its doubles, so that a rerun allocates none.
class ScratchIndices {
 public:
  explicit ScratchIndices(std::size_t n) : scratch_(pooled_buffer(n)) {}
  std::size_t operator[](std::size_t k) const {
    return static_cast<std::size_t>(std::bit_cast<std::uint64_t>(scratch_.values[k]));
  }
  void Set(std::size_t k, std::size_t index) {
    scratch_.values[k] = std::bit_cast<double>(static_cast<std::uint64_t>(index));
  }

 private:
  ScratchValues scratch_;
};

// A series of n copies of a number, for the forms that take a number where
// the two-series form takes a series.
inline FormulaData constant_series(std::size_t n, double value) {
  return FormulaData(pooled_values(n, value));
}

inline std::size_t length_of(int n) { return static_cast<std::size_t>(n); }

}  // namespace builtin_support
