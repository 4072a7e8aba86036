#include "qv_orbisk/formula/builtin_extremes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "qv_orbisk/formula/builtin_series_support.h"

using builtin_support::kNaN;

namespace {

// The candidates for the extreme of a sliding window: bar indices whose
// values run from the best down, so the front is the window's extreme.
// `Better` is std::greater for the highest, std::less for the lowest.
template <class Better>
class WindowExtreme {
 public:
  // The candidates live in a buffer of the running formula's pool, bar
  // indices stored bit for bit in its doubles: one per bar at most, so no
  // allocation per bar, and none at all once the pool holds a buffer that
  // large.
  explicit WindowExtreme(const std::vector<double>& values)
      : values_(values), bars_(pooled_buffer(values.size())) {}
  ~WindowExtreme() { give_back(std::move(bars_)); }
  WindowExtreme(const WindowExtreme&) = delete;
  WindowExtreme& operator=(const WindowExtreme&) = delete;

  // Adds a bar; with `laterWinsTies` an equal value replaces the earlier one.
  void Push(std::size_t i, bool laterWinsTies) {
    const double v = values_[i];
    while (tail_ > head_ && (Better()(v, values_[Bar(tail_ - 1)]) ||
                             (laterWinsTies && v == values_[Bar(tail_ - 1)]))) {
      --tail_;
    }
    if (tail_ == bars_.size()) {
      // Only reached when a caller pushes a bar twice: move the candidates
      // to the front.
      std::copy(bars_.begin() + static_cast<std::ptrdiff_t>(head_),
                bars_.begin() + static_cast<std::ptrdiff_t>(tail_), bars_.begin());
      tail_ -= head_;
      head_ = 0;
      if (tail_ == bars_.size()) {
        bars_.push_back(0.0);
      }
    }
    bars_[tail_++] = std::bit_cast<double>(static_cast<std::uint64_t>(i));
  }
  // Drops the bars before `first`.
  void DropBefore(std::size_t first) {
    while (tail_ > head_ && Bar(head_) < first) {
      ++head_;
    }
  }
  void Clear() { head_ = tail_ = 0; }
  bool Empty() const { return tail_ == head_; }
  std::size_t Best() const { return Bar(head_); }

 private:
  std::size_t Bar(std::size_t k) const {
    return static_cast<std::size_t>(std::bit_cast<std::uint64_t>(bars_[k]));
  }

  const std::vector<double>& values_;
  std::vector<double> bars_;
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
};

template <class Better>
FormulaData extreme_values(const FormulaData& x, int n) {
  const std::size_t length = x.values.size();
  if (n < 0 || builtin_support::length_of(n) > length) {
    return builtin_support::missing_series(length);
  }
  if (n == 1) {
    return builtin_support::pooled_copy(x);
  }
  FormulaData result(pooled_buffer(length));
  double* out = result.values.data();
  const double* in = x.values.data();
  const std::size_t window = n == 0 ? length : builtin_support::length_of(n);
  const std::size_t firstOut = n == 0 ? 0 : window - 1;
  // The candidates as WindowExtreme keeps them, inlined: each bar is pushed
  // once, so the buffer never runs full and the window drops at most one.
  std::vector<double> candidates = pooled_buffer(length);
  double* bars = candidates.data();
  const auto bar = [bars](std::size_t k) {
    return static_cast<std::size_t>(std::bit_cast<std::uint64_t>(bars[k]));
  };
  std::size_t head = 0;
  std::size_t tail = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const double v = in[i];
    if (std::isnan(v)) {
      head = tail = 0;  // the NaN restarts: nothing before it counts again
      out[i] = kNaN;
      continue;
    }
    while (tail > head && Better()(v, in[bar(tail - 1)])) {
      --tail;
    }
    bars[tail++] = std::bit_cast<double>(static_cast<std::uint64_t>(i));
    if (i + 1 > window && bar(head) < i + 1 - window) {
      ++head;
    }
    out[i] = i >= firstOut ? in[bar(head)] : kNaN;
  }
  give_back(std::move(candidates));
  return result;
}

template <class Better>
FormulaData bars_since_extreme(const FormulaData& x, int n) {
  const std::size_t length = x.values.size();
  if (n < 0 || builtin_support::length_of(n) > length) {
    return builtin_support::missing_series(length);
  }
  if (n == 1) {
    return FormulaData(1u, 0.0);
  }
  FormulaData result(std::vector<double>(length, 0.0));
  const std::size_t window = n == 0 ? length : builtin_support::length_of(n);
  WindowExtreme<Better> extreme(x.values);
  for (std::size_t i = 0; i < length; ++i) {
    if (!std::isnan(x.values[i])) {
      extreme.Push(i, true);
    }
    if (i + 1 > window) {
      extreme.DropBefore(i + 1 - window);
    }
    if (!extreme.Empty()) {
      result.values[i] = static_cast<double>(i - extreme.Best());
    }
  }
  return result;
}

template <class Better>
FormulaData extreme_of_last(const FormulaData& x, int n) {
  const std::size_t length = x.values.size();
  if (n < 0) {
    return builtin_support::missing_series(length);
  }
  const std::size_t window =
      (n == 0 || builtin_support::length_of(n) > length) ? length : builtin_support::length_of(n);
  double best = kNaN;
  for (std::size_t i = length - window; i < length; ++i) {
    const double v = x.values[i];
    if (std::isnan(best) || std::isnan(v) || Better()(v, best)) {
      best = v;
    }
  }
  return FormulaData(length, best);
}

// The start bar of each bar's scan: the n-th most recent bar at which the
// condition holds, or bar 0. `events` has room for one index per bar.
void scan_starts(const std::vector<double>& condition, int n,
                 builtin_support::ScratchIndices& starts, builtin_support::ScratchIndices& events) {
  std::size_t eventCount = 0;
  for (std::size_t i = 0; i < condition.size(); ++i) {
    const bool event = builtin_support::holds(condition[i]);
    if (event) {
      events.Set(eventCount++, i);
    }
    std::size_t start = 0;
    if (n >= 1) {
      if (eventCount >= builtin_support::length_of(n)) {
        start = events[eventCount - builtin_support::length_of(n)];
      }
    } else if (n == 0 && !event) {
      start = i;  // the count is already 0 after the bar itself
    }
    starts.Set(i, start);
  }
}

// Scanned from the newest bar back, a NaN makes the extreme NaN and the bar
// before it replaces that NaN; so the result is the extreme of the bars from
// the start up to the first NaN after it, or NaN when the start bar itself
// is NaN. The ranges move forward with the bars (for n >= 1), so one sliding
// window serves them all.
template <class Better>
FormulaData extreme_since(const FormulaData& condition, const FormulaData& x, int n) {
  const std::size_t length = std::max(condition.values.size(), x.values.size());
  const builtin_support::ScratchValues condValues(
      builtin_support::values_extended_to(condition, length));
  const builtin_support::ScratchValues values(builtin_support::values_extended_to(x, length));
  const std::vector<double>& cond = condValues.values;
  const std::vector<double>& v = values.values;
  const double initial =
      Better()(1.0, 0.0) ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
  // Index lists in the pool's scratch buffers: a rerun allocates none.
  builtin_support::ScratchIndices nextMissing(length + 1);
  nextMissing.Set(length, length);
  for (std::size_t i = length; i-- > 0;) {
    nextMissing.Set(i, std::isnan(v[i]) ? i : nextMissing[i + 1]);
  }
  builtin_support::ScratchIndices starts(length);
  {
    builtin_support::ScratchIndices events(length);
    scan_starts(cond, n, starts, events);
  }
  FormulaData result = builtin_support::missing_series(length);
  WindowExtreme<Better> window(v);
  std::size_t pushed = 0;  // bars [0, pushed) have been offered to the window
  std::size_t prefixEnd = 0;
  double prefixBest = initial;
  for (std::size_t i = 0; i < length; ++i) {
    const std::size_t s = starts[i];
    if (nextMissing[s] == s) {
      continue;  // the oldest bar of the scan is NaN
    }
    const std::size_t last = std::min(i, nextMissing[s] - 1);
    double best = initial;
    if (n >= 1) {
      while (pushed <= last) {
        if (!std::isnan(v[pushed])) {
          window.Push(pushed, false);
        }
        ++pushed;
      }
      window.DropBefore(s);
      best = Better()(v[window.Best()], initial) ? v[window.Best()] : initial;
    } else if (s == i) {
      best = Better()(v[i], initial) ? v[i] : initial;
    } else {
      // From bar 0: a running extreme of the prefix.
      while (prefixEnd <= last) {
        if (Better()(v[prefixEnd], prefixBest)) {
          prefixBest = v[prefixEnd];
        }
        ++prefixEnd;
      }
      best = prefixBest;
    }
    result.values[i] = best;
  }
  return result;
}

}  // namespace

FormulaData highest_values(const FormulaData& x, int n) {
  return extreme_values<std::greater<double>>(x, n);
}
FormulaData lowest_values(const FormulaData& x, int n) {
  return extreme_values<std::less<double>>(x, n);
}
FormulaData bars_since_highest(const FormulaData& x, int n) {
  return bars_since_extreme<std::greater<double>>(x, n);
}
FormulaData bars_since_lowest(const FormulaData& x, int n) {
  return bars_since_extreme<std::less<double>>(x, n);
}
FormulaData highest_of_last(const FormulaData& x, int n) {
  return extreme_of_last<std::greater<double>>(x, n);
}
FormulaData lowest_of_last(const FormulaData& x, int n) {
  return extreme_of_last<std::less<double>>(x, n);
}
FormulaData highest_since(const FormulaData& condition, const FormulaData& x, int n) {
  return extreme_since<std::greater<double>>(condition, x, n);
}
FormulaData lowest_since(const FormulaData& condition, const FormulaData& x, int n) {
  return extreme_since<std::less<double>>(condition, x, n);
}
FormulaData series_max(const FormulaData& a, const FormulaData& b) { return series_maximum(a, b); }
FormulaData series_min(const FormulaData& a, const FormulaData& b) { return series_minimum(a, b); }
