#include "qv_orbisk/widgets/ui/mini_chart.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "kit/wx/canvas.h"
#include "testing/gui/gui_harness.h"
#include "qv_orbisk/common/ole_date.h"

namespace widget {
namespace {

using Records = TimeSalesMonitor::ContainerType;

// 5 January 2026 09:00 of the market's clock, as the data cache keeps it.
constexpr std::int64_t kNine = 1767603600;

data_module::TimeSalesRecord Trade(std::int64_t time, double price, std::int32_t type = 0) {
  data_module::TimeSalesRecord r;
  r.id = time;
  r.code = "D05.SI";
  r.time = time;
  r.price = price;
  r.volume = 10;
  r.type = type;
  return r;
}

// Sets TZ for the test's lifetime and puts the previous zone back after.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedZone() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

class MiniChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "mini", wxPoint(20, 20), wxSize(200, 80));
    chart_ = new CMiniChartCtrl();
    ASSERT_TRUE(chart_->Create(frame_, wxID_ANY, wxPoint(0, 0), wxSize(kWidth, kHeight)));
  }
  void TearDown() override { frame_->Destroy(); }

  void Feed(const Records& records, int kind) {
    chart_->on_records(records.begin(), records.end(), kind);
  }
  kit::OffscreenImage Picture() {
    kit::OffscreenImage image({kWidth, kHeight}, *wxWHITE);
    image.Draw([&](kit::Canvas& canvas) { chart_->Render(canvas, wxRect(0, 0, kWidth, kHeight)); });
    return image;
  }
  // The rows that hold a yellow pixel.
  static std::vector<int> YellowRows(const kit::OffscreenImage& image) {
    std::vector<int> rows;
    for (int y = 0; y < image.Size().y; ++y)
      for (int x = 0; x < image.Size().x; ++x)
        if (image.Pixel(x, y) == wxColour(255, 255, 0)) {
          rows.push_back(y);
          break;
        }
    return rows;
  }
  std::vector<std::int64_t> BarStarts() const {
    std::vector<std::int64_t> starts;
    for (std::size_t i = 0; i < chart_->series().bar_count(); ++i)
      starts.push_back(seconds_of_ole_time(chart_->series().bar_at(i).time));
    return starts;
  }

  static constexpr int kWidth = 100;
  static constexpr int kHeight = 22;
  wxFrame* frame_ = nullptr;
  CMiniChartCtrl* chart_ = nullptr;
};

TEST_F(MiniChartTest, EmptySeriesPaintsOnlyTheGreyBackground) {
  const kit::OffscreenImage image = Picture();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(image.Pixel(x, y), wxColour(80, 80, 80)) << x << "," << y;
}

TEST_F(MiniChartTest, EqualClosesDrawOnTheCentreBand) {
  Feed({Trade(kNine, 1.5), Trade(kNine + 60, 1.5), Trade(kNine + 120, 1.5)}, 0);
  EXPECT_EQ(YellowRows(Picture()), std::vector<int>{11});

  // The high is not the last point, whose own pixel the line leaves out.
  Feed({Trade(kNine + 180, 2.5), Trade(kNine + 240, 1.5)}, 0);
  const kit::OffscreenImage picture = Picture();
  qv::testing::gui::SaveImage(picture.Image(), "mini-chart");
  const std::vector<int> rows = YellowRows(picture);
  ASSERT_FALSE(rows.empty());
  // The tip of the spike (row 1, see close_line_points) is thinner than a
  // pixel under the stroke without smoothing.
  EXPECT_LE(rows.front(), 2) << "the highest close at the top";
  EXPECT_EQ(rows.back(), kHeight - 1) << "the lowest one pixel above the bottom";
}

TEST_F(MiniChartTest, NotificationKindsAndTradeTypes) {
  Feed({Trade(kNine, 1), Trade(kNine + 60, 2, 3), Trade(kNine + 120, 3)}, 0);
  EXPECT_EQ(BarStarts(), (std::vector<std::int64_t>{kNine, kNine + 120}))
      << "the market-order trade (type 3) is left out";
  EXPECT_EQ(chart_->repaint_requests(), 1);

  // An update or a removal neither changes the series nor repaints.
  Feed({Trade(kNine + 240, 9)}, 1);
  Feed({Trade(kNine + 300, 9)}, 2);
  EXPECT_EQ(chart_->series().tick_count(), 2u);
  EXPECT_EQ(chart_->repaint_requests(), 1);

  // A complete set after a reconnection replaces the series.
  Feed({Trade(kNine + 600, 4), Trade(kNine + 610, 5)}, 3);
  EXPECT_EQ(BarStarts(), std::vector<std::int64_t>{kNine + 600});
  EXPECT_EQ(chart_->series().bar_at(0).close, 5);
  EXPECT_EQ(chart_->repaint_requests(), 2);
}

// A trade that reports no price (0) adds its volume to the bar of its
// minute, if there is one, and never becomes a price.
TEST_F(MiniChartTest, TradesWithoutAPriceAddVolumeOnly) {
  Feed({Trade(kNine, 0), Trade(kNine + 5, 10), Trade(kNine + 20, 0), Trade(kNine + 70, 0),
        Trade(kNine + 80, 11)},
       0);
  EXPECT_EQ(BarStarts(), (std::vector<std::int64_t>{kNine, kNine + 60}));
  const ChartBar& first = chart_->series().bar_at(0);
  EXPECT_EQ(first.open, 10);
  EXPECT_EQ(first.low, 10);
  EXPECT_EQ(first.close, 10);
  EXPECT_EQ(first.volume, 20);  // the priced trade and the one after it
  const ChartBar& second = chart_->series().bar_at(1);
  EXPECT_EQ(second.open, 11);  // the priceless trade before it opened nothing
  EXPECT_EQ(second.low, 11);
  EXPECT_EQ(second.volume, 10);
}

TEST_F(MiniChartTest, BarsAreTheSameInEveryZoneOfThisComputer) {
  const Records trades = {Trade(kNine + 5, 1), Trade(kNine + 59, 2), Trade(kNine + 61, 3),
                          Trade(kNine + 3600 * 15 + 30, 4)};
  std::vector<std::vector<std::int64_t>> seen;
  for (const char* zone : {"UTC", "America/New_York", "Asia/Singapore"}) {
    ScopedZone scoped(zone);
    Feed(trades, 3);
    seen.push_back(BarStarts());
  }
  const std::vector<std::int64_t> expected = {kNine, kNine + 60, kNine + 3600 * 15};
  for (const auto& starts : seen) EXPECT_EQ(starts, expected);
  // And they read as the market's own clock: 09:00.
  ole_date::Calendar calendar;
  ASSERT_TRUE(ole_date::to_calendar(chart_->series().bar_at(0).time, calendar));
  EXPECT_EQ(calendar.hour, 9);
  EXPECT_EQ(calendar.minute, 0);
}

// The feed's window moving on: the store keeps its last 1,000 trades, and
// each message that removes the oldest ends with the whole store. The chart
// adds only the trades after the newest it shows, so its bars are those of
// every trade of the day, the ones that left the store too (market orders
// and priceless trades among them); the same set again changes nothing, and
// a set without the newest trade shown (another instrument's, or after a
// reconnection) starts afresh.
TEST_F(MiniChartTest, AWindowMovingOnAddsOnlyTheNewTradesAndKeepsTheDaysBars) {
  const auto trade = [](int i) {
    data_module::TimeSalesRecord t = Trade(kNine + 5 * i, 10 + i % 7, i % 11 == 0 ? 3 : 0);
    if (i % 13 == 0) t.price = 0;
    return t;
  };
  Records store, day;
  for (int i = 0; i < 1000; ++i) store.push_back(trade(i));
  day = store;
  Feed(store, data_module::kCompleteSet);
  const auto expect_the_days_bars = [&] {
    CMiniChartCtrl whole_day;
    whole_day.on_records(day.begin(), day.end(), data_module::kCompleteSet);
    const CChartDataProvider &got = chart_->series(), &want = whole_day.series();
    ASSERT_EQ(got.bar_count(), want.bar_count());
    EXPECT_EQ(got.tick_count(), want.tick_count());
    for (std::size_t i = 0; i < want.bar_count(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got.bar_at(i).time, want.bar_at(i).time);
      EXPECT_EQ(got.bar_at(i).open, want.bar_at(i).open);
      EXPECT_EQ(got.bar_at(i).high, want.bar_at(i).high);
      EXPECT_EQ(got.bar_at(i).low, want.bar_at(i).low);
      EXPECT_EQ(got.bar_at(i).close, want.bar_at(i).close);
      EXPECT_EQ(got.bar_at(i).volume, want.bar_at(i).volume);
    }
  };
  int next = 1000;
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    if (step % 3 == 0) {
      // The new trade in a message of its own, the removal in the next one.
      store.push_back(trade(next++));
      day.push_back(store.back());
      Feed(Records{store.back()}, data_module::kNewRecords);
      store.pop_front();
    } else {
      // One or two of the oldest go and as many trades come in one message.
      for (int k = 0; k < step % 3; ++k) {
        store.pop_front();
        store.push_back(trade(next++));
        day.push_back(store.back());
      }
    }
    Feed(store, data_module::kCompleteSet);
  }
  expect_the_days_bars();
  EXPECT_GT(chart_->series().bar_count(), store.size() * 5 / 60 + 2) << "more minutes than the store's";

  const int requests = chart_->repaint_requests();
  Feed(store, data_module::kCompleteSet);
  EXPECT_EQ(chart_->repaint_requests(), requests);
  expect_the_days_bars();

  Records other{Trade(kNine + 9000, 7), Trade(kNine + 9010, 8)};
  for (auto& t : other) t.code = "C6L.SI";
  other.front().id = store.back().id;  // the same id on another counter
  Feed(other, data_module::kCompleteSet);
  EXPECT_EQ(BarStarts(), std::vector<std::int64_t>{kNine + 9000});
  EXPECT_EQ(chart_->series().tick_count(), 2u);
}

}  // namespace
}  // namespace widget
