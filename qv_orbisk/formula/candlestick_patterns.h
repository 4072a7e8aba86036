#pragma once

// The candlestick-pattern built-ins ("CSP_" names): one entry per pattern
// with the scan shape, whether it takes the trend period, and its test.

#include <optional>
#include <string_view>
#include <vector>

#include "qv_orbisk/formula/candle_frame.h"
#include "qv_orbisk/formula/formula_data.h"

namespace candle {

struct CandlePattern {
  const char* name;
  PatternShape shape;
  bool hasPeriod;
  // The mark at the frame's bar, 0 when the pattern does not end there.
  double (*test)(const CandleFrame&);
  // A pattern that keeps state from bar to bar scans by itself instead.
  FormulaData (*scan)(const CandleBars&) = nullptr;
};

// All seventy, in name order.
const std::vector<CandlePattern>& candle_patterns();
// The pattern of a "CSP_" name (upper case); nullptr for an unknown name.
const CandlePattern* find_candle_pattern(std::string_view name);

// Runs a pattern over the four price series; the period is ignored by the
// patterns without one.
FormulaData run_candle_pattern(const CandlePattern& pattern, const FormulaData& open,
                               const FormulaData& close, const FormulaData& high,
                               const FormulaData& low, std::optional<int> period);

// The groups, each defined in its own unit.
std::vector<CandlePattern> single_candle_patterns();
std::vector<CandlePattern> two_candle_patterns();
std::vector<CandlePattern> three_candle_patterns();
std::vector<CandlePattern> long_candle_patterns();

}  // namespace candle
