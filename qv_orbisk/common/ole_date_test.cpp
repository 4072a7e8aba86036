/*
 * Checks the OLE date conversions at their edges: before day 0, close to midnight, outside the
 * accepted years and before 1970. Boost's Gregorian calendar serves as an independent reference
 * for the day arithmetic.
 */
#include "qv_orbisk/common/ole_date.h"

#include <gtest/gtest.h>

#include <boost/date_time/gregorian/gregorian.hpp>
#include <cmath>
#include <vector>

namespace {

struct CalendarCase {
  double time;
  ole_date::Calendar expected;
};

TEST(OleDateTest, ReadsAndWritesCalendarTimes) {
  const std::vector<CalendarCase> cases = {
      {0, {1899, 12, 30, 0, 0, 0}},
      {2.5, {1900, 1, 1, 12, 0, 0}},
      {-1.25, {1899, 12, 29, 6, 0, 0}},  // the fraction counts forward before day 0 too
      {45366 + (9 * 3600 + 30 * 60 + 15) / 86400.0, {2024, 3, 15, 9, 30, 15}},
      {45351, {2024, 2, 29, 0, 0, 0}},
      {45366.9999999, {2024, 3, 16, 0, 0, 0}},  // to the nearest second
  };
  for (const CalendarCase& c : cases) {
    SCOPED_TRACE(c.time);
    ole_date::Calendar got;
    ASSERT_TRUE(ole_date::to_calendar(c.time, got));
    // Calendar has no equality operator, so the fields are compared as vectors, and a failure
    // prints all six.
    EXPECT_EQ(std::vector<int>({got.year, got.month, got.day, got.hour, got.minute, got.second}),
              std::vector<int>({c.expected.year, c.expected.month, c.expected.day,
                                c.expected.hour, c.expected.minute, c.expected.second}));
    // The tolerance is about 0.09 seconds: wide enough for the 1e-7 days that rounding adds to
    // 45366.9999999, but too narrow to hide a wrong second.
    EXPECT_NEAR(ole_date::from_calendar(got), c.time, 1e-6);
  }
}

TEST(OleDateTest, RejectsWhatIsNoDate) {
  ole_date::Calendar c;
  EXPECT_FALSE(ole_date::to_calendar(std::nan(""), c));
  EXPECT_FALSE(ole_date::to_calendar(HUGE_VAL, c));
  EXPECT_FALSE(ole_date::to_calendar(3e6, c));  // past 9999
  EXPECT_EQ(ole_date::seconds_of_day(-1e9), -1);
}

TEST(OleDateTest, DaysAgreeWithBoostGregorian) {
  const boost::gregorian::date epoch(1970, 1, 1);
  // The 800 years span two full leap cycles, with 1700, 1800 and 1900 as common years.
  for (boost::gregorian::date d(1600, 1, 1); d < boost::gregorian::date(2400, 1, 1);
       d += boost::gregorian::days(97)) {
    const std::int64_t days = (d - epoch).days();
    ASSERT_EQ(ole_date::days_from_civil(d.year(), d.month(), d.day()), days) << d;
    const ole_date::Calendar c = ole_date::civil_from_days(days);
    // Folds each date into one number, such as 20240315.
    ASSERT_EQ(c.year * 10000 + c.month * 100 + c.day, d.year() * 10000 + d.month() * 100 + d.day());
  }
}

TEST(OleDateTest, UnixTimesCountFromTheirEpoch) {
  EXPECT_DOUBLE_EQ(ole_date::from_time_t_utc(0), 25569);
  EXPECT_DOUBLE_EQ(ole_date::from_time_t_utc(86400 + 43200), 25570.5);
  // Half a day before the epoch is noon of the previous day, so the division must round down.
  EXPECT_DOUBLE_EQ(ole_date::from_time_t_utc(-43200), 25568.5);
}

}  // namespace
