/*
 * Compares series with each other or with a number and turns the outcome into per-bar marks,
 * counters or one flag repeated over the whole result. The flag functions look only at the end of
 * the data: a helper decides true or false, and the answer is then spread over the bars. The event
 * functions instead list the bars where a condition holds and fill the stretch from each event to
 * the next. No state outlives a call.
 */
#include "qv_orbisk/formula/builtin_crosses.h"

#include <algorithm>
#include <cmath>

#include "qv_orbisk/formula/builtin_series_support.h"

using builtin_support::above;
using builtin_support::equal;
using builtin_support::kNaN;

namespace {

// Both series are lined up at bar 0, so the surplus bars at the end of the longer one are ignored,
// and "the last bar" means the last one they share.
std::size_t shorter(const FormulaData& x, const FormulaData& y) {
  return std::min(x.values.size(), y.values.size());
}

FormulaData flag(std::size_t length, bool value) {
  return FormulaData(pooled_values(length, value ? 1.0 : 0.0));
}

bool above_over_last(const FormulaData& x, const FormulaData& y, int n) {
  const std::size_t length = shorter(x, y);
  // A window longer than the data must leave here, because the unsigned start index below would
  // otherwise wrap round.
  if (n < 1 || builtin_support::length_of(n) > length) {
    return false;
  }
  bool seenAbove = false;
  for (std::size_t i = length - builtin_support::length_of(n); i < length; ++i) {
    const double a = x.values[i];
    const double b = y.values[i];
    if (std::isnan(a) || std::isnan(b)) {
      continue;
    }
    // Within the tolerance an equal bar breaks the run just as a lower one does.
    if (above(b, a) || equal(a, b)) {
      return false;
    }
    seenAbove = seenAbove || above(a, b);
  }
  // Still false when each bar of the window had a missing value, since nothing was then seen
  // above.
  return seenAbove;
}

// Walks back from the last bar through the current run above, then counts n bars not above. For X
// = {1, 1, 3}, Y = 2 and n = 2, bar 2 is above, bar 1 lowers n to 1, and bar 0 lowers it to 0,
// which gives true.
bool crossed_since(const FormulaData& x, const FormulaData& y, int n, int within) {
  const long long length = static_cast<long long>(shorter(x, y));
  // The last bar has to be above, so at most length - 1 bars can come before the rise. The test on
  // length also keeps the index length - 1 valid for empty input.
  if (length <= 1 || n <= 0 || n > length - 1 || within < 0 || within > length) {
    return false;
  }
  // With the whole length as window, length - window is 0 and the age test in the loop can never
  // fail.
  const long long window = within == 0 ? length : within;
  if (!above(x.values[length - 1], y.values[length - 1])) {
    return false;
  }
  bool pastCrossing = false;
  for (long long i = length - 2; i >= 0; --i) {
    const double a = x.values[i];
    const double b = y.values[i];
    if (std::isnan(a) || std::isnan(b)) {
      return false;
    }
    if (!above(a, b)) {
      pastCrossing = true;
      if (--n == 0) {
        return true;
      }
    } else if (pastCrossing || i < length - window) {
      // Either the rise before the crossing was too short, or the current
      // rise began too long ago.
      return false;
    }
  }
  return false;
}

template <class Keep>
FormulaData new_extreme(const FormulaData& x, int n, Keep keep) {
  const std::size_t length = x.values.size();
  if (n < 1 || builtin_support::length_of(n) > length) {
    return builtin_support::missing_series(length);
  }
  const std::size_t start = length - builtin_support::length_of(n);
  // A NaN at the start of the window stays, as each comparison with it is false, and the flag
  // becomes 0. A NaN on a later bar is passed over for the same reason.
  double m = x.values[start];
  for (std::size_t i = start + 1; i < length; ++i) {
    if (keep(x.values[i], m)) {
      m = x.values[i];
    }
  }
  // The match has a tolerance, so a last value within 1e-7 of the extreme still counts.
  return flag(length, equal(m, x.values[length - 1]));
}

// The bars where the condition holds, oldest first.
std::vector<std::size_t> event_bars(const std::vector<double>& condition) {
  std::vector<std::size_t> events;
  for (std::size_t i = 0; i < condition.size(); ++i) {
    if (builtin_support::holds(condition[i])) {
      events.push_back(i);
    }
  }
  return events;
}

// Calls fill(t, event) for every bar t at or after the m-th event, with the
// bar of the (m - n + 1)-th event, as long as that exists.
template <class Fill>
void for_each_stretch(const std::vector<double>& condition, int n, Fill fill) {
  if (n <= 0) {
    return;
  }
  const std::vector<std::size_t> events = event_bars(condition);
  // For n = 2 this is 1: filling starts at the second event and hands over the one before it. The
  // check of n above keeps the subtraction from wrapping.
  const std::size_t back = builtin_support::length_of(n) - 1;
  for (std::size_t m = back; m < events.size(); ++m) {
    // Stretches end where the next event begins, so they do not overlap and a bar is filled at
    // most once.
    const std::size_t end = m + 1 < events.size() ? events[m + 1] : condition.size();
    for (std::size_t t = events[m]; t < end; ++t) {
      fill(t, events[m - back]);
    }
  }
}

}  // namespace

FormulaData cross(const FormulaData& x, const FormulaData& y, int n) {
  const std::size_t length = shorter(x, y);
  FormulaData result(pooled_values(length, 0.0));
  long long below = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const double a = x.values[i];
    const double b = y.values[i];
    if (above(b, a) || equal(a, b)) {
      ++below;
    } else {
      // X above Y, or a value missing: both end a run below.
      if (below >= n) {
        // A missing value after a long enough run is marked too: X = {1, NaN, 3} against 2 with n
        // = 1 gives {0, 1, 0}. For n = 0 each bar that is not below or equal gets 1.
        result.values[i] = 1.0;
      }
      below = 0;
    }
  }
  return result;
}

FormulaData cross_number_right(const FormulaData& x, double y, int n) {
  return with_number_right<cross>(x, y, n);
}

FormulaData cross_number_left(double x, const FormulaData& y, int n) {
  return with_number_left<cross>(x, y, n);
}

FormulaData above_for(const FormulaData& x, const FormulaData& y, int n) {
  return flag(shorter(x, y), above_over_last(x, y, n));
}
FormulaData below_for(const FormulaData& x, const FormulaData& y, int n) {
  // The swapped arguments make this the same test for Y above X, so equal bars break it as well.
  return flag(shorter(x, y), above_over_last(y, x, n));
}
FormulaData crossed_over_since(const FormulaData& x, const FormulaData& y, int n, int within) {
  return flag(shorter(x, y), crossed_since(x, y, n, within));
}
FormulaData crossed_over(const FormulaData& x, const FormulaData& y, int n) {
  return crossed_over_since(x, y, n, 0);
}
FormulaData new_high(const FormulaData& x, int n) {
  return new_extreme(x, n, [](double v, double m) { return v >= m; });
}
FormulaData new_low(const FormulaData& x, int n) {
  return new_extreme(x, n, [](double v, double m) { return v <= m; });
}

FormulaData bars_since(const FormulaData& x) {
  FormulaData result(pooled_values(x.values.size(), 0.0));
  // -1 means that no non-zero bar has been seen yet; those bars keep the 0 set above, the same
  // value a non-zero bar itself gets.
  long long last = -1;
  for (std::size_t i = 0; i < x.values.size(); ++i) {
    if (builtin_support::non_zero(x.values[i])) {
      last = static_cast<long long>(i);
    }
    if (last >= 0) {
      result.values[i] = static_cast<double>(static_cast<long long>(i) - last);
    }
  }
  return result;
}

FormulaData bar_numbers(const FormulaData& x) {
  FormulaData result(std::vector<double>(x.values.size()));
  for (std::size_t i = 0; i < result.values.size(); ++i) {
    result.values[i] = static_cast<double>(i);
  }
  return result;
}

FormulaData back_set(const FormulaData& x, int n) {
  FormulaData result(pooled_values(x.values.size(), 0.0));
  // From the newest bar back: each non-zero bar opens n bars (itself
  // included) that keep their own values.
  std::size_t open = 0;
  for (std::size_t i = x.values.size(); i-- > 0;) {
    if (n > 0 && builtin_support::non_zero(x.values[i])) {
      // Overlapping openings do not add up: the count goes back to n at most. With n = 2 and X =
      // {0, 3, 7, 0}, bar 2 opens two bars and bar 1 opens two again, so bars 0 to 2 are copied.
      open = std::max(open, builtin_support::length_of(n));
    }
    if (open > 0) {
      result.values[i] = x.values[i];
      --open;
    }
  }
  return result;
}

FormulaData value_when(const FormulaData& condition, const FormulaData& x, int n) {
  // The longer input sets the length here, unlike in the relations above. Lengthening both keeps
  // each event a valid index into X.
  const std::size_t length = std::max(condition.values.size(), x.values.size());
  const builtin_support::ScratchValues cond(builtin_support::values_extended_to(condition, length));
  const builtin_support::ScratchValues v(builtin_support::values_extended_to(x, length));
  FormulaData result = builtin_support::missing_series(length);
  for_each_stretch(cond.values, n,
                   [&](std::size_t t, std::size_t event) { result.values[t] = v.values[event]; });
  return result;
}

FormulaData bars_since_event(const FormulaData& condition, int n) {
  FormulaData result = builtin_support::missing_series(condition.values.size());
  for_each_stretch(condition.values, n, [&](std::size_t t, std::size_t event) {
    // The event is never later than t, so the unsigned difference cannot wrap.
    result.values[t] = static_cast<double>(t - event);
  });
  return result;
}

FormulaData bars_since_event_ignoring(const FormulaData& condition, const FormulaData&, int n) {
  return bars_since_event(condition, n);
}
