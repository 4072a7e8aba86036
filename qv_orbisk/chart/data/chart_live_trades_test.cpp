// Trades that the data server pushes reach the chart's newest bar through
// the data cache's time-and-sales group.
#include <gtest/gtest.h>

#include "peers/web_service/chart_data_endpoints.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/chart/data/orbisk_data_source.h"
#include "qv_orbisk/datacache/market_data_test_fixture.h"
#include "qv_orbisk/shell/redirect_links.h"

namespace {

using data_module::testing::MarketDataTest;

class ChartLiveTradesTest : public MarketDataTest {
 protected:
  void SetUp() override {
    MarketDataTest::SetUp();
    peers::WebService::Options options;
    options.handler = endpoints_.Handler();
    portal_ = std::make_unique<peers::WebService>(options);
    previousSite_ = default_site_url();
    set_default_site_url(portal_->BaseUrl());
  }
  void TearDown() override {
    source_.reset();
    set_default_site_url(previousSite_);
    portal_.reset();
    MarketDataTest::TearDown();
  }

  peers::ChartDataEndpoints endpoints_;
  std::unique_ptr<peers::WebService> portal_;
  std::string previousSite_;
  std::shared_ptr<OrbiskDataSource> source_;
};

TEST_F(ChartLiveTradesTest, APushedTradeMovesTheNewestBar) {
  const std::string code = generated(qv::SI).code;
  ChartDataServices services;
  services.restrictedAccount = [] { return false; };
  services.marketBit2 = services.marketBit4 = [](int) { return false; };
  services.mergePreTradeTiming = [] { return false; };
  services.marriedDeals = [] { return true; };
  services.subscribe = [this](const data_module::TimeSalesSubscription& key, TimeSalesMonitor& m) {
    return mediator_.subscribe_time_sales(key, m);
  };
  services.unsubscribe = [this](TimeSalesMonitor& m) { mediator_.unsubscribe_time_sales(m); };
  services.instrument = [this](const std::string& c, double& unit, std::string& text) {
    const Instrument i = mediator_.instrument_engine().get_instrument(c);
    unit = i.lot_unit < 1 ? 1 : i.lot_unit;
    text = i.short_name;
  };
  source_ = make_orbisk_data_source(false, services);
  auto provider = source_->GetDataProvider(code, {DAY, 1}, -1, false);
  auto downloader = source_->DownloaderOf(code);
  ASSERT_TRUE(downloader->WaitForWorker(qv::testing::kWaitLimit));
  ASSERT_TRUE(run_until([&] { return downloader->registered(); }));
  ASSERT_TRUE(server_->wait_for_subscriptions(7, 1, qv::testing::kWaitLimit));
  ASSERT_TRUE(run_until([&] { return provider->GetSeries(DataProvider::kClose).size() >= 30; }));

  const auto trade = [&](long long id, double price) {
    server_->upsert_record(7, {{20, id}, {30, code}, {41, price}, {42, 4000LL},
                               {18, std::string("20261217020000")}, {43, 1LL}});
  };
  trade(-10, 77.5);
  ASSERT_TRUE(run_until([&] { return provider->GetSeries(DataProvider::kClose).back() == 77.5; }));
  const std::size_t bars = provider->GetSeries(DataProvider::kClose).size();
  trade(-5, 78.25);
  ASSERT_TRUE(run_until([&] { return provider->GetSeries(DataProvider::kClose).back() == 78.25; }));
  EXPECT_EQ(provider->GetSeries(DataProvider::kClose).size(), bars);  // the same day's bar
  EXPECT_EQ(provider->GetSeries(DataProvider::kHigh).back(), 78.25);
  EXPECT_EQ(provider->GetSeries(DataProvider::kLow).back(), 77.5);
  EXPECT_EQ(provider->GetSeries(DataProvider::kVolume).back(), 8);  // lots of 1000
  // A trade that reports no price (the field 0) adds its volume only.
  trade(-3, 0);
  ASSERT_TRUE(run_until([&] { return provider->GetSeries(DataProvider::kVolume).back() == 12; }));
  EXPECT_EQ(provider->GetSeries(DataProvider::kClose).back(), 78.25);
  EXPECT_EQ(provider->GetSeries(DataProvider::kLow).back(), 77.5);
  EXPECT_EQ(provider->GetSeries(DataProvider::kOpen).back(), 77.5);
  EXPECT_EQ(provider->GetSeries(DataProvider::kClose).size(), bars);
  source_->ReleaseDataProvider(provider, true);
  EXPECT_TRUE(server_->wait_for_subscriptions(7, 0, qv::testing::kWaitLimit));
}

}  // namespace
