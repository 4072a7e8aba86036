#include "qv_orbisk/formula/builtin_dispersion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "qv_orbisk/formula/reference_series_fixture.h"
#include "qv_orbisk/formula/series_values_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
using Values = std::vector<double>;

TEST(DispersionBuiltinsTest, WorkedExamples) {
  using Windowed = FormulaData (*)(const FormulaData&, int);
  struct Case {
    const char* what;
    Windowed function;
    Values x;
    int n;
    Values expected;
  };
  const std::vector<Case> cases = {
      {"VAR 3", variance, {1, 2, 3}, 3, {kNaN, kNaN, 1}},
      {"STD 3", standard_deviation, {1, 2, 3}, 3, {kNaN, kNaN, 1}},
      {"VAR 1 is zero where valid", variance, {4, kNaN, 7}, 1, {0, kNaN, 0}},
      {"VAR 2, NaN at the start and end", variance, {kNaN, 1, 3, kNaN}, 2, {kNaN, kNaN, 2, kNaN}},
      {"STD of a flat window is 0", standard_deviation, {5, 5, 5, 5}, 2, {kNaN, 0, 0, 0}},
      {"STD 0 is the root of the series", standard_deviation, {4, 9}, 0, {2, 3}},
      {"AVEDEV 3", average_deviation, {1, 2, 3}, 3, {kNaN, kNaN, 2.0 / 3}},
      {"AVEDEV, NaN inside", average_deviation, {1, kNaN, 3, 5}, 2, {kNaN, kNaN, kNaN, 1}},
      {"AVEDEV longer than the series", average_deviation, {1, 2}, 3, {kNaN, kNaN}},
      {"SLOPE 2", slope, {2, 4, 6, 8}, 2, {kNaN, 2, 2, 2}},
      {"SLOPE 1", slope, {2, 4, 6, 8}, 1, {kNaN, kNaN, kNaN, kNaN}},
      {"SLOPE 3, NaN inside", slope, {1, 2, kNaN, 4, 5, 6}, 3, {kNaN, kNaN, kNaN, kNaN, kNaN, 1}},
      {"SLOPE 2, an infinite value", slope, {1, kInf, 3, 5, 4}, 2, {kNaN, kNaN, kNaN, 2, -1}},
      {"SLOPE 3, long series", slope, {0, 1, 4, 9, 16, 25, 36}, 3, {kNaN, kNaN, 2, 4, 6, 8, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(same_values(c.function(FormulaData(c.x), c.n).values, c.expected, 1e-12));
  }
}

TEST(DispersionBuiltinsTest, VarianceOfZeroWindowsReturnsTheSeriesItself) {
  FormulaData x(Values{1, 4});
  x.name = "X";
  const FormulaData v = variance(x, 0);
  EXPECT_EQ(v.name, "X");
  EXPECT_EQ(v.values, x.values);
}

TEST(DispersionBuiltinsTest, CorrelationAndRegression) {
  const FormulaData x(Values{1, 3, 2, 5, 4});
  EXPECT_TRUE(same_values(correlation(x, x, 3).values, {kNaN, kNaN, 1, 1, 1}, 1e-12));
  FormulaData negated(Values{-1, -3, -2, -5, -4});
  EXPECT_TRUE(same_values(correlation(x, negated, 2).values, {kNaN, -1, -1, -1, -1}, 1e-12));
  // A flat series has no spread: the quotient is 0.
  EXPECT_TRUE(
      same_values(correlation(x, FormulaData(Values(5, 7.0)), 3).values, {kNaN, kNaN, 0, 0, 0}));

  const RegressionLine flat = series_linear_regression(FormulaData(Values{5, 5, 5}), 2, 3);
  EXPECT_DOUBLE_EQ(flat.slope, 0);
  EXPECT_DOUBLE_EQ(flat.intercept, 5);
  // Bars past the end read the last bar: 1, 3, 3.
  const RegressionLine past = series_linear_regression(FormulaData(Values{1, 3}), 2, 3);
  EXPECT_DOUBLE_EQ(past.slope, 1);
  EXPECT_DOUBLE_EQ(past.intercept, 7.0 / 3 - 1);
  EXPECT_TRUE(std::isnan(series_linear_regression(FormulaData(Values{1, 2}), 0, 2).slope));
  EXPECT_TRUE(std::isnan(series_linear_regression(FormulaData(Values{}), 3, 2).intercept));
}

// Sample variance and correlation from their definitions, two passes per
// window; the least-squares slope from the normal equations.
struct Reference {
  Values variance;
  Values deviation;
  Values correlation;
  Values slope;
};

Reference reference(const Values& x, const Values& y, int n) {
  Reference r{Values(x.size(), kNaN), Values(x.size(), kNaN), Values(x.size(), kNaN),
              Values(x.size(), kNaN)};
  for (std::size_t e = n - 1; e < x.size(); ++e) {
    double mx = 0;
    double my = 0;
    for (int j = 0; j < n; ++j) {
      mx += x[e - j] / n;
      my += y[e - j] / n;
    }
    double sxx = 0;
    double syy = 0;
    double sxy = 0;
    double st = 0;
    double stx = 0;
    for (int j = 0; j < n; ++j) {
      const double dx = x[e - j] - mx;
      const double dy = y[e - j] - my;
      sxx += dx * dx;
      syy += dy * dy;
      sxy += dx * dy;
      const double t = (n - 1 - j) - (n - 1) / 2.0;  // bar position minus its mean
      st += t * t;
      stx += t * dx;
    }
    r.variance[e] = sxx / (n - 1);
    r.deviation[e] = std::sqrt(r.variance[e]);
    r.correlation[e] = sxy / std::sqrt(sxx * syy);
    r.slope[e] = stx / st;
  }
  return r;
}

// The mean absolute deviation from the window's mean; NaN where the window
// holds a NaN.
Values reference_average_deviation(const Values& x, int n) {
  Values out(x.size(), kNaN);
  for (std::size_t e = n - 1; e < x.size(); ++e) {
    double mean = 0;
    for (int j = 0; j < n; ++j) {
      mean += x[e - j];
    }
    mean /= n;
    double sum = 0;
    for (int j = 0; j < n; ++j) {
      sum += std::fabs(x[e - j] - mean);
    }
    out[e] = sum / n;
  }
  return out;
}

TEST(DispersionBuiltinsTest, AverageDeviationOfShortAndLongWindows) {
  Values x = random_prices(10000, 5);
  for (std::size_t i = 3000; i < x.size(); i += 2500) {
    x[i] = kNaN;  // inside; each spoils the windows that hold it
  }
  x.back() = kNaN;
  x[7] = x[8];  // equal values share a rank
  const int direct = static_cast<int>(kAverageDeviationDirectWindow);
  for (int n : {1, 20, direct, direct + 1, 3000}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    EXPECT_TRUE(agrees_with(average_deviation(FormulaData(x), n).values,
                            reference_average_deviation(x, n)));
  }
}

TEST(DispersionBuiltinsTest, AgreeWithTheTextbookDefinitions) {
  const FormulaData x(random_prices(10000, 1));
  const FormulaData y(random_prices(10000, 2));
  for (int n : {2, 14, 200}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const Reference r = reference(x.values, y.values, n);
    EXPECT_TRUE(agrees_with(variance(x, n).values, r.variance));
    if (n > 2) {
      // Two-bar windows of a random walk can be nearly flat. The variance is
      // the mean of the squares less the squared mean over running sums, so
      // there the sums' rounding (about 1e-11) dominates the square root
      // and the correlation, which is always +-1 for two bars.
      EXPECT_TRUE(agrees_with(standard_deviation(x, n).values, r.deviation));
      EXPECT_TRUE(agrees_with(correlation(x, y, n).values, r.correlation));
    }
    EXPECT_TRUE(agrees_with(slope(x, n).values, r.slope));
  }
}

// High prices with small moves: the variance is a tiny difference of huge
// sums of squares unless the window is summed about a price of its own.
// The two-pass definition is the yardstick, to 1e-9 of each value.
TEST(DispersionBuiltinsTest, HighPricesWithSmallMovesKeepTheirDigits) {
  for (const double level : {50000.0, 1000000.0}) {
    SCOPED_TRACE(level);
    Values x(2000);
    double price = level;
    for (std::size_t i = 0; i < x.size(); ++i) {
      price += (i * 7919) % 3 == 0 ? -0.01 : 0.01;
      x[i] = price;
    }
    for (int n : {2, 5, 20, 181}) {
      SCOPED_TRACE("n = " + std::to_string(n));
      const Reference r = reference(x, x, n);
      const Values deviation = standard_deviation(FormulaData(x), n).values;
      const Values var = variance(FormulaData(x), n).values;
      for (std::size_t e = n - 1; e < x.size(); ++e) {
        ASSERT_NEAR(deviation[e], r.deviation[e], 1e-9 * r.deviation[e]) << "bar " << e;
        ASSERT_NEAR(var[e], r.variance[e], 1e-9 * r.variance[e]) << "bar " << e;
      }
    }
  }
}

// The correlation of two such series: running sums of products lose its
// digits at high prices (at 50,000 with moves of 0.01 the old form was off
// in the first digits); the window's sums about one of its bars keep them.
// A NaN spoils the windows that hold it, and only those.
TEST(DispersionBuiltinsTest, CorrelationOfHighPricesWithSmallMovesKeepsItsDigits) {
  struct Case {
    const char* what;
    double level;
    int n;
  };
  const Case cases[] = {
      {"low prices", 10.0, 20},        {"fifty thousand, 5 bars", 50000.0, 5},
      {"fifty thousand", 50000.0, 20}, {"a million", 1000000.0, 20},
      {"a million, long", 1e6, 181},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Values x(2000), y(2000);
    double p = c.level, q = c.level / 2;
    for (std::size_t i = 0; i < x.size(); ++i) {
      p += (i * 7919) % 3 == 0 ? -0.01 : 0.01;
      q += (i * 104729) % 5 < 2 ? -0.01 : 0.01;
      x[i] = p;
      y[i] = q;
    }
    x[1000] = kNaN;
    const Reference r = reference(x, y, c.n);
    const Values corr = correlation(FormulaData(x), FormulaData(y), c.n).values;
    ASSERT_EQ(corr.size(), x.size());
    const std::size_t n = static_cast<std::size_t>(c.n);
    for (std::size_t e = 0; e < x.size(); ++e) {
      if (e + 1 < n || (e >= 1000 && e < 1000 + n)) {
        ASSERT_TRUE(std::isnan(corr[e])) << "bar " << e;
      } else {
        ASSERT_NEAR(corr[e], r.correlation[e], 1e-9) << "bar " << e;
      }
    }
  }
}

// A bar that leaves the window leaves nothing behind: after an infinity or
// a spike of 1e300 the deviation is the window's own again.
TEST(DispersionBuiltinsTest, DeviationRecoversOnceASpikeLeavesTheWindow) {
  const Values prices = random_prices(300, 4);
  for (const double spike : {kInf, -kInf, 1e300}) {
    SCOPED_TRACE(spike);
    Values x = prices;
    x[50] = spike;
    const int n = 20;
    const Values got = standard_deviation(FormulaData(x), n).values;
    const Reference r = reference(x, x, n);
    for (std::size_t e = 50; e < 50 + n; ++e) {
      EXPECT_FALSE(std::isfinite(got[e]) && got[e] < 1e100) << "bar " << e;
    }
    for (std::size_t e = 50 + n; e < x.size(); ++e) {
      ASSERT_NEAR(got[e], r.deviation[e], 1e-9 * r.deviation[e]) << "bar " << e;
    }
  }
}

}  // namespace
