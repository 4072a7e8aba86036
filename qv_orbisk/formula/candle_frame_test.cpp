/*
 * Checks the candle frame through its own helpers and through whole pattern runs. Price equality
 * and the trend slope are tested directly; candle counts, start bars, trend periods and missing
 * prices are tested by running named patterns and reading their marks. Where history matters, the
 * bars come from the fixture's rising lead, which ends at a close of 100.
 */
#include "qv_orbisk/formula/candle_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "qv_orbisk/formula/candle_bars_fixture.h"
#include "qv_orbisk/formula/candlestick_patterns.h"

namespace {

using namespace candle_test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CandleFrame, PricesEqualWithinStrictBounds) {
  struct Case {
    double x, y;
    bool equal;
  };
  // Measuring from 0 makes the difference exactly 1e-8, with no rounding from the subtraction, so
  // the bound itself is shown to be unequal.
  const std::vector<Case> cases = {
      {100, 100 + 1e-9, true}, {0, 0.99e-8, true}, {0, 1e-8, false},
      {0, -1e-8, false},       {1, kNaN, false},   {kNaN, kNaN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
    EXPECT_EQ(candle::equal(c.x, c.y), c.equal);
    EXPECT_EQ(candle::differs(c.x, c.y), !c.equal);
  }
}

TEST(CandleFrame, TrendSlopeIsTheLeastSquaresSlopeOfThePeriod) {
  const std::vector<double> closes{1, 2, 4, 8, kNaN, 5};
  struct Case {
    int period;
    std::vector<double> slope;
  };
  // With period 2 the slope is the plain difference of neighbours. With period 3, bar 2 sees 1, 2,
  // 4: y = 7, xy = 10, and (10 - 7) / 2 = 1.5. The missing close at bar 4 spoils each window that
  // contains it, so bar 5 has no slope either. A period of 7 is longer than the six closes.
  const std::vector<Case> cases = {
      {2, {kNaN, 1, 2, 4, kNaN, kNaN}},  {3, {kNaN, kNaN, 1.5, 3, kNaN, kNaN}},
      {1, std::vector<double>(6, kNaN)}, {0, std::vector<double>(6, kNaN)},
      {7, std::vector<double>(6, kNaN)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    const std::vector<double> slope = candle::trend_slope(closes.data(), closes.size(), c.period);
    ASSERT_EQ(slope.size(), c.slope.size());
    for (std::size_t i = 0; i < slope.size(); ++i) {
      if (std::isnan(c.slope[i])) {
        EXPECT_TRUE(std::isnan(slope[i])) << i;
      } else {
        EXPECT_DOUBLE_EQ(slope[i], c.slope[i]) << i;
      }
    }
  }
}

// Every output carries its candle count as an int once the history reaches
// the pattern's start bar, also when that leaves no bar to examine; a
// shorter history gives the all-zero output without it.
TEST(CandleFrame, OutputsCarryTheirCandleCountFromTheStartBarOn) {
  const std::map<std::string, int> counts = {
      {"CSP_2BLACKGAPPING", 2},
      {"CSP_2CROWS", 3},
      {"CSP_2LINESSHOOTINGSTAR", 2},
      {"CSP_3BLACKCROWS", 3},
      {"CSP_3INSIDE", 3},
      {"CSP_3LINESTRIKE", 4},
      {"CSP_3OUTSIDE", 3},
      {"CSP_3STARSINSOUTH", 3},
      {"CSP_3WHITESOLDIER", 3},
      {"CSP_ABANDONEDBABY", 3},
      {"CSP_ABOVEBELOWSTOMACH", 2},
      {"CSP_ADVANCEBLOCK", 3},
      {"CSP_BELTHOLD", 1},
      {"CSP_BREAKAWAY", 5},
      {"CSP_CLOSINGMARUBOZU", 1},
      {"CSP_COLLAPSINGDOJISTAR", 3},
      {"CSP_CONCEALBABYSWALL", 4},
      {"CSP_COUNTERATTACK", 2},
      {"CSP_DARKCLOUDCOVER", 2},
      {"CSP_DOJI", 1},
      {"CSP_DOJIGAP", 1},
      {"CSP_DOJISTAR", 2},
      {"CSP_DRAGONFLYDOJI", 1},
      {"CSP_ENGULFING", 2},
      {"CSP_EVENINGDOJISTAR", 3},
      {"CSP_EVENINGSTAR", 3},
      {"CSP_GAPSIDESIDEWHITE", 3},
      {"CSP_GRAVESTONEDOJI", 1},
      {"CSP_HAMMER", 1},
      {"CSP_HANGINGMAN", 1},
      {"CSP_HARAMI", 2},
      {"CSP_HARAMICROSS", 2},
      {"CSP_HAWK", 2},
      {"CSP_HIGHWAVE", 1},
      {"CSP_HIKKAKE", 6},
      {"CSP_HOMINGPIGEON", 2},
      {"CSP_IDENTICAL3CROWS", 3},
      {"CSP_INNECK", 2},
      {"CSP_INVERTEDHAMMER", 2},
      {"CSP_KICKING", 2},
      {"CSP_LADDERBOTTOM", 5},
      {"CSP_LASTENGULFING", 2},
      {"CSP_LONGLEGGEDDOJI", 1},
      {"CSP_LONGLINE", 1},
      {"CSP_MARUBOZU", 1},
      {"CSP_MATCHINGLOW", 2},
      {"CSP_MATHOLD", 5},
      {"CSP_MEETINGLINES", 2},
      {"CSP_MORNINGDOJISTAR", 3},
      {"CSP_MORNINGSTAR", 3},
      {"CSP_ONNECK", 2},
      {"CSP_OPENINGMARUBOZU", 1},
      {"CSP_PIERCING", 2},
      {"CSP_RAILROAD_TRACK", 2},
      {"CSP_RICKSHAWMAN", 1},
      {"CSP_RISEFALL3METHODS", 5},
      {"CSP_RISEFALLWINDOW", 2},
      {"CSP_SEPARATINGLINES", 2},
      {"CSP_SHOOTINGSTAR", 1},
      {"CSP_SPINNINGTOP", 1},
      {"CSP_STALLEDPATTERN", 3},
      {"CSP_STICKSANDWICH", 3},
      {"CSP_TAKURI", 1},
      {"CSP_TASUKIGAP", 3},
      {"CSP_THRUSTING", 2},
      {"CSP_TRISTAR", 3},
      {"CSP_TWEEZER", 2},
      {"CSP_UNIQUE3RIVER", 3},
      {"CSP_UPSIDEGAP2CROWS", 3},
      {"CSP_XSIDEGAP3METHODS", 3},
  };
  // Equal sizes together with the name lookup below make a new or renamed pattern fail until the
  // table has its count; the lookup also keeps counts.at from throwing.
  ASSERT_EQ(candle::candle_patterns().size(), counts.size());
  // Histories are cut from these 14 bars, so a start bar beyond 14 would read past the lead.
  const std::vector<Bar> lead = with_lead(Lead::kRising, {});
  for (const candle::CandlePattern& p : candle::candle_patterns()) {
    SCOPED_TRACE(p.name);
    ASSERT_EQ(counts.count(p.name), 1u);
    const std::size_t start = static_cast<std::size_t>(p.shape.start);
    // The lengths at and just below the start bar straddle the change: at the start bar the count
    // appears though no bar is examined. The set drops duplicates, such as a start of 14.
    std::set<std::size_t> lengths = {0, 1, 4, 14, start};
    // start is unsigned, so 0 - 1 would wrap to a huge length.
    if (start > 0) {
      lengths.insert(start - 1);
    }
    for (std::size_t n : lengths) {
      SCOPED_TRACE(n);
      const FormulaData out =
          run_pattern(p.name, std::vector<Bar>(lead.begin(), lead.begin() + n), 5);
      EXPECT_EQ(out.values.size(), n);
      EXPECT_EQ(out.isSeries, n != 1);
      EXPECT_EQ(candle::candle_count_of(out), n >= start ? counts.at(p.name) : 0);
      EXPECT_EQ(out.attributeObjects.size(), n >= start ? 1u : 0u);
      // Longer histories may hold marks, so zeros are demanded only where no bar is examined.
      if (n <= start) {
        EXPECT_EQ(out.values, std::vector<double>(n, 0.0));
      }
    }
  }
  // Histories one bar short of the start bar and just long enough.
  struct Edge {
    const char* name;
    std::size_t shortHistory;
    int count;
  };
  // The loop above takes the start bar from the pattern itself; these literals pin it, so a
  // changed start is noticed. CSP_HIKKAKE shows its count of 6 from five bars on, although the
  // first bar it tests is the sixth.
  for (const Edge& e :
       {Edge{"CSP_SPINNINGTOP", 9, 1}, Edge{"CSP_MATHOLD", 13, 5}, Edge{"CSP_HIKKAKE", 4, 6}}) {
    SCOPED_TRACE(e.name);
    const auto bars = [&](std::size_t n) {
      return std::vector<Bar>(lead.begin(), lead.begin() + n);
    };
    EXPECT_TRUE(run_pattern(e.name, bars(e.shortHistory), 5).attributeObjects.empty());
    EXPECT_EQ(candle::candle_count_of(run_pattern(e.name, bars(e.shortHistory + 1), 5)), e.count);
  }
}

TEST(CandleFrame, CandleCountReaderNeverThrows) {
  FormulaData out(3, 0.0);
  EXPECT_EQ(candle::candle_count_of(out), 0);
  out.attributeObjects[candle::kCandleCountObject] = 2.0;
  EXPECT_EQ(candle::candle_count_of(out), 0);
  out.attributeObjects[candle::kCandleCountObject] = 4;
  EXPECT_EQ(candle::candle_count_of(out), 4);
}

// The first bar a pattern may end at: a doji at bar 0 or an engulfing pair
// ending at bar 1 is never examined; a long-legged doji needs no history.
TEST(CandleFrame, ScanStartsAtThePatternsStartBar) {
  const Bar cross{100, 101, 99, 100};
  const Bar black{101, 101.25, 99.75, 100};
  const Bar engulfingWhite{99.75, 101.5, 99.5, 101.25};
  struct Case {
    std::string name;
    std::vector<Bar> bars;
    std::vector<double> marks;
  };
  // Period 1 keeps the trend out of the marks. In the engulfing case bars 0 and 1 already form the
  // pair, yet the mark 10 first appears at bar 3, where the same pair ends again.
  const std::vector<Case> cases = {
      {"CSP_DOJI", {cross, cross}, {0, -10}},
      {"CSP_LONGLEGGEDDOJI", {cross}, {20}},
      {"CSP_ENGULFING", {black, engulfingWhite, black, engulfingWhite}, {0, 0, 0, 10}},
      {"CSP_LASTENGULFING", {engulfingWhite, black, engulfingWhite}, {0, 0, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_pattern(c.name, c.bars, 1).values, c.marks);
  }
}

// P = 1 switches the trend filter off; P <= 0, and a P longer than the
// history, leave the slope undefined, which fails every rising test.
TEST(CandleFrame, TrendPeriodFlavours) {
  const std::vector<Bar> bars = with_lead(Lead::kRising, {{100, 101, 99, 100}});
  // -10 is the mark after a rise and also the one with the filter off; 10 is the mark when the
  // rising test fails. Period 100 exceeds the 15 bars, and 0 and -3 give no window at all.
  const std::map<int, double> dojiMark = {{1, -10}, {2, -10}, {10, -10},
                                          {0, 10},  {-3, 10}, {100, 10}};
  for (const auto& [period, mark] : dojiMark) {
    SCOPED_TRACE(period);
    EXPECT_EQ(run_pattern("CSP_DOJI", bars, period).values.back(), mark);
  }
}

// A missing price that enters a running sum keeps it missing for the rest of
// the scan, long after the bar has left the window; a measure that reads the
// candle itself, or a sum of another quantity, is not affected.
TEST(CandleFrame, MissingPriceInARunningSumStaysMissing) {
  // The spinning top's scan starts at bar 10 with a window of bars 0 to 9, which holds bar 2. For
  // the last bar, 14, the window is bars 4 to 13, so only a lasting NaN can change the mark there.
  const Edit earlyMissingHigh{-11, 'h', kNaN};  // bar 2
  const Edit earlyMissingOpen{-11, 'o', kNaN};
  struct Case {
    std::string name;
    Bar candle;
    Edit edit;
    double mark;
  };
  // The spinning top appears twice: its sum is over bodies, which a missing high leaves alone and
  // a missing open spoils.
  const std::vector<Case> cases = {
      {"CSP_RICKSHAWMAN", {100, 101, 99, 100}, earlyMissingHigh, 0},
      {"CSP_SPINNINGTOP", {100, 100.75, 99.5, 100.25}, earlyMissingHigh, 20},
      {"CSP_SPINNINGTOP", {100, 100.75, 99.5, 100.25}, earlyMissingOpen, 0},
      {"CSP_LONGLEGGEDDOJI", {100, 101, 99, 100}, earlyMissingOpen, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Bar> clean = with_lead(Lead::kRising, {c.candle});
    const std::vector<Bar> spoilt = with_lead(Lead::kRising, {c.candle}, {c.edit});
    // The clean run must give a mark, or a 0 from the spoilt run would prove nothing.
    EXPECT_NE(run_pattern(c.name, clean, {}).values.back(), 0);
    EXPECT_EQ(run_pattern(c.name, spoilt, {}).values.back(), c.mark);
  }
}

// A close, high or low series shorter than the open series reads as
// missing values beyond its end instead of reading past it.
TEST(CandleFrame, ShorterPriceSeriesReadAsMissing) {
  FormulaData open(std::vector<double>(6, 100));
  FormulaData high(std::vector<double>(6, 101));
  FormulaData low(std::vector<double>(6, 99));
  FormulaData close(std::vector<double>(3, 100));
  const candle::CandlePattern* doji = candle::find_candle_pattern("CSP_LONGLEGGEDDOJI");
  ASSERT_NE(doji, nullptr);
  // The open series sets the length: six bars, with marks on the three that have a close.
  EXPECT_EQ(candle::run_candle_pattern(*doji, open, close, high, low, std::nullopt).values,
            (std::vector<double>{20, 20, 20, 0, 0, 0}));
  // Bar 2 still has a close but now no high or low, so its mark goes too.
  high.values.resize(2);
  low.values.resize(2);
  EXPECT_EQ(candle::run_candle_pattern(*doji, open, close, high, low, std::nullopt).values,
            (std::vector<double>{20, 20, 0, 0, 0, 0}));
}

}  // namespace
