/*
 * Checks the fundamentals from the text of a reply to the series a provider holds. The plain tests
 * call the static parse and align functions on literal text, or ask a configured service about
 * addresses, and need no server. The fixture tests make real requests in a fixed order: SetCounter
 * names the instrument, LoadFor hands over the bar times and the provider, and the Request calls
 * then return aligned rows. Without a main dispatcher the download is done when LoadFor returns;
 * with one, its rows come later as a posted job.
 */
#include "qv_orbisk/chart/data/fundamental_data_service.h"
#include "qv_orbisk/chart/data/fundamental_service_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "testing/wait.h"

namespace {

// NaN is unequal even to itself, so vectors holding it could not be compared with EXPECT_EQ; -99
// takes its place.
std::vector<double> earnings(const std::deque<FundamentalRow>& rows) {
  std::vector<double> out;
  for (const auto& r : rows) out.push_back(std::isnan(r.earnings) ? -99 : r.earnings);
  return out;
}

TEST(FundamentalRowsTest, ChartRepliesKeepTheLatestRowAtOrBeforeEachBar) {
  const std::string reply =
      "date,price,earnings,nav,nta,cashflow,dividend\n"
      "20200101,,1,2,3,4,5\n"
      "20200401,,1,2,3,4\n"  // six fields
      "20200701,9,6,7,8,9,10";  // no line feed after it
  const auto rows = FundamentalDataService::ParseChartReply(reply);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].time, ole_day(2020, 1, 1));
  EXPECT_EQ(rows[0].dividend, 5);
  const auto aligned = FundamentalDataService::AlignChartRows(
      rows, {ole_day(2019, 12, 31), ole_day(2020, 1, 1), ole_day(2020, 8, 3)});
  // The first bar lies before the only row and has no value, and a bar on the row's own date
  // already takes it. The August bar shows 1; a 6 there would mean that the unterminated July row
  // had been read.
  EXPECT_EQ(earnings(aligned), (std::vector<double>{-99, 1, 1}));
  // An aligned row carries the bar's date, not the 1 January date of the row its values came from.
  EXPECT_EQ(aligned[2].time, ole_day(2020, 8, 3));
  EXPECT_TRUE(std::isnan(aligned[2].shares));
  // Without rows there is still one row per bar, so callers can index the result by bar.
  EXPECT_EQ(FundamentalDataService::AlignChartRows({}, {1, 2}).size(), 2u);
  // The row with the bad month is kept and marked with -1, which is why front() has a row to
  // return.
  EXPECT_EQ(FundamentalDataService::ParseChartReply("h\n20201301,,1,2,3,4,5\n2020,,1,2,3,4,5\n")
                .front()
                .time,
            -1);  // month 13 is no date; a five-character date is no line
}

TEST(FundamentalRowsTest, SharesRowsReachTheBarsOneAtATime) {
  // The third field must match exactly, including its case: the 2007 row has a letter too many and
  // the 2008 row a capital, which leaves three of the five.
  const std::string reply =
      "header\n"
      "20050103,,shares_outstanding_normalised,100\n"
      "20070103,,shares_outstanding_normalisedX,5\n"
      "20080103,,Shares_outstanding_normalised,5\n"
      "20100104,,shares_outstanding_normalised,200\n"
      "20150105,,shares_outstanding_normalised,300\n";
  const auto rows = FundamentalDataService::ParseSharesReply(reply);
  ASSERT_EQ(rows.size(), 3u);
  // All three rows are older than the first bar, yet each bar moves on by one row at most: 100,
  // 200, 300, and then the last one stays. Chart rows differ, as they go straight to the latest
  // row reached.
  const auto aligned = FundamentalDataService::AlignSharesRows(
      rows, {ole_day(2018, 1, 2), ole_day(2018, 1, 3), ole_day(2018, 1, 4), ole_day(2018, 1, 5)});
  std::vector<double> counts;
  for (const auto& r : aligned) counts.push_back(r.shares);
  EXPECT_EQ(counts, (std::vector<double>{100, 200, 300, 300}));
}

TEST(FundamentalRowsTest, TheTokenGoesOnlyBelowTheHttpsBase) {
  struct Case {
    const char* base;
    const char* url;
    bool token;
  };
  // In order: an address below the base, one that shares its text but not its path segment,
  // another host, the same path without TLS, and a base that is itself plain HTTP, where even a
  // matching address gets no token.
  for (const Case& c : {Case{"https://ws.example/web_services/v3",
                             "https://ws.example/web_services/v3/fundamental/x", true},
                        Case{"https://ws.example/web_services/v3",
                             "https://ws.example/web_services/v3evil/x", false},
                        Case{"https://ws.example/web_services/v3", "https://portal.example/home", false},
                        Case{"https://ws.example/web_services/v3",
                             "http://ws.example/web_services/v3/fundamental/x", false},
                        Case{"http://ws.example/web_services/v3",
                             "http://ws.example/web_services/v3/fundamental/x", false}}) {
    // No token source is set, so the answer depends on the base and the address alone.
    FundamentalDataService service;
    FundamentalDataService::Settings settings;
    settings.baseUrl = c.base;
    service.Configure(settings);
    EXPECT_EQ(service.TokenGoesTo(c.url), c.token) << c.base << " " << c.url;
  }
}

TEST_F(FundamentalServiceTest, TheTokenGoesOnlyToTheWebServiceAndCodesStayOneValue) {
  auto p = Provider("A&B.SI");
  service_.SetCounter("A&B.SI", false);
  service_.LoadFor(bars_, p);  // off the user-interface thread: at once
  const auto series = p->GetFundamentalSeries(DataProvider::kEarnings);
  ASSERT_EQ(series.size(), 3u);
  EXPECT_TRUE(std::isnan(series[0]));
  EXPECT_EQ(series[2], 6);
  const auto chart = service_.RequestChartData();
  EXPECT_EQ(earnings(chart), (std::vector<double>{-99, 1, 6}));
  const auto shares = service_.RequestSharesOutstanding();
  EXPECT_EQ(shares[2].shares, 300);
  // A bare "&" in a query would end the value after "A"; one whole code on the server's side shows
  // that it was escaped. The size is asserted first because the next line reads element 0.
  ASSERT_EQ(webService_.FundamentalCounters(), (std::vector<std::string>{"A&B.SI"}));
  EXPECT_EQ(webService_.FundamentalRequests()[0].second, "T0K3N");
  ASSERT_EQ(portal_.FundamentalCounters(), (std::vector<std::string>{"A&B.SI"}));
  EXPECT_EQ(portal_.FundamentalRequests()[0].second, "");  // the portal never sees it
  EXPECT_FALSE(p->IsFundamentalDataEmpty());
  // Cached: no more requests; the same counter keeps the rows, a refresh drops them.
  service_.SetCounter("A&B.SI", false);
  service_.RequestChartData();
  EXPECT_EQ(webService_.FundamentalRequests().size(), 1u);
  service_.SetCounter("A&B.SI", true);
  EXPECT_TRUE(service_.RequestChartData().empty());  // no bar times yet
  service_.LoadFor(bars_, p);
  EXPECT_EQ(webService_.FundamentalRequests().size(), 2u);
}

// A failed download leaves nothing in the cache: LoadFor and the later request reach the web
// service twice, where the successful case above stays at one.
TEST_F(FundamentalServiceTest, AFailureIsNotKept) {
  auto p = Provider("FAIL.SI");
  service_.SetCounter("FAIL.SI", false);
  service_.LoadFor(bars_, p);
  EXPECT_TRUE(p->IsFundamentalDataEmpty());
  EXPECT_TRUE(service_.RequestChartData().empty());  // asked again
  EXPECT_EQ(webService_.FundamentalRequests().size(), 2u);
}

TEST_F(FundamentalServiceTest, PlainAndGzipRepliesGiveTheSameRows) {
  service_.SetCounter("D05.SI", false);
  service_.LoadFor(bars_, nullptr);
  const auto zipped = service_.RequestChartData();
  webService_.SetPlain(true);
  // The refresh flag is needed here: with false the same counter would keep its rows, and the gzip
  // rows would be compared with themselves.
  service_.SetCounter("D05.SI", true);
  service_.LoadFor(bars_, nullptr);
  EXPECT_EQ(earnings(service_.RequestChartData()), earnings(zipped));
}

struct Counter : DataProviderListener {
  void OnDataChanged() override { ++calls; }
  int calls = 0;
};

TEST_F(FundamentalServiceTest, OnTheUserInterfaceThreadTheDownloadRunsBesideIt) {
  auto dispatcher = std::make_shared<kit::QueueDispatcher>();
  // With a main dispatcher set, LoadFor no longer waits for the reply. TearDown clears it again
  // for the next test.
  kit::UiDispatcher::SetMain(dispatcher);
  auto p = Provider("SLOW.SI");
  Counter pane;
  p->attach(&pane);
  service_.SetCounter("SLOW.SI", false);
  service_.LoadFor(bars_, p);  // returns while the reply is delayed
  EXPECT_TRUE(p->IsFundamentalDataEmpty());
  // The dispatcher keeps running other jobs meanwhile.
  bool ran = false;
  // The thread is joined before RunJobs, so this job is queued while the reply is still delayed
  // and is the one the first RunJobs takes.
  std::thread other([&] { dispatcher->Post([&] { ran = true; }); });
  other.join();
  ASSERT_TRUE(dispatcher->RunJobs(1, qv::testing::kWaitLimit));
  EXPECT_TRUE(ran);
  EXPECT_EQ(pane.calls, 0);
  // The rows arrive as a job; the provider loads them and notifies.
  ASSERT_TRUE(dispatcher->RunJobs(1, qv::testing::kWaitLimit));
  EXPECT_EQ(pane.calls, 1);
  EXPECT_FALSE(p->IsFundamentalDataEmpty());
  EXPECT_TRUE(service_.WaitForDownload(qv::testing::kWaitLimit));
}

}  // namespace
