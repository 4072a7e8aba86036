/*
 * Checks the zig-zag line and its turning points on hand-worked series and on a random walk. The
 * small tables fix the line bar by bar, where peaks and troughs fall, and when their values become
 * readable. The random-walk test compares the line with the turning points found on the same lows
 * and highs instead of with stored results.
 */
#include "qv_orbisk/formula/builtin_zigzag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "qv_orbisk/formula/reference_series_fixture.h"
#include "qv_orbisk/formula/series_values_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Values = std::vector<double>;

TEST(ZigZagBuiltinsTest, Lines) {
  struct Case {
    const char* what;
    Values low;
    Values high;
    double percent;
    Values expected;
  };
  // An empty high selects the one-series form. In the second case the rise never reaches 20
  // percent, so the line runs straight from 10 to 11.5, gaining 1.5 / 4 = 0.375 a bar.
  const std::vector<Case> cases = {
      {"every bar a turning point", {10, 12, 9, 13, 8}, {}, 10, {10, 12, 9, 13, 8}},
      {"no reversal: the running low and the last bar",
       {10, 10.5, 11, 10.8, 11.5},
       {},
       20,
       {10, 10.375, 10.75, 11.125, 11.5}},
      {"a fall then the unfinished rise", {10, 8, 7, 9, 8.5}, {}, 10, {10, 8.5, 7, 9, 8.5}},
      {"one bar", {5}, {}, 10, {5}},
      {"lows and highs", {9, 11, 8}, {10, 13, 9}, 10, {9, 13, 8}},
      {"different lengths", {9, 11, 8}, {10, 13}, 10, {kNaN, kNaN, kNaN}},
      {"missing bars are skipped", {10, kNaN, 12, 9}, {}, 10, {10, 11, 12, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FormulaData low(c.low);
    const FormulaData result =
        c.high.empty() ? zig_zag_of(low, c.percent) : zig_zag(low, FormulaData(c.high), c.percent);
    EXPECT_TRUE(same_values(result.values, c.expected, 1e-12));
  }
}

TEST(ZigZagBuiltinsTest, TurningPoints) {
  const FormulaData up(Values{1, 2, 5, 3, 1});
  EXPECT_EQ(find_peaks(up, up, 10).values, (Values{0, 0, 1, 0, 0}));
  EXPECT_EQ(find_troughs(up, up, 10).values, (Values{1, 0, 0, 0, 1}));
  const FormulaData rising(Values{5, 2, 4, 8});
  EXPECT_EQ(find_peaks(rising, rising, 10).values, (Values{1, 0, 0, 1}));  // ends on a rise

  // Peaks at bars 1 and 3; the last bar is an unconfirmed peak.
  const FormulaData x(Values{1, 5, 2, 6, 3, 7});
  EXPECT_EQ(find_peaks(x, x, 10).values, (Values{0, 1, 0, 1, 0, 1}));
  // The last bar raises n: bar 5 shows the peak before it.
  EXPECT_TRUE(same_values(peak_value(x, x, 10, 1).values, {kNaN, kNaN, kNaN, 5, 5, 6}));
  // The raised n applies to the whole series: bar 4 has already seen the peaks 5 and 6 yet shows
  // nothing, because n = 2 now needs a third peak, which arrives at bar 5.
  EXPECT_TRUE(same_values(peak_value(x, x, 10, 2).values, {kNaN, kNaN, kNaN, kNaN, kNaN, 5}));
  // Bar 5 is no trough, so n stays as given and each trough shows from its own bar on. In y the
  // last bar is a trough and shifts the values.
  EXPECT_TRUE(same_values(trough_value(x, x, 10, 1).values, {1, 1, 2, 2, 3, 3}));
  const FormulaData y(Values{1, 5, 2, 6, 3});
  EXPECT_TRUE(same_values(trough_value(y, y, 10, 1).values, {kNaN, kNaN, 1, 1, 2}));
}

TEST(ZigZagBuiltinsTest, LineOverARandomWalkJoinsItsTurningPoints) {
  const Values prices = random_prices(10000, 4);
  Values low(prices.size());
  Values high(prices.size());
  for (std::size_t i = 0; i < prices.size(); ++i) {
    low[i] = prices[i] - 0.5;
    high[i] = prices[i] + 0.5;
  }
  const double lowest = *std::min_element(low.begin(), low.end());
  const double highest = *std::max_element(high.begin(), high.end());
  for (double percent : {0.0, 1.0, 5.0, 50.0}) {
    SCOPED_TRACE(percent);
    const FormulaData line = zig_zag(FormulaData(low), FormulaData(high), percent);
    ASSERT_EQ(line.values.size(), prices.size());
    EXPECT_EQ(line.values.front(), low.front());
    for (double v : line.values) {
      ASSERT_FALSE(std::isnan(v));
      ASSERT_GE(v, lowest);
      ASSERT_LE(v, highest);
    }
    // Peaks stand on highs and troughs on lows.
    const int whole = static_cast<int>(percent);
    const FormulaData peaks = find_peaks(FormulaData(low), FormulaData(high), whole);
    const FormulaData troughs = find_troughs(FormulaData(low), FormulaData(high), whole);
    // The end bars stay out: they are judged against one neighbour, and the line starts on the
    // first low even if that bar counts as a peak.
    for (std::size_t i = 1; i + 1 < line.values.size(); ++i) {
      if (peaks.values[i] == 1) {
        ASSERT_EQ(line.values[i], high[i]) << "bar " << i;
      }
      if (troughs.values[i] == 1) {
        ASSERT_EQ(line.values[i], low[i]) << "bar " << i;
      }
    }
  }
}

}  // namespace
