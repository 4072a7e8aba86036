#include "qv_orbisk/widgets/analytic_charts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "testing/scoped_time_zone.h"

namespace widget {
namespace {

using Trade = data_module::TimeSalesRecord;

// 2026-12-17 at hh:mm:ss, as a market wall-clock time.
std::int64_t At(int h, int m, int s) {
  return 1797465600 + h * 3600 + m * 60 + s;
}

Trade MakeTrade(int type, double price, double volume, std::int64_t time = At(10, 0, 0)) {
  Trade t;
  t.type = type;
  t.price = price;
  t.volume = volume;
  t.value = price * volume;
  t.time = time;
  return t;
}

TEST(ComputeValueAxis, WalksDownTheOneTwoFiveSteps) {
  int n = 0;
  EXPECT_DOUBLE_EQ(compute_value_axis(7300, 300, 30, n), 8000);
  EXPECT_EQ(n, 8);
}

// An independent nice-number walk: the candidates 1, 2, 5 times powers of
// ten, largest first, the first whose labels fill at least half the strip.
double NiceStep(double maximum, double strip, double cx) {
  for (int p = static_cast<int>(std::floor(std::log10(maximum))) + 1; p > -20; --p) {
    for (double m : {1.0, 0.5, 0.2}) {
      // 10^p, then 5 x 10^(p-1), then 2 x 10^(p-1).
      const double step = m * std::pow(10.0, p);
      if (!(strip > maximum / step * cx * 2)) return step;
    }
  }
  return 0;
}

TEST(ComputeValueAxis, AgreesWithAnIndependentNiceNumberWalk) {
  std::mt19937 random(80);
  std::uniform_real_distribution<double> exponent(-2, 9), strip(40, 1200), label(5, 80);
  for (int i = 0; i < 2000; ++i) {
    const double maximum = std::pow(10.0, exponent(random));
    const double w = strip(random), cx = label(random);
    int n = 0;
    const double axis = compute_value_axis(maximum, w, cx, n);
    const double step = NiceStep(maximum, w, cx);
    ASSERT_NEAR(axis / n, step, step * 1e-9) << maximum << " " << w << " " << cx;
    EXPECT_GE(axis + step * 1e-6, maximum);
    EXPECT_EQ(n, static_cast<int>(std::ceil(maximum / step - 1e-6)));
  }
}

TEST(BasicChartLayout, SmallWindowHasNoStripsAndTheBodyIsThePlot) {
  struct Case {
    ChartRect client;
    bool strips;
  };
  for (const Case& c : {Case{{0, 0, 99, 200}, false}, Case{{0, 0, 200, 84}, false},
                        Case{{0, 0, 100, 85}, true}}) {
    const BasicChartLayout l = layout_basic_chart(c.client, true, 40);
    EXPECT_EQ(l.x_labels.height() > 0, c.strips);
    EXPECT_EQ(l.y_labels.width() > 0, c.strips);
    EXPECT_EQ(l.title.height() > 0, c.strips);
    if (!c.strips) {
      EXPECT_EQ(l.plot, l.body);
    }
  }
  const BasicChartLayout l = layout_basic_chart({0, 0, 400, 203}, true, 40);
  EXPECT_EQ(l.inner, (ChartRect{5, 3, 380, 200}));
  EXPECT_EQ(l.title.bottom, 3 + 7 * 197 / 100);
  EXPECT_EQ(l.plot, (ChartRect{45, l.title.bottom, 380, 185}));
}

// A chart in a pane beside another (the volume distribution of the power
// chart frame, 110 px high) kept a title of 7 px, which read as a smudge.
TEST(BasicChartLayout, ASmallChartsTitleStaysReadable) {
  for (const int height : {85, 110, 180, 203, 600}) {
    const BasicChartLayout l = layout_basic_chart({0, 0, 200, height}, true, 40);
    EXPECT_EQ(l.title.height(), std::max(kLeastTitleHeight, 7 * l.inner.height() / 100)) << height;
    EXPECT_GE(l.title.height(), kLeastTitleHeight) << height;
    EXPECT_EQ(l.plot.top, l.title.bottom) << height;
  }
}

// The insight pane's texts follow its size, from their own sizes at the
// pane's usual 394 x 397, and never shrink below readable ones (a pane half
// of a chart 700 px wide wrote its sentences 8 px high).
TEST(InsightMetrics, TextsFollowThePaneAndStayReadable) {
  struct Case {
    int width, height;
    insights::InsightMetrics want;
  };
  for (const Case& c : {Case{394, 397, {20, 16, 13, 70}}, Case{300, 130, {14, 12, 11, 36}},
                        Case{0, 0, {14, 12, 11, 36}}, Case{788, 794, {40, 32, 26, 140}}}) {
    const insights::InsightMetrics m = insights::metrics_for_size(c.width, c.height);
    EXPECT_EQ((std::array{m.title, m.body, m.note, m.icon}),
              (std::array{c.want.title, c.want.body, c.want.note, c.want.icon}))
        << c.width << " x " << c.height;
  }
}

TEST(XLabels, NeedOneMoreThanTheIntervalsAndSkipCrowdedOnes) {
  EXPECT_EQ(visible_x_labels(0, 400, 4, {20, 20, 20, 20, 20}), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(visible_x_labels(0, 400, 4, {20, 20, 20, 20}).empty());
  EXPECT_TRUE(visible_x_labels(0, 400, 4, {20, 20, 20, 20, 20, 20}).empty());
  // Labels 60 wide every 50 pixels: each other one is too close to the last drawn.
  EXPECT_EQ(visible_x_labels(0, 200, 4, {60, 60, 60, 60, 60}), (std::vector<int>{0, 2, 4}));
  // The first is drawn however wide.
  EXPECT_EQ(visible_x_labels(0, 100, 2, {500, 20, 20}), (std::vector<int>{0}));
}

TEST(DayHalf, FollowsTheMarketClockWhateverTheZone) {
  for (const char* zone : {"UTC", "America/New_York"}) {
    qv::testing::ScopedTimeZone tz(zone);
    EXPECT_EQ(day_half_of(At(11, 0, 0)), 0) << zone;
    EXPECT_EQ(day_half_of(At(11, 0, 1)), 1) << zone;
    EXPECT_EQ(day_half_of(At(13, 0, 0)), 1) << zone;
    EXPECT_EQ(day_half_of(At(15, 0, 0)), 2) << zone;
    EXPECT_EQ(day_half_of(At(15, 0, 1)), 3) << zone;
  }
}

TEST(VolumeDistribution, ClassesTradesByBandDirectionAndHalf) {
  VolumeDistribution d;
  EXPECT_EQ(d.captions(), (std::array<std::string, 4>{"<15K", "15K~50K", "50K~150K", ">150K"}));
  const std::vector<Trade> trades = {
      MakeTrade(2, 1, 15000, At(11, 0, 0)),   // value equal to Value1: band 1, first half
      MakeTrade(1, 1, 100, At(11, 0, 1)),     // band 0 sell-down, second half
      MakeTrade(3, 1, 999, At(12, 0, 0)),     // market order: not counted
      MakeTrade(0, 1, 999, At(12, 30, 0)),    // unknown type: not counted
      MakeTrade(2, 10, 20000, At(15, 30, 0)), // band 3 buy-up, last half
  };
  EXPECT_TRUE(d.OnRecords(trades.begin(), trades.end(), 0));
  EXPECT_EQ(d.buckets()[2].total, 15000);
  EXPECT_EQ(d.buckets()[2].segments[0], 15000);
  EXPECT_EQ(d.buckets()[1].segments[1], 100);
  EXPECT_EQ(d.buckets()[6].segments[3], 20000);
  EXPECT_EQ(d.last_time(), At(15, 30, 0));
  EXPECT_EQ(d.max_total(), 20000);
  // Updates and removals change nothing.
  EXPECT_FALSE(d.OnRecords(trades.begin(), trades.end(), 1));
  EXPECT_EQ(d.stored_count(), 5u);

  // A second complete set replaces the day.
  d.OnRecords(trades.begin(), trades.end(), 3);
  d.OnRecords(trades.begin(), trades.end(), 3);
  EXPECT_EQ(d.buckets()[2].total, 15000);
  // A threshold change rebuilds the same volumes in the new bands.
  EXPECT_TRUE(d.SetThresholds({1000, 2000, 300000}));
  EXPECT_EQ(d.buckets()[4].total, 15000 + 20000);
  EXPECT_EQ(d.captions()[0], "<1K");
  EXPECT_FALSE(d.SetThresholds({1, 2}));
  EXPECT_EQ(d.thresholds()[2], 300000);
  // A new instrument starts empty.
  d.Clear();
  EXPECT_EQ(d.max_total(), 0);
  EXPECT_EQ(d.stored_count(), 0u);
}

TEST(ThresholdCaption, ThousandsMillionsAndWholeNumbers) {
  const std::pair<double, const char*> cases[] = {
      {999.9, "999"}, {1000, "1K"}, {15000, "15K"}, {999999, "999K"}, {1000000, "1M"}, {2.5e6, "2M"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(format_threshold_caption(v), text) << v;
}

TEST(Insights, AmountsPrefixesAndSentences) {
  const int JK = 8, MY = 1, US = 3;
  EXPECT_EQ(insights::format_amount(1000), "1K");
  EXPECT_EQ(insights::format_amount(150000), "150K");
  EXPECT_EQ(insights::format_amount(50000000), "50M");
  EXPECT_EQ(insights::format_amount(2e9), "2B");
  const std::string jk = insights::big_player_text(JK, insights::thresholds_for_market(JK));
  EXPECT_NE(jk.find("more than Rp300M and between Rp150M - Rp300M."), std::string::npos) << jk;
  EXPECT_NE(insights::retail_text(JK, insights::thresholds_for_market(JK)).find("Rp1M - Rp50M"),
            std::string::npos);
  EXPECT_NE(insights::retail_text(MY, insights::thresholds_for_market(MY)).find("RM1K - RM15K"),
            std::string::npos);
  EXPECT_NE(insights::big_player_text(US, insights::thresholds_for_market(US)).find("$150K"),
            std::string::npos);
  EXPECT_EQ(insights::sentiment_headline(0), insights::sentiment_text(0));
  EXPECT_EQ(insights::sentiment_text(0), "There are not enough meaningful transactions for the day.");
  EXPECT_EQ(insights::sentiment_text(1).rfind(insights::sentiment_headline(1), 0), 0u);
}

TEST(TsmRows, KeysOrderAndBands) {
  EXPECT_EQ(price_key_of(1.235, 1000), 1235);
  EXPECT_EQ(price_key_of(1.2349, 1000), 1235);
  EXPECT_EQ(price_key_of(-0.0005, 1000), -1);

  TsmRows rows;
  const std::vector<Trade> first = {MakeTrade(2, 1.235, 100), MakeTrade(1, 1.2349, 50),
                                    MakeTrade(3, 9.99, 10), MakeTrade(2, 1.1, 10),
                                    MakeTrade(2, 0, 40), MakeTrade(1, 0, 40)};
  rows.OnRecords(first.begin(), first.end(), 3);
  ASSERT_EQ(rows.rows().size(), 2u);  // code 3 and the trades without a price made no row
  EXPECT_EQ(rows.rows()[0].key, 1100);
  EXPECT_EQ(rows.rows()[1].buy_total(), 100);
  EXPECT_EQ(rows.rows()[1].sell_total(), 50);

  rows.SetAscending(false);
  const std::vector<Trade> more = {MakeTrade(2, 1.3, 1), MakeTrade(2, 1.0, 1), MakeTrade(1, 1.2, 1)};
  rows.OnRecords(more.begin(), more.end(), 0);
  std::vector<std::int32_t> keys;
  for (const auto& r : rows.rows()) keys.push_back(r.key);
  EXPECT_EQ(keys, (std::vector<std::int32_t>{1300, 1235, 1200, 1100, 1000}));

  // All volume in band 3 fills one band only.
  TsmRows big;
  const std::vector<Trade> large = {MakeTrade(2, 100, 5000)};
  big.OnRecords(large.begin(), large.end(), 0);
  EXPECT_EQ(big.rows()[0].buy_up[3], 5000);
  EXPECT_EQ(big.rows()[0].buy_total(), 5000);
}

TEST(Pie, PointsPercentagesAndLegendRows) {
  const ChartRect pie{0, 0, 200, 200};
  EXPECT_EQ(point_on_circle(pie, 0, false), (PiePoint{100, 0}));
  EXPECT_EQ(point_on_circle(pie, 360, false), point_on_circle(pie, 0, false));
  EXPECT_EQ(point_on_circle(pie, 90, false), (PiePoint{200, 100}));
  EXPECT_EQ(point_on_circle(pie, -270, false), (PiePoint{200, 100}));
  EXPECT_EQ(point_on_circle(pie, 180, true), (PiePoint{100, 160}));
  EXPECT_DOUBLE_EQ(fold_angle(450), 90);
  EXPECT_DOUBLE_EQ(fold_angle(-90), 270);
  EXPECT_FALSE(pie_shows_percentage(200, 10));
  EXPECT_TRUE(pie_shows_percentage(200, 10.5));
  for (int k = 0; k < 6; ++k) EXPECT_EQ(pie_legend_top(k, 13), 15 * k);
  EXPECT_EQ(pie_rect({0, 0, 300, 200}, 0), (ChartRect{50, 0, 250, 200}));
  EXPECT_EQ(pie_rect({0, 0, 300, 200}, 15), (ChartRect{65, 30, 235, 200}));
}

}  // namespace
}  // namespace widget
