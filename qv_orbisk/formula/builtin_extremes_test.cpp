/*
 * Checks the sliding-window, whole-series and since-an-event extremes in two ways: small tables
 * worked out by hand, and long random price series compared with brute-force scans. The scans
 * revisit every bar of a window, which is slow but leaves no candidate list or running state to
 * get wrong. Both sides pick values out of the input without arithmetic, so rounding cannot
 * separate them.
 */
#include "qv_orbisk/formula/builtin_extremes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "qv_orbisk/formula/reference_series_fixture.h"
#include "qv_orbisk/formula/series_values_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Values = std::vector<double>;
using Windowed = FormulaData (*)(const FormulaData&, int);

TEST(ExtremeBuiltinsTest, WorkedExamples) {
  struct Case {
    const char* what;
    Windowed function;
    Values x;
    int n;
    Values expected;
  };
  // In the row where the extreme leaves, 9 is the best until bar 3, whose window covers bars 1 to
  // 3; the new 3 is then the highest and the distance drops to 0. Over NaN, the distance functions
  // skip the missing bar and keep counting from the 2 at bar 1, while highest_values restarts. A
  // window longer than the series gives NaN for those two, but highest_of_last shortens it to the
  // series.
  const std::vector<Case> cases = {
      {"HHV 2", highest_values, {1, 3, 2, 5}, 2, {kNaN, 3, 3, 5}},
      {"HHV 0", highest_values, {1, 3, 2, 5}, 0, {1, 3, 3, 5}},
      {"HHV 0 restarts at a NaN", highest_values, {1, 3, kNaN, 2}, 0, {1, 3, kNaN, 2}},
      {"HHV 3 restarts at a NaN", highest_values, {1, 3, kNaN, 2}, 3, {kNaN, kNaN, kNaN, 2}},
      {"HHV 2, NaN at the start and end",
       highest_values,
       {kNaN, 4, 1, kNaN},
       2,
       {kNaN, 4, 4, kNaN}},
      {"HHV longer than the series", highest_values, {1, 2}, 3, {kNaN, kNaN}},
      {"HHV negative", highest_values, {1, 2}, -1, {kNaN, kNaN}},
      {"LLV 2", lowest_values, {3, 1, 2, 0}, 2, {kNaN, 1, 1, 0}},
      {"LLV 0", lowest_values, {3, 1, 2, kNaN, 4}, 0, {3, 1, 1, kNaN, 4}},
      {"HHVBARS 0, equal value moves", bars_since_highest, {1, 3, 2, 3}, 0, {0, 0, 1, 0}},
      {"HHVBARS 2", bars_since_highest, {1, 3, 2, 3}, 2, {0, 0, 1, 0}},
      {"HHVBARS 0 over NaN", bars_since_highest, {kNaN, 2, kNaN, 1}, 0, {0, 0, 1, 2}},
      {"HHVBARS 3, the extreme leaves", bars_since_highest, {9, 1, 2, 3, 1}, 3, {0, 1, 2, 0, 1}},
      {"HHVBARS longer than the series", bars_since_highest, {1}, 2, {kNaN}},
      {"LLVBARS 0", bars_since_lowest, {3, 1, 2, 1, 5}, 0, {0, 0, 1, 0, 1}},
      {"MAX_LAST 2", highest_of_last, {4, 9, 1}, 2, {9, 9, 9}},
      {"MAX_LAST 0", highest_of_last, {4, 9, 1}, 0, {9, 9, 9}},
      {"MAX_LAST longer than the series", highest_of_last, {4, 9, 1}, 7, {9, 9, 9}},
      {"MAX_LAST negative", highest_of_last, {4, 9, 1}, -1, {kNaN, kNaN, kNaN}},
      {"MAX_LAST restarts at a NaN", highest_of_last, {9, kNaN, 2, 1}, 0, {2, 2, 2, 2}},
      {"MAX_LAST ends on a NaN", highest_of_last, {9, 2, kNaN}, 0, {kNaN, kNaN, kNaN}},
      {"MIN_LAST 2", lowest_of_last, {4, 9, 1}, 2, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(same_values(c.function(FormulaData(c.x), c.n).values, c.expected));
  }
}

TEST(ExtremeBuiltinsTest, SpecialWindowsKeepTheSeriesOrMakeAConstant) {
  FormulaData x(Values{1, 5, 2});
  x.name = "X";
  // With n = 1 the result is a copy of the input, so the name survives; the other paths build a
  // new, unnamed series.
  EXPECT_EQ(highest_values(x, 1).name, "X");
  EXPECT_EQ(lowest_values(x, 1).values, x.values);
  const FormulaData zero = bars_since_highest(x, 1);
  EXPECT_FALSE(zero.isSeries);
  EXPECT_EQ(zero.values, Values{0});
  // A result of length one comes back as a constant even though the input was a series.
  EXPECT_FALSE(highest_of_last(FormulaData(Values{3}), 1).isSeries);
  EXPECT_TRUE(highest_of_last(x, 2).name.empty());
}

TEST(ExtremeBuiltinsTest, ExtremesSinceAnEvent) {
  struct Case {
    const char* what;
    bool highest;
    Values condition;
    Values x;
    int n;
    Values expected;
  };
  // With n = 0 the scan stops at its own bar unless that bar is an event: bar 1 runs back to bar 0
  // and gives 5, bar 2 sees only its own 3. In the restart row, bar 3 starts with 2, meets the
  // NaN, and takes the older 9 in its place, so the newer 2 no longer counts.
  const std::vector<Case> cases = {
      {"since the last event", true, {0, 1, 0, 0}, {5, 2, 3, 1}, 1, {5, 2, 3, 3}},
      {"since the second last", true, {1, 0, 1, 0}, {5, 2, 3, 1}, 2, {5, 5, 5, 5}},
      {"lowest since the last", false, {0, 1, 0, 0}, {5, 2, 3, 1}, 1, {5, 2, 2, 1}},
      {"n = 0 stops at the bar unless it is an event", true, {0, 1, 0}, {5, 2, 3}, 0, {5, 5, 3}},
      {"n < 0 runs to bar 0", true, {0, 0, 0}, {5, 2, 3}, -1, {5, 5, 5}},
      {"a NaN restarts with the older bars", true, {1, 0, 0, 0}, {1, 9, kNaN, 2}, 1, {1, 9, 9, 9}},
      {"NaN on the oldest bar of the scan", true, {0, 1, 0}, {4, kNaN, 6}, 1, {4, kNaN, kNaN}},
      {"a shorter condition is lengthened with NaN", true, {1}, {3, 4, 2}, 1, {3, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FormulaData cond(c.condition);
    const FormulaData x(c.x);
    const FormulaData result = c.highest ? highest_since(cond, x, c.n) : lowest_since(cond, x, c.n);
    EXPECT_TRUE(same_values(result.values, c.expected));
  }
}

// The scan of each bar written out: from the bar back to the n-th event.
Values reference_highest_since(const Values& cond, const Values& x, int n) {
  Values out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    double m = -std::numeric_limits<double>::max();
    int count = 0;
    // The test compares before it decrements, so the body sees i down to 0 and the unsigned index
    // never wraps inside it.
    for (std::size_t j = i + 1; j-- > 0;) {
      // Negated on purpose: a comparison with NaN is false, so a NaN replaces m and the next older
      // value then replaces the NaN. Writing x[j] >= m would skip missing values instead.
      if (!(m > x[j])) {
        m = x[j];
      }
      if (std::fabs(cond[j] - 1) < 1e-7) {
        ++count;
      }
      // Tested after the bar has been counted. For n = 0 an event on the newest bar lifts the
      // count to 1, so it never matches and the scan runs to bar 0, as it does for a negative n.
      if (count == n) {
        break;
      }
    }
    out[i] = m;
  }
  return out;
}

// Needs n of at least 1; j then stays at or below n - 1, so e - j cannot fall below bar 0. It has
// no restart at a NaN, so the series passed in must have no missing values.
Values reference_window(const Values& x, int n, bool highest) {
  Values out(x.size(), kNaN);
  for (std::size_t e = n - 1; e < x.size(); ++e) {
    double m = x[e];
    for (int j = 1; j < n; ++j) {
      m = highest ? std::max(m, x[e - j]) : std::min(m, x[e - j]);
    }
    out[e] = m;
  }
  return out;
}

TEST(ExtremeBuiltinsTest, AgreeWithPlainScans) {
  const FormulaData x(random_prices(10000, 3));
  for (int n : {2, 5, 500}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    EXPECT_TRUE(agrees_with(highest_values(x, n).values, reference_window(x.values, n, true), 0));
    EXPECT_TRUE(agrees_with(lowest_values(x, n).values, reference_window(x.values, n, false), 0));
  }
  // Conditions every few bars, and a few missing prices.
  Values cond(2000, 0);
  Values prices(x.values.begin(), x.values.begin() + 2000);
  // The step varies from 1 to 37 bars (0, 1, 3, 7, 15, 31, 63, 90 and so on), which mixes adjacent
  // events with long gaps.
  for (std::size_t i = 0; i < cond.size(); i += 1 + i % 37) {
    cond[i] = 1;
  }
  for (std::size_t i = 50; i < prices.size(); i += 301) {
    prices[i] = kNaN;
  }
  // These values reach each way of computing the result: the running prefix for -1, the bar alone
  // or the prefix for 0, and the sliding window for 1 and 3.
  for (int n : {-1, 0, 1, 3}) {
    SCOPED_TRACE("since, n = " + std::to_string(n));
    EXPECT_TRUE(agrees_with(highest_since(FormulaData(cond), FormulaData(prices), n).values,
                            reference_highest_since(cond, prices, n), 0));
  }
}

// A missing price restarts the window: bar i takes the extreme of the bars
// since the last NaN within its window, NaN on the NaN itself.
TEST(ExtremeBuiltinsTest, AMissingPriceRestartsTheWindow) {
  Values prices = random_prices(3000, 5);
  // The gaps fall near the start, twice within five bars, so that the longer windows span both,
  // and on the very last bar.
  for (std::size_t i : {3u, 400u, 405u, 2999u}) {
    prices[i] = kNaN;
  }
  for (int n : {2, 20, 250}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    for (const bool highest : {true, false}) {
      Values expected(prices.size(), kNaN);
      for (std::size_t e = n - 1; e < prices.size(); ++e) {
        double m = kNaN;
        // Walks back over at most n bars and stops at the first NaN. The bound is checked before
        // the price is read, so at e = n - 1 nothing before bar 0 is touched.
        for (std::size_t j = e + 1; j-- > e + 1 - n && !std::isnan(prices[j]);) {
          m = std::isnan(m) ? prices[j] : highest ? std::max(m, prices[j]) : std::min(m, prices[j]);
        }
        expected[e] = m;
      }
      const FormulaData x(prices);
      EXPECT_TRUE(agrees_with((highest ? highest_values(x, n) : lowest_values(x, n)).values,
                              expected, 0));
    }
  }
}

// A NaN in the first series wins over a valid value in the second, for the maximum and the minimum
// alike.
TEST(ExtremeBuiltinsTest, MaxAndMinOfTwoSeries) {
  const FormulaData a(Values{1, 5, kNaN});
  const FormulaData b(Values{3, 2, 4});
  EXPECT_TRUE(same_values(series_max(a, b).values, {3, 5, kNaN}));
  EXPECT_TRUE(same_values(series_min(a, b).values, {1, 2, kNaN}));
}

}  // namespace
