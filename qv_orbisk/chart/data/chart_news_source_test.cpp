/*
 * Checks which portal announcements survive parsing for a given user, and how a news request
 * travels from its delay to the chart's provider. The parse test works on literal XML; the others
 * run the source against a loopback portal, where the request is sent only after the wait and its
 * result comes back as a dispatcher job. Nothing reaches the provider until the test thread runs
 * that job, so RunJobs has to come before the checks on the provider.
 */
#include "qv_orbisk/chart/data/chart_news_source.h"

#include <gtest/gtest.h>

#include <ctime>

#include "qv_orbisk/chart/data/chart_news_item.h"
#include "qv_orbisk/chart/data/chart_portal_fixture.h"
#include "qv_orbisk/chart/data/common_data_provider.h"
#include "testing/wait.h"

namespace {

TEST(ChartNewsParseTest, KeepsWhatTheUserMaySee) {
  const std::string xml =
      "<announcements>"
      "<announcement type=\"Company News\" datetime=\"2024-01-02T09:30:00\" title=\"A &amp;amp; B\""
      " redirect_id=\"7\" url=\"u\"/>"
      "<announcement type=\"QV Express\" title=\"Flash\"/>"
      "<announcement type=\"DOW JONES market TALK\" title=\"Talk\"/>"
      "<announcement type=\"Dow Jones\" title=\"Wire\"/>"
      "<announcement type=\"Company News\" datetime=\"0000-01-01T00:00:00\" title=\"Undated\"/>"
      "<announcement type=\"Company News\" datetime=\"2024-02-31T25:00:00\" title=\"Bad\"/>"
      "<announcement type=\"Company News\" title=\"\"/>"
      "<announcement title=\"No type\"/>"
      "</announcements>";
  auto news = parse_chart_news(xml, false);
  // Both rights default to false, so the two Dow Jones items go whatever their letter case,
  // leaving two types.
  ASSERT_EQ(news.size(), 2u);
  ASSERT_EQ(news["Company News"].size(), 2u);  // the bad date costs its item only
  // Escaping is undone twice: XML reading turns "&amp;amp;" into "&amp;", and the title is then
  // decoded to "&".
  EXPECT_EQ(news["Company News"][0]->title, "A & B");
  // The market's 09:30 of 2 January 2024, whatever the machine's zone.
  EXPECT_EQ(news["Company News"][0]->time, 1704187800);
  EXPECT_EQ(news["Company News"][0]->redirect_id, "7");
  // The year 0000 date counts as undated rather than bad, so the item stays with time 0.
  EXPECT_EQ(news["Company News"][1]->time, 0);
  EXPECT_EQ(news["QV Express"].size(), 1u);

  auto limited = parse_chart_news(xml, true);
  ASSERT_EQ(limited.size(), 1u);
  EXPECT_EQ(limited.count("QV Express"), 1u);

  // A malformed document keeps what came before the fault.
  auto cut = parse_chart_news(
      "<announcements><announcement type=\"T\" title=\"one\"/><announcement type=", false);
  EXPECT_EQ(cut["T"].size(), 1u);
  EXPECT_TRUE(parse_chart_news("not xml", false).empty());
}

class ChartNewsSourceTest : public ChartPortalTest {
 protected:
  ChartNewsDataSource::Settings Settings() {
    ChartNewsDataSource::Settings s;
    // Fixed here so that the outcome does not hang on the session's privileges; fetch stays empty,
    // which takes the HTTP session.
    s.limitedMarket = [](int) { return false; };
    return s;
  }

};

struct Counter : DataProviderListener {
  void OnDataChanged() override { ++calls; }
  int calls = 0;
};

TEST_F(ChartNewsSourceTest, AwayAndBackWithinTheWaitSendsOneRequest) {
  auto source = make_chart_news_data_source(Settings());  // the real three seconds
  auto a = make_common_data_provider(nullptr, "D05.SI");
  auto b = make_common_data_provider(nullptr, "O39.SI");
  Counter pane;
  a->attach(&pane);
  source->RequestNews(a);
  source->CancelNews(a);
  source->RequestNews(b);
  source->CancelNews(b);  // ends its wait at once
  source->RequestNews(a);
  source->RequestNews(a);  // the same provider: nothing new
  ASSERT_TRUE(dispatcher_->RunJobs(1, std::chrono::seconds(3) + qv::testing::kWaitLimit));
  // Must be checked before AddBaseBars below, which notifies listeners too.
  EXPECT_EQ(pane.calls, 1);
  EXPECT_EQ(endpoints_.NewsCount("D05.SI"), 1);
  EXPECT_EQ(endpoints_.NewsCount("O39.SI"), 0);
  EXPECT_EQ(a->GetText(DataProvider::kCode), "D05.SI");
  a->AddBaseBars({DAY, 1}, {});
  const auto buckets = a->GetNews();
  // The provider makes an entry for each news type even when it has no bars, so the type can be
  // found although its bucket list is empty.
  EXPECT_EQ(buckets.count("Company News"), 1u);
  EXPECT_EQ(buckets.count("Dow Jones Market Talk"), 0u);
}

TEST_F(ChartNewsSourceTest, OnlyTheBadDateItemIsLost) {
  auto settings = Settings();
  settings.wait = std::chrono::milliseconds(0);
  auto source = make_chart_news_data_source(settings);
  auto p = make_common_data_provider(nullptr, "BADDATE.SI");
  Counter pane;
  p->attach(&pane);
  source->RequestNews(p);
  ASSERT_TRUE(dispatcher_->RunJobs(1, qv::testing::kWaitLimit));
  EXPECT_EQ(pane.calls, 1);
  // Two company items (one undated) and the express item reached the
  // provider: bucket them into one bar of their day to count them.
  BarRecord bar;
  bar.time = 45000;
  bar.open = bar.high = bar.low = bar.close = 1;
  bar.volume = 1;
  bar.short_sell_volume = 0;
  // A single bar gives a single period, and the first period also takes earlier items while the
  // last takes later ones. Entry 0 therefore holds them all, the undated one included.
  p->AddBaseBars({DAY, 1}, {bar});
  auto news = p->GetNews();
  ASSERT_EQ(news["Company News"].size(), 1u);
  EXPECT_EQ(news["Company News"][0].size(), 2u);
  EXPECT_EQ(news["QV Express"][0].size(), 1u);
}

}  // namespace
