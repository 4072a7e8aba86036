/*
 * Draws a zigzag line through the turns of a price that exceed a percentage, and derives peaks,
 * troughs and their prices from it. turning_points finds the turns and leaves NaN between them,
 * and interpolate joins them by straight lines. turning_marks then reads peaks or troughs off the
 * finished line by comparing each bar with its neighbours, and value_when picks the price at a
 * mark. Nothing is kept between calls, so each function works the whole line out again from the
 * low and high series.
 */
#include "qv_orbisk/formula/builtin_zigzag.h"

#include <cmath>
#include <limits>

#include "qv_orbisk/formula/builtin_crosses.h"
#include "qv_orbisk/formula/builtin_series_support.h"

using builtin_support::kNaN;

namespace {

// The turning points: the work list holds the confirmed lows and highs, the
// ends of the line and NaN elsewhere.
std::vector<double> turning_points(const std::vector<double>& low, const std::vector<double>& high,
                                   double percent) {
  const std::size_t n = low.size();
  std::vector<double> t(n, kNaN);
  // Series of different lengths cannot be paired by bar, so the answer is all missing, as long as
  // the low.
  if (high.size() != n) {
    return t;
  }
  if (n >= 1) {
    // Both ends start on the low so that the line has somewhere to begin and end; the closing
    // steps in the loop replace the last one where they take the high.
    t[0] = low[0];
  }
  if (n >= 2) {
    t[n - 1] = low[n - 1];
  }
  // At 10 percent a turn needs a high above 1.1 times the lowest low, or a low below 0.9 times the
  // highest high. A move of exactly 10 percent is not meant to count, as both tests are strict.
  const double rise = 1 + percent / 100;
  const double fall = 1 - percent / 100;
  // The first direction is unknown, so both are sought; from the first confirmed turn on, exactly
  // one flag is set and highs and lows alternate.
  bool seekRise = true;
  bool seekFall = true;
  double hi = 0;
  double lo = 0;
  std::size_t hiBar = 0;
  std::size_t loBar = 0;
  const auto reset = [&] {
    hi = -std::numeric_limits<double>::max();
    lo = std::numeric_limits<double>::max();
  };
  reset();
  std::size_t i = 0;
  while (i < n) {
    if (std::isnan(low[i]) || std::isnan(high[i])) {
      ++i;
      continue;
    }
    if (high[i] > hi) {
      hi = high[i];
      hiBar = i;
    }
    if (low[i] < lo) {
      lo = low[i];
      loBar = i;
    }
    const bool last = i == n - 1;
    if (i == 0) {
      ++i;
      continue;
    }
    // The bar that sets the low cannot confirm it with its own high; a later bar has to.
    if (seekRise && i != loBar) {
      if (high[i] / lo > rise) {
        t[loBar] = low[loBar];
        seekRise = false;
        seekFall = true;
        // The extremes must be forgotten before reading resumes just after the turn, or the old
        // leg's low and high would decide the next one. Resuming past the turn also guarantees
        // progress.
        reset();
        if (last) {
          t[i] = high[i];
          break;
        }
        i = loBar + 1;  // the bars after the low are read again
        continue;
      }
      if (last) {
        t[loBar] = low[loBar];
        t[i] = high[i];
        break;
      }
    }
    if (seekFall && i != hiBar) {
      // With prices 3 and then 1 at 10 percent, 1 / 3 is below 0.9, so the 3 is confirmed as a
      // high.
      if (low[i] / hi < fall) {
        t[hiBar] = high[hiBar];
        seekFall = false;
        seekRise = true;
        reset();
        if (last) {
          t[i] = low[i];
          break;
        }
        i = hiBar + 1;
        continue;
      }
      if (last) {
        t[hiBar] = high[hiBar];
        t[i] = low[i];
        break;
      }
    }
    ++i;
  }
  return t;
}

// Fills every run of NaN between two valid entries by straight lines.
void interpolate(std::vector<double>& t) {
  // The length of the list stands for "no valid entry yet": it is never below q, so missing values
  // before the first entry stay missing. Those after the last one are not filled either.
  std::size_t previous = t.size();
  for (std::size_t q = 0; q < t.size(); ++q) {
    if (std::isnan(t[q])) {
      continue;
    }
    if (previous < q) {
      // From 10 at bar 2 to 16 at bar 5 the step is 2, so bars 3 and 4 get 12 and 14.
      const double step = (t[q] - t[previous]) / static_cast<double>(q - previous);
      for (std::size_t j = previous + 1; j < q; ++j) {
        t[j] = t[previous] + step * static_cast<double>(j - previous);
      }
    }
    previous = q;
  }
}

// The comparison passed in decides between peaks (greater) and troughs (less). It is strict, so
// flat stretches get no mark, and it is false for NaN, so missing bars get 0.
template <class Beyond>
FormulaData turning_marks(const FormulaData& low, const FormulaData& high, int percent,
                          Beyond beyond) {
  const FormulaData z = zig_zag(low, high, percent);
  const std::vector<double>& v = z.values;
  const std::size_t n = v.size();
  FormulaData result(std::vector<double>(n, 0.0));
  // Written as i + 1 < n because n - 1 would wrap round for an empty series.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (beyond(v[i], v[i - 1]) && beyond(v[i], v[i + 1])) {
      result.values[i] = 1;
    }
  }
  // The end bars have one neighbour each and are judged by it alone; a single bar has none and
  // keeps 0.
  if (n >= 2) {
    result.values[0] = beyond(v[0], v[1]) ? 1 : 0;
    result.values[n - 1] = beyond(v[n - 1], v[n - 2]) ? 1 : 0;
  }
  return result;
}

}  // namespace

FormulaData zig_zag(const FormulaData& low, const FormulaData& high, double percent) {
  std::vector<double> t = turning_points(low.values, high.values, percent);
  interpolate(t);
  return FormulaData(std::move(t));
}

FormulaData zig_zag_of(const FormulaData& x, double percent) { return zig_zag(x, x, percent); }

FormulaData find_peaks(const FormulaData& low, const FormulaData& high, int percent) {
  return turning_marks(low, high, percent, [](double a, double b) { return a > b; });
}

FormulaData find_troughs(const FormulaData& low, const FormulaData& high, int percent) {
  return turning_marks(low, high, percent, [](double a, double b) { return a < b; });
}

FormulaData peak_value(const FormulaData& low, const FormulaData& high, int percent, int n) {
  const FormulaData marks = find_peaks(low, high, percent);
  if (marks.LastValue() > 0) {
    ++n;  // the last bar is a peak not yet confirmed
  }
  return value_when(marks, high, n);
}

FormulaData trough_value(const FormulaData& low, const FormulaData& high, int percent, int n) {
  const FormulaData marks = find_troughs(low, high, percent);
  // As with peaks, a mark on the last bar is passed over: asked for the latest trough with n at 1,
  // the call looks for the second mark back.
  if (marks.LastValue() > 0) {
    ++n;
  }
  return value_when(marks, low, n);
}
