/*
 * Drives two news groups through a test server and checks what reaches their recorders. One item
 * is followed from a batch with both subscribers, through a change and a withdrawal, to a partial
 * update fed straight into a group. The steps share the server's records and the recorders' call
 * lists, so each one relies on the counts and last call left by the step before.
 */
#include "qv_orbisk/datacache/news_group.h"

#include <gtest/gtest.h>

#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/market_data_test_fixture.h"
#include "qv_orbisk/datacache/market_time.h"

namespace data_module {
namespace {

using testing::field, testing::kWaitLimit, testing::Recorder, testing::reply, testing::wire;

using NewsTest = testing::MarketDataTest;

TEST_F(NewsTest, ItemsArriveInBatchesAndChangesAndWithdrawalsOneByOne) {
  const peers::GeneratedInstrument& a = generated(qv::SI);
  const peers::GeneratedInstrument& b = generated(qv::MY);
  // Calling it again with the same identity changes the existing item, which is how the later step
  // produces an update instead of a new item.
  const auto item = [&](const std::string& identity, const std::string& headline,
                        const std::string& content) {
    server_->upsert_record(6, {{101, identity}, {106, std::string("ANN")}, {102, headline},
                               {18, std::string("20261217030000")}, {19, std::string("1")},
                               {105, content}, {104, std::string("Exchange")}});
  };
  // The headline carries two character references, "&amp;" and "&#65;", which the test expects
  // decoded to "&" and "A".
  item("T1", "Results &amp; outlook &#65;", a.code + ":" + b.code);
  server_->upsert_record(6, {{101, std::string("T0")}, {106, std::string("ANN")},
                             {19, std::string("0")}});  // not tagged: not asked for

  Recorder<NewsMonitor> first;
  Recorder<NewsMonitor> second;
  ASSERT_TRUE(mediator_.subscribe_news("news list", first));
  ASSERT_TRUE(mediator_.subscribe_news(a.code, second));
  // The generator's first item and this one.
  ASSERT_TRUE(run_until([&] { return first.view.size() == 2 && second.view.size() == 2; }));
  const NewsRecord& t1 = first.view.back();
  EXPECT_EQ(t1.identity, "T1");
  EXPECT_EQ(t1.headline, "Results & outlook A");
  EXPECT_EQ(t1.related_names, b.short_name + ", " + a.short_name);  // the last code first
  EXPECT_EQ(t1.name, "Exchange");
  // 28800 seconds are eight hours, so 03:00:00 on the wire is expected as 11:00:00 on the same
  // day.
  EXPECT_EQ(t1.time, parse_time_string("20261217030000") + 28800);  // the home market's time
  EXPECT_EQ(second.view.back().related_names, t1.related_names);  // both groups hold the same items

  // A change and a withdrawal come at once, one item each.
  item("T1", "Results revised", a.code + "::" + b.code + ":NOPE.SI");
  ASSERT_TRUE(run_until([&] { return first.calls.back().kind == kRecordUpdated; }));
  EXPECT_EQ(first.calls.back().records.size(), 1u);
  EXPECT_EQ(first.calls.back().records.front().headline, "Results revised");
  // The empty code between the two colons and the unknown NOPE.SI add neither a name nor a stray
  // separator.
  EXPECT_EQ(first.calls.back().records.front().related_names, b.short_name + ", " + a.short_name);
  ASSERT_TRUE(server_->remove_record(6, qv::FieldValue(std::string("T1"))));
  ASSERT_TRUE(run_until([&] { return first.calls.back().kind == kRecordDeleted; }));
  EXPECT_EQ(first.calls.back().records.front().identity, "T1");

  // An update that carries only a headline keeps the item's time, name and related names.
  auto* group = mediator_.news_engine().find_group("news list");
  item("T2", "Two", b.code);
  // The withdrawal of T1 left one item, so a size of two means T2 is stored and can be updated.
  ASSERT_TRUE(run_until([&] { return group->store().records().size() == 2; }));
  // Built by hand and handed to the group directly, so the record carries just these three fields
  // and the absent ones must come from the stored item.
  auto records = std::make_shared<qv::Records>();
  records->items.push_back(wire({field(106, std::string("ANN")), field(101, std::string("T2")),
                                 field(102, std::string("Two, again"))}, 1));
  group->on_query_result(qv::AsyncQueryResult(false, false, true, records));
  const NewsRecord& kept = first.calls.back().records.front();
  EXPECT_EQ(kept.headline, "Two, again");
  EXPECT_EQ(kept.related_names, b.short_name);
  EXPECT_EQ(kept.name, "Exchange");
  EXPECT_NE(kept.time, 0);
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace data_module
