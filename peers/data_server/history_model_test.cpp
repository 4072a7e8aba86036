// The chart history the demo serves against the live market it serves: the
// same instruments trade volumes of the same size on a generated day as on
// a day of their history.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "peers/data_server/data_server.h"
#include "peers/data_server/market_generator.h"
#include "peers/market_model/daily_history.h"

namespace peers {
namespace {

// The demo's market after its first minutes at its rate of 50 trades a
// second: its volumes grow on through the session from there.
constexpr int kLiveSteps = 5'000;
constexpr int kYearOfBars = 250;

long long median(std::vector<long long> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

TEST(HistoryModel, AYearOfHistoryTradesVolumesOfTheLiveDaysSize) {
  DataServer server;
  MarketGenerator market(server);
  market.populate();
  for (int i = 0; i < kLiveSteps; ++i) market.step();
  int checked = 0;
  for (const GeneratedInstrument& g : market.instruments()) {
    if (g.market != 0 || g.type != "S" || g.volume == 0) continue;
    SCOPED_TRACE(g.code);
    const auto bars = daily_history(kYearOfBars, g.prev_close, typical_day_volume(g.prev_close),
                                    history_seed(g.code));
    std::vector<long long> volumes;
    for (const DailyBar& bar : bars) volumes.push_back(bar.volume);
    const long long day = median(volumes);
    EXPECT_LE(day, g.volume * 10) << "history " << day << " against live " << g.volume;
    EXPECT_GE(day * 10, g.volume) << "history " << day << " against live " << g.volume;
    // Every day of the year within the same bounds of the history's own day.
    EXPECT_GE(*std::min_element(volumes.begin(), volumes.end()) * 10, day);
    EXPECT_LE(*std::max_element(volumes.begin(), volumes.end()), day * 10);
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

// Gaps and a history that ends where the live market starts.
TEST(HistoryModel, HistoryGapsNowAndThenAndEndsAtTheLastClose) {
  const auto bars = daily_history(kYearOfBars, 6.12, typical_day_volume(6.12), history_seed("A"));
  ASSERT_EQ(bars.size(), static_cast<std::size_t>(kYearOfBars));
  EXPECT_DOUBLE_EQ(bars.back().close, 6.12);
  int gaps = 0;
  for (std::size_t i = 1; i < bars.size(); ++i) {
    EXPECT_LE(bars[i].low, std::min(bars[i].open, bars[i].close));
    EXPECT_GE(bars[i].high, std::max(bars[i].open, bars[i].close));
    gaps += bars[i].low > bars[i - 1].high || bars[i].high < bars[i - 1].low;
  }
  EXPECT_GE(gaps, 5);
  // The same seed, the same bars.
  const auto again = daily_history(kYearOfBars, 6.12, typical_day_volume(6.12), history_seed("A"));
  for (std::size_t i = 0; i < bars.size(); ++i) EXPECT_EQ(bars[i].volume, again[i].volume);
}

// A stock's year goes through its dividends and splits: its prices as they
// traded step down at each, its adjusted closes (today's terms, as the chart
// shows them) run on without a step and end at the last close; an index's
// history has none.
TEST(HistoryModel, AStocksYearGoesThroughItsDividendsAndSplits) {
  DataServer server;
  MarketGenerator market(server);
  market.populate();
  int stocks = 0, payers = 0, splits = 0;
  for (const GeneratedInstrument& g : market.instruments()) {
    const HistoryOf of = g.type == "S" ? HistoryOf::kStock : HistoryOf::kOther;
    SCOPED_TRACE(g.code);
    const auto bars = daily_history(kYearOfBars, g.prev_close, typical_day_volume(g.prev_close),
                                    history_seed(g.code), of);
    ASSERT_EQ(bars.size(), static_cast<std::size_t>(kYearOfBars));
    EXPECT_DOUBLE_EQ(bars.back().adjusted_close, bars.back().close);
    int dividends = 0;
    for (std::size_t i = 1; i < bars.size(); ++i) {
      const DailyBar &before = bars[i - 1], &bar = bars[i];
      // The factor of the day before over today's: 1 but at an action.
      const double step = (before.adjusted_close / before.close) / (bar.adjusted_close / bar.close);
      const double adjusted_move = bar.adjusted_close / before.adjusted_close;
      EXPECT_GT(adjusted_move, 0.85) << "bar " << i;
      EXPECT_LT(adjusted_move, 1.15) << "bar " << i;
      if (of == HistoryOf::kOther) {
        EXPECT_DOUBLE_EQ(bar.adjusted_close, bar.close) << "bar " << i;
      } else if (step < 0.8) {
        ++splits;  // the prices as they traded fall off a cliff
        EXPECT_LT(bar.close / before.close, 0.8) << "bar " << i;
      } else if (step < 0.996) {
        ++dividends;
      }
    }
    if (of == HistoryOf::kOther) continue;
    ++stocks;
    payers += dividends > 0;
  }
  EXPECT_GE(stocks, 10);
  EXPECT_GE(payers * 2, stocks);
  EXPECT_GE(splits, 2);
}

}  // namespace
}  // namespace peers
