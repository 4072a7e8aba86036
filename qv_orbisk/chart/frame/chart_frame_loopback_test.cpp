// A chart frame against the data-server and web-service stand-ins on
// loopback: a code loads, its history lands on a worker's download, and the
// duration chosen before any bar applies once the bars are there.
#include <gtest/gtest.h>

#include <optional>

#include "kit/settings_store.h"
#include "kit/timer_service.h"
#include "kit/wx/profile_store.h"
#include "peers/web_service/chart_data_endpoints.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/chart/data/orbisk_data_source.h"
#include "qv_orbisk/chart/frame/chart_frame_fixture.h"
#include "qv_orbisk/datacache/market_data_test_fixture.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "testing/temp_folder.h"

namespace {

using data_module::testing::MarketDataTest;

// Joins a real data source and a web service to a recording canvas. SetUp and TearDown change
// process-wide state, the application settings and the default site address, so each change is
// undone before the object behind it goes.
class ChartFrameLoopbackTest : public MarketDataTest {
 protected:
  void SetUp() override {
    // The base goes first because the timer service built at the end of SetUp needs its
    // dispatcher_.
    MarketDataTest::SetUp();
    home_.emplace();
    settings_ = std::make_unique<kit::ProfileStore>(home_->Home() / "settings.ini");
    kit::SetApplicationSettings(settings_.get());
    qv::testing::LoadShippedIndicators();
    peers::WebService::Options options;
    options.handler = endpoints_.Handler();
    portal_ = std::make_unique<peers::WebService>(options);
    // The address is global and would carry over into later tests, so the old one is kept for
    // TearDown.
    previousSite_ = default_site_url();
    set_default_site_url(portal_->BaseUrl());
    timers_ = std::make_shared<kit::TimerService>(dispatcher_);
  }
  void TearDown() override {
    // The frame holds the source, the timers and a reference to the canvas, so it is destroyed
    // first. The timers are then shut down while the dispatcher still exists, and the base is torn
    // down last.
    frame_.reset();
    source_.reset();
    timers_->Shutdown();
    set_default_site_url(previousSite_);
    portal_.reset();
    // The settings were registered as a raw pointer, which has to be withdrawn before the store is
    // destroyed.
    kit::SetApplicationSettings(nullptr);
    settings_.reset();
    home_.reset();
    MarketDataTest::TearDown();
  }

  // The hooks that reach mediator_ capture this, so a source built from them must not be used
  // after the fixture is torn down.
  ChartDataServices DataServices() {
    ChartDataServices s;
    s.restrictedAccount = [] { return false; };
    s.marketBit2 = s.marketBit4 = [](int) { return false; };
    s.mergePreTradeTiming = [] { return false; };
    s.marriedDeals = [] { return true; };
    s.subscribe = [this](const data_module::TimeSalesSubscription& key, TimeSalesMonitor& m) {
      return mediator_.subscribe_time_sales(key, m);
    };
    s.unsubscribe = [this](TimeSalesMonitor& m) { mediator_.unsubscribe_time_sales(m); };
    s.instrument = [this](const std::string& c, double& unit, std::string& text) {
      const Instrument i = mediator_.instrument_engine().get_instrument(c);
      // A lot unit below 1 is raised to 1, so a value of 0 reaches the chart as 1; larger units
      // pass unchanged.
      unit = i.lot_unit < 1 ? 1 : i.lot_unit;
      text = i.short_name;
    };
    return s;
  }

  // A daily frame over the program's data source, past its starting layout.
  void StartFrame() {
  source_ = make_orbisk_data_source(false, DataServices());
  ChartFrameServices services;
  services.dataSource = source_;
  services.timers = timers_;
  services.canAccessMarket = [](int) { return true; };
  services.marketBit = [](int, int) { return false; };
  services.setFundamentalsCounter = [](const std::string&, bool) {};
  frame_ = std::make_unique<ChartFrameModel>(0xFFF, false, canvas_, services);
  // The canvas has to exist before the frame, which takes it by reference, so the link back can
  // only be set afterwards.
  canvas_.frame = frame_.get();
  frame_->PostInstallPanes();
  frame_->OnInitialLayout();
  }

  std::optional<qv::testing::ScopedTempHome> home_;
  std::unique_ptr<kit::ProfileStore> settings_;
  peers::ChartDataEndpoints endpoints_;
  std::unique_ptr<peers::WebService> portal_;
  std::string previousSite_;
  std::shared_ptr<kit::TimerService> timers_;
  std::shared_ptr<OrbiskDataSource> source_;
  qv::testing::RecordingCanvas canvas_;
  std::unique_ptr<ChartFrameModel> frame_;
};

TEST_F(ChartFrameLoopbackTest, ASymbolLoadsAndItsDurationAppliesWhenTheHistoryLands) {
  const std::string code = generated(qv::SI).code;
  StartFrame();
  frame_->OnDurationCommand(12187);  // "1 Week", before any bar
  frame_->SetSymbol(code);
  EXPECT_TRUE(frame_->IsDurationTimerRunning());
  // The history arrives asynchronously, so the test waits for the first range instead of a fixed
  // time.
  ASSERT_TRUE(run_until([&] { return !canvas_.ranges.empty(); }));
  EXPECT_FALSE(frame_->IsDurationTimerRunning());

  const auto provider = frame_->GetDataProvider();
  EXPECT_EQ(provider->GetText(DataProvider::kCode), code);
  EXPECT_EQ(canvas_.Provider(), provider);
  const std::vector<double> times = provider->GetSeries(DataProvider::kBarTime);
  ASSERT_EQ(times.size(), 30u);
  // The bars of the last seven calendar days: weekdays, so five of them.
  const double limit = std::trunc(times.back()) - 6;
  const auto shown = std::count_if(times.begin(), times.end(),
                                   [&](double t) { return std::trunc(t) >= limit; });
  EXPECT_EQ(canvas_.ranges.back(), std::pair(static_cast<int>(times.size() - shown),
                                             static_cast<int>(shown)));
  EXPECT_EQ(shown, 5);
  // Neither the early duration command nor the retries raise the endpoints' count for this code
  // above one.
  EXPECT_EQ(endpoints_.Count(code, 0), 1);
}

TEST_F(ChartFrameLoopbackTest, ACodeWithoutHistoryStopsWaiting) {
  StartFrame();
  frame_->SetSymbol("FAIL.SI");  // the portal answers with an error page
  // A failed download must end the wait as well; otherwise the retry timer would run on for a code
  // that never gets bars.
  ASSERT_TRUE(run_until([&] { return !frame_->IsDurationTimerRunning(); }));
  EXPECT_TRUE(canvas_.ranges.empty());
  EXPECT_TRUE(timers_->PendingDelays().empty());
}

}  // namespace
