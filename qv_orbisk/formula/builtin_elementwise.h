#pragma once

#include <string>

#include "qv_orbisk/formula/formula_data.h"

// Bar-by-bar transforms of one series. Each result is a new unnamed series
// as long as the input; a one-value input gives a one-value result (a
// constant). NaN stays NaN; out-of-domain values give what the C library
// gives.

FormulaData absolute(const FormulaData& x);
// Rounded to d decimals (d may be negative), halves upwards: -2.5 gives -2.
FormulaData round_to(const FormulaData& x, int decimals);
FormulaData round_down(const FormulaData& x, int decimals);
FormulaData round_up(const FormulaData& x, int decimals);
// The one-argument forms: to whole numbers.
FormulaData round_whole(const FormulaData& x);
FormulaData round_down_whole(const FormulaData& x);
FormulaData round_up_whole(const FormulaData& x);
FormulaData exponential(const FormulaData& x);
FormulaData natural_log(const FormulaData& x);
FormulaData log_to_base(const FormulaData& x, double base);
FormulaData decimal_log(const FormulaData& x);
FormulaData power(const FormulaData& x, double exponent);
FormulaData square(const FormulaData& x);
// Values between -1e-10 and 0 count as 0, so rounding noise of a zero
// variance gives 0; more negative values give NaN.
FormulaData square_root(const FormulaData& x);

// Calendar fields of bar times (days since 30 December 1899, the fraction
// the time of day), read half a second later so that a moment before
// midnight counts as the next day. Sunday is 0. Times before the year 100
// or after 9999 give -2 (weekday) and -1 (day of the month).
FormulaData day_of_week(const FormulaData& times);
FormulaData day_of_month(const FormulaData& times);

// Key of attributeObjects holding the text of a text drawing: one text, or
// a series of texts.
inline constexpr int kDrawTextObject = 16;

// The price series marked to be drawn as a text where the condition holds:
// a copy of the price (name and attributes kept) with the text draw kind,
// the condition as attribute series 10 and no value label.
FormulaData draw_text(const FormulaData& condition, const FormulaData& price, std::string text);
FormulaData draw_text_series(const FormulaData& condition, const FormulaData& price,
                             const FormulaData& texts);
