/*
 * Checks the three parts behind the status line's silence notice: the market-hours test, the time
 * formatting and the watch that joins them. The watch keeps state between checks, so its tests
 * feed one object a series of made-up times in rising order and compare the change reported at
 * each. No test sleeps; time moves only through the inputs.
 */
#include "qv_orbisk/session/connection/data_silence.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/scoped_time_zone.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

std::tm wall(int wday, int hour, int minute) {
  std::tm t{};
  t.tm_wday = wday;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

// Open is minute 540 and close minute 1020. 16:59 is minute 1019 and still inside, 17:00 is 1020
// and already outside, and 8:59 is 539. Days 0 and 6 fail because the default day list is "12345".
TEST(MarketHours, WeekdaysWithinOpenAndCloseOnly) {
  const struct {
    std::tm wall;
    bool open;
  } cases[] = {
      {wall(1, 9, 0), true},    {wall(5, 16, 59), true}, {wall(3, 8, 59), false},
      {wall(3, 17, 0), false},  {wall(0, 12, 0), false}, {wall(6, 12, 0), false},
      {wall(2, 12, 30), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(in_market_hours(c.wall, 9 * 60, 17 * 60), c.open)
        << c.wall.tm_wday << " " << c.wall.tm_hour << ":" << c.wall.tm_min;
  }
  // A market that trades on Saturday too, round the clock.
  EXPECT_TRUE(in_market_hours(wall(6, 3, 0), 0, 24 * 60, "123456"));
  // The range 0 to 1440 covers the whole day, so only the missing digit 0 can refuse Sunday.
  EXPECT_FALSE(in_market_hours(wall(0, 3, 0), 0, 24 * 60, "123456"));
}

// "Last update" names the time in the home market's clock, as the status
// bar's clock does, whatever zone the machine is set to.
TEST(DataSilenceWatch, TheLastUpdateIsInTheHomeMarketsTimeInEveryMachineZone) {
  // The expected text is eight hours ahead of UTC, whichever zone the machine has.
  const std::time_t at = 1798431845;  // 2026-12-28 04:24:05 UTC
  for (const char* zone : {"UTC", "America/New_York", "Europe/Berlin", "Australia/Sydney"}) {
    qv::testing::ScopedTimeZone machine(zone);
    EXPECT_EQ(status_time_of_day(at), "12:24:05") << zone;
  }
}

// One watch walked second by second through a session: what each check
// changes on the status line.
TEST(DataSilenceWatch, TellsTheLastUpdateOnceSilentInMarketHoursAndReadyWhenDataComesBack) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point data = start + 3s;
  const std::string last = "Last update " + status_time_of_day(Clock::to_time_t(data));
  struct Step {
    const char* what;
    std::chrono::seconds at;
    std::optional<Clock::time_point> last_data;
    bool logged_in;
    bool market_hours;
    std::optional<std::string> shown;  // none: no change
  };
  // Data is heard at 3 s, so 32 s is 29 s of silence and 33 s is exactly the limit, which counts.
  // The logout at 300 s clears the start of the count, and the check at 301 s sets it again; the
  // notice therefore waits until 331 s, yet names the data of 41 s.
  const Step steps[] = {
      {"fresh data", 0s, data, true, true, std::nullopt},
      {"silent for less than the limit", 32s, data, true, true, std::nullopt},
      {"silent for the limit", 33s, data, true, true, last},
      {"still silent: said once", 40s, data, true, true, std::nullopt},
      {"data again", 41s, start + 41s, true, true, "Ready"},
      {"market closed: still prices are normal", 200s, start + 41s, true, false, std::nullopt},
      {"connection lost: the reconnection tells", 300s, start + 41s, false, true, std::nullopt},
      {"logged in again, silent from the new login on", 301s, start + 41s, true, true,
       std::nullopt},
      {"the new login's limit", 331s, start + 41s, true, true,
       "Last update " + status_time_of_day(Clock::to_time_t(start + 41s))},
  };
  DataSilenceWatch watch;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const auto change =
        watch.Check({start + step.at, step.last_data, step.logged_in, step.market_hours, 30s});
    ASSERT_EQ(change.has_value(), step.shown.has_value());
    if (change) {
      EXPECT_EQ(change->status, *step.shown);
      EXPECT_EQ(change->silent, *step.shown != "Ready");
    }
  }
}

// With no data at all the first check stands in for the last reply, both for the count and for the
// time shown: 29 s gives no change, 30 s does.
TEST(DataSilenceWatch, ALoginWithoutAnyDataCountsFromItsFirstCheck) {
  const Clock::time_point start = Clock::now();
  DataSilenceWatch watch;
  EXPECT_FALSE(watch.Check({start, std::nullopt, true, true, 30s}));
  EXPECT_FALSE(watch.Check({start + 29s, std::nullopt, true, true, 30s}));
  const auto change = watch.Check({start + 30s, std::nullopt, true, true, 30s});
  ASSERT_TRUE(change);
  EXPECT_EQ(change->status, "Last update " + status_time_of_day(Clock::to_time_t(start)));
}

}  // namespace
