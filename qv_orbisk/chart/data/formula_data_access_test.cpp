// Scripts that read another instrument, over the chart data source and the
// portal stand-in on loopback; the test thread is the user-interface thread.

#include "qv_orbisk/chart/data/formula_data_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>

#include "qv_orbisk/chart/data/chart_portal_fixture.h"
#include "qv_orbisk/chart/data/fundamental_service_fixture.h"
#include "qv_orbisk/chart/data/orbisk_data_source.h"
#include "qv_orbisk/formula/fml_instructions.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"
#include "testing/wait.h"

namespace {

using qv::testing::kWaitLimit;

// Runs scripts against a data source built on fixed answers. D05.SI is fully downloaded before
// each test body starts, so only the other code's history is still open there.
class FormulaDataAccessTest : public ChartPortalTest {
 protected:
  void SetUp() override {
    ChartPortalTest::SetUp();
    ChartDataServices s;
    s.restrictedAccount = [] { return false; };
    s.marketBit2 = [](int) { return false; };
    s.marketBit4 = [](int) { return false; };
    s.mergePreTradeTiming = [] { return false; };
    s.marriedDeals = [] { return false; };
    // A fixed clock keeps the results independent of when the test runs.
    s.marketNow = [](int) { return std::int64_t{1707696000}; };
    // The name is derived from the code, so a test can tell from kName which instrument a provider
    // stands for.
    s.instrument = [](const std::string& code, double& unit, std::string& text) {
      unit = 1;
      text = "Name of " + code;
    };
    s.subscribe = [](const data_module::TimeSalesSubscription&, TimeSalesMonitor&) {
      return true;
    };
    s.unsubscribe = [](TimeSalesMonitor&) {};
    source_ = make_orbisk_data_source(false, s);
    main_ = source_->GetDataProvider("D05.SI", {DAY, 1}, -1, false);
    WaitForDownload("D05.SI");
  }
  // Released from the user inwards: the provider hands its instrument back to the source when it
  // dies, so main_ goes before source_, and both go before the portal fixture.
  void TearDown() override {
    main_.reset();
    source_.reset();
    ChartPortalTest::TearDown();
  }

  // The end of the worker is not enough: what it queued for the user-interface thread runs only in
  // RunPending, because the test thread plays that part.
  void WaitForDownload(const std::string& code) {
    auto downloader = source_->DownloaderOf(code);
    ASSERT_TRUE(downloader);
    ASSERT_TRUE(downloader->WaitForWorker(kWaitLimit));
    dispatcher_->RunPending();
  }

  std::shared_ptr<OrbiskDataSource> source_;
  std::shared_ptr<DataProvider> main_;
};

// Counts the bars without a value; std::isnan is needed because NaN compares unequal even to
// itself.
std::size_t count_nan(const std::vector<double>& v) {
  std::size_t n = 0;
  for (double x : v) n += std::isnan(x) ? 1 : 0;
  return n;
}

TEST_F(FormulaDataAccessTest, AnotherCodeIsEmptyUntilItsHistoryLandsThenAligned) {
  const std::vector<double> mainCloses = main_->GetSeries(DataProvider::kClose);
  ASSERT_EQ(mainCloses.size(), 30u);
  // Set before the first Calculate, which is what starts the download of O39.SI; D05.SI already
  // has its 30 bars.
  endpoints_.SetDailyBars(20);  // the other code has a shorter history
  const auto script = compile_script("X : FML('O39.SI', 'Y : C;');", {});

  // The output is as long as the main code's bars even with no history there: 30 entries, all NaN.
  const FormulaOutputs before = script->Calculate(main_);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(count_nan(before[0]->values.Read()), 30u);
  ASSERT_TRUE(before[0]->sourceProvider);
  EXPECT_EQ(before[0]->sourceProvider->GetText(DataProvider::kName), "Name of O39.SI");
  EXPECT_EQ(source_->UseCount("O39.SI"), 1);  // held by the output

  WaitForDownload("O39.SI");
  // The same compiled script runs again while before is still in scope, so the O39.SI provider
  // held by that output stays in use between the runs.
  const FormulaOutputs after = script->Calculate(main_);
  const std::vector<double>& closes = after[0]->values.Read();
  ASSERT_EQ(closes.size(), 30u);
  // 20 bars with a close and 10 NaN make up the 30 bars of the main code.
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(closes[i], mainCloses[i]) << i;
  EXPECT_EQ(count_nan(closes), 10u);  // bars the other code does not have
  EXPECT_EQ(endpoints_.Count("O39.SI", 0), 1);  // one download served both runs
}

TEST_F(FormulaDataAccessTest, AScannerWorkerGetsTheProviderThroughTheUserInterfaceThread) {
  // Ends in RunPending and so empties the queue; the single job RunJobs waits for below is then
  // the worker's request.
  WaitForDownload("D05.SI");
  const auto script = compile_script("X : FML('O39.SI', 'Y : C;');", {});
  std::promise<std::size_t> done;
  std::future<std::size_t> answer = done.get_future();
  // An exception leaving a thread function would end the process, so it travels through the
  // promise and fails the test at answer.get().
  std::thread worker([&] {
    try {
      FormulaOutputs outputs = script->Calculate(main_);
      const std::size_t size = outputs.at(0)->values.Read().size();
      outputs.clear();  // the provider dies here, off the user-interface thread
      done.set_value(size);
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  // Must come before join: the worker is blocked until this thread serves its job, and joining
  // first would let its ten-second wait run out in a FormulaError.
  ASSERT_TRUE(dispatcher_->RunJobs(1, kWaitLimit));  // the provider is made here
  worker.join();
  EXPECT_EQ(answer.get(), 30u);
  EXPECT_EQ(source_->UseCount("O39.SI"), 1);  // its release waits for this thread
  // Runs the queued reset, which takes the use count from 1 to 0.
  dispatcher_->RunPending();
  EXPECT_EQ(source_->UseCount("O39.SI"), 0);
}

}  // namespace

namespace {

// The fundamentals built-ins through the process-wide service, off the
// user-interface thread (the service then fetches at once).
class FundamentalBuiltinTest : public FundamentalServiceTest {
 protected:
  void SetUp() override {
    FundamentalServiceTest::SetUp();
    install_formula_data_access();
    ConfigureService(FundamentalDataService::instance());
    // The service outlives each test, so refresh is true: the caches are emptied even when the
    // code is the one already set.
    FundamentalDataService::instance().SetCounter("D05.SI", true);
  }
  void TearDown() override {
    FundamentalDataService::instance().SetCounter("", true);
    FundamentalServiceTest::TearDown();
  }

  // Builds one daily bar per time with constant prices; an empty list gives a provider without
  // bars.
  static std::shared_ptr<CommonDataProvider> DailyProvider(const std::vector<double>& times) {
    auto p = make_common_data_provider(nullptr, "D05.SI");
    std::vector<BarRecord> bars;
    for (const double t : times) {
      BarRecord r;
      r.open = r.high = r.low = r.close = 10;
      r.volume = 100;
      r.time = t;
      bars.push_back(r);
    }
    p->AddBaseBars({DAY, 1}, bars);
    return p;
  }
};

// The script needs both replies, chart rows for EARNINGS and NAV and share rows for SHARES, so one
// load costs one web service request and one portal request.
TEST_F(FundamentalBuiltinTest, EarningsLoadOncePerProvider) {
  const auto p = DailyProvider(bars_);
  const auto script = compile_script("E : EARNINGS; N : NAV; S : SHARES;", {});
  const FormulaOutputs first = script->Calculate(p);
  ASSERT_EQ(first.size(), 3u);
  const std::vector<double>& e = first[0]->values.Read();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_TRUE(std::isnan(e[0]));
  EXPECT_EQ(e[2], 6);
  EXPECT_EQ(first[2]->values.Read()[2], 300);
  // The second run finds the rows already loaded, which is why both request counts below stay at
  // 1.
  script->Calculate(p);
  EXPECT_FALSE(p->IsFundamentalDataEmpty());
  EXPECT_EQ(webService_.FundamentalRequests().size(), 1u);
  EXPECT_EQ(portal_.FundamentalCounters().size(), 1u);

  // A provider without daily bars loads nothing and is asked again each time.
  const auto bare = DailyProvider({});
  for (int i = 0; i < 2; ++i) {
    // With no bar times LoadFor returns before it reaches a provider, so both rounds leave the
    // rows empty.
    EXPECT_TRUE(script->Calculate(bare)[0]->values.Read().empty());
    EXPECT_TRUE(bare->IsFundamentalDataEmpty());
  }
}

}  // namespace
