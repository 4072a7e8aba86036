// SAR, IVWAP and PIVOTSEGMENT against references written here.

#include "qv_orbisk/formula/builtin_indicators.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <limits>

#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/builtin_function_table.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/reference_series_fixture.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/series_values_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Times are counted in days, so a second is 1/86400 of one and the whole part of a time is its
// day.
constexpr double kSecond = 1.0 / 86400;
constexpr double kMinute = 1.0 / 1440;
using Values = std::vector<double>;

// Wilder's parabolic SAR as the textbook has it: the stop moves towards the
// extreme point by the acceleration factor, never into the two latest bars'
// range; a bar that touches the stop reverses, its stop being the extreme
// of the trend that ends. Starts long at the first bar's low.
Values wilder_sar(const Values& high, const Values& low, double start, double step, double cap) {
  const std::size_t n = high.size();
  Values out(n, kNaN);
  bool long_ = true;
  double stop = low[0];
  // Reading bar 1 here means the series must have at least two bars. It also means bar 1 can't
  // exceed the extreme, so the factor is first raised at bar 2 or later.
  double extreme = high[1];
  double factor = start;
  out[0] = stop;
  for (std::size_t t = 1; t < n; ++t) {
    // Both bounds take in the current bar and the one before, since the stop made at bar t is the
    // one bar t + 1 is tested against.
    const double floor2 = std::min(low[t], low[t - 1]);
    const double roof2 = std::max(high[t], high[t - 1]);
    if (long_ && low[t] <= stop) {
      // The ending trend's extreme still takes in this bar's high, so the value written may come
      // from the reversal bar itself.
      extreme = std::max(extreme, roof2);
      out[t] = extreme;
      long_ = false;
      factor = start;
      // The new stop starts from the old extreme, so it has to be worked out before `extreme` is
      // overwritten with this bar's low.
      stop = std::max(extreme + factor * (low[t] - extreme), roof2);
      extreme = low[t];
      // Going on would overwrite the reversal value with the next bar's stop and move that stop a
      // second time; it also keeps one bar from reversing twice.
      continue;
    }
    if (!long_ && high[t] >= stop) {
      extreme = std::min(extreme, floor2);
      out[t] = extreme;
      long_ = true;
      factor = start;
      stop = std::min(extreme + factor * (high[t] - extreme), floor2);
      extreme = high[t];
      continue;
    }
    // Written before the update below, so a bar shows the stop made at the bar before.
    out[t] = stop;
    if (long_ && high[t] > extreme) {
      extreme = high[t];
      factor = std::min(factor + step, cap);
    } else if (!long_ && low[t] < extreme) {
      extreme = low[t];
      factor = std::min(factor + step, cap);
    }
    // The factor is raised first, so a bar with a new extreme already moves the stop by the larger
    // step.
    stop += factor * (extreme - stop);
    stop = long_ ? std::min(stop, floor2) : std::max(stop, roof2);
  }
  return out;
}

struct Bars {
  Values high;
  Values low;
};

Bars random_bars(std::size_t n) {
  const Values mid = random_prices(n);
  const Values spread = random_prices(n, 7);
  Bars bars;
  for (std::size_t i = 0; i < n; ++i) {
    // Half the range is at least 0.2, so a bar's high stays above its low whatever the random
    // spread.
    const double half = 0.2 + std::fabs(spread[i] - 100) / 20;
    bars.high.push_back(mid[i] + half);
    bars.low.push_back(mid[i] - half);
  }
  return bars;
}

TEST(ParabolicSarTest, EqualsWilderPastTheFirstReversal) {
  for (const auto& [start, step, cap] :
       std::vector<std::tuple<double, double, double>>{{0.02, 0.02, 0.2}, {0.01, 0.03, 0.1}}) {
    Bars bars = random_bars(400);
    // Rising first bars: both begin long.
    bars.high[1] = bars.high[0] + 1;
    // A low at or under bar 0's would touch the starting stop, and the reference would turn short
    // at bar 1.
    bars.low[1] = bars.low[0] + 1;
    const Values sar = parabolic_sar(bars.high, bars.low, start, step, cap);
    const Values reference = wilder_sar(bars.high, bars.low, start, step, cap);
    // Before a reversal the two may differ: the reference bounds the stop made at bar 1 by both
    // first lows, while the next test expects bar 1's low alone. A reversal rebuilds stop and
    // factor from the extreme, so the comparison starts there. The search ends at it because the
    // reference then holds the trend's highest high, which no low of that bar exceeds.
    std::size_t first = 1;
    while (first < sar.size() && bars.low[first] > reference[first]) ++first;
    // Leaves more than 50 bars to compare, so the check can't pass on a handful of values.
    ASSERT_LT(first + 50, sar.size()) << "no early reversal in the fixture";
    EXPECT_EQ(sar[0], bars.low[0]);
    EXPECT_TRUE(agrees_with(Values(sar.begin() + first, sar.end()),
                            Values(reference.begin() + first, reference.end())));
  }
}

TEST(ParabolicSarTest, AccelerationStopsAtItsMaximumAndTakesIntegersAsWritten) {
  // Every bar a new high: the stop closes in by 0.1, 0.2, 0.3 of the gap,
  // then by 0.3 for good.
  Values high, low;
  for (int i = 0; i < 8; ++i) {
    high.push_back(10 + i);
    low.push_back(9 + i);
  }
  // After bar 1 the stop is 9 + 0.1 * (11 - 9) = 9.2, and after bar 2 it is 9.2 + 0.2 * (12 - 9.2)
  // = 9.76, both under their bounds of 10.
  const Values sar = parabolic_sar(high, low, 0.1, 0.1, 0.3);
  double stop = low[0];
  for (std::size_t i = 1; i < 8; ++i) {
    EXPECT_NEAR(sar[i], stop, 1e-12) << i;
    const double factor = std::min(0.1 * static_cast<double>(i), 0.3);
    // The first bar has no bar before it: its own low bounds the stop.
    stop = std::min(stop + factor * (high[i] - stop), std::min(low[i], low[i == 1 ? 1 : i - 1]));
  }
  // Called by name with integers 2, 2, 20: used unscaled.
  auto provider = std::make_shared<FixedBarProvider>();
  provider->fields[DataProvider::kHigh] = high;
  provider->fields[DataProvider::kLow] = low;
  std::deque<FormulaValue> args = {2, 2, 20};
  FormulaValue result;
  resolve_function(result, provider, "SAR", args);
  EXPECT_TRUE(same_values(std::get<FormulaDataPtr>(result)->values.Read(),
                          parabolic_sar(high, low, 2, 2, 20)));
  EXPECT_TRUE(same_values(parabolic_sar({5}, {4}, 0.02, 0.02, 0.2), Values{kNaN}));
}

// One-second bars of two days, and the plain VWAP of each chart bar: every
// one-second bar of its day up to the bar's end.
struct SecondBars {
  Values times, closes, volumes;
};

// Each day has the hour from 9:00 to 10:00, one bar a second. Volumes run from 100 to 999, never
// 0, so the plain average always has a divisor.
SecondBars two_days_of_seconds() {
  SecondBars s;
  const Values prices = random_prices(2 * 3600);
  for (int day = 0; day < 2; ++day) {
    for (int k = 0; k < 3600; ++k) {
      s.times.push_back(45000 + day + 9.0 / 24 + k * kSecond);
      s.closes.push_back(prices[static_cast<std::size_t>(day * 3600 + k)]);
      s.volumes.push_back(100 + (k * 37) % 900);
    }
  }
  return s;
}

Values plain_vwap(const Values& barTimes, double barLength, const SecondBars& s) {
  Values out;
  for (const double start : barTimes) {
    double pv = 0, v = 0;
    bool any = false;
    for (std::size_t e = 0; e < s.times.size(); ++e) {
      const double t = s.times[e];
      // Half a second of slack absorbs rounding in the summed day fractions. For the five-minute
      // bar at 9:05, seconds 9:00:00 to 9:09:59 count and 9:10:00 is left to the next bar.
      if (std::floor(t) != std::floor(start) || t >= start + barLength - kSecond / 2) continue;
      pv += s.closes[e] * s.volumes[e];
      v += s.volumes[e];
      // Only a second inside the bar itself gives it a value; earlier seconds of the day add to
      // the sums but don't set this.
      any = any || t >= start - kSecond / 2;
    }
    out.push_back(any ? pv / v : kNaN);
  }
  return out;
}

TEST(IntradayVwapTest, EqualsAPlainVwapOnFiveMinuteAndDailyBars) {
  const SecondBars s = two_days_of_seconds();
  Values fiveMinutes;
  fiveMinutes.push_back(45000 + 8.0 / 24);  // before the one-second data: NaN
  for (int day = 0; day < 2; ++day) {
    for (int k = 0; k < 12; ++k) fiveMinutes.push_back(45000 + day + 9.0 / 24 + k * 5 * kMinute);
  }
  EXPECT_TRUE(agrees_with(intraday_vwap(fiveMinutes, {MINUTE, 5}, s.times, s.closes, s.volumes),
                          plain_vwap(fiveMinutes, 5 * kMinute, s)));
  // Day 44999 has no one-second bars, so its expected value is NaN.
  const Values days = {44999, 45000, 45001};
  EXPECT_TRUE(agrees_with(intraday_vwap(days, {DAY, 1}, s.times, s.closes, s.volumes),
                          plain_vwap(days, 1, s)));
}

TEST(IntradayVwapTest, EdgesOfTheOneSecondData) {
  const Values days = {45000, 45001};
  EXPECT_TRUE(same_values(intraday_vwap(days, {DAY, 1}, {}, {}, {}), Values{kNaN, kNaN}));
  // A day without volume gives 0.
  EXPECT_TRUE(same_values(
      intraday_vwap(days, {DAY, 1}, {45000.5, 45001.5}, {10, 20}, {0, 5}), Values{0, 20}));
  // A chart bar without one-second bars keeps NaN; the others stay on their own bars.
  EXPECT_TRUE(same_values(intraday_vwap({45000, 45001, 45002}, {DAY, 1}, {45000.5, 45002.5},
                                        {10, 20}, {1, 1}),
                          Values{10, kNaN, 20}));
  EXPECT_TRUE(intraday_vwap({}, {DAY, 1}, {45000.5}, {1}, {1}).empty());
}

TEST(IntradayVwapTest, ReadsTheProvidersOneSecondBars) {
  const SecondBars s = two_days_of_seconds();
  auto provider = std::make_shared<FixedBarProvider>();
  provider->fields[DataProvider::kBarTime] = {45000, 45001};
  provider->cycles[{SECOND, 1}] = {{DataProvider::kBarTime, s.times},
                                   {DataProvider::kClose, s.closes},
                                   {DataProvider::kVolume, s.volumes}};
  const FormulaOutputs out = compile_script("X : IVWAP;", {})->Calculate(provider);
  // The expected values treat each chart bar as a whole day long.
  EXPECT_TRUE(agrees_with(out.back()->values.Read(), plain_vwap({45000, 45001}, 1, s)));
}

// A thirty-minute chart of three days, four bars a day.
class PivotSegmentTest : public ::testing::Test {
 protected:
  PivotSegmentTest() {
    // Thirty minutes makes DAY a coarser cycle and five minutes a finer one, which the fallback
    // test relies on.
    provider->cycle = {MINUTE, 30};
    for (int day = 0; day < 3; ++day) {
      for (int k = 0; k < 4; ++k) times.push_back(45000 + day + 9.0 / 24 + k * 30 * kMinute);
    }
    provider->fields[DataProvider::kBarTime] = times;
    // By day the highs give highest 7, 9, 4; lowest 4, 2, 1; first 5, 8, 1; last 4, 2, 3. The
    // expected values below are taken from these.
    provider->fields[DataProvider::kHigh] = {5, 7, 6, 4, 8, 9, 3, 2, 1, 4, 2, 3};
  }

  FormulaDataPtr Pivot(std::deque<FormulaValue> args) {
    FormulaValue result;
    resolve_function(result, provider, "PIVOTSEGMENT", args);
    return std::get<FormulaDataPtr>(result);
  }
  FormulaDataPtr High() {
    return std::make_shared<FormulaData>(provider->fields[DataProvider::kHigh]);
  }

  // Initialized before the constructor body, which already fills it. Each test gets its own
  // fixture object, so one that clears the bar times doesn't disturb another.
  std::shared_ptr<FixedBarProvider> provider = std::make_shared<FixedBarProvider>();
  Values times;
};

TEST_F(PivotSegmentTest, EachBarShowsThePreviousPeriodByMode) {
  // The first day has no period before it, so its four bars stay NaN.
  const Values n4 = {kNaN, kNaN, kNaN, kNaN};
  struct Case {
    int mode;
    Values day2, day3;
    // The thirteenth value: the third day's own result, which no bar of the chart shows yet.
    double running;
  };
  for (const Case& c : {Case{1, {7, 7, 7, 7}, {9, 9, 9, 9}, 4}, Case{-1, {4, 4, 4, 4}, {2, 2, 2, 2}, 1},
                        Case{2, {5, 5, 5, 5}, {8, 8, 8, 8}, 1}, Case{0, {4, 4, 4, 4}, {2, 2, 2, 2}, 3}}) {
    const FormulaDataPtr r = Pivot({std::string("DAY"), 1, High(), c.mode});
    Values expected = n4;
    expected.insert(expected.end(), c.day2.begin(), c.day2.end());
    expected.insert(expected.end(), c.day3.begin(), c.day3.end());
    expected.push_back(c.running);
    EXPECT_TRUE(same_values(r->values.Read(), expected)) << "mode " << c.mode;
  }
  const FormulaDataPtr r = Pivot({std::string("DAY"), 1, High(), 1});
  EXPECT_EQ(r->attributeSeries.at(FormulaData::kConditionSeries),
            (Values{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
  // Counts the chart's bars, not the 13 values. The cast throws unless the stored type is exactly
  // int.
  EXPECT_EQ(std::any_cast<int>(r->attributeObjects.at(14)), 12);
  EXPECT_EQ(std::any_cast<DataCycle>(r->attributeObjects.at(10)), (DataCycle{DAY, 1}));
}

TEST_F(PivotSegmentTest, PeriodsKeepOnlyTheLatestAndOddCyclesFallBack) {
  // Two periods keep the 9 shown on day three and the running 4. The 7 that day two would show is
  // dropped, leaving eight NaN bars, and the mark at index 4 goes with it.
  const FormulaDataPtr two = Pivot({std::string("DAY"), 1, High(), 1, 2});
  Values expected(8, kNaN);
  for (int i = 0; i < 4; ++i) expected.push_back(9);
  expected.push_back(4);
  EXPECT_TRUE(same_values(two->values.Read(), expected));
  EXPECT_EQ(two->attributeSeries.at(FormulaData::kConditionSeries),
            (Values{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}));  // index 0 is never cleared
  // With one period only the running value is left, so all twelve bars are NaN.
  const FormulaDataPtr one = Pivot({std::string("DAY"), 1, High(), 1, 1});
  Values last(12, kNaN);
  last.push_back(4);
  EXPECT_TRUE(same_values(one->values.Read(), last));
  // A count of 0 is one day; a cycle finer than the chart's gives one NaN.
  EXPECT_TRUE(same_values(Pivot({std::string("DAY"), 0, High(), 1})->values.Read(),
                          Pivot({std::string("DAY"), 1, High(), 1})->values.Read()));
  EXPECT_TRUE(same_values(Pivot({std::string("MINUTE"), 5, High(), 1})->values.Read(), Values{kNaN}));
  // Without bar times there are no periods to form, and the result is a single NaN even though the
  // highs are still there.
  provider->fields[DataProvider::kBarTime].clear();
  EXPECT_TRUE(same_values(Pivot({std::string("DAY"), 1, High(), 1})->values.Read(), Values{kNaN}));
}

}  // namespace
