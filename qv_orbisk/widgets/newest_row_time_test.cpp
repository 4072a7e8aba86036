/*
 * Checks the search for the newest time cell, the two texts built from it and the limits of the
 * allowed gap, all against one fixed clock value so that the expected strings can be written out.
 */
#include "qv_orbisk/widgets/newest_row_time.h"

#include <gtest/gtest.h>

#include <string>

namespace widget {
namespace {

// 13:03:07 on 28 December 2026 in the market's time.
constexpr std::int64_t kClock = 1798462987;

TEST(NewestRowTimeTest, TheNewestTimeCellOfAnyColumnStandsBesideTheClock) {
  ReportDataModel model(3);
  EXPECT_EQ(NewestRowTime(model), 0);
  model.insert_row(0, {std::string("A"), CTime(kClock - 60), 1.5});
  model.insert_row(1, {std::string("B"), CTime(kClock - 2), 2.5});
  // The time sits in another column here, and the integer is larger than every time in the model,
  // so counting it would make the result kClock.
  model.insert_row(2, {CTime(kClock - 30), std::int64_t{kClock}, 0.0});  // an integer is no time
  EXPECT_EQ(NewestRowTime(model), kClock - 2);
  EXPECT_EQ(NewestBesideClock(NewestRowTime(model), kClock),
            "newest 13:03:05, market clock 13:03:07");
}

TEST(NewestRowTimeTest, AGapBeyondTheStandInsDelayIsAFault) {
  const struct {
    std::int64_t newest;
    bool fault;
  } cases[] = {
      {kClock, false},
      {kClock - kStandInDelaySeconds, false},
      {kClock - kStandInDelaySeconds - 1, true},
      {kClock + 8 * 3600, true},  // eight hours ahead: a zone read twice
      {kClock - 8 * 3600, true},
      {0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newest);
    const std::string fault = ClockGapFault("direct-deals", c.newest, kClock);
    EXPECT_EQ(!fault.empty(), c.fault) << fault;
  }
  // Eight hours are 8 * 3600 = 28800 s, which moves 13:03:07 to 21:03:07 on the same day; the gap
  // is negative, hence "ahead of".
  EXPECT_EQ(ClockGapFault("direct-deals", kClock + 8 * 3600, kClock),
            "direct-deals: the newest row's time 28/12/26 21:03:07 is 28800 s ahead of the market "
            "clock's 28/12/26 13:03:07");
}

}  // namespace
}  // namespace widget
