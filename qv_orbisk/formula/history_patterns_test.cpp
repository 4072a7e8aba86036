// The demo's generated chart history as the chart's pattern marks read it:
// a year of daily bars, adjusted for its dividends and splits, must show each
// of the patterns the history puts in, under the trend period the default
// pattern choice uses.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "peers/market_model/daily_history.h"
#include "qv_orbisk/formula/candlestick_patterns.h"

namespace {

constexpr int kYearOfBars = 250;
constexpr int kDefaultTrendPeriod = 10;

TEST(GeneratedHistoryPatterns, AYearShowsEachCommonPatternUnderTheDefaultChoice) {
  // Stocks of a few prices, each with its own seed, as the demo serves them.
  const std::map<std::string, double> codes{
      {"SI0010.SI", 6.12}, {"SI0013.SI", 0.615}, {"KL0004.KL", 2.35}, {"NY0003.N", 118.4}};
  for (const auto& [code, close] : codes) {
    SCOPED_TRACE(code);
    const auto bars = peers::daily_history(kYearOfBars, close, peers::typical_day_volume(close),
                                           peers::history_seed(code));
    ASSERT_EQ(bars.size(), static_cast<std::size_t>(kYearOfBars));
    FormulaData open, high, low, last;
    // In today's terms, as the chart shows them with its adjusted prices.
    for (const peers::DailyBar& b : bars) {
      open.values.push_back(b.adjusted(b.open));
      high.values.push_back(b.adjusted(b.high));
      low.values.push_back(b.adjusted(b.low));
      last.values.push_back(b.adjusted_close);
    }
    for (const std::string& name : peers::history_pattern_names()) {
      const candle::CandlePattern* pattern = candle::find_candle_pattern(name);
      ASSERT_NE(pattern, nullptr) << name;
      const FormulaData marks =
          candle::run_candle_pattern(*pattern, open, last, high, low, kDefaultTrendPeriod);
      int found = 0;
      for (double v : marks.values) found += v != 0 && v == v;
      EXPECT_GE(found, 1) << name;
    }
  }
}

}  // namespace
