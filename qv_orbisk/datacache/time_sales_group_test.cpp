#include "qv_orbisk/datacache/time_sales_group.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "lib_qv_protocol/query/query_translator.h"
#include "peers/data_server/domain_table.h"
#include "qv_orbisk/datacache/field_conversions.h"

#include "qv_orbisk/datacache/market_data_test_fixture.h"

namespace data_module {
namespace {

using testing::field, testing::kWaitLimit, testing::Recorder, testing::reply, testing::wire;

// What the totals must be, summed directly from the server's trades of the
// code in id order: per trade the cumulative volume (lots), value and the
// volume-weighted average price.
struct Expected {
  std::vector<long long> ids;
  std::vector<double> cumulative_volume;
  std::vector<double> cumulative_value;
  std::vector<double> average;
};

Expected sum_server_trades(const peers::DataServer& server, const std::string& code, double lot) {
  Expected e;
  double shares = 0;
  double value = 0;
  for (const auto& row : server.records(7)) {
    if (qv::field_value_to_string(*peers::find_field(row, 30)) != code) continue;
    const double price = qv::field_value_to_double(*peers::find_field(row, 41));
    const double volume = static_cast<double>(qv::field_value_to_int64(*peers::find_field(row, 42)));
    shares += volume;
    value += price * volume;
    e.ids.push_back(qv::field_value_to_int64(*peers::find_field(row, 20)));
    e.cumulative_volume.push_back(shares / lot);
    e.cumulative_value.push_back(value);
    e.average.push_back(value / shares);
  }
  return e;
}

class TimeSalesTest : public testing::MarketDataTest {
 protected:
  void expect_matches_server(const TimeSalesMonitorGroup& group, const std::string& code) {
    const Expected e = sum_server_trades(*server_, code, group.lot_unit());
    const auto& stored = group.store().records();
    ASSERT_EQ(stored.size(), e.ids.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(stored[i].id, e.ids[i]);
      EXPECT_NEAR(stored[i].cumulative_volume, e.cumulative_volume[i], 1e-9);
      EXPECT_NEAR(stored[i].cumulative_value, e.cumulative_value[i], 1e-6);
      EXPECT_NEAR(stored[i].average_price, e.average[i], 1e-9);
    }
    if (!stored.empty()) {
      EXPECT_NEAR(group.total_volume(), e.cumulative_volume.back(), 1e-9);
      EXPECT_NEAR(group.total_value(), e.cumulative_value.back(), 1e-6);
    }
  }
};

TEST_F(TimeSalesTest, RunningTotalsEqualADirectSumThroughSnapshotInsertsCorrectionsAndCancels) {
  const std::string code = generated(qv::SI).code;
  const auto trade = [&](long long id, double price, long long volume) {
    server_->upsert_record(7, {{20, id}, {30, code}, {41, price}, {42, volume},
                               {18, std::string("20261217020000")}, {43, 1LL}});
  };
  trade(-30, 1.25, 5000);
  trade(-20, 1.30, 12000);
  trade(-10, 1.20, 3000);

  Recorder<TimeSalesMonitor> monitor;
  ASSERT_TRUE(mediator_.subscribe_time_sales(TimeSalesSubscription(code, {DAY, 1}, {}, {}), monitor));
  ASSERT_TRUE(server_->wait_for_subscriptions(7, 1, kWaitLimit));
  auto* group = mediator_.time_sales_engine().find_group(
      TimeSalesSubscription(code, {DAY, 1}, {}, {}));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->lot_unit(), 1000);
  ASSERT_TRUE(run_until([&] { return monitor.view.size() == 3; }));
  EXPECT_EQ(monitor.calls[0].kind, kCompleteSet);
  const TimeSalesRecord first = monitor.view[0];
  EXPECT_DOUBLE_EQ(first.value, 6250);
  EXPECT_DOUBLE_EQ(first.volume, 5);
  EXPECT_DOUBLE_EQ(first.average_price, 1.25);
  EXPECT_EQ(first.time, parse_time_string("20261217020000") + 8 * 3600);  // the market's time
  expect_matches_server(*group, code);

  // Live: a new trade, a correction of the second and a cancellation of the
  // first (ids below the generated ones, so the server's id order is the
  // order of arrival).
  std::size_t calls = monitor.calls.size();
  trade(-5, 1.35, 7000);
  ASSERT_TRUE(run_until([&] { return monitor.calls.size() == calls + 1; }));
  EXPECT_EQ(monitor.calls.back().kind, kNewRecords);
  expect_matches_server(*group, code);

  trade(-20, 1.28, 2000);
  ASSERT_TRUE(run_until([&] { return monitor.calls.size() == calls + 2; }));
  EXPECT_EQ(monitor.calls.back().kind, kCompleteSet);  // a correction ends with the whole store
  EXPECT_DOUBLE_EQ(monitor.view[1].volume, 2);
  expect_matches_server(*group, code);

  ASSERT_TRUE(server_->remove_record(7, qv::FieldValue(-30LL)));
  ASSERT_TRUE(run_until([&] { return monitor.calls.size() == calls + 3; }));
  EXPECT_EQ(monitor.view.size(), 3u);
  expect_matches_server(*group, code);

  // The generated market's own trades on that code keep the sums right too.
  for (int i = 0; i < 400; ++i) generator_->step();
  const std::size_t expected = sum_server_trades(*server_, code, 1000).ids.size();
  ASSERT_TRUE(run_until([&] { return group->store().records().size() == expected; }));
  expect_matches_server(*group, code);
  mediator_.unsubscribe_time_sales(monitor);
  EXPECT_TRUE(server_->wait_for_subscriptions(7, 0, kWaitLimit));
  EXPECT_TRUE(reports_.empty());
}

TEST_F(TimeSalesTest, ACorrectionWithoutVolumeKeepsTheTradesLotsAndMovesTheTotalsByItsDifference) {
  const std::string code = generated(qv::SI).code;
  Recorder<TimeSalesMonitor> monitor;
  const TimeSalesSubscription key(code, {DAY, 1}, {}, {});
  ASSERT_TRUE(mediator_.subscribe_time_sales(key, monitor));
  auto* group = mediator_.time_sales_engine().find_group(key);
  ASSERT_TRUE(run_until([&] { return !monitor.calls.empty(); }));  // the empty snapshot

  reply(*group, {wire({field(20, 1LL), field(30, code), field(41, 1.25), field(42, 5000LL)}, 0),
                 wire({field(20, 2LL), field(30, code), field(41, 1.25), field(42, 5000LL)}, 0)});
  const auto& stored = group->store().records();
  EXPECT_DOUBLE_EQ(stored[1].cumulative_volume, 10);
  EXPECT_DOUBLE_EQ(stored[1].cumulative_value, 12500);
  EXPECT_DOUBLE_EQ(stored[1].average_price, 1.25);

  // The first trade's price is corrected; its volume stays 5 lots.
  reply(*group, {wire({field(20, 1LL), field(30, code), field(41, 1.45)}, 1)});
  EXPECT_DOUBLE_EQ(stored[0].volume, 5);
  EXPECT_DOUBLE_EQ(stored[0].value, 7250);
  EXPECT_DOUBLE_EQ(stored[0].cumulative_value, 7250);
  EXPECT_DOUBLE_EQ(stored[1].cumulative_volume, 10);
  EXPECT_DOUBLE_EQ(stored[1].cumulative_value, 13500);
  EXPECT_DOUBLE_EQ(stored[1].average_price, 1.35);
  EXPECT_DOUBLE_EQ(group->total_volume(), 10);
  EXPECT_DOUBLE_EQ(group->total_value(), 13500);

  // A cancellation takes its trade out of the totals; an unknown one changes nothing.
  reply(*group, {wire({field(20, 1LL), field(30, code)}, 2), wire({field(20, 77LL), field(30, code)}, 2),
                 wire({field(20, 78LL), field(30, code), field(42, 100LL)}, 1)});
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_DOUBLE_EQ(stored[0].cumulative_volume, 5);
  EXPECT_DOUBLE_EQ(stored[0].cumulative_value, 6250);
  EXPECT_DOUBLE_EQ(group->total_value(), 6250);

  // A record that cannot be parsed is skipped; the rest of its message is applied.
  reply(*group, {wire({field(20, 3LL), field(30, code), field(18, std::string("20261399000000"))}, 0),
                 wire({field(20, 4LL), field(30, code), field(41, 2.0), field(42, 1000LL)}, 0)});
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].id, 4);
  EXPECT_DOUBLE_EQ(group->total_volume(), 6);
}

TEST_F(TimeSalesTest, ALotUnitOfZeroCountsAsOneAndTheQueryFollowsTheKey) {
  const std::string code = generated(qv::SI).code;
  auto* cached = mediator_.instrument_engine().find_group(code);
  ASSERT_NE(cached, nullptr);
  cached->record().lot_unit = 0;
  TimeSalesMonitorGroup group(TimeSalesSubscription(code, {DAY, 1}, {}, {}),
                              &mediator_.instrument_engine());
  EXPECT_EQ(group.lot_unit(), 1);
  const TimeSalesRecord r =
      group.parse_record(wire({field(20, 1LL), field(30, code), field(41, 2.0), field(42, 300LL)}, 0));
  EXPECT_DOUBLE_EQ(r.volume, 300);
  EXPECT_DOUBLE_EQ(r.average_price, 2);

  struct Row {
    const char* name;
    bool filter;
    std::string data;
    std::vector<int> fields;
  };
  for (const Row& row :
       {Row{"real time", false, testing::data_bits({0, 1}),
            {20, 30, 41, 42, 18, 43, 17, 203, 204, 49}},
        Row{"delayed", false, testing::data_bits({0, 1, 2}), {20, 30, 41, 42, 18, 43, 17, 49}},
        Row{"filter", true, testing::data_bits({0, 1}), {20, 30, 41, 42, 18, 43, 17, 203, 204}}}) {
    SCOPED_TRACE(row.name);
    UserPrivileges::instance().SetPrivileges("", row.data, "");
    TimeSalesSubscription key(code, {DAY, 1}, {}, {});
    if (row.filter) key.filter = qv::make_field_expr(41) > qv::make_double_expr(1.0);
    struct Probe : TimeSalesMonitorGroup {
      using TimeSalesMonitorGroup::TimeSalesMonitorGroup;
      using TimeSalesMonitorGroup::make_query;
    } probe(key);
    const qv::Query query = probe.make_query(key);
    std::string expected = "<Query><Subscribe><Return>";
    for (int id : row.fields) expected += "<FieldID>" + std::to_string(id) + "</FieldID>";
    expected += "</Return><Domain>7</Domain><Where>";
    expected += row.filter ? "<GT><FieldID>41</FieldID><DblVal>1</DblVal></GT>"
                           : "<EQ><FieldID>30</FieldID><StrVal>" + code + "</StrVal></EQ>";
    expected += "</Where></Subscribe></Query>";
    EXPECT_EQ(qv::QueryTranslator().translate(query)->get_content(), expected);
  }
}

// The store finds every trade at its place through any mix of deletes: the
// oldest (the feed's window moving on, many times over), one in the middle,
// the newest, an id two codes share (a filter's trades); each step is checked
// against a plain list of the trades.
TEST(TimeSalesStoreTest, FindsEveryTradeAtItsPlaceThroughManyDeletes) {
  TimeSalesStore store;
  std::vector<TimeSalesRecord> model;
  std::mt19937 random(7);
  std::int64_t next_id = 1;
  const auto add = [&] {
    TimeSalesRecord trade;
    // Every fifth trade reuses an id of another code.
    const bool shared = next_id % 5 == 0;
    trade.id = shared ? next_id - 1 : next_id;
    trade.code = shared ? "B.SI" : "A.SI";
    trade.price = static_cast<double>(next_id++);
    store.append(trade);
    model.push_back(trade);
  };
  const auto remove = [&](std::size_t at) {
    const auto it = store.find(model[at]);
    ASSERT_TRUE(store.holds(it));
    store.erase(it);
    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
  };
  const auto expect_matches_model = [&] {
    ASSERT_EQ(store.records().size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
      SCOPED_TRACE(i);
      const auto it = store.find(model[i]);
      ASSERT_TRUE(store.holds(it));
      EXPECT_EQ(store.position(it), i);
      EXPECT_EQ(it->price, model[i].price);
      EXPECT_EQ(store.at(i)->price, model[i].price);
    }
    TimeSalesRecord gone;
    gone.id = next_id + 100;
    gone.code = "A.SI";
    EXPECT_FALSE(store.holds(store.find(gone)));
  };
  for (int i = 0; i < 50; ++i) add();
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(step);
    add();
    switch (step % 10) {
      case 3:
        remove(std::uniform_int_distribution<std::size_t>(1, model.size() - 2)(random));
        break;
      case 7:
        remove(model.size() - 1);
        break;
      default:
        remove(0);
    }
    if (step % 50 == 0 || step > 590) expect_matches_model();
  }
  // Emptied and filled again, positions start afresh.
  while (!model.empty()) remove(0);
  expect_matches_model();
  for (int i = 0; i < 5; ++i) add();
  remove(2);
  expect_matches_model();
  store.clear();
  model.clear();
  add();
  expect_matches_model();
}

}  // namespace
}  // namespace data_module
