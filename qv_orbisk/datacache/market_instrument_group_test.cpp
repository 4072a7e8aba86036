// The whole-market group: live against the stand-in's generated market, and
// fed by hand through the live group.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/query_translator.h"
#include "peers/data_server/domain_table.h"
#include "qv_orbisk/datacache/instrument_group_statements.h"
#include "qv_orbisk/datacache/instrument_group_monitors.h"
#include "qv_orbisk/datacache/market_data_test_fixture.h"

namespace data_module {
namespace {

using testing::field;
using testing::Recorder;
using testing::reply;
using testing::wire;

class MarketInstrumentTest : public testing::MarketDataTest {
 protected:
  // Subscribes the monitor to the market and waits until its view holds
  // every generated instrument of the market. The stand-in sends a snapshot
  // two records a message: the first is the complete set, the rest follow
  // as new records.
  MarketInstrumentMonitorGroup& follow(qv::Market market, Recorder<MarketInstrumentMonitor>& m) {
    EXPECT_TRUE(mediator_.subscribe_market_instrument(market, m));
    EXPECT_TRUE(run_until([&] {
      for (const auto& g : generator_->instruments()) {
        if (g.market != market) continue;
        if (std::none_of(m.view.begin(), m.view.end(),
                         [&](const Instrument& r) { return r.code == g.code; })) {
          return false;
        }
      }
      return true;
    }));
    return *mediator_.market_instrument_engine().find_group(market);
  }

  static std::vector<std::string> codes(const std::deque<Instrument>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.code);
    return out;
  }
};

TEST_F(MarketInstrumentTest, SnapshotAsACompleteSetThenEachTradeAtOnceMerged) {
  Recorder<MarketInstrumentMonitor> monitor;
  MarketInstrumentMonitorGroup& group = follow(qv::SI, monitor);
  ASSERT_EQ(monitor.calls[0].kind, 3);
  for (std::size_t i = 1; i < monitor.calls.size(); ++i) EXPECT_EQ(monitor.calls[i].kind, 0);
  EXPECT_EQ(codes(monitor.view), codes(group.store().records()));
  const auto& first = generated(qv::SI);
  const auto stored = group.store().find_code(first.code);
  ASSERT_TRUE(group.store().holds(stored));
  EXPECT_EQ(stored->short_name, first.short_name);
  EXPECT_EQ(stored->type, "S");
  EXPECT_DOUBLE_EQ(stored->last_price, first.price);
  const std::string full_name = stored->full_name;

  // Each generated trade of the market is told at once as one updated record.
  int told_trades = 0;
  for (int step = 0; step < 60 && told_trades < 3; ++step) {
    std::vector<long long> volumes;
    for (const auto& g : generator_->instruments()) volumes.push_back(g.volume);
    generator_->step();
    const auto& all = generator_->instruments();
    std::size_t traded = 0;
    while (traded < all.size() && all[traded].volume == volumes[traded]) ++traded;
    if (traded == all.size() || all[traded].market != qv::SI) continue;
    const auto& g = all[traded];
    SCOPED_TRACE(g.code);
    // The stand-in streams every market's rows of domain 0 to each
    // subscription; wait for this trade's own notification.
    const auto told_of = [&] {
      std::size_t n = 0;
      for (const auto& c : monitor.calls) n += c.kind == 1 && c.records.front().code == g.code;
      return n;
    };
    const std::size_t before = told_of();
    ASSERT_TRUE(run_until([&] { return told_of() > before; }));
    ASSERT_EQ(monitor.calls.back().kind, 1);
    ASSERT_EQ(monitor.calls.back().records.size(), 1u);
    const Instrument& told = monitor.calls.back().records.front();
    EXPECT_DOUBLE_EQ(told.last_price, g.price);
    EXPECT_DOUBLE_EQ(told.volume, static_cast<double>(g.volume));
    EXPECT_EQ(told.short_name, g.short_name);
    EXPECT_EQ(told.type, g.type);
    ++told_trades;
  }
  EXPECT_EQ(told_trades, 3);

  // A row that carries only its code and a price keeps the rest of the
  // stored record; a new row with a padded status and no type is stored
  // trimmed and as a stock.
  const std::size_t calls = monitor.calls.size();
  server_->upsert_record(0, {{30, first.code}, {33, std::string(" XD  ")}, {41, 12.5}});
  ASSERT_TRUE(run_until([&] { return monitor.calls.size() > calls; }));
  ASSERT_EQ(monitor.calls.back().kind, 1);
  const Instrument& merged = monitor.calls.back().records.front();
  EXPECT_DOUBLE_EQ(merged.last_price, 12.5);
  EXPECT_EQ(merged.status, "XD");
  EXPECT_EQ(merged.type, "S");
  EXPECT_EQ(merged.short_name, first.short_name);
  EXPECT_EQ(merged.full_name, full_name);
  EXPECT_DOUBLE_EQ(merged.prev_close, first.prev_close);
  server_->upsert_record(0, {{30, std::string("NEW.SI")}, {33, std::string("  CD ")}, {41, 1.0}});
  ASSERT_TRUE(run_until([&] { return monitor.calls.size() > calls + 1; }));
  ASSERT_EQ(monitor.calls.back().kind, 0);
  EXPECT_EQ(monitor.calls.back().records.front().status, "CD");
  EXPECT_EQ(monitor.calls.back().records.front().type, "S");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(MarketInstrumentTest, UpdatesFindTheFirstOfTwoEqualCodesInStoreOrder) {
  Recorder<MarketInstrumentMonitor> monitor;
  MarketInstrumentMonitorGroup& group = follow(qv::SI, monitor);
  const std::size_t before = group.store().records().size();
  // Two inserts of one code are both kept, in order; one message, one range.
  reply(group, {wire({field(30, std::string("DUP.SI")), field(41, 1.0), field(42, 300LL)}, 0),
                wire({field(30, std::string("DUP.SI")), field(41, 2.0)}, 0)});
  ASSERT_EQ(monitor.calls.back().kind, 0);
  ASSERT_EQ(monitor.calls.back().records.size(), 2u);
  EXPECT_DOUBLE_EQ(monitor.calls.back().records.front().last_volume, 300);
  const auto& records = group.store().records();
  ASSERT_EQ(records.size(), before + 2);

  // Two updates in one message: two notifications in order, both on the first.
  std::size_t calls = monitor.calls.size();
  reply(group, {wire({field(30, std::string("DUP.SI")), field(41, 3.0)}, 1),
                wire({field(30, std::string("DUP.SI")), field(83, 0.5)}, 1),
                wire({field(30, std::string("NONE.SI")), field(41, 9.0)}, 1)});  // dropped
  ASSERT_EQ(monitor.calls.size(), calls + 2);
  EXPECT_DOUBLE_EQ(monitor.calls[calls].records.front().last_price, 3.0);
  EXPECT_DOUBLE_EQ(monitor.calls[calls + 1].records.front().last_price, 3.0);
  EXPECT_DOUBLE_EQ(monitor.calls[calls + 1].records.front().low_price, 0.5);
  EXPECT_DOUBLE_EQ(records[before].last_price, 3.0);
  EXPECT_DOUBLE_EQ(records[before + 1].last_price, 2.0);

  // A value that does not convert skips that record (the group logs it) and
  // leaves the stored record as it was.
  calls = monitor.calls.size();
  EXPECT_NO_THROW(reply(group, {wire({field(30, std::string("DUP.SI")), field(41, 4.0),
                                      field(42, 1e30)},
                                     1)}));
  EXPECT_EQ(monitor.calls.size(), calls);
  EXPECT_DOUBLE_EQ(records[before].last_price, 3.0);

  // A delete removes the first and is told with what it carried; the second
  // is then the one found.
  reply(group, {wire({field(30, std::string("DUP.SI"))}, 2)});
  ASSERT_EQ(monitor.calls.back().kind, 2);
  EXPECT_DOUBLE_EQ(monitor.calls.back().records.front().last_price, 0);
  ASSERT_EQ(records.size(), before + 1);
  reply(group, {wire({field(30, std::string("DUP.SI")), field(44, 1.5)}, 1)});
  EXPECT_DOUBLE_EQ(monitor.calls.back().records.front().last_price, 2.0);
  EXPECT_DOUBLE_EQ(records[before].open_price, 1.5);
  // Records stored before the delete are still found at their new places.
  const auto& first = generated(qv::SI);
  reply(group, {wire({field(30, first.code), field(41, 7.0)}, 1)});
  EXPECT_EQ(monitor.calls.back().records.front().code, first.code);
  EXPECT_DOUBLE_EQ(group.store().find_code(first.code)->last_price, 7.0);
}

TEST_F(MarketInstrumentTest, TheFieldListFollowsTheUsersRightsForTheMarket) {
  // The fixture's user has real-time data of SI and MY, nothing of market 5.
  Recorder<MarketInstrumentMonitor> si, md;
  ASSERT_TRUE(mediator_.subscribe_market_instrument(qv::SI, si));
  ASSERT_TRUE(mediator_.subscribe_market_instrument(qv::MD, md));
  ASSERT_TRUE(run_until([&] { return !si.calls.empty() && !md.calls.empty(); }));
  const auto sent = [&](qv::Market market) {
    const auto* group = mediator_.market_instrument_engine().find_group(market);
    return qv::QueryTranslator().translate(group->current_query())->get_content();
  };
  const auto expected = [](qv::Market market, MarketFieldRights rights) {
    return qv::QueryTranslator()
        .translate(market_instrument_subscription(market, rights))
        ->get_content();
  };
  EXPECT_EQ(sent(qv::SI), expected(qv::SI, {true, true}));
  EXPECT_EQ(sent(qv::MD), expected(qv::MD, {false, false}));
  EXPECT_EQ(md.calls[0].kind, 3);
}

}  // namespace
}  // namespace data_module
