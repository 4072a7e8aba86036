/*
 * Joins the four pattern groups into one table, finds an entry by name and runs it over price
 * series. The table is built and sorted on first use and stays unchanged afterwards, so pointers
 * into it remain valid between calls.
 */
#include "qv_orbisk/formula/candlestick_patterns.h"

#include <algorithm>
#include <cstring>

namespace candle {

const std::vector<CandlePattern>& candle_patterns() {
  static const std::vector<CandlePattern> all = [] {
    std::vector<CandlePattern> list;
    for (auto group : {single_candle_patterns, two_candle_patterns, three_candle_patterns,
                       long_candle_patterns}) {
      std::vector<CandlePattern> part = group();
      list.insert(list.end(), part.begin(), part.end());
    }
    std::sort(list.begin(), list.end(), [](const CandlePattern& a, const CandlePattern& b) {
      return std::strcmp(a.name, b.name) < 0;
    });
    return list;
  }();
  return all;
}

const CandlePattern* find_candle_pattern(std::string_view name) {
  for (const CandlePattern& p : candle_patterns()) {
    if (name == p.name) {
      return &p;
    }
  }
  return nullptr;
}

FormulaData run_candle_pattern(const CandlePattern& pattern, const FormulaData& open,
                               const FormulaData& close, const FormulaData& high,
                               const FormulaData& low, std::optional<int> period) {
  const CandleBars bars(open, close, high, low);
  // This must come first, because an entry with its own scan may have a null test, as the hikkake
  // does.
  if (pattern.scan) {
    return pattern.scan(bars);
  }
  return scan_pattern(bars, pattern.shape, pattern.hasPeriod ? period : std::nullopt, pattern.test);
}

}  // namespace candle
