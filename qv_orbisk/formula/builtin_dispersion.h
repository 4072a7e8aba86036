#pragma once

#include <cstddef>
#include <utility>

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
