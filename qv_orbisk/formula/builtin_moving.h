#pragma once

#include <cstddef>
#include <limits>

#include "qv_orbisk/formula/formula_data.h"

// Moving averages and running sums of one series. Every result is a new
// series as long as the input, unnamed, NaN wherever nothing is written.

// The simple moving average over n bars; NaN where the window holds a NaN,
// on the first n - 1 bars, and everywhere when n is 0, negative or longer
// than the series.
FormulaData moving_average(const FormulaData& x, int n);
// The exponential moving average with weight 2 / (n + 1), seeded with the
// first valid value (never written itself); the first n - 1 bars from the
// first valid value stay NaN and a NaN bar is passed over without a restart.
FormulaData exponential_moving_average(const FormulaData& x, int n);
// The linearly weighted moving average (weight 1 for the oldest bar, n for
// the newest); NaN where the window holds a NaN.
FormulaData weighted_moving_average(const FormulaData& x, int n);
// The moving average with weight m / n, seeded with the mean of the first n
// valid values and restarted by the first valid value after a gap.
FormulaData smoothed_moving_average(const FormulaData& x, int n, int m);
// Wilder's running sum s = x + s - s / n, seeded with the sum of the first
// n bars (not written).
FormulaData wilder_sum(const FormulaData& x, int n);
// The sum over n bars (NaN where the window holds a NaN); n = 0 is the
// cumulative sum.
FormulaData window_sum(const FormulaData& x, int n);
// The running total and product of the valid values; NaN bars stay NaN and
// do not break the total.
FormulaData cumulative_sum(const FormulaData& x);
FormulaData cumulative_product(const FormulaData& x);

// SMA(X, n, m) and the running total of SUM(X, 0) bar by bar, for a caller
// that has X in blocks of bars (the fused chains of fused_elements.h): each
// Feed writes the results of the next `count` bars, as the whole-series
// forms above (which feed their series in one block) give them.
class SmoothedAverageRun {
 public:
  // Whether SMA(X, n, m) over `length` bars is worked out bar by bar (else
  // every value is missing).
  static bool Runs(std::size_t length, int n, int m);
  explicit SmoothedAverageRun(int n = 0, int m = 0);
  void Feed(const double* in, std::size_t count, double* out);
  // Feeds `count` runs, run k `lengths[k]` bars of in[k] into out[k], up
  // to four in one loop once they are seeded, as ExponentialRun's do.
  static void FeedTogether(SmoothedAverageRun* const* runs, const double* const* in,
                           double* const* out, const std::size_t* lengths, std::size_t count);

 private:
  template <class Run>
  friend void feed_in_groups(Run* const* runs, const double* const* in, double* const* out,
                             const std::size_t* lengths, std::size_t count);
  // `bars` bars of runs that are all seeded.
  template <std::size_t K>
  static void StepTogether(SmoothedAverageRun* const* runs, const double* const* in,
                           double* const* out, std::size_t bars);

  std::size_t count_;  // the valid values of the seed
  double w_;
  std::size_t seen_ = 0;
  double sum_ = 0;
  bool seeded_ = false;
  double previous_ = std::numeric_limits<double>::quiet_NaN();
};

// The window sums of MA(X, n) (divided by n) and SUM(X, n) bar by bar.
// Feed reads bar j of X at values[j - base], for the bars it writes and the
// `window` bars before them.
class WindowRun {
 public:
  WindowRun(std::size_t window, double divisor, bool divide, std::size_t length);
  void Feed(const double* values, std::ptrdiff_t base, std::size_t count, double* out);
  std::size_t Window() const { return window_; }

 private:
  enum Phase { kFilling, kWhole, kGaps };
  std::size_t window_;
  double divisor_;
  bool divide_;
  std::size_t filling_;  // the bars of the first window
  Phase phase_ = kFilling;
  std::size_t next_ = 0;  // the next bar fed
  double sum_ = 0;
  std::size_t missing_ = 0;
};

// EMA(X, n) bar by bar, as exponential_moving_average gives it: each Feed
// writes the results of the next `count` bars.
class ExponentialRun {
 public:
  // Whether EMA(X, n) over `length` bars is worked out bar by bar (else
  // every value is missing).
  static bool Runs(std::size_t length, int n) { return length > 0 && n >= 0; }
  explicit ExponentialRun(int n = 0);
  void Feed(const double* in, std::size_t count, double* out);
  // Feeds `count` runs, run k `lengths[k]` bars of in[k] into out[k], up
  // to four in one loop: each recursion waits on its own previous value,
  // so stepping several at once overlaps their latencies.
  static void FeedTogether(ExponentialRun* const* runs, const double* const* in,
                           double* const* out, const std::size_t* lengths, std::size_t count);

 private:
  template <class Run>
  friend void feed_in_groups(Run* const* runs, const double* const* in, double* const* out,
                             const std::size_t* lengths, std::size_t count);
  double Step(double v);
  // Bar j > 0, next_ left as it is.
  double Later(double v, long long j);
  template <std::size_t K>
  static void StepTogether(ExponentialRun* const* runs, const double* const* in,
                           double* const* out, std::size_t bars);

  double alpha_;
  double keep_;  // 1 - alpha_
  long long n_;
  long long next_ = 0;  // the next bar fed
  // The first bar written: n - 1 bars from the first valid value.
  long long first_ = std::numeric_limits<long long>::max();
  double e_ = std::numeric_limits<double>::quiet_NaN();
};

class RunningTotal {
 public:
  void Feed(const double* in, std::size_t count, double* out);

 private:
  double total_ = 0;
};
