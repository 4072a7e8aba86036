/*
 * Checks the duration arithmetic and the option lists against fixed numbers, without a frame or
 * canvas. The range cases preset first and count as a caller must, so a case expecting the full
 * range shows that the function left them alone. The remaining tests cover comparison, list
 * contents and lookups, the stepping of the units box, and the caption and icon helpers.
 */
#include "qv_orbisk/chart/frame/chart_duration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Monday 15 December 2025 as an OLE date; Friday is three days before.
constexpr double kMonday = 46006;
// The gap holds a weekend without bars, which separates counting days that have bars from counting
// calendar days.
constexpr double kFriday = kMonday - 3;

// One bar a day at midnight, weekends included, so an index and a day differ by a constant.
std::vector<double> DailyBars(double firstDay, int count) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) times.push_back(firstDay + i);
  return times;
}

// first and count are the expected results; what names the case in a failure message.
struct RangeCase {
  const char* what;
  ChartDuration duration;
  std::vector<double> times;
  int first;
  int count;
};

TEST(ChartDurationTest, VisibleRangeOfEachKind) {
  // Three intraday bars on Friday, two on Monday.
  const std::vector<double> fridayMonday = {kFriday + 0.40, kFriday + 0.50, kFriday + 0.60,
                                            kMonday + 0.40, kMonday + 0.50};
  // Days 45977 to 46006, the last being kMonday. One week gives the limit 46006 - 7 + 1 = 46000,
  // which is index 23 and leaves 7 bars.
  const std::vector<double> thirty = DailyBars(kMonday - 29, 30);
  const RangeCase cases[] = {
      // Calendar days from the last bar's date: limit = last day - 6.
      {"1 Week over daily bars", ChartDuration::Days(7), thirty, 23, 7},
      {"1 Week over the weekend", ChartDuration::Days(7), fridayMonday, 0, 5},
      {"1 Month longer than the history", ChartDuration::Days(30), thirty, 0, 30},
      // Short spans count days that have bars.
      {"2 Days over Friday and Monday", ChartDuration::Days(2), fridayMonday, 0, 5},
      {"1 Day over Friday and Monday", ChartDuration::Days(1), fridayMonday, 3, 2},
      {"All", ChartDuration::All(), thirty, 0, 30},
      {"100 Units of 30 bars", ChartDuration::Bars(100), thirty, 0, 30},
      {"10 Units", ChartDuration::Bars(10), thirty, 20, 10},
      {"0 Units shows no bar", ChartDuration::Bars(0), thirty, 30, 0},
      // A hand-edited document could hold a negative count: no bar either,
      // rather than a first bar past the end.
      {"-5 Units", ChartDuration::Bars(-5), thirty, 30, 0},
      {"since a time, -5 bars", {ChartDuration::kSince, 0, kMonday - 10, -5}, thirty, 19, 0},
      {"since a time, at most 4 bars", {ChartDuration::kSince, 0, kMonday - 10, 4}, thirty, 19, 4},
      {"since a time before every bar", {ChartDuration::kSince, 0, kMonday - 100, 4}, thirty, 0, 30},
      {"an unknown kind", {7, 5, 0, 5}, thirty, 0, 30},
      {"no bars", ChartDuration::Days(7), {}, 0, 0},
  };
  for (const RangeCase& c : cases) {
    int first = 0;
    // The preset the function relies on; without it the cases that change nothing would have no
    // defined result.
    int count = static_cast<int>(c.times.size());
    compute_visible_range(c.duration, c.times, first, count);
    EXPECT_EQ(first, c.first) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
  }
}

TEST(ChartDurationTest, SameAndShorterDurations) {
  const ChartDuration a{ChartDuration::kSince, 0, 100.0, 5};
  ChartDuration b = a;
  // Half the tolerance of 1e-7 still counts as the same start time; the next step brings the
  // difference to 1.05e-6, which does not.
  b.since += 5e-8;
  EXPECT_EQ(a, b);
  b.since += 1e-6;
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(ChartDuration::Days(1) < ChartDuration::Days(7));
  EXPECT_FALSE(ChartDuration::Days(7) < ChartDuration::Days(1));
  // Different kinds are never ordered.
  EXPECT_FALSE(ChartDuration::Bars(1) < ChartDuration::Days(7));
  // Checked both ways round, since a comparison that ignored the kind would fail only one of the
  // two: 1 is less than 7.
  EXPECT_FALSE(ChartDuration::Days(7) < ChartDuration::Bars(1));
}

TEST(ChartDurationTest, ListsOfDailyAndIntradayFrames) {
  ChartOptionLists daily = ChartOptionLists::Build(false);
  const ChartOptionLists intraday = ChartOptionLists::Build(true);
  // 21 rows in the table, one of them intraday only and eight daily only.
  EXPECT_EQ(daily.durations->Items().size(), 20u);
  EXPECT_EQ(intraday.durations->Items().size(), 13u);
  EXPECT_EQ(daily.durations->FindId(ChartDuration::Bars(120)), 0);  // intraday only
  EXPECT_EQ(intraday.durations->FindId(ChartDuration::Bars(120)), 12201);
  EXPECT_EQ(intraday.durations->FindId(ChartDuration::All()), 0);
  EXPECT_EQ(daily.periodTexts.size(), 17u);
  EXPECT_EQ(intraday.periodTexts.back(), "01 Day");
  EXPECT_EQ(daily.rules.size(), 17u);
  EXPECT_EQ(intraday.rules.size(), 12u);
  // The map is ordered by cycle, so its last key being one day shows that no longer cycle slipped
  // in.
  EXPECT_EQ(intraday.rules.rbegin()->first, (DataCycle{DAY, 1}));

  // Lookups that find nothing.
  EXPECT_EQ(daily.durations->FindById(12188), ChartDuration::Fallback());
  // Three days is a valid duration but no entry of the list, and lookups do not round to a
  // neighbour.
  EXPECT_EQ(daily.durations->FindText(ChartDuration::Days(3)), "");
  EXPECT_EQ(daily.scales->FindId("linear"), 0);  // case-sensitive
  EXPECT_EQ(daily.scales->FindId("% Relative"), 12164);
  EXPECT_EQ(daily.themes->FindName(12250), "BlackGreen");
  EXPECT_EQ(daily.themes->FindName(1), "");

  // The "Units" entry says its count; 500 until the box changes it.
  EXPECT_EQ(daily.durations->FindText(daily.durations->FindById(12205)), "500 Units");
  // The entry's own count changes from 500 to 75, which makes two entries equal to Bars(75).
  EXPECT_EQ(daily.durations->SetUnits(75), ChartDuration::Bars(75));
  EXPECT_EQ(daily.durations->FindText(ChartDuration::Bars(75)), "75 Units");  // 12199 comes first
  // No fixed entry has 42 bars, so this text can come only from the "Units" entry.
  EXPECT_EQ(daily.durations->FindText(daily.durations->SetUnits(42)), "42 Units");
  ChartOptionLists copy = ChartOptionLists::Build(true);
  EXPECT_EQ(copy.durations->SetUnits(42), ChartDuration::Fallback());  // no Units entry
}

TEST(ChartDurationTest, UnitsBoxSteps) {
  struct Case {
    const char* text;
    int step;
    int units;
  };
  // Covers the lower limit of 1, text that is no number, a number too wide for an int, a leading
  // blank, and the cap at the largest int. "many" with step 1 counts as 0 + 1.
  const Case cases[] = {
      {"0", 0, 1},           {"-3", 0, 1},   {"99999999999", 0, 1}, {"", 0, 1},
      {"many", 1, 1},        {"7", 1, 8},    {"7", -1, 6},          {"5", -10, 1},
      {" 12", 0, 12},        {"2147483647", 1, 2147483647},
  };
  for (const Case& c : cases)
    EXPECT_EQ(step_units_text(c.text, c.step), c.units) << '"' << c.text << "\" " << c.step;
}

TEST(ChartDurationTest, PeriodCaptionsAndStyleIcons) {
  EXPECT_EQ(format_period_caption("5MINUTE"), " [5 Minute]");
  EXPECT_EQ(format_period_caption("1DAY"), " [1 Day]");
  // The count is optional in the pattern, so the blank before the unit stays.
  EXPECT_EQ(format_period_caption("week"), " [ Week]");
  EXPECT_EQ(format_period_caption("15"), "");
  EXPECT_EQ(format_period_caption(""), "");
  const int icons[] = {10166, 10143, 10165, 10140, 10145, 10144};
  // Each valid style has its own icon; the two calls below lie outside the table on either side
  // and get the icon of style 2.
  for (int style = 0; style < 6; ++style) EXPECT_EQ(chart_style_icon(style), icons[style]);
  EXPECT_EQ(chart_style_icon(14), 10165);
  EXPECT_EQ(chart_style_icon(-1), 10165);
}

}  // namespace
