#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "qv_orbisk/formula/formula_data.h"

// Spread, co-movement and the least-squares line over a window of bars.
// Correlation is composed of moving averages and the element-wise series
// operations, so it shares their NaN and length rules (a zero divisor gives
// 0). Variance and deviation have the value of that composition,
// (MA(X * X, n) - MA(X, n)^2) * n / (n - 1), with its NaN and length rules,
// but are summed window by window about a price inside the window, so that
// high prices with small moves keep their digits.

// The sample variance over n bars; n = 1 the population variance (0 where
// the value is valid); n <= 0 returns the series itself.
FormulaData variance(const FormulaData& x, int n);
// The square root of the variance (values between -1e-10 and 0 give 0).
FormulaData standard_deviation(const FormulaData& x, int n);
// The mean absolute deviation from the window's mean. Windows up to the
// length below sum their deviations bar by bar; longer ones keep the
// window's values by rank, so that the cost per bar stops growing with the
// window.
inline constexpr std::size_t kAverageDeviationDirectWindow = 2048;
FormulaData average_deviation(const FormulaData& x, int n);
// The correlation coefficient of two series over n bars; 0 where either
// spread is zero.
FormulaData correlation(const FormulaData& x, const FormulaData& y, int n);
// The slope per bar of the least-squares line over the n bars ending at
// each bar (n >= 2); NaN where the window holds a value that is not finite.
FormulaData slope(const FormulaData& x, int n);

// The least-squares line over the n bars ending at bar `last` (bars past
// the end read the last bar): the line's value at the window's first bar
// and its slope per bar; both NaN when the window does not fit or holds a
// NaN.
struct RegressionLine {
  double intercept;
  double slope;
};
RegressionLine series_linear_regression(const FormulaData& s, int last, int n);

// Sums over the window of n bars ending at each bar e from n - 1 on, of
// K terms of the bars' values less the values of one bar inside the window
// (`terms(i, b)`: the terms of bar i less those of bar b), handed to
// `visit(e, sums)`. Computed so that high prices with small moves keep
// their digits and a bar that leaves the window leaves nothing behind:
// - the bars are cut into blocks of n; a window ending at bar e of the
//   block starting at bar b is the tail of the block before (from
//   e - n + 1 on) and the head of its own block (up to e), summed
//   separately and added, never a running sum that takes bars out again;
// - every window holds bar b, so its sums are of the bars less that bar's
//   values: small numbers whose sums of products less products of sums are
//   exact to the last digits.
// Resumable: Advance goes on from the bar where the last one stopped.
template <std::size_t K>
class WindowSums {
 public:
  using Terms = std::array<double, K>;
  // Keeps the tails' storage (given by the caller) from start to start.
  void Start(std::size_t length, std::size_t window) {
    length_ = length;
    window_ = window;
    b_ = 0;
    end_ = std::min(window, length);
    next_ = 0;
    head_ = {};
    for (auto& tail : tails) tail.assign(window + 1, 0.0);
  }
  // Visits the windows ending at the bars from the next one up to `end`.
  template <class TermsOf, class Visit>
  void Advance(std::size_t end, TermsOf terms, Visit visit) {
    Terms head = head_;  // in registers, whatever visit writes
    std::array<double*, K> tail;
    for (std::size_t k = 0; k < K; ++k) tail[k] = tails[k].data();
    for (; next_ < end; ++next_) {
      if (next_ == end_) {
        b_ = next_;  // the next block of n bars
        Terms run{};  // the tail sums from position i on, in registers
        for (std::size_t i = window_; i-- > 0;) {
          const Terms t = terms(b_ - window_ + i, b_);
          for (std::size_t k = 0; k < K; ++k) {
            run[k] = t[k] + run[k];
            tail[k][i] = run[k];
          }
        }
        end_ = std::min(b_ + window_, length_);
        head = {};
      }
      const std::size_t e = next_;
      const std::size_t j = e - b_;  // the window starts at j + 1 in the block before
      const Terms t = terms(e, b_);
      for (std::size_t k = 0; k < K; ++k) head[k] += t[k];
      if (j + 1 < window_ && b_ == 0) continue;  // not a full window yet
      const bool whole = j + 1 == window_;        // the window is this block
      Terms sums;
      for (std::size_t k = 0; k < K; ++k) sums[k] = whole ? head[k] : tail[k][j + 1] + head[k];
      visit(e, sums);
    }
    head_ = head;
  }

  // The tail sums of the block before (from position i to its end).
  std::array<std::vector<double>, K> tails;

 private:
  std::size_t length_ = 0;
  std::size_t window_ = 0;
  std::size_t b_ = 0;     // the first bar of the block being read
  std::size_t end_ = 0;   // its end
  std::size_t next_ = 0;  // the next bar
  Terms head_{};
};

// VAR or STD (`root`) over n >= 1 bars bar by bar, as variance and
// standard_deviation give them: each Advance writes the values of the bars
// from the next one up to `end`, reading the series in place.
class VarianceRun {
 public:
  static bool Runs(std::size_t length, int n) {
    return n >= 1 && static_cast<std::size_t>(n) <= length;
  }
  void Start(const double* x, std::size_t length, int n, bool root);
  // `out` holds the value of the next bar first.
  void Advance(std::size_t end, double* out);

  WindowSums<2> sums;

 private:
  const double* x_ = nullptr;
  double divisor_ = 1;
  double factor_ = 1;
  bool root_ = false;
  std::size_t window_ = 1;
  std::size_t next_ = 0;
};
