/*
 * Pins the text form, the order and the period arithmetic of a cycle. Tables fix single results;
 * loops then check what must hold for every unit in text and over a long run of dates. Period
 * numbers are mostly tested through PeriodStart, by indexing a time and turning the number back
 * into a date, so an error in either function shows up in the same checks.
 */
#include "qv_orbisk/common/data_cycle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

struct ReadCase {
  std::string text;
  DataCycle expected;
};

TEST(DataCycleTest, ReadsTokens) {
  // A count of 0 is kept as written here; only the period arithmetic takes it as 1. Leading zeros
  // vanish because the count is read as a number.
  const std::vector<ReadCase> cases = {
      {"5minute", {MINUTE, 5}},
      {"5MINUTE", {MINUTE, 5}},
      {"minute", {MINUTE, 1}},
      {"15DAYS", {DAY, 15}},  // unknown word: the count stays, the unit is DAY
      {"abc", {DAY, 1}},
      {"12", {DAY, 1}},
      {"", {DAY, 1}},
      {"MIN5", {DAY, 1}},
      {"0MINUTE", {MINUTE, 0}},
      {"halfyear", {HALFYEAR, 1}},
      {"  3Tick  ", {TICK, 3}},
      {"007week", {WEEK, 7}},
      {"2147483647SECOND", {SECOND, 2147483647}},
      {"2147483648SECOND", {DAY, 1}},  // no 32-bit count: not a period
      {"5-MINUTE", {DAY, 1}},
      {"5MINUTE5", {DAY, 1}},
      {"5MINUTÉ", {DAY, 1}},
  };
  for (const auto& c : cases) {
    std::istringstream is(c.text);
    // Preset to a value that no case expects, so a reader that leaves its target alone fails.
    DataCycle read{YEAR, 99};
    is >> read;
    EXPECT_EQ(read, c.expected) << '"' << c.text << '"';
  }
}

TEST(DataCycleTest, ReadsOneTokenAtATime) {
  std::istringstream is("1DAY 30minute week");
  DataCycle a, b, c;
  is >> a >> b >> c;
  EXPECT_EQ(a, (DataCycle{DAY, 1}));
  EXPECT_EQ(b, (DataCycle{MINUTE, 30}));
  EXPECT_EQ(c, (DataCycle{WEEK, 1}));
  DataCycle d{HOUR, 2};
  EXPECT_FALSE(is >> d);  // nothing left: the stream fails, the value is the default
  EXPECT_EQ(d, DataCycle{});
}

TEST(DataCycleTest, WritesCountThenWord) {
  // Codes 12 and -1 lie just beyond and just before the valid ones; both write DAY, and the count
  // is written unchanged.
  const std::vector<std::pair<DataCycle, std::string>> cases = {
      {{MINUTE, 5}, "5MINUTE"}, {{DAY, 1}, "1DAY"}, {{HALFYEAR, 1}, "1HALFYEAR"},
      {{12, 3}, "3DAY"},        {{-1, 2}, "2DAY"},  {{TICK, 0}, "0TICK"},
  };
  for (const auto& [cycle, text] : cases) {
    std::ostringstream os;
    os << cycle;
    EXPECT_EQ(os.str(), text);
  }
  // Every unit reads back what it writes.
  for (std::int32_t unit = TICK; unit <= YEAR; ++unit) {
    std::stringstream ss;
    // 15 differs from the default count, so a lost count shows even for DAY.
    ss << DataCycle{unit, 15};
    DataCycle back;
    ss >> back;
    EXPECT_EQ(back, (DataCycle{unit, 15}));
  }
}

TEST(DataCycleTest, OrdersByUnitThenCount) {
  // The unit decides before the count, not the length of time: 90 MINUTE would also order below 1
  // HOUR.
  const DataCycle m5{MINUTE, 5}, m15{MINUTE, 15}, h1{HOUR, 1};
  EXPECT_LT(m15, h1);
  EXPECT_LT(m5, m15);
  EXPECT_GT(h1, m5);
  EXPECT_FALSE(m5 > m5);
  EXPECT_FALSE(m5 < m5);
  EXPECT_NE(m5, m15);
  EXPECT_LT((DataCycle{-1, 100}), (DataCycle{TICK, 0}));  // signed comparison
  EXPECT_EQ(DataCycle{}, (DataCycle{DAY, 1}));
}

}  // namespace

namespace {

// 2024-03-15 (a Friday) is day 45366; 2024-03-16 (Saturday) 45367.
constexpr double kFri = 45366;

struct PeriodCase {
  DataCycle cycle;
  double time;
  double start;  // PeriodStart(PeriodIndex(time))
};

TEST(DataCyclePeriodTest, PeriodsStartWhereTheirUnitDoes) {
  // For 5 MINUTE, 09:34 is minute 574 of the day; 574 / 5 is cut to 114, which starts at minute
  // 570, 09:30. For WEEK, 45366 / 7 is cut to 6480, and 6480 * 7 = 45360 is the Saturday before.
  // The small addition applies to the quotient, whatever the unit: under DAY it is half a second
  // and lifts 0.99999999 into the next day, under SECOND it is a few millionths of a second, so
  // 0.99 s stays in its second.
  const std::vector<PeriodCase> cases = {
      {{SECOND, 1}, kFri + 0.5 + 0.4 / 86400, kFri + 0.5},
      {{SECOND, 1}, kFri + 0.5 + 0.99 / 86400, kFri + 0.5},
      {{MINUTE, 5}, kFri + (9 * 60 + 34) / 1440.0, kFri + (9 * 60 + 30) / 1440.0},
      {{HOUR, 1}, kFri + 23.9 / 24, kFri + 23.0 / 24},
      {{DAY, 1}, kFri + 0.99999999, kFri + 1},  // a moment before midnight is the next day
      {{DAY, 2}, kFri + 0.5, kFri},             // 45366 is even
      {{WEEK, 1}, kFri, kFri - 6},              // the Saturday before
      {{WEEK, 1}, kFri + 1, kFri + 1},          // a Saturday starts its own week
      {{MONTH, 1}, kFri + 0.7, kFri - 14},      // 1 March 2024
      {{MONTH, 0}, kFri, kFri - 14},            // count 0 counts as 1
      {{MONTH, -3}, kFri, kFri - 14},
      {{QUARTER, 1}, kFri, 45292},   // 1 January 2024
      {{QUARTER, 1}, 45474, 45474},  // 1 July 2024
      {{HALFYEAR, 1}, 45474 - 1, 45292},
      {{HALFYEAR, 1}, 45474, 45474},
      {{YEAR, 1}, kFri, 45292},
      {{YEAR, 1}, 45292 - 0.1, 45292 - 365},  // 31 December 2023: 1 January 2023
      {{DAY, 1}, -1.25, -1},                  // 29 December 1899 06:00
  };
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cycle << " at " << c.time);
    // 1e-9 day is under a tenth of a millisecond, yet far above the rounding of doubles of this
    // size.
    EXPECT_NEAR(c.cycle.PeriodStart(c.cycle.PeriodIndex(c.time)), c.start, 1e-9);
  }
}

// The zeros come about in different ways: the switch has no case for the unit, the calendar
// conversion refuses the time, or the quotient is beyond what truncated accepts. 0 is also the
// number of a real period, so the result alone does not tell a caller that something was wrong.
TEST(DataCyclePeriodTest, TickUnknownUnitsAndNonDatesHaveNoPeriod) {
  EXPECT_EQ((DataCycle{TICK, 1}).PeriodIndex(kFri), 0);
  EXPECT_EQ((DataCycle{42, 1}).PeriodIndex(kFri), 0);
  EXPECT_EQ((DataCycle{42, 1}).PeriodStart(7), 0);
  EXPECT_EQ((DataCycle{MONTH, 1}).PeriodIndex(std::nan("")), 0);
  EXPECT_EQ((DataCycle{DAY, 1}).PeriodIndex(1e300), 0);
  EXPECT_EQ((DataCycle{YEAR, 1}).PeriodIndex(9e7), 0);  // past the year 9999
}

TEST(DataCyclePeriodTest, LaterPeriodsHaveLargerNumbers) {
  for (const DataCycle cycle : {DataCycle{MINUTE, 15}, DataCycle{HOUR, 2}, DataCycle{DAY, 1},
                                DataCycle{WEEK, 1}, DataCycle{MONTH, 2}, DataCycle{QUARTER, 1},
                                DataCycle{HALFYEAR, 1}, DataCycle{YEAR, 1}}) {
    std::int64_t last = cycle.PeriodIndex(40000);
    // The step is no whole fraction of a day, so the time of day keeps changing, and 1000 days
    // cross several quarter and year ends.
    for (double t = 40000; t < 41000; t += 0.37) {
      const std::int64_t k = cycle.PeriodIndex(t);
      // Equal numbers are allowed, since many steps stay within one month or year.
      ASSERT_GE(k, last) << cycle << " at " << t;
      ASSERT_LE(cycle.PeriodStart(k), t + 1e-9) << cycle << " at " << t;
      // A start such as k * 15 / 1440 is seldom exact in binary; without the small addition before
      // the cut it could fall into period k - 1.
      ASSERT_EQ(cycle.PeriodIndex(cycle.PeriodStart(k)), k) << cycle << " at " << t;
      last = k;
    }
  }
}

}  // namespace
