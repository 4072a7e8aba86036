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

// Corrections find their entry by its id among the day's entries, also
// after entries before it went away: a correction merges onto its own entry
// only, and one of a removed entry adds nothing.
TEST_F(QuoteMovementTest, CorrectionsAfterRemovalsMergeOntoTheirOwnEntries) {
  const std::string code = generated(qv::SI).code;
  Recorder<QuoteMovementMonitor> monitor;
  ASSERT_TRUE(mediator_.subscribe_quote_movement(code, monitor));
  auto* group = mediator_.quote_movement_engine().find_group(code);
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(run_until([&] { return !monitor.calls.empty(); }));
  const auto send = [&](std::vector<qv::Records::Record> records) {
    auto list = std::make_shared<qv::Records>();
    for (auto& r : records) list->items.push_back(std::move(r));
    group->on_query_result(qv::AsyncQueryResult(false, false, true, list));
  };
  const std::size_t before = group->store().records().size();
  std::vector<qv::Records::Record> day;
  for (long long id = 1; id <= 600; ++id) {
    day.push_back(wire({field(20, 100000 + id), field(48, std::string("2")),
                        field(41, 1.0 + static_cast<double>(id) / 100), field(40, 1000LL * id),
                        field(18, std::string("20260115010203"))},
                       0));
  }
  send(std::move(day));
  // The first, a middle and the last of them go; then corrections of the
  // entries around them, and of one that went.
  send({wire({field(20, 100001LL)}, 2), wire({field(20, 100300LL)}, 2),
        wire({field(20, 100600LL)}, 2)});
  ASSERT_EQ(group->store().records().size(), before + 597);
  send({wire({field(20, 100002LL), field(40, 7000LL)}, 1),
        wire({field(20, 100301LL), field(41, 9.5)}, 1),
        wire({field(20, 100599LL), field(40, 2000LL)}, 1),
        wire({field(20, 100300LL), field(40, 5000LL)}, 1)});
  const auto& stored = group->store().records();
  ASSERT_EQ(stored.size(), before + 597);
  const auto entry = [&](std::int64_t id) -> const QuoteMovementRecord* {
    for (const auto& r : stored) {
      if (r.id == id) return &r;
    }
    return nullptr;
  };
  ASSERT_NE(entry(100002), nullptr);
  EXPECT_DOUBLE_EQ(entry(100002)->volume, 7);
  EXPECT_DOUBLE_EQ(entry(100002)->price, 1.02);
  ASSERT_NE(entry(100301), nullptr);
  EXPECT_DOUBLE_EQ(entry(100301)->price, 9.5);
  EXPECT_DOUBLE_EQ(entry(100301)->volume, 301);
  ASSERT_NE(entry(100599), nullptr);
  EXPECT_DOUBLE_EQ(entry(100599)->volume, 2);
  EXPECT_EQ(entry(100300), nullptr);
  EXPECT_EQ(entry(100001), nullptr);
  // Every other entry is as it came.
  for (std::int64_t id = 100003; id < 100599; ++id) {
    if (id == 100300 || id == 100301) continue;
    ASSERT_NE(entry(id), nullptr) << id;
    EXPECT_DOUBLE_EQ(entry(id)->volume, static_cast<double>(id - 100000)) << id;
  }
}

}  // namespace
}  // namespace data_module
