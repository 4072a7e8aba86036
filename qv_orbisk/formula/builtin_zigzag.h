#pragma once

#include "qv_orbisk/formula/formula_data.h"

// The zig-zag line through swing lows and highs that a reversal of at
// least p percent separates, and its turning points. L holds the lows, H
// the highs (the one-series form uses one series for both).

// The line: the turning points joined by straight lines, NaN before the
// first and after the last; all NaN when L and H differ in length.
FormulaData zig_zag(const FormulaData& low, const FormulaData& high, double percent);
FormulaData zig_zag_of(const FormulaData& x, double percent);
// 1 at the line's peaks (troughs), else 0; the first and the last bar
// count against their one neighbour.
FormulaData find_peaks(const FormulaData& low, const FormulaData& high, int percent);
FormulaData find_troughs(const FormulaData& low, const FormulaData& high, int percent);
// Per bar, the high (low) at the n-th most recent confirmed peak (trough);
// a turning point on the last bar is not yet confirmed.
FormulaData peak_value(const FormulaData& low, const FormulaData& high, int percent, int n);
FormulaData trough_value(const FormulaData& low, const FormulaData& high, int percent, int n);
