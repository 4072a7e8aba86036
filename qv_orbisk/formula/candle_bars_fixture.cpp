/*
 * Builds price bars for a pattern case, runs the named pattern and compares the mark on the last
 * bar. check_case drives the rest: with_lead puts a trend before the candles and applies edits,
 * run_pattern splits the bars into price series, and last_mark reads the final value. A case runs
 * after both trends and with its last close missing.
 */
#include "qv_orbisk/formula/candle_bars_fixture.h"

#include <gtest/gtest.h>

#include <limits>

#include "qv_orbisk/formula/candlestick_patterns.h"

namespace candle_test {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double& field(Bar& bar, char name) {
  switch (name) {
    case 'o':
      return bar.o;
    case 'h':
      return bar.h;
    case 'l':
      return bar.l;
    default:
      return bar.c;
  }
}

// A case without a trend also gets the rising lead.
Lead lead_for(Trend trend) { return trend == Trend::kFalling ? Lead::kFalling : Lead::kRising; }
Lead opposite(Lead lead) { return lead == Lead::kRising ? Lead::kFalling : Lead::kRising; }

double last_mark(const std::string& name, Lead lead, const std::vector<Bar>& candles,
                 const std::vector<Edit>& edits, std::optional<int> period) {
  const FormulaData out = run_pattern(name, with_lead(lead, candles, edits), period);
  // NaN equals no expected mark, so an empty output fails the comparison in check_case.
  return out.values.empty() ? kNaN : out.values.back();
}

}  // namespace

std::vector<Bar> with_lead(Lead lead, const std::vector<Bar>& candles,
                           const std::vector<Edit>& edits) {
  std::vector<Bar> bars;
  const double step = lead == Lead::kRising ? 10 : -10;
  for (int i = 0; i < kLeadBars; ++i) {
    // Counts back from the last lead bar, which closes at 100: a rising lead starts at 100 - 10 *
    // 13 = -30, a falling one at 230.
    const double close = 100 - step * (kLeadBars - 1 - i);
    bars.push_back({close - 1, close + 0.75, close - 1.75, close});
  }
  bars.insert(bars.end(), candles.begin(), candles.end());
  for (const Edit& e : edits) {
    // Candle 1 is the first pattern candle and 0 the last lead bar; -11 reaches bar 14 - 1 - 11 =
    // 2. The index must lie between -13 and the number of candles.
    field(bars[kLeadBars - 1 + e.candle], e.field) = e.value;
  }
  return bars;
}

FormulaData run_pattern(const std::string& name, const std::vector<Bar>& bars,
                        std::optional<int> period) {
  const candle::CandlePattern* pattern = candle::find_candle_pattern(name);
  if (!pattern) {
    ADD_FAILURE() << "no pattern " << name;
    return {};
  }
  FormulaData open, close, high, low;
  for (const Bar& b : bars) {
    open.values.push_back(b.o);
    high.values.push_back(b.h);
    low.values.push_back(b.l);
    close.values.push_back(b.c);
  }
  return candle::run_candle_pattern(*pattern, open, close, high, low, period);
}

void check_case(const PatternCase& c) {
  SCOPED_TRACE(c.name);
  const candle::CandlePattern* pattern = candle::find_candle_pattern(c.name);
  ASSERT_NE(pattern, nullptr);
  const Lead lead = lead_for(c.trend);
  // The periods to run: trend filter on and off; without a trend parameter
  // the period is ignored.
  const std::vector<int> periods =
      pattern->hasPeriod ? std::vector<int>{10, 1} : std::vector<int>{0};
  for (int p : periods) {
    SCOPED_TRACE("period " + std::to_string(p));
    EXPECT_EQ(last_mark(c.name, lead, c.candles, {}, p), c.mark);
    // The opposite trend may change the mark only if the pattern takes a period, the case names a
    // trend and the filter is on.
    const bool trendMatters = pattern->hasPeriod && c.trend != Trend::kNone && p != 1;
    EXPECT_EQ(last_mark(c.name, opposite(lead), c.candles, {}, p),
              trendMatters ? c.otherTrendMark : c.mark)
        << "after the opposite trend";
    const Edit missing{static_cast<int>(c.candles.size()), 'c', kNaN};
    EXPECT_EQ(last_mark(c.name, lead, c.candles, {missing}, p), c.missingCloseMark)
        << "last close missing";
    for (const Row& row : c.rows) {
      EXPECT_EQ(last_mark(c.name, lead, c.candles, row.edits, p), row.mark) << row.label;
    }
  }
}

}  // namespace candle_test
