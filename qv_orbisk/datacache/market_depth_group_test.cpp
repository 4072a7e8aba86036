/*
 * Checks the order-book group from subscription to monitor, against the rows the test server
 * holds. The fixture's helpers turn those rows into expected records and put both sides in level
 * order, so the comparison does not depend on arrival order. One test varies the user's rights and
 * looks at the first book; the other changes a running book, through the server and then by
 * messages handed straight to the group. Server changes arrive asynchronously, so the tests pump
 * with run_until before they check.
 */
#include "qv_orbisk/datacache/market_depth_group.h"

#include <gtest/gtest.h>

#include "peers/data_server/domain_table.h"
#include "qv_orbisk/datacache/market_data_test_fixture.h"

namespace data_module {
namespace {

using testing::field, testing::kWaitLimit, testing::Recorder, testing::reply, testing::wire;

class MarketDepthTest : public testing::MarketDataTest {
 protected:
  // The server's levels of the code below `levels`, as the book must show them.
  std::vector<MarketDepthRecord> server_book(const std::string& code, int levels, double unit) {
    std::vector<MarketDepthRecord> book;
    for (const auto& row : server_->records(3)) {
      // The server's table for kind 3 holds the rows of many codes, so other instruments are
      // filtered out here.
      if (qv::field_value_to_string(*peers::find_field(row, 30)) != code) continue;
      MarketDepthRecord r;
      r.code = code;
      r.level = static_cast<int>(qv::field_value_to_int64(*peers::find_field(row, 15)));
      // Levels count from 0: with `levels` 5, levels 0 to 4 stay and 5 is left out.
      if (r.level >= levels) continue;
      r.bid_price = qv::field_value_to_double(*peers::find_field(row, 74));
      r.ask_price = qv::field_value_to_double(*peers::find_field(row, 76));
      // Converted before dividing, so part units survive: 150 shares at a unit of 100 give 1.5,
      // not 1.
      r.bid_size = static_cast<double>(qv::field_value_to_int64(*peers::find_field(row, 75))) / unit;
      r.ask_size = static_cast<double>(qv::field_value_to_int64(*peers::find_field(row, 77))) / unit;
      r.bid_orders = static_cast<int>(qv::field_value_to_int64(*peers::find_field(row, 78)));
      r.ask_orders = static_cast<int>(qv::field_value_to_int64(*peers::find_field(row, 79)));
      book.push_back(r);
    }
    std::sort(book.begin(), book.end(), [](const auto& a, const auto& b) { return a.level < b.level; });
    return book;
  }

  // Works on a copy, so the monitor's own view keeps its stored order, which a later check relies
  // on.
  static std::vector<MarketDepthRecord> sorted(std::deque<MarketDepthRecord> view) {
    std::vector<MarketDepthRecord> book(view.begin(), view.end());
    std::sort(book.begin(), book.end(), [](const auto& a, const auto& b) { return a.level < b.level; });
    return book;
  }

  static void expect_same(const std::vector<MarketDepthRecord>& a,
                          const std::vector<MarketDepthRecord>& b) {
    // A failed ASSERT leaves just this helper, not the calling test; here it keeps the loop from
    // indexing past the shorter book.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(a[i].level, b[i].level);
      EXPECT_DOUBLE_EQ(a[i].bid_price, b[i].bid_price);
      EXPECT_DOUBLE_EQ(a[i].ask_price, b[i].ask_price);
      EXPECT_DOUBLE_EQ(a[i].bid_size, b[i].bid_size);
      EXPECT_DOUBLE_EQ(a[i].ask_size, b[i].ask_size);
      EXPECT_EQ(a[i].bid_orders, b[i].bid_orders);
      EXPECT_EQ(a[i].ask_orders, b[i].ask_orders);
    }
  }
};

TEST_F(MarketDepthTest, TheBookIsKeptLevelByLevelToTheDepthThePrivilegesAllow) {
  struct Row {
    const char* name;
    int market;
    std::string data;
    int levels;
    double unit;
  };
  // In each market one bit makes the difference: adding 19 takes MY from 5 levels to 10, and
  // adding 3 takes SI from 1 to 20.
  for (const Row& row : {Row{"MY with five levels", qv::MY, testing::data_bits({0, 1, 16, 17}), 5, 100},
                         Row{"MY with ten levels", qv::MY, testing::data_bits({0, 1, 16, 17, 19}), 10, 100},
                         Row{"SI with the full book", qv::SI, testing::data_bits({0, 1, 3, 16}), 20, 1000},
                         Row{"SI with the best level only", qv::SI, testing::data_bits({0, 1, 16}), 1, 1000}}) {
    SCOPED_TRACE(row.name);
    // Must come before the subscription, because the group settles its depth when it makes its
    // query.
    UserPrivileges::instance().SetPrivileges("", row.data, "");
    const std::string code = generated(row.market).code;
    Recorder<MarketDepthMonitor> monitor;
    ASSERT_TRUE(mediator_.subscribe_market_depth(code, monitor));
    auto* group = mediator_.market_depth_engine().find_group(code);
    ASSERT_TRUE(run_until([&] { return monitor.view.size() == static_cast<std::size_t>(row.levels); }));
    EXPECT_EQ(group->quantity_unit(), row.unit);
    expect_same(sorted(monitor.view), server_book(code, row.levels, row.unit));
    // Under the full-snapshot policy even plain inserts mark the store changed, so no call may
    // carry another kind.
    for (const auto& call : monitor.calls) EXPECT_EQ(call.kind, kCompleteSet);
    mediator_.unsubscribe_market_depth(monitor);
    // Waits until the server has seen the cancel, so that the next row starts with no subscription
    // of this kind left.
    ASSERT_TRUE(server_->wait_for_subscriptions(3, 0, kWaitLimit));
  }
}

TEST_F(MarketDepthTest, LiveChangesReachTheMonitorsAsTheWholeBook) {
  const peers::GeneratedInstrument& g = generated(qv::MY);
  Recorder<MarketDepthMonitor> monitor;
  ASSERT_TRUE(mediator_.subscribe_market_depth(g.code, monitor));
  auto* group = mediator_.market_depth_engine().find_group(g.code);
  ASSERT_TRUE(run_until([&] { return monitor.view.size() == 5; }));

  // The server's change of a level, its removal, and a new level beyond the user's depth.
  server_->upsert_record(3, {{20, g.code + "#3"}, {30, g.code}, {15, 3LL}, {74, 1.11}, {75, 2500LL},
                             {76, 1.2}, {77, 150LL}, {78, 4LL}, {79, 5LL}});
  // The view already had five levels, so size alone would not show the change; 2500 shares at a
  // unit of 100 make 25.
  ASSERT_TRUE(run_until([&] { return monitor.view.size() == 5 && sorted(monitor.view)[3].bid_size == 25; }));
  EXPECT_DOUBLE_EQ(sorted(monitor.view)[3].ask_size, 1.5);
  expect_same(sorted(monitor.view), server_book(g.code, 5, 100));

  std::size_t calls = monitor.calls.size();
  ASSERT_TRUE(server_->remove_record(3, qv::FieldValue(g.code + "#2")));
  // The erase marks the store changed and the flush sends the remaining book once, hence exactly
  // one more call.
  ASSERT_TRUE(run_until([&] { return monitor.calls.size() == calls + 1; }));
  ASSERT_EQ(monitor.view.size(), 4u);
  std::vector<int> levels;
  for (const auto& level : monitor.view) levels.push_back(level.level);
  EXPECT_EQ(levels, (std::vector<int>{0, 1, 3, 4}));  // in their stored order

  // An update that carries only the ask size of level 3 keeps the level's other fields.
  calls = monitor.calls.size();
  auto records = std::make_shared<qv::Records>();
  records->items.push_back(wire({field(15, 3LL), field(77, 900LL)}, 1));
  records->items.push_back(wire({field(15, 9LL), field(75, 900LL)}, 0));  // deeper than allowed
  records->items.push_back(wire({field(15, 12LL), field(75, 900LL)}, 1));  // not stored
  // Handed over directly, so the outcome can be checked on return without pumping. Of the three
  // records just the first changes the store, and the message ends in a single notification.
  group->on_query_result(qv::AsyncQueryResult(false, false, true, records));
  ASSERT_EQ(monitor.calls.size(), calls + 1);
  // With level 2 gone the book is 0, 1, 3, 4, so level 3 now sits at index 2.
  const MarketDepthRecord three = sorted(monitor.view)[2];
  EXPECT_EQ(three.level, 3);
  EXPECT_DOUBLE_EQ(three.ask_size, 9);
  EXPECT_DOUBLE_EQ(three.bid_size, 25);
  EXPECT_DOUBLE_EQ(three.bid_price, 1.11);
  EXPECT_EQ(monitor.view.size(), 4u);

  // A message with nothing in it delivers nothing.
  reply(*group, {});
  // With nothing changed, no first snapshot awaited and an empty batch, flush has no branch to
  // take.
  EXPECT_EQ(monitor.calls.size(), calls + 1);
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace data_module
