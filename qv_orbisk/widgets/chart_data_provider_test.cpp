#include "qv_orbisk/widgets/chart_data_provider.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace widget {
namespace {

// 2 January 2026 00:00 in whole seconds.
constexpr std::int64_t kDay = 1767312000;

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
  EXPECT_EQ(series.tick_count(), 6u);
  const ChartBar& first = series.bar_at(0);
  EXPECT_EQ(seconds_of_ole_time(first.time), kDay + 9 * 3600);
  EXPECT_EQ(first.open, 10);
  EXPECT_EQ(first.high, 12);
  EXPECT_EQ(first.low, 9);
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
  series.add_tick(Tick(kDay + 50, 2));
  ASSERT_EQ(series.bar_count(), 1u);
  EXPECT_EQ(seconds_of_ole_time(series.bar_at(0).time), kDay);
}

TEST(ChartDataProviderTest, TimesBeforeNineteenSeventyAlignToTheirOwnMinute) {
  CChartDataProvider series;
  series.add_tick(Tick(-30, 1));  // 31 December 1969 23:59:30
  ASSERT_EQ(series.bar_count(), 1u);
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
  for (const ChartPoint& p : points) EXPECT_EQ(p.y, 11);
}

void ExpectSameBars(const CChartDataProvider& got, const CChartDataProvider& want) {
  ASSERT_EQ(got.bar_count(), want.bar_count());
  EXPECT_EQ(got.tick_count(), want.tick_count());
  for (std::size_t i = 0; i < want.bar_count(); ++i) {
    SCOPED_TRACE(i);
    const ChartBar &a = got.bar_at(i), &b = want.bar_at(i);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.open, b.open);
    EXPECT_EQ(a.high, b.high);
    EXPECT_EQ(a.low, b.low);
    EXPECT_EQ(a.close, b.close);
    EXPECT_EQ(a.volume, b.volume);
  }
}

// Dropping any number of the oldest ticks leaves the bars a series of the
// ticks left alone has: ticks in time order (the live case, also with
// priceless ones where a minute starts), ticks out of order, and periods
// that do not divide the day across midnight.
TEST(ChartDataProviderTest, DroppingTheOldestTicksLeavesTheBarsOfTheTicksLeft) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  const std::int64_t nine = kDay + 9 * 3600;
  struct Case {
    const char* name;
    std::int64_t period;
    std::vector<ChartBar> ticks;
  };
  std::vector<ChartBar> live;
  for (int i = 0; i < 60; ++i) live.push_back(Tick(nine + 7 * i, 10 + (i * 7) % 5, 1 + i % 3));
  const std::vector<Case> cases = {
      {"in time order", 60, live},
      {"priceless ticks",
       60,
       {Tick(nine, none, 4), Tick(nine + 5, 10), Tick(nine + 20, none, 2), Tick(nine + 60, none, 3),
        Tick(nine + 70, 11), Tick(nine + 75, none, 5), Tick(nine + 130, none), Tick(nine + 200, 9)}},
      {"out of order",
       60,
       {Tick(nine + 70, 10), Tick(nine + 5, 12), Tick(nine + 65, 9), Tick(nine + 130, 11),
        Tick(nine + 10, 14), Tick(nine + 200, 8)}},
      {"a period across midnight",
       7,
       {Tick(kDay - 20, 10), Tick(kDay - 9, 11), Tick(kDay - 2, 12), Tick(kDay + 3, 13),
        Tick(kDay + 12, 14), Tick(kDay + 30, 15)}},
  };
  for (const Case& c : cases) {
    for (std::size_t drop = 1; drop <= c.ticks.size(); ++drop) {
      SCOPED_TRACE(std::string(c.name) + ", dropping " + std::to_string(drop));
      CChartDataProvider series(c.period), left(c.period);
      for (const ChartBar& tick : c.ticks) series.add_tick(tick);
      for (std::size_t i = drop; i < c.ticks.size(); ++i) left.add_tick(c.ticks[i]);
      series.drop_oldest_ticks(drop);
      ExpectSameBars(series, left);
      // What comes next folds as it does into the series of those ticks.
      const ChartBar later = Tick(kDay + 9 * 3600 + 1000, 20);
      series.add_tick(later);
      left.add_tick(later);
      ExpectSameBars(series, left);
    }
  }
}

// A live series whose oldest tick goes with each new one folds again only
// the ticks of its first bar, not every tick it holds.
TEST(ChartDataProviderTest, DroppingTheOldestOfALiveSeriesFoldsOnlyItsFirstBarAgain) {
  CChartDataProvider series;
  const std::int64_t nine = kDay + 9 * 3600;
  for (int i = 0; i < 1000; ++i) series.add_tick(Tick(nine + 5 * i, 10 + i % 7));
  const std::size_t folded = series.ticks_folded();
  series.drop_oldest_ticks(1);
  EXPECT_LE(series.ticks_folded() - folded, 12u) << "one minute of ticks, 5 s apart";
  EXPECT_EQ(series.tick_count(), 999u);
}

}  // namespace
}  // namespace widget
