#pragma once

#include "qv_orbisk/formula/formula_data.h"

// The highest and lowest values of a series over a window of bars, since
// the first bar or since a condition, and the bars since those extremes.
// Each runs in one pass whatever the window length.

// The highest (lowest) of the last n bars; n = 0 since the first bar. A NaN
// restarts the extreme: the result is the extreme of the values after the
// last NaN, NaN on the NaN itself. n = 1 returns the series itself; the
// first n - 1 bars, and every bar for n < 0 or n longer than the series,
// are NaN.
FormulaData highest_values(const FormulaData& x, int n);
FormulaData lowest_values(const FormulaData& x, int n);
// The bars since the highest (lowest) valid value of the last n bars (a
// shorter window at the start; n = 0 since the first bar); an equal value
// moves the extreme to the later bar, and a window without valid values
// gives 0. n = 1 is the constant 0.
FormulaData bars_since_highest(const FormulaData& x, int n);
FormulaData bars_since_lowest(const FormulaData& x, int n);
// The restarting highest (lowest) of the last n bars (n = 0 or longer than
// the series: all bars) as one value on every bar; NaN for n < 0.
FormulaData highest_of_last(const FormulaData& x, int n);
FormulaData lowest_of_last(const FormulaData& x, int n);
// Per bar, the highest (lowest) value since the n-th most recent bar at
// which the condition holds (that bar included; from the first bar when
// there are fewer); scanned from the newest bar back, a NaN restarts the
// extreme with the older bars.
FormulaData highest_since(const FormulaData& condition, const FormulaData& x, int n);
FormulaData lowest_since(const FormulaData& condition, const FormulaData& x, int n);
// MAX and MIN of two series, bar by bar.
FormulaData series_max(const FormulaData& a, const FormulaData& b);
FormulaData series_min(const FormulaData& a, const FormulaData& b);
