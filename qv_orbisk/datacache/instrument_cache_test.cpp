/*
 * Checks the instrument cache from three sides: how a live reply is parsed into a record and told
 * to monitors, how the start-up load fills the cache, and what a live subscription asks and
 * delivers. The first tests build replies by hand with wire() and field() and talk to no server.
 * Those on InstrumentCacheTest run the mediator against a server with generated lists for SI and
 * MY. That fixture leaves the mediator untold of the login, so a test calls load_instruments() or
 * on_connection_status(7) itself when it needs names or live data. Later answers are waited for
 * with run_until().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/query_translator.h"
#include "peers/data_server/instrument_lists.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/session/user_privileges.h"

namespace data_module {
namespace {

using testing::data_bits;
using testing::kWaitLimit;

// ---------------------------------------------------------------------------
// The record and its live parse.

qv::Records::Record wire(std::vector<qv::Records::Field> fields, int action = 1) {
  // The action becomes the record's kind: the tests below send 0 for an insert, 1 for an update
  // and 2 for a delete. The parse tests leave it at 1.
  qv::Records::Record record;
  record.kind = action;
  record.fields = std::move(fields);
  return record;
}

// The value keeps the type its caller writes, so 2.0, 5000LL and std::string("NULL") reach the
// parser as different kinds of FieldValue.
qv::Records::Field field(int id, qv::FieldValue value) {
  return {qv::FieldID(id), std::move(value)};
}

// Worked from a last price of 2: times 1000000 shares it is a market cap of 2, counted in
// millions; over an EPS of 0.25 it is a PE of 8; a dividend of 0.1 is a yield of 5 percent. The
// day's high of 12 lifts the 52-week high from 10, and a bid of 5000 in lots of 1000 is a size of
// 5.
TEST(InstrumentRecord, ALiveReplyOverwritesItsFieldsAndRecomputesTheDerivedValues) {
  InstrumentMonitorGroup group("ABC.SI");
  Instrument& r = group.record();
  r.code = "ABC.SI";
  r.issued_shares = 1000000;
  r.eps = 0.25;
  r.dividend = 0.1;
  r.rolling_pe = 7;
  r.week52_high = 10;
  r.lot_unit = 1000;
  r.status = "T";
  // The text NULL in field 33 counts as no value, which is why the status set above is still "T"
  // afterwards.
  const Instrument parsed =
      group.parse_record(wire({field(41, 2.0), field(82, 12.0), field(83, 1.0), field(75, 5000LL),
                               field(33, std::string("NULL"))}));
  EXPECT_DOUBLE_EQ(parsed.market_cap, 2);
  EXPECT_DOUBLE_EQ(parsed.pe, 8);
  EXPECT_DOUBLE_EQ(parsed.dividend_yield, 5);
  EXPECT_DOUBLE_EQ(parsed.rolling_pe, 7);  // no rolling EPS: kept
  EXPECT_DOUBLE_EQ(parsed.week52_high, 12);
  EXPECT_DOUBLE_EQ(parsed.week52_low, 0);  // zero stays zero
  EXPECT_DOUBLE_EQ(parsed.bid_size, 5);
  EXPECT_EQ(parsed.status, "T");
  EXPECT_EQ(group.record().last_price, 2.0);  // parsed in place
  // Blanks around a status are trimmed before it is stored.
  EXPECT_EQ(group.parse_record(wire({field(33, std::string("  H  "))})).status, "H");
}

// The type decides before the market does: QX and X have six decimals anywhere, so XYZ.SI gets
// 1000000 and not the 1000 of SI. Type S falls back on the market, which is 10000 for MD and 1000
// for SI.
TEST(InstrumentRecord, PriceScaleFollowsTypeAndMarket) {
  struct Row {
    const char* code;
    const char* type;
    double scale;
  };
  for (const Row& row : {Row{"EUR.MD", "QX", 1000000}, Row{"FUT.MD", "S", 10000},
                         Row{"ABC.SI", "S", 1000}, Row{"XYZ.SI", "X", 1000000}}) {
    Instrument r(row.type);
    r.code = row.code;
    EXPECT_EQ(price_scale(r), row.scale) << row.code;
  }
}

// The first insert is told as kind 3, a complete set, and the update after it as kind 1. The
// delete and the update behind it reach no monitor, though the record itself still takes the price
// 4. The next insert is told again, as kind 0.
TEST(InstrumentRecord, AnUpdateAfterADeleteNotifiesNobodyUntilTheNextInsert) {
  struct Recorder : InstrumentMonitor {
    void on_records(const_iterator first, const_iterator last, int kind) override {
      kinds.push_back(kind);
      // A set can be told with no records in it, so the first one is read only when the range is
      // not empty.
      if (first != last) price = first->last_price;
    }
    std::vector<int> kinds;
    double price = 0;
  };
  Engine<InstrumentMonitorGroup> engine;
  Recorder monitor;
  engine.register_monitor("ABC.XX", monitor);  // a market that is not active: nothing sent
  auto* group = engine.find_group("ABC.XX");
  engine.refresh();
  // Hands the group a one-record reply directly, since no query goes out for this code.
  auto reply = [&](int action, double price) {
    auto records = std::make_shared<qv::Records>();
    records->items.push_back(wire({field(41, price)}, action));
    group->on_query_result(qv::AsyncQueryResult(false, false, true, records));
  };
  reply(0, 1.0);
  reply(1, 2.0);
  reply(2, 3.0);
  reply(1, 4.0);
  EXPECT_EQ(monitor.kinds, (std::vector<int>{3, 1}));
  EXPECT_EQ(group->record().last_price, 4.0);
  reply(0, 5.0);
  EXPECT_EQ(monitor.kinds, (std::vector<int>{3, 1, 0}));
  EXPECT_EQ(monitor.price, 5.0);
}

// The mediator is given a function that starts its timer and returns a handle to it. This one
// keeps the tick for the test to fire by hand, and the weak pointer shows whether the mediator
// still holds the handle.
TEST(DataMediatorTick, TheStartedTickServesNewMonitorsUntilTheMediatorGoes) {
  std::chrono::milliseconds period{0};
  std::function<void()> tick;
  auto handle = std::make_shared<int>(0);
  std::weak_ptr<int> running = handle;
  struct Recorder : InstrumentMonitor {
    void on_records(const_iterator, const_iterator, int kind) override { kinds.push_back(kind); }
    std::vector<int> kinds;
  };
  Recorder monitor;
  {
    CDataMediator mediator([&](std::chrono::milliseconds p, std::function<void()> t) {
      period = p;
      tick = std::move(t);
      // The handle is moved out, so the mediator becomes its owner. A copy left in the test would
      // keep it alive and the last check could not pass.
      return std::shared_ptr<void>(std::move(handle));
    });
    EXPECT_EQ(period, std::chrono::milliseconds(1000));
    ASSERT_TRUE(mediator.subscribe_instrument("ABC.XX", monitor));  // inactive market: nothing sent
    EXPECT_TRUE(monitor.kinds.empty());
    mediator.on_connection_status(7);  // online; still awaiting its first snapshot
    auto* group = mediator.instrument_engine().find_group("ABC.XX");
    group->set_awaiting_first_snapshot(false);  // no reply comes for an inactive market
    tick();
    EXPECT_EQ(monitor.kinds, std::vector<int>{3});  // the (empty) store as a complete set
    // The monitor has had its complete set and nothing has changed since, so a second tick adds no
    // call.
    tick();
    EXPECT_EQ(monitor.kinds.size(), 1u);
    EXPECT_FALSE(running.expired());
  }
  EXPECT_TRUE(running.expired());  // the tick ends with the mediator
}

// ---------------------------------------------------------------------------
// The cache against the stand-in: a few hundred instruments in two markets.

constexpr int kSiCount = 300;
// Counted within the 300 SI instruments, not on top of them. Number 3 is one of the indices and
// number 42 is a stock, which the tests below rely on.
constexpr int kSiIndices = 10;
constexpr int kMyCount = 200;

// Logged in, but the mediator not yet told: each test loads the cache itself.
class InstrumentCacheTest : public testing::MediatorTest {
 protected:
  // Bits 0 and 1 give the rights for SI, 16 and 17 those for MY. HK is in the table without rights
  // and with a 0 where the others have a 1, so the load passes over it. The units 1000 and 100
  // come back as lot units in the tests.
  void SetUp() override {
    MediatorTest::SetUp();
    peers::add_instrument_lists(*server_, {{"SI", kSiCount, kSiIndices}, {"MY", kMyCount, 0}});
    go_live({.data_privileges = data_bits({0, 1, 16, 17}),
             .markets = {MarketInfo(qv::SI, "SGX", "Singapore", "si", "SGX_EXCH", 1000, 1),
                         MarketInfo(qv::MY, "KLSE", "Malaysia", "my", "KLSE_EXCH", 100, 1),
                         MarketInfo(qv::HK, "HKEX", "Hong Kong", "hk", "HK_EXCH", 500, 0)},
             .online = false});
  }

  bool loaded(int market) const {
    return MarketSettings::instance().find_market(market).is_loaded() != 0;
  }
};

// Names are there as soon as load_instruments() returns, since they are waited for; details are
// only asked for by then and need run_until().
TEST_F(InstrumentCacheTest, StartUpLoadsTheNamesOfEveryActiveMarketAndThenTheirDetails) {
  ASSERT_TRUE(mediator_.load_instruments());
  InstrumentEngine& cache = mediator_.instrument_engine();
  EXPECT_TRUE(loaded(qv::SI));
  EXPECT_TRUE(loaded(qv::MY));
  const auto si = cache.get_instruments_of_market(qv::SI);
  ASSERT_EQ(si.size(), static_cast<std::size_t>(kSiCount));
  EXPECT_TRUE(std::is_sorted(si.begin(), si.end(), [](const auto& a, const auto& b) {
    return a.short_name < b.short_name;
  }));
  EXPECT_EQ(cache.get_instruments_of_market(qv::MY).size(), static_cast<std::size_t>(kMyCount));
  EXPECT_EQ(cache.get_instruments_of_market(qv::ALL_MARKETS).size(),
            static_cast<std::size_t>(kSiCount + kMyCount));
  // A type is matched exactly, while "UN" lets any type through: 10 indices against all 300
  // instruments of SI.
  EXPECT_EQ(cache.get_codes_of_market(qv::SI, "I").size(), static_cast<std::size_t>(kSiIndices));
  EXPECT_EQ(cache.get_codes_of_market(qv::SI, "UN").size(), static_cast<std::size_t>(kSiCount));
  EXPECT_TRUE(cache.get_codes_of_market(qv::HK, "UN").empty());

  // The generated EPS is the instrument's number plus one, so 43 for number 42 proves that the
  // details reached the right record.
  const std::string stock = peers::generated_instrument_code("SI", 42);
  // The details come later, on this thread.
  ASSERT_TRUE(run_until([&] { return cache.get_instrument(stock).eps == 43; }));
  ASSERT_TRUE(run_until([&] {
    return cache.get_instrument(peers::generated_instrument_code("MY", 7)).issued_shares == 1000000;
  }));
  EXPECT_TRUE(reports_.empty());
}

// The lot units show the two paths of the load: a stock gets its market's unit, 1000 for SI and
// 100 for MY, while an index keeps the default of 1. An unknown code gives the "UN" record with
// the same defaults and no names.
TEST_F(InstrumentCacheTest, GetInstrumentCopiesTheCachedRecordOrTheUnknownOne) {
  ASSERT_TRUE(mediator_.load_instruments());
  const InstrumentEngine& cache = mediator_.instrument_engine();
  struct Row {
    std::string code;
    const char* type;
    const char* short_name;
    int lot_unit;
    bool known;
  };
  const std::string index = peers::generated_instrument_code("SI", 3);
  const std::string si = peers::generated_instrument_code("SI", 42);
  const std::string my = peers::generated_instrument_code("MY", 42);
  for (const Row& row :
       {Row{si, "S", "SI0042.SI", 1000, true}, Row{my, "S", "MY0042.MY", 100, true},
        Row{index, "I", "SI0003.SI Name", 1, true},  // short name from the full one
        Row{"NOPE.SI", "UN", "", 1, false},
        Row{"si0042.si", "UN", "", 1, false}}) {  // codes match case-sensitively
    SCOPED_TRACE(row.code);
    const Instrument r = cache.get_instrument(row.code);
    EXPECT_EQ(r.type, row.type);
    EXPECT_EQ(r.short_name, row.short_name);
    EXPECT_EQ(r.lot_unit, row.lot_unit);
    EXPECT_EQ(r.board_lot, 1);
    EXPECT_EQ(cache.has_instrument(row.code), row.known);
  }
  // The session's privileges learn types through the same look-up.
  EXPECT_EQ(cache.get_instrument(index).currency, "CUR");
}

TEST_F(InstrumentCacheTest, AMarketWhoseListQueryFailedIsNotMarkedLoaded) {
  server_->refuse_domain(0, "Lists unavailable");
  // Still true, because a refused query is not an exception: it only makes load_market_names()
  // return false for that market. The loaded marks are what tell the failure.
  EXPECT_TRUE(mediator_.load_instruments());
  EXPECT_FALSE(loaded(qv::SI));
  EXPECT_FALSE(loaded(qv::MY));
  EXPECT_FALSE(MarketSettings::instance().all_active_markets_loaded());
  EXPECT_EQ(
      mediator_.instrument_engine().get_instrument(peers::generated_instrument_code("SI", 1)).type,
      "UN");
  EXPECT_FALSE(reports_.empty());  // the failures went to the error log
  // No details were asked for the markets without names: a details query
  // sent now is answered after any sent before it.
  qv::Query details(qv::SI);
  details.select({qv::FieldID(30)}).domain(4);
  // Only domain 0 is refused, so this details query does get an answer. Running the pending work
  // after it would deliver any earlier details reply, and such a reply would have created groups.
  EXPECT_FALSE(QueryPump::instance().pump_sync_run(details)->empty());
  dispatcher_->RunPending();
  EXPECT_TRUE(mediator_.instrument_engine().groups().empty());
}

// Without its bit 16, MY is put off by load_all_markets() and answered through on_market_names(),
// which marks it loaded, tells the listeners and then asks for its details. SI still loads in the
// call itself.
TEST_F(InstrumentCacheTest, ALateMarketIsLoadedAfterwardsAndItsListenersAreTold) {
  // Market MY has delayed data only: its names come asynchronously.
  UserPrivileges::instance().SetPrivileges("", data_bits({0, 1, 18}), "");
  struct Listener : InstrumentListener {
    void on_instruments_loaded(int market) override { heard.push_back(market); }
    std::vector<int> heard;
  };
  Listener listener;
  InstrumentEngine& cache = mediator_.instrument_engine();
  cache.attach(&listener);
  cache.attach(&listener);  // once in the list
  ASSERT_TRUE(mediator_.load_instruments());
  EXPECT_TRUE(loaded(qv::SI));
  EXPECT_FALSE(loaded(qv::MY));
  ASSERT_TRUE(run_until([&] { return listener.heard.size() == 2; }));
  // SI is not heard, as the names that are waited for are loaded without telling listeners. MY
  // completes the active markets, so the notice for all of them follows in the same step.
  EXPECT_EQ(listener.heard, (std::vector<int>{qv::MY, qv::ALL_MARKETS}));
  EXPECT_EQ(cache.get_instrument(peers::generated_instrument_code("MY", 5)).lot_unit, 100);
  EXPECT_TRUE(cache.empty());  // every listener hears 2046 once
  // Details of a late market are asked for only after its names have arrived, hence the second
  // wait. Number 5 has an EPS of 6.
  ASSERT_TRUE(run_until(
      [&] { return cache.get_instrument(peers::generated_instrument_code("MY", 5)).eps == 6; }));
}

// ---------------------------------------------------------------------------
// Live instruments through the mediator.

TEST_F(InstrumentCacheTest, ALiveSubscriptionAsksTheFieldsItsMarketAndTheRightsOfTheMomentGive) {
  struct Row {
    const char* name;
    std::string data;
    std::string code;
    std::vector<int> fields;
  };
  const std::string si = peers::generated_instrument_code("SI", 1);
  const std::string my = peers::generated_instrument_code("MY", 1);
  // Used as the first and the last row. The row between them has the same code without rights, so
  // a field list kept from an earlier call would show up as a wrong query.
  const Row with_quotes{"SI with quotes",
                        data_bits({0, 1}),
                        si,
                        {33, 26, 71, 35, 81, 41, 44, 47, 70, 82, 83, 80, 75, 77, 74, 76, 91, 90}};
  // Opens the protected query builders to the test and takes over the group's constructor.
  struct Probe : InstrumentMonitorGroup {
    using InstrumentMonitorGroup::fill_query;
    using InstrumentMonitorGroup::InstrumentMonitorGroup;
    using InstrumentMonitorGroup::make_query;
  };
  // One group per code, asked again and again as a list asks it; each
  // subscription is also written over the group's last one, cancelled, as
  // a code that comes back subscribes again.
  std::map<std::string, std::unique_ptr<Probe>> probes;
  std::map<std::string, qv::Query> last_queries;
  // The same market right after with other rights, and back: each query
  // asks what the rights give when it is made.
  for (const Row& row :
       {with_quotes,
        Row{"SI without rights",
            data_bits({}),
            si,
            {33, 26, 71, 35, 81, 41, 44, 47, 70, 82, 83, 80}},
        Row{"MY with quotes", data_bits({16}), my, {33, 26, 71, 35, 81, 41, 44,  47,  70, 82,
                                                    83, 80, 75, 77, 74, 76, 188, 189, 91, 90}},
        with_quotes}) {
    SCOPED_TRACE(row.name);
    UserPrivileges::instance().SetPrivileges("", row.data, "");
    auto& probe = probes[row.code];
    if (!probe) probe = std::make_unique<Probe>(row.code);
    // The whole text is compared, so the order of the fields counts as well as their presence.
    // Without rights the 12 basic fields remain; SI with quotes adds six, and MY also has 188 and
    // 189.
    std::string expected = "<Query><Subscribe><Return>";
    for (int id : row.fields) expected += "<FieldID>" + std::to_string(id) + "</FieldID>";
    expected += "</Return><Domain>0</Domain><Where><EQ><FieldID>30</FieldID><StrVal>" + row.code +
                "</StrVal></EQ></Where></Subscribe></Query>";
    // try_emplace() leaves a query that is already there, so a code that comes back in a later row
    // is written over its own cancelled query.
    qv::Query& last = last_queries.try_emplace(row.code, qv::ALL_MARKETS).first->second;
    // The second round meets the where clause that the first one built and a query that has been
    // cancelled, and has to give the same text.
    for (int again = 0; again < 2; ++again) {
      EXPECT_EQ(qv::QueryTranslator().translate(probe->make_query(row.code))->get_content(),
                expected);
      probe->fill_query(row.code, last);
      EXPECT_EQ(qv::QueryTranslator().translate(last)->get_content(), expected);
      last.unsubscribe();
    }
  }
  // A market that is not active sends nothing, also over a cancelled query.
  Probe inactive("ZZ9.XX");
  // Asked for an SI code, even this group gives a filled query. That leaves fill_query() something
  // to clear when it is then called with the group's own inactive code.
  qv::Query last = inactive.make_query(si);
  ASSERT_FALSE(last.nodes().empty());
  last.unsubscribe();
  inactive.fill_query(inactive.key(), last);
  EXPECT_TRUE(last.nodes().empty());
  EXPECT_TRUE(inactive.make_query(inactive.key()).nodes().empty());
}

// Keeps each told record as its kind and last price. A call without records is kept with a price
// of -1, so that it cannot pass unnoticed.
struct QuoteRecorder : InstrumentMonitor {
  void on_records(const_iterator first, const_iterator last, int kind) override {
    for (auto it = first; it != last; ++it) seen.push_back({kind, it->last_price});
    if (first == last) seen.push_back({kind, -1});
  }
  std::vector<std::pair<int, double>> seen;
};

// Follows one code through subscribe, update, loss, login and unsubscribe. Both monitors hang on
// the same group, so the server counts one subscription for the two.
TEST_F(InstrumentCacheTest, MonitorsOfOneCodeShareOneSubscriptionAcrossALossAndALogin) {
  ASSERT_TRUE(mediator_.load_instruments());
  mediator_.on_connection_status(7);
  const std::string code = peers::generated_instrument_code("SI", 11);
  // The record is on the server before anyone subscribes, so 1.5 arrives as the snapshot and not
  // as an update.
  server_->upsert_record(0, {{30, code}, {41, 1.5}});
  QuoteRecorder first;
  QuoteRecorder second;
  ASSERT_TRUE(mediator_.subscribe_instrument(code, first));
  ASSERT_TRUE(mediator_.subscribe_instrument(code, second));
  ASSERT_TRUE(server_->wait_for_subscriptions(0, 1, kWaitLimit));
  auto* group = mediator_.instrument_engine().find_group(code);
  // The timer is called only once the store is valid; both monitors then get the complete set as
  // their first and only entry.
  ASSERT_TRUE(run_until([&] { return group->store().valid(); }));
  mediator_.on_timer();
  const std::vector<std::pair<int, double>> snapshot = {{3, 1.5}};
  EXPECT_EQ(first.seen, snapshot);
  EXPECT_EQ(second.seen, snapshot);
  EXPECT_EQ(server_->subscription_count(0), 1u);

  server_->upsert_record(0, {{30, code}, {41, 2.5}});
  ASSERT_TRUE(run_until([&] { return second.seen.size() == 2; }));
  EXPECT_EQ(first.seen.back(), (std::pair<int, double>{1, 2.5}));

  // A loss stops nothing and tells nobody: the subscription goes on. The
  // login after it starts the subscription again and the monitors get a
  // complete set.
  mediator_.on_connection_status(0);
  EXPECT_FALSE(group->online());
  EXPECT_EQ(first.seen.size(), 2u);
  server_->upsert_record(0, {{30, code}, {41, 3.5}});
  ASSERT_TRUE(run_until([&] { return first.seen.back() == std::pair<int, double>{1, 3.5}; }));
  mediator_.on_connection_status(7);
  // The last entry was an update of kind 1, so a 3 at the back can only come from the set sent
  // after the login.
  ASSERT_TRUE(run_until([&] { return !first.seen.empty() && first.seen.back().first == 3; }));
  EXPECT_EQ(first.seen.back().second, 3.5);
  // The restart replaces the subscription and does not add one: the count settles at 1 again.
  ASSERT_TRUE(server_->wait_for_subscriptions(0, 1, kWaitLimit));

  mediator_.unsubscribe_instrument(first);
  mediator_.unsubscribe_instrument(second);
  // The server's subscription ends once neither monitor is left.
  EXPECT_TRUE(server_->wait_for_subscriptions(0, 0, kWaitLimit));
  EXPECT_EQ(first.registration_id(), 0);
}

}  // namespace
}  // namespace data_module
