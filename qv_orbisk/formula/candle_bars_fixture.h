#pragma once

// Price bars for the candlestick-pattern tests: a lead-in of 14 bars of one
// shape (body 1, shadows 0.75 each, range 2.5, the last one closing at 100)
// stepping 10 per bar up or down, followed by the candles of a pattern.
// Seen from the first pattern candle the reference levels are round: long
// and short body 1, very short shadow 0.25, short shadow 0.75, near 0.5,
// far 1.5, equal 0.125.

#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/formula/candle_pattern_cases.h"
#include "qv_orbisk/formula/formula_data.h"

namespace candle_test {

constexpr int kLeadBars = 14;

std::vector<Bar> with_lead(Lead lead, const std::vector<Bar>& candles,
                           const std::vector<Edit>& edits = {});
FormulaData run_pattern(const std::string& name, const std::vector<Bar>& bars,
                        std::optional<int> period);

// Runs a case in both flavours of the trend period (on over 10 closes, off
// with 1) and every row; failures name the case and the row.
void check_case(const PatternCase& c);

}  // namespace candle_test
