#include "qv_orbisk/formula/builtin_moving.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "qv_orbisk/formula/builtin_series_support.h"

using builtin_support::kNaN;

namespace {

// A window sum over one series in one block.
template <bool kDivide>
FormulaData running_window(const FormulaData& x, std::size_t window, double divisor) {
  const std::size_t length = x.values.size();
  FormulaData result(pooled_buffer(length));
  WindowRun run(window, kDivide ? divisor : 1.0, kDivide, length);
  run.Feed(x.values.data(), 0, length, result.values.data());
  return result;
}

bool fits(const FormulaData& x, int n) {
  return n >= 0 && static_cast<std::size_t>(n) <= x.values.size();
}

}  // namespace

FormulaData moving_average(const FormulaData& x, int n) {
  if (n <= 0 || !fits(x, n)) {
    return builtin_support::missing_series(x.values.size());  // n = 0 is 0 / 0 on every bar
  }
  return running_window<true>(x, builtin_support::length_of(n), static_cast<double>(n));
}

FormulaData exponential_moving_average(const FormulaData& x, int n) {
  const std::size_t length = x.values.size();
  if (!ExponentialRun::Runs(length, n)) {
    return builtin_support::missing_series(length);
  }
  FormulaData result(pooled_buffer(length));
  ExponentialRun(n).Feed(x.values.data(), length, result.values.data());
  return result;
}

FormulaData weighted_moving_average(const FormulaData& x, int n) {
  const std::size_t length = x.values.size();
  if (n < 1 || !fits(x, n)) {
    return builtin_support::missing_series(length);
  }
  // Each window's sum is made of its own bars only, never by taking a
  // leaving bar out of a running sum: an infinity or a huge spike leaves
  // nothing behind once it is out of the window. The bars are cut into
  // blocks of the window's length; a window ending at bar e of a block
  // starting at bar b is the tail of the block before (from s = e - n + 1
  // on) and the head of its own block (up to e). With weights counted from
  // s, the tail is the tail sums' weighted sum and the head is its own
  // weighted sum (weights from b) plus (b - s) times its plain sum: two
  // additions a bar, whatever the window.
  const std::size_t window = builtin_support::length_of(n);
  const double divisor = static_cast<double>(n) * (n + 1) / 2;
  FormulaData result(pooled_buffer(length));
  const double* in = x.values.data();
  double* out = result.values.data();
  // The weighted tail sums of the block before (from position i of that
  // block to its end; 0 past the end) and those of the block being read,
  // made in the same loop backwards so that the running chains overlap; the
  // two change places at each block. The plain tail sum behind them runs
  // in a register.
  std::vector<double> weightedTail = pooled_values(window + 1, 0.0);
  std::vector<double> nextWeightedTail = pooled_values(window + 1, 0.0);
  for (std::size_t b = 0; b < length; b += window) {
    const std::size_t end = std::min(b + window, length);
    const double* before = weightedTail.data();
    if (end - b < window) {
      // A short last block: every window starts in the block before.
      double plain = 0;
      double weighted = 0;
      for (std::size_t e = b; e < end; ++e) {
        const std::size_t j = e - b;
        plain += in[e];
        weighted += static_cast<double>(j + 1) * in[e];
        const double lead = static_cast<double>(window - j - 1);  // b - s
        out[e] = b == 0 ? kNaN : (before[j + 1] + weighted + lead * plain) / divisor;
      }
      break;
    }
    const double* block = in + b;
    double* next = nextWeightedTail.data();
    double plain = 0;
    double weighted = 0;
    double tail = 0;  // the plain sum of the block from position i on
    double weightedTailSum = 0;
    for (std::size_t j = 0; j + 1 < window; ++j) {
      plain += block[j];
      weighted += static_cast<double>(j + 1) * block[j];
      const double lead = static_cast<double>(window - j - 1);  // b - s
      out[b + j] = b == 0 ? kNaN                                // not a full window yet
                          : (before[j + 1] + weighted + lead * plain) / divisor;
      const std::size_t i = window - 1 - j;
      tail = block[i] + tail;
      weightedTailSum = tail + weightedTailSum;
      next[i] = weightedTailSum;
    }
    // The last bar's window is this block.
    weighted += static_cast<double>(window) * block[window - 1];
    out[b + window - 1] = weighted / divisor;
    tail = block[0] + tail;
    next[0] = tail + weightedTailSum;
    weightedTail.swap(nextWeightedTail);
  }
  give_back(std::move(weightedTail));
  give_back(std::move(nextWeightedTail));
  return result;
}

WindowRun::WindowRun(std::size_t window, double divisor, bool divide, std::size_t length)
    : window_(window), divisor_(divisor), divide_(divide), filling_(std::min(window, length)) {}

// The running sum over the last n bars, one pass: each bar adds its value
// (or counts a NaN) and from bar n on the leaving value is taken out again.
// Writes sum / divisor from bar n - 1 on, NaN while the window holds a NaN;
// a plain sum is written as it is. While the window holds no NaN (usually
// the whole series but its first bars) the loop runs without the
// bookkeeping, with the same arithmetic.
void WindowRun::Feed(const double* values, std::ptrdiff_t base, std::size_t count, double* out) {
  const std::size_t window = window_;
  const double divisor = divisor_;
  const bool divide = divide_;
  const std::size_t first = next_;
  const std::size_t end = first + count;
  const auto at = [values, base](std::size_t bar) {
    return values[static_cast<std::ptrdiff_t>(bar) - base];
  };
  double* to = out - first;  // by bar; only bars first .. end - 1 are written
  double sum = sum_;
  std::size_t i = first;
  if (phase_ == kFilling) {
    for (; i < end && i < filling_ && !std::isnan(at(i)); ++i) {
      sum += at(i);
      to[i] = i + 1 >= window ? (divide ? sum / divisor : sum) : kNaN;
    }
    if (i == filling_) {
      phase_ = kWhole;
    } else if (i < end) {
      phase_ = kGaps;
    }
  }
  std::size_t missing = missing_;
  while (i < end) {
    if (phase_ == kWhole) {
      for (; i < end && !std::isnan(at(i)); ++i) {
        sum += at(i);
        sum -= at(i - window);
        to[i] = divide ? sum / divisor : sum;
      }
      if (i == end) break;
      phase_ = kGaps;
    }
    for (; i < end; ++i) {
      if (std::isnan(at(i))) {
        ++missing;
      } else {
        sum += at(i);
      }
      if (i >= window) {
        if (std::isnan(at(i - window))) {
          --missing;
        } else {
          sum -= at(i - window);
        }
      }
      const bool whole = i + 1 >= window && missing == 0;
      to[i] = whole ? (divide ? sum / divisor : sum) : kNaN;
      if (whole) {
        // The window is clear again (after a NaN at the start, say): back
        // to the plain loop, whose arithmetic is the same.
        ++i;
        phase_ = kWhole;
        break;
      }
    }
  }
  sum_ = sum;
  missing_ = missing;
  next_ = end;
}

bool SmoothedAverageRun::Runs(std::size_t length, int n, int m) {
  return n >= 0 && m >= 0 && length > 0 && static_cast<std::size_t>(n) <= length;
}

SmoothedAverageRun::SmoothedAverageRun(int n, int m)
    : count_(static_cast<std::size_t>(n == 0 ? 1 : n)),
      w_(static_cast<double>(m) / static_cast<double>(n == 0 ? 1 : n)) {}

void SmoothedAverageRun::Feed(const double* in, std::size_t count, double* out) {
  std::size_t i = 0;
  // The seed: the mean of the first `count_` valid values; NaN before it.
  for (; i < count && !seeded_; ++i) {
    out[i] = kNaN;
    if (std::isnan(in[i])) continue;
    sum_ += in[i];
    if (++seen_ == count_) {
      seeded_ = true;
      previous_ = sum_ / static_cast<double>(count_);
      out[i] = previous_;
    }
  }
  if (i == count) return;
  SmoothedAverageRun* self = this;
  const double* from = in + i;
  double* to = out + i;
  StepTogether<1>(&self, &from, &to, count - i);
}

namespace {

// Bars [0, count) of a seeded SMA from `previous`: a NaN bar is written as
// NaN and the next valid value starts again from itself.
double smooth_one_by_one(const double* in, std::size_t count, double* out, double previous,
                         double keep, double w) {
  for (std::size_t i = 0; i < count; ++i) {
    const double v = in[i];
    if (std::isnan(v)) {
      previous = kNaN;
    } else {
      previous = std::isnan(previous) ? v : keep * previous + w * v;
    }
    out[i] = previous;
  }
  return previous;
}

}  // namespace

template <std::size_t K>
void SmoothedAverageRun::StepTogether(SmoothedAverageRun* const* runs, const double* const* in,
                                      double* const* out, std::size_t bars) {
  // The averages stay in registers from bar to bar. Stretches of bars go
  // without a test a bar: a NaN met leaves the average NaN at the end, and
  // then that run's stretch is done again bar by bar from the average
  // before it, with the same arithmetic.
  constexpr std::size_t kStretch = 16;
  std::array<double, K> previous;
  std::array<double, K> w;
  std::array<double, K> keep;
  std::array<const double*, K> from;
  std::array<double*, K> to;
  for (std::size_t k = 0; k < K; ++k) {
    previous[k] = runs[k]->previous_;
    w[k] = runs[k]->w_;
    keep[k] = 1 - w[k];
    from[k] = in[k];
    to[k] = out[k];
  }
  std::size_t i = 0;
  for (; i + kStretch <= bars; i += kStretch) {
    const std::array<double, K> before = previous;
    for (std::size_t j = i; j < i + kStretch; ++j) {
      for (std::size_t k = 0; k < K; ++k) {
        previous[k] = keep[k] * previous[k] + w[k] * from[k][j];
        to[k][j] = previous[k];
      }
    }
    for (std::size_t k = 0; k < K; ++k) {
      if (std::isnan(previous[k])) {
        previous[k] =
            smooth_one_by_one(from[k] + i, kStretch, to[k] + i, before[k], keep[k], w[k]);
      }
    }
  }
  for (std::size_t k = 0; k < K; ++k) {
    runs[k]->previous_ =
        smooth_one_by_one(from[k] + i, bars - i, to[k] + i, previous[k], keep[k], w[k]);
  }
}

// Runs K at a time over the bars all of them have, each finishing its own
// bars alone: each recursion waits on its own previous value, so stepping
// several at once overlaps their latencies.
template <class Run>
void feed_in_groups(Run* const* runs, const double* const* in, double* const* out,
                    const std::size_t* lengths, std::size_t count) {
  for (std::size_t first = 0; first < count; first += 4) {
    const std::size_t group = std::min<std::size_t>(4, count - first);
    Run* const* r = runs + first;
    const std::size_t* n = lengths + first;
    const std::size_t common = *std::min_element(n, n + group);
    switch (group) {
      case 1:
        Run::template StepTogether<1>(r, in + first, out + first, common);
        break;
      case 2:
        Run::template StepTogether<2>(r, in + first, out + first, common);
        break;
      case 3:
        Run::template StepTogether<3>(r, in + first, out + first, common);
        break;
      default:
        Run::template StepTogether<4>(r, in + first, out + first, common);
        break;
    }
    for (std::size_t k = 0; k < group; ++k) {
      r[k]->Feed(in[first + k] + common, n[k] - common, out[first + k] + common);
    }
  }
}

void SmoothedAverageRun::FeedTogether(SmoothedAverageRun* const* runs, const double* const* in,
                                      double* const* out, const std::size_t* lengths,
                                      std::size_t count) {
  // Runs still making their seed go alone (the first bars of a series).
  SmoothedAverageRun* seeded[4];
  const double* from[4];
  double* to[4];
  std::size_t bars[4];
  std::size_t ready = 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (!runs[k]->seeded_) {
      runs[k]->Feed(in[k], lengths[k], out[k]);
      continue;
    }
    seeded[ready] = runs[k];
    from[ready] = in[k];
    to[ready] = out[k];
    bars[ready] = lengths[k];
    if (++ready == 4) {
      feed_in_groups(seeded, from, to, bars, ready);
      ready = 0;
    }
  }
  if (ready > 0) feed_in_groups(seeded, from, to, bars, ready);
}

ExponentialRun::ExponentialRun(int n)
    : alpha_(2.0 / (static_cast<double>(n) + 1.0)), keep_(1 - alpha_), n_(n) {}

inline double ExponentialRun::Step(double v) {
  const long long j = next_++;
  if (j > 0) return Later(v, j);
  e_ = v;  // the seed is never written
  if (!std::isnan(v)) first_ = n_ - 1;
  return kNaN;
}

inline double ExponentialRun::Later(double v, long long j) {
  if (std::isnan(v) || std::isnan(e_)) {
    if (!std::isnan(v)) {
      e_ = v;  // a seed again, after a value that went NaN; the first bar stays
      if (first_ == std::numeric_limits<long long>::max()) first_ = j + n_ - 1;
    }
    return kNaN;
  }
  e_ = e_ * keep_ + v * alpha_;
  return j >= first_ ? e_ : kNaN;
}

void ExponentialRun::Feed(const double* in, std::size_t count, double* out) {
  ExponentialRun* self = this;
  StepTogether<1>(&self, &in, &out, count);
}

template <std::size_t K>
void ExponentialRun::StepTogether(ExponentialRun* const* runs, const double* const* in,
                                  double* const* out, std::size_t bars) {
  // Local copies keep the recursions in registers.
  std::array<ExponentialRun, K> local;
  std::array<const double*, K> from;
  std::array<double*, K> to;
  bool fresh = false;  // a run at its first bar
  for (std::size_t k = 0; k < K; ++k) {
    local[k] = *runs[k];
    from[k] = in[k];
    to[k] = out[k];
    fresh |= local[k].next_ == 0;
  }
  std::size_t i = 0;
  if (fresh && bars > 0) {
    for (std::size_t k = 0; k < K; ++k) to[k][0] = local[k].Step(from[k][0]);
    i = 1;
  }
  // Bar i of the loop is bar base[k] + i of run k.
  std::array<long long, K> base;
  for (std::size_t k = 0; k < K; ++k) base[k] = local[k].next_ - static_cast<long long>(i);
  for (; i < bars; ++i) {
    for (std::size_t k = 0; k < K; ++k) {
      to[k][i] = local[k].Later(from[k][i], base[k] + static_cast<long long>(i));
    }
  }
  for (std::size_t k = 0; k < K; ++k) {
    local[k].next_ = base[k] + static_cast<long long>(bars);
    *runs[k] = local[k];
  }
}

void ExponentialRun::FeedTogether(ExponentialRun* const* runs, const double* const* in,
                                  double* const* out, const std::size_t* lengths,
                                  std::size_t count) {
  feed_in_groups(runs, in, out, lengths, count);
}

namespace {

// The running total over bars [0, count), NaN bars written NaN.
double add_one_by_one(const double* in, std::size_t count, double* out, double total) {
  for (std::size_t i = 0; i < count; ++i) {
    if (std::isnan(in[i])) {
      out[i] = kNaN;
    } else {
      total += in[i];
      out[i] = total;
    }
  }
  return total;
}

}  // namespace

void RunningTotal::Feed(const double* in, std::size_t count, double* out) {
  // Stretches of bars are added without a test a bar: a NaN among them
  // leaves the total NaN, and then the stretch is done again bar by bar
  // from the total before it. The additions are the same either way.
  constexpr std::size_t kStretch = 16;
  double total = total_;
  std::size_t i = 0;
  for (; i + kStretch <= count; i += kStretch) {
    const double* from = in + i;
    double* to = out + i;
    const double before = total;
    for (std::size_t j = 0; j < kStretch; ++j) {
      total += from[j];
      to[j] = total;
    }
    if (std::isnan(total)) total = add_one_by_one(from, kStretch, to, before);
  }
  total_ = add_one_by_one(in + i, count - i, out + i, total);
}

FormulaData smoothed_moving_average(const FormulaData& x, int n, int m) {
  const std::size_t length = x.values.size();
  if (!SmoothedAverageRun::Runs(length, n, m)) {
    return builtin_support::missing_series(length);
  }
  FormulaData result(pooled_buffer(length));
  SmoothedAverageRun(n, m).Feed(x.values.data(), length, result.values.data());
  return result;
}

FormulaData wilder_sum(const FormulaData& x, int n) {
  const std::size_t length = x.values.size();
  FormulaData result = builtin_support::missing_series(length);
  if (n < 0 || length == 0 || !fits(x, n)) {
    return result;
  }
  const std::size_t count = n == 0 ? 1 : builtin_support::length_of(n);
  double s = kNaN;
  for (std::size_t j = 0; j < count; ++j) {
    if (!std::isnan(x.values[j])) {
      s = std::isnan(s) ? x.values[j] : s + x.values[j];
    }
  }
  for (std::size_t j = count; j < length; ++j) {
    const double v = x.values[j];
    if (std::isnan(v)) {
      continue;
    }
    if (std::isnan(s)) {
      s = v;
      continue;
    }
    s = v + s - s / static_cast<double>(count);
    result.values[j] = s;
  }
  return result;
}

FormulaData window_sum(const FormulaData& x, int n) {
  if (!fits(x, n)) {
    return builtin_support::missing_series(x.values.size());
  }
  if (n == 0) {
    return cumulative_sum(x);
  }
  return running_window<false>(x, builtin_support::length_of(n), 1.0);
}

FormulaData cumulative_sum(const FormulaData& x) {
  const std::size_t length = x.values.size();
  FormulaData result(pooled_buffer(length));
  RunningTotal().Feed(x.values.data(), length, result.values.data());
  return result;
}

FormulaData cumulative_product(const FormulaData& x) {
  FormulaData result = builtin_support::missing_series(x.values.size());
  double product = 1;
  for (std::size_t i = 0; i < x.values.size(); ++i) {
    if (!std::isnan(x.values[i])) {
      product *= x.values[i];
      result.values[i] = product;
    }
  }
  return result;
}
