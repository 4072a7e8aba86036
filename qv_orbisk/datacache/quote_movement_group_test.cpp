#include "qv_orbisk/datacache/quote_movement_group.h"

#include <gtest/gtest.h>

#include "peers/data_server/domain_table.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/market_data_test_fixture.h"

namespace data_module {
namespace {

using testing::field, testing::kWaitLimit, testing::Recorder, testing::reply, testing::wire;

using QuoteMovementTest = testing::MarketDataTest;

TEST_F(QuoteMovementTest, EntriesArriveAsSnapshotThenBatchesAndACorrectionMergesOntoItsEntry) {
  const std::string code = generated(qv::SI).code;
  const auto entry = [&](long long id, double price, long long volume) {
    server_->upsert_record(14, {{20, id}, {30, code}, {48, std::string("2")}, {41, price},
                                {40, volume}, {18, std::string("20260115010203")}});
  };
  entry(-3, 1.25, 5000);
  entry(-2, 1.30, 1000);
  Recorder<QuoteMovementMonitor> monitor;
  ASSERT_TRUE(mediator_.subscribe_quote_movement(code, monitor));
  auto* group = mediator_.quote_movement_engine().find_group(code);
  ASSERT_TRUE(run_until([&] { return monitor.view.size() == 2; }));
  EXPECT_EQ(monitor.calls.front().kind, kCompleteSet);
  const QuoteMovementRecord first = monitor.view.front();
  EXPECT_DOUBLE_EQ(first.volume, 5);
  EXPECT_DOUBLE_EQ(first.value, 6250);
  EXPECT_EQ(first.type, 2);
  EXPECT_EQ(first.time, parse_time_string("20260115010203") + 8 * 3600);

  // A live insert comes as new records.
  entry(-1, 1.35, 2000);
  ASSERT_TRUE(run_until([&] { return monitor.view.size() == 3; }));
  EXPECT_EQ(monitor.calls.back().kind, kNewRecords);

  // The server's correction of an entry ends its message with the whole store.
  entry(-1, 1.40, 4000);
  ASSERT_TRUE(run_until([&] { return monitor.view.back().price == 1.40; }));
  EXPECT_EQ(monitor.calls.back().kind, kCompleteSet);
  EXPECT_EQ(monitor.view.size(), 3u);
  EXPECT_DOUBLE_EQ(monitor.view.back().value, 5600);

  // A correction carrying only the volume keeps price, type and time.
  const std::size_t calls = monitor.calls.size();
  auto records = std::make_shared<qv::Records>();
  records->items.push_back(wire({field(20, -3LL), field(40, 3000LL)}, 1));
  group->on_query_result(qv::AsyncQueryResult(false, false, true, records));
  ASSERT_EQ(monitor.calls.size(), calls + 1);
  EXPECT_EQ(monitor.calls.back().kind, kCompleteSet);
  const QuoteMovementRecord corrected = monitor.view.front();
  EXPECT_DOUBLE_EQ(corrected.volume, 3);
  EXPECT_DOUBLE_EQ(corrected.price, 1.25);
  EXPECT_DOUBLE_EQ(corrected.value, 3750);
  EXPECT_EQ(corrected.type, 2);
  EXPECT_EQ(corrected.time, first.time);
  // A correction of the price alone recomputes the value from the kept lots.
  records->items.front() = wire({field(20, -3LL), field(41, 2.0)}, 1);
  group->on_query_result(qv::AsyncQueryResult(false, false, true, records));
  EXPECT_DOUBLE_EQ(monitor.view.front().volume, 3);
  EXPECT_DOUBLE_EQ(monitor.view.front().value, 6000);

  // The generated market's entries and the server's removal reach the store.
  ASSERT_TRUE(server_->remove_record(14, qv::FieldValue(-2LL)));
  for (int i = 0; i < 300; ++i) generator_->step();
  std::size_t expected = 0;
  for (const auto& row : server_->records(14)) {
    if (qv::field_value_to_string(*peers::find_field(row, 30)) == code) ++expected;
  }
  ASSERT_TRUE(run_until([&] { return group->store().records().size() == expected; }));
  EXPECT_EQ(monitor.view.size(), expected);
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace data_module
