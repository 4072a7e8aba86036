#include "qv_orbisk/chart/data/orbisk_data_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "qv_orbisk/chart/data/chart_portal_fixture.h"
#include "qv_orbisk/common/ole_date.h"
#include "qv_orbisk/datacache/error_box.h"
#include "testing/wait.h"

namespace {

using qv::testing::kWaitLimit;

// A data source over the stand-in portal on loopback; the test thread is the
// user-interface thread, and live trades are subscribed into a record.
class OrbiskDataSourceTest : public ChartPortalTest {
 protected:
  void SetUp() override {
    ChartPortalTest::SetUp();
    previousBox_ = data_module::set_error_box(
        [this](const std::string&, const std::string& text) { boxes_.push_back(text); });
  }
  void TearDown() override {
    source_.reset();
    data_module::set_error_box(previousBox_);
    ChartPortalTest::TearDown();
  }

  ChartDataServices Services() {
    ChartDataServices s;
    s.restrictedAccount = [this] { return restricted_; };
    s.marketBit2 = [](int) { return false; };
    s.marketBit4 = [](int) { return false; };
    s.mergePreTradeTiming = [] { return false; };
    s.marriedDeals = [this] { return married_; };
    s.marketNow = [](int) { return std::int64_t{1707696000}; };
    s.instrument = [](const std::string&, double& unit, std::string& text) {
      unit = 1;
      text = "A name";
    };
    s.subscribe = [this](const data_module::TimeSalesSubscription& key, TimeSalesMonitor&) {
      subscribed_.push_back(key.code);
      return true;
    };
    s.unsubscribe = [this](TimeSalesMonitor&) { ++unsubscribed_; };
    return s;
  }

  std::shared_ptr<OrbiskDataSource> Source() {
    if (!source_) source_ = make_orbisk_data_source(false, Services());
    return source_;
  }

  // Waits for the worker of the code's downloader, then runs what it posted.
  void WaitForDownload(const std::string& code) {
    auto downloader = Source()->DownloaderOf(code);
    ASSERT_TRUE(downloader);
    ASSERT_TRUE(downloader->WaitForWorker(kWaitLimit));
    dispatcher_->RunPending();
  }

  data_module::ErrorBoxFunction previousBox_;
  std::vector<std::string> boxes_;
  std::shared_ptr<OrbiskDataSource> source_;
  bool restricted_ = false;
  bool married_ = true;
  std::vector<std::string> subscribed_;
  int unsubscribed_ = 0;
};

TEST_F(OrbiskDataSourceTest, ChartsOfOneCodeShareOneDownload) {
  auto first = Source()->GetDataProvider("D05.SI", {DAY, 1}, -1, false);
  auto second = Source()->GetDataProvider("D05.SI", {WEEK, 1}, -1, false);
  EXPECT_EQ(first, second);
  WaitForDownload("D05.SI");
  EXPECT_EQ(endpoints_.Count("D05.SI", 0), 1);
  EXPECT_EQ(endpoints_.Count("D05.SI", 1), 1);
  EXPECT_EQ(first->GetSeries(DataProvider::kClose).size(), 30u);
  EXPECT_EQ(first->GetText(DataProvider::kName), "A name");
  EXPECT_EQ(first->GetSeriesForCycle({MINUTE, 1}, DataProvider::kClose).size(), 30u);
  EXPECT_EQ(subscribed_, (std::vector<std::string>{"D05.SI"}));
  EXPECT_EQ(Source()->UseCount("D05.SI"), 2);

  // Released by both, the entry keeps its history; a reuse fetches nothing.
  Source()->ReleaseDataProvider(first, false);
  EXPECT_EQ(unsubscribed_, 0);
  Source()->ReleaseDataProvider(second, false);
  EXPECT_EQ(unsubscribed_, 1);
  EXPECT_EQ(Source()->EntryCount(), 1u);
  auto again = Source()->GetDataProvider("D05.SI", {DAY, 1}, -1, false);
  EXPECT_EQ(again, first);
  EXPECT_EQ(endpoints_.TotalHistoryRequests(), 2);
  EXPECT_EQ(subscribed_.size(), 2u);  // the live trades again

  // A refresh, and a request under changed options, download again.
  auto refreshed = Source()->GetDataProvider("D05.SI", {DAY, 1}, -1, true);
  EXPECT_NE(refreshed, first);
  WaitForDownload("D05.SI");
  EXPECT_EQ(endpoints_.Count("D05.SI", 0), 2);
  Source()->ReleaseDataProvider(again, false);  // no longer the entry's: nothing changes
  EXPECT_EQ(Source()->UseCount("D05.SI"), 1);
  married_ = false;
  auto other = Source()->GetDataProvider("D05.SI", {DAY, 1}, -1, false);
  EXPECT_NE(other, refreshed);
  WaitForDownload("D05.SI");
  EXPECT_EQ(endpoints_.Count("D05.SI", 0), 3);
  EXPECT_TRUE(boxes_.empty());

  // Providers do not keep their source: letting it go ends its downloads.
  std::weak_ptr<OrbiskDataSource::DataDownloader> downloader = Source()->DownloaderOf("D05.SI");
  EXPECT_EQ(other->GetDataSource(), Source());
  source_.reset();
  EXPECT_TRUE(downloader.expired());
  EXPECT_EQ(other->GetDataSource(), nullptr);
  EXPECT_EQ(other->GetSeries(DataProvider::kClose).size(), 30u);  // its bars stay
}

TEST_F(OrbiskDataSourceTest, ARestrictedAccountGetsNoIntradayHistory) {
  restricted_ = true;
  auto intraday = Source()->GetDataProvider("D05.SI", {MINUTE, 5}, -1, false);
  EXPECT_EQ(Source()->EntryCount(), 0u);
  EXPECT_TRUE(intraday->GetSeries(DataProvider::kClose).empty());
  auto daily = Source()->GetDataProvider("D05.SI", {DAY, 1}, -1, false);
  WaitForDownload("D05.SI");
  EXPECT_EQ(daily->GetSeries(DataProvider::kClose).size(), 30u);
  EXPECT_TRUE(intraday->GetSeries(DataProvider::kClose).empty());
  auto empty = Source()->GetDataProvider("", {DAY, 1}, -1, false);
  EXPECT_EQ(Source()->EntryCount(), 1u);
  EXPECT_TRUE(empty->GetSeries(DataProvider::kClose).empty());
}

TEST_F(OrbiskDataSourceTest, AnErrorPageIsTriedThreeTimesAndNotKept) {
  auto p = Source()->GetDataProvider("FAIL.SI", {DAY, 1}, -1, false);
  WaitForDownload("FAIL.SI");
  EXPECT_EQ(endpoints_.Count("FAIL.SI", 0), 3);
  EXPECT_EQ(endpoints_.Count("FAIL.SI", 1), 3);
  EXPECT_TRUE(p->GetSeries(DataProvider::kClose).empty());
  EXPECT_TRUE(Source()->DownloaderOf("FAIL.SI")->failed());
  Source()->ReleaseDataProvider(p, false);
  EXPECT_EQ(Source()->EntryCount(), 0u);  // the next request downloads again
}

TEST_F(OrbiskDataSourceTest, GzipAndPlainRepliesGiveTheSameBars) {
  auto zipped = Source()->GetDataProvider("D05.SI", {DAY, 1}, -1, false);
  WaitForDownload("D05.SI");
  endpoints_.SetPlain(true);
  auto plain = Source()->GetDataProvider("D05.SI", {DAY, 1}, -1, true);
  WaitForDownload("D05.SI");
  ASSERT_NE(zipped, plain);
  for (int id : {DataProvider::kOpen, DataProvider::kHigh, DataProvider::kLow, DataProvider::kClose,
                 DataProvider::kVolume, DataProvider::kBarTime}) {
    EXPECT_EQ(zipped->GetSeries(id), plain->GetSeries(id)) << id;
  }
  EXPECT_EQ(zipped->GetSeriesForCycle({MINUTE, 1}, DataProvider::kClose),
            plain->GetSeriesForCycle({MINUTE, 1}, DataProvider::kClose));
}

TEST_F(OrbiskDataSourceTest, AHeaderStartingWithANumberIsReadNotFatal) {
  auto p = Source()->GetDataProvider("BADHDR.SI", {DAY, 1}, -1, false);
  WaitForDownload("BADHDR.SI");
  EXPECT_EQ(p->GetSeries(DataProvider::kClose).size(), 30u);
  EXPECT_FALSE(Source()->DownloaderOf("BADHDR.SI")->failed());
}

// The market time (seconds, read with the UTC calendar) of a bar time.
std::int64_t market_seconds(double oleTime) {
  return static_cast<std::int64_t>(std::llround((oleTime - ole_date::kUnixEpochDay) * 86400));
}

TEST_F(OrbiskDataSourceTest, LiveTradesMoveTheNewestBar) {
  auto p = Source()->GetDataProvider("D05.SI", {DAY, 1}, -1, false);
  WaitForDownload("D05.SI");
  const auto times = p->GetSeries(DataProvider::kBarTime);
  ASSERT_EQ(times.size(), 30u);
  auto downloader = Source()->DownloaderOf("D05.SI");
  std::deque<data_module::TimeSalesRecord> trades(2);
  trades[0].id = 1;
  trades[0].price = 55;
  trades[0].volume = 7;
  trades[0].time = market_seconds(times.back() + 0.6);  // the last day, 14:24
  trades[1] = trades[0];
  trades[1].id = 2;
  trades[1].type = 3;  // a married deal: volume only on a daily chart
  trades[1].price = 99;
  downloader->on_records(trades.begin(), trades.end(), 0);
  const auto closes = p->GetSeries(DataProvider::kClose);
  ASSERT_EQ(closes.size(), 30u);
  EXPECT_EQ(closes.back(), 55);
  EXPECT_EQ(p->GetSeries(DataProvider::kHigh).back(), 55);
  EXPECT_EQ(p->GetSeries(DataProvider::kVolume).back(), 14);
  // A complete set of the trades applied is not applied again.
  downloader->on_records(trades.begin(), trades.end(), 3);
  EXPECT_EQ(p->GetSeries(DataProvider::kVolume).back(), 14);
  // A set without the newest trade applied (it was withdrawn) replaces the live bars.
  downloader->on_records(trades.begin(), trades.begin() + 1, 3);
  EXPECT_EQ(p->GetSeries(DataProvider::kVolume).back(), 7);
}

// The store of a busy instrument keeps a fixed number of trades: its oldest
// go as new ones come, in complete sets of about the same size. Today's bar
// follows each new trade and keeps the trades that left the store; the same
// set again changes nothing, and a set that no longer holds the newest trade
// applied replaces the live bars.
TEST_F(OrbiskDataSourceTest, AStoreOfAFixedSizeMovingOnStillMovesTheNewestBar) {
  auto p = Source()->GetDataProvider("D05.SI", {DAY, 1}, -1, false);
  WaitForDownload("D05.SI");
  const auto times = p->GetSeries(DataProvider::kBarTime);
  ASSERT_FALSE(times.empty());
  auto downloader = Source()->DownloaderOf("D05.SI");
  const auto trade = [&](std::int64_t id, double price) {
    data_module::TimeSalesRecord r;
    r.id = id;
    r.price = price;
    r.volume = static_cast<double>(std::int64_t{1} << (id - 1));  // each trade its own bit
    r.time = market_seconds(times.back() + 0.4 + static_cast<double>(id) / 86400.0);
    return r;
  };
  std::deque<data_module::TimeSalesRecord> store{trade(1, 50), trade(2, 51), trade(3, 52)};
  downloader->on_records(store.begin(), store.end(), 0);
  ASSERT_EQ(p->GetSeries(DataProvider::kClose).back(), 52);
  ASSERT_EQ(p->GetSeries(DataProvider::kVolume).back(), 7);
  const struct {
    int gone;        // oldest trades the store let go
    std::int64_t id;  // the new trade, 0 for none
    double price, close, high, low, volume;
  } steps[] = {
      {1, 4, 56, 56, 56, 50, 15},  // the oldest out, a new high in: one size
      {0, 0, 0, 56, 56, 50, 15},   // the same set again
      {1, 0, 0, 56, 56, 50, 15},   // the oldest out alone: a smaller set
      {0, 5, 49, 49, 56, 49, 31},  // a new low in
      {2, 6, 54, 54, 56, 49, 63},  // two out, one in
  };
  for (const auto& step : steps) {
    for (int k = 0; k < step.gone; ++k) store.pop_front();
    if (step.id != 0) store.push_back(trade(step.id, step.price));
    downloader->on_records(store.begin(), store.end(), 3);
    EXPECT_EQ(p->GetSeries(DataProvider::kClose).back(), step.close) << step.id;
    EXPECT_EQ(p->GetSeries(DataProvider::kHigh).back(), step.high) << step.id;
    EXPECT_EQ(p->GetSeries(DataProvider::kLow).back(), step.low) << step.id;
    EXPECT_EQ(p->GetSeries(DataProvider::kVolume).back(), step.volume) << step.id;
  }
  // None of these trades was applied: the set replaces the live bars.
  std::deque<data_module::TimeSalesRecord> other{trade(7, 40), trade(8, 41)};
  downloader->on_records(other.begin(), other.end(), 3);
  EXPECT_EQ(p->GetSeries(DataProvider::kClose).back(), 41);
  EXPECT_EQ(p->GetSeries(DataProvider::kLow).back(), 40);
  EXPECT_EQ(p->GetSeries(DataProvider::kVolume).back(), 64 + 128);
}

// A trade's bar carries the market's time whatever the machine's zone (these
// cases run again under several TZ values): a trade at 19:50 of the last day
// stays in that day, and its minute bar reads 19:50 (from 20:00 a trade counts into the next day).
TEST_F(OrbiskDataSourceTest, LiveBarsKeepTheMarketsTimeInEveryMachineZone) {
  auto p = Source()->GetDataProvider("D05.SI", {DAY, 1}, -1, false);
  WaitForDownload("D05.SI");
  const auto times = p->GetSeries(DataProvider::kBarTime);
  ASSERT_EQ(times.size(), 30u);
  const double day = std::floor(times.back());
  std::deque<data_module::TimeSalesRecord> trades(1);
  trades[0].price = 55;
  trades[0].volume = 7;
  trades[0].time = market_seconds(day + (19 * 60 + 50) / 1440.0);
  Source()->DownloaderOf("D05.SI")->on_records(trades.begin(), trades.end(), 0);
  const auto after = p->GetSeries(DataProvider::kBarTime);
  ASSERT_EQ(after.size(), 30u) << "the trade opened another day";
  EXPECT_EQ(std::floor(after.back()), day);
  EXPECT_EQ(p->GetSeries(DataProvider::kVolume).back(), 7);
  const auto minutes = p->GetSeriesForCycle({MINUTE, 1}, DataProvider::kBarTime);
  ASSERT_FALSE(minutes.empty());
  ole_date::Calendar c;
  ASSERT_TRUE(ole_date::to_calendar(minutes.back(), c));
  EXPECT_EQ(c.hour * 60 + c.minute, 19 * 60 + 50) << c.hour << ":" << c.minute;
}

}  // namespace
