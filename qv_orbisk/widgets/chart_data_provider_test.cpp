/*
 * Feeds ticks at chosen seconds of one day and checks the resulting bars, then checks the pixel
 * points drawn from them. Expected bar times are turned back into whole seconds before comparing,
 * so the rounding of OLE dates does not matter. The default period of 60 seconds is used
 * throughout.
 */
#include "qv_orbisk/widgets/chart_data_provider.h"

#include <gtest/gtest.h>

#include <vector>

namespace widget {
namespace {

// 2 January 2026 00:00 in whole seconds.
constexpr std::int64_t kDay = 1767312000;

// Open, high, low and close all equal the price, so a bar's spread can come from folding alone.
ChartBar Tick(std::int64_t seconds, double price, double volume = 1) {
  return {ole_time_of_seconds(seconds), price, price, price, price, volume};
}

TEST(ChartDataProviderTest, FoldsTicksIntoMinuteBars) {
  CChartDataProvider series;
  series.add_tick(Tick(kDay + 9 * 3600 + 5, 10));   // 09:00:05 opens 09:00
  series.add_tick(Tick(kDay + 9 * 3600 + 59, 12));  // same minute
  series.add_tick(Tick(kDay + 9 * 3600 + 30, 9));   // same minute, lower
  series.add_tick(Tick(kDay + 9 * 3600 + 60, 11));  // 09:01:00 starts its own
  series.add_tick(Tick(kDay + 9 * 3600 + 245, 8));  // 09:04:05: no bars for 02 and 03
  series.add_tick(Tick(kDay + 9 * 3600 + 10, 50));  // earlier than the last bar
  ASSERT_EQ(series.bar_count(), 3u);
  // The late tick is still kept in the list, though it changes no bar.
  EXPECT_EQ(series.tick_count(), 6u);
  const ChartBar& first = series.bar_at(0);
  EXPECT_EQ(seconds_of_ole_time(first.time), kDay + 9 * 3600);
  EXPECT_EQ(first.open, 10);
  EXPECT_EQ(first.high, 12);
  EXPECT_EQ(first.low, 9);
  // The close follows arrival, not time: the 09:00:30 tick came in after the 09:00:59 one.
  EXPECT_EQ(first.close, 9);
  EXPECT_EQ(first.volume, 3);
  EXPECT_EQ(seconds_of_ole_time(series.bar_at(1).time), kDay + 9 * 3600 + 60);
  EXPECT_EQ(seconds_of_ole_time(series.bar_at(2).time), kDay + 9 * 3600 + 240);
  EXPECT_EQ(series.bar_at(2).close, 8);
}

TEST(ChartDataProviderTest, ClearEmptiesTicksAndBars) {
  CChartDataProvider series;
  series.add_tick(Tick(kDay + 100, 1));
  series.clear();
  EXPECT_EQ(series.bar_count(), 0u);
  EXPECT_EQ(series.tick_count(), 0u);
  // Before the clear the bar started at second 60, so a tick at second 50 would have been too
  // early; now it opens a bar at midnight.
  series.add_tick(Tick(kDay + 50, 2));
  ASSERT_EQ(series.bar_count(), 1u);
  EXPECT_EQ(seconds_of_ole_time(series.bar_at(0).time), kDay);
}

TEST(ChartDataProviderTest, TimesBeforeNineteenSeventyAlignToTheirOwnMinute) {
  CChartDataProvider series;
  series.add_tick(Tick(-30, 1));  // 31 December 1969 23:59:30
  ASSERT_EQ(series.bar_count(), 1u);
  // The day starts at -86400 and the tick lies 86370 seconds into it, which cuts to 86340 and
  // gives -60. Cutting -30 directly would give 0, after the tick.
  EXPECT_EQ(seconds_of_ole_time(series.bar_at(0).time), -60);
}

TEST(CloseLineTest, PointsOfTheCloses) {
  CChartDataProvider series;
  std::vector<ChartPoint> points;
  close_line_points(series, 0, 0, 100, 40, points);
  EXPECT_TRUE(points.empty());

  series.add_tick(Tick(kDay, 10));
  series.add_tick(Tick(kDay + 60, 20));
  close_line_points(series, 5, 10, 100, 1, points);
  EXPECT_TRUE(points.empty()) << "less than two pixels high";

  // Closes 10 and 20 over 40 pixels give 4 pixels per unit, so the higher one sits at 51 - 40 =
  // 11. Two bars across 100 pixels are 50 apart, hence x = 55.
  close_line_points(series, 5, 10, 100, 42, points);
  ASSERT_EQ(points.size(), 3u);
  // The lowest close one pixel above the bottom (10 + 42 - 1), the highest
  // at the top; the last point one step short of the right edge.
  EXPECT_EQ(points[0].x, 5);
  EXPECT_EQ(points[0].y, 51);
  EXPECT_EQ(points[1].x, 5);
  EXPECT_EQ(points[1].y, 51);
  EXPECT_EQ(points[2].x, 55);
  EXPECT_EQ(points[2].y, 11);
}

TEST(CloseLineTest, EqualClosesLieOnTheMiddleBand) {
  CChartDataProvider series;
  for (int i = 0; i < 4; ++i) series.add_tick(Tick(kDay + 60 * i, 7.25));
  std::vector<ChartPoint> points;
  close_line_points(series, 0, 0, 80, 22, points);
  ASSERT_EQ(points.size(), 5u);
  // The range becomes 6.75 to 7.75 over 20 pixels, so y is 21 - 10 + 0.5, cut to 11.
  for (const ChartPoint& p : points) EXPECT_EQ(p.y, 11);
}

}  // namespace
}  // namespace widget
