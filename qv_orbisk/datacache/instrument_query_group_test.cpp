#include "qv_orbisk/datacache/instrument_query_group.h"

#include <gtest/gtest.h>

#include "peers/data_server/domain_table.h"
#include "qv_orbisk/datacache/market_data_test_fixture.h"

namespace data_module {
namespace {

using testing::kWaitLimit;
using testing::Recorder;
using testing::reply;

class InstrumentQueryTest : public testing::MarketDataTest {
 protected:
  // The most active stocks of the market (of every market for 2046), ranked
  // directly from the server's quotes: volume first, the code breaking ties;
  // at most 40.
  std::vector<std::string> most_active(int market) {
    struct Entry {
      std::string code;
      long long volume;
    };
    std::vector<Entry> entries;
    const std::string suffix = "." + qv::market_code(static_cast<qv::Market>(market));
    for (const auto& row : server_->records(0)) {
      const auto* type = peers::find_field(row, 36);
      if (!type || qv::field_value_to_string(*type) != "S") continue;
      const std::string code = qv::field_value_to_string(*peers::find_field(row, 30));
      if (market != qv::ALL_MARKETS && (code.size() < suffix.size() ||
                                        code.compare(code.size() - suffix.size(), suffix.size(), suffix))) {
        continue;
      }
      const auto* volume = peers::find_field(row, 81);
      entries.push_back({code, volume ? qv::field_value_to_int64(*volume) : 0});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
      return x.volume != y.volume ? x.volume > y.volume : x.code < y.code;
    });
    std::vector<std::string> codes;
    for (const Entry& e : entries) {
      if (codes.size() < 40) codes.push_back(e.code);
    }
    return codes;
  }

  // The stand-in may answer a market's list from every market's rows or
  // from that market's own: either ranking is right.
  bool ranked_as_server(const std::deque<InstrumentQueryRecord>& list, int market) {
    const std::vector<std::string> got = codes(list);
    return got == most_active(market) || got == most_active(qv::ALL_MARKETS);
  }

  static std::vector<std::string> codes(const std::deque<InstrumentQueryRecord>& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.code);
    return out;
  }
};

TEST_F(InstrumentQueryTest, ARankedListReachesItsMonitorsWholeAtEveryChange) {
  // A morning of trading before the list opens: the top list holds only
  // counters that traded.
  for (int i = 0; i < 600; ++i) generator_->step();
  const InstrumentQuerySubscription key("_TOP_A_STOCKS.SI", kMarketList);
  Recorder<InstrumentQueryMonitor> first;
  Recorder<InstrumentQueryMonitor> second;
  ASSERT_TRUE(mediator_.subscribe_instrument_query(key, first));
  ASSERT_TRUE(mediator_.subscribe_instrument_query(key, second));
  ASSERT_TRUE(run_until([&] { return !first.calls.empty() && !second.calls.empty(); }));
  EXPECT_TRUE(ranked_as_server(first.view, qv::SI));
  const std::size_t members = first.view.size();
  ASSERT_GT(members, 10u);

  // Trades move the ranking; every list that arrives is the whole list, and
  // the last one is the ranking as it now stands.
  for (int i = 0; i < 300; ++i) generator_->step();
  const std::vector<std::string> own_market = most_active(qv::SI);
  const std::vector<std::string> every_market = most_active(qv::ALL_MARKETS);
  const auto settled = [&](const std::deque<InstrumentQueryRecord>& list) {
    const std::vector<std::string> got = codes(list);
    return got == own_market || got == every_market;
  };
  ASSERT_TRUE(run_until([&] { return settled(first.view) && settled(second.view); }));
  EXPECT_GT(first.calls.size(), 2u);
  for (const auto& call : first.calls) {
    EXPECT_EQ(call.kind, kCompleteSet);
    EXPECT_EQ(call.records.size(), members);
  }
  EXPECT_EQ(first.calls.size(), second.calls.size());

  mediator_.unsubscribe_instrument_query(first);
  mediator_.unsubscribe_instrument_query(second);
  EXPECT_TRUE(server_->wait_for_subscriptions(0, 0, kWaitLimit));
  EXPECT_TRUE(reports_.empty());
}

TEST_F(InstrumentQueryTest, ListsOfEveryKindAreAnsweredAndAnEmptiedListIsToldAsEmpty) {
  struct Row {
    InstrumentQuerySubscription key;
    bool empty;
  };
  const std::vector<Row> rows = {
      {{"_INDICES.SI", kIndexGroupList}, false},
      {{"_REM_ExDividend.MY", kCorporateActionList}, false},
      {{"_FA_LowestPE.MY", kFundamentalList}, false},
      {{"_A_COUNTERS.SI", kMarketList}, false},
      {{"_ALL_FUTURES.MD", kMarketList}, false},
      {{"S&P500_STOCKS", kMarketList}, false},
      {{"_TOP_A_BONDS.SI", kMarketList}, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key.name);
    Recorder<InstrumentQueryMonitor> monitor;
    ASSERT_TRUE(mediator_.subscribe_instrument_query(row.key, monitor));
    auto* group = mediator_.instrument_query_engine().find_group(row.key);
    if (row.empty) {
      EXPECT_TRUE(group->current_query().nodes().empty());
    } else {
      ASSERT_TRUE(run_until([&] { return !monitor.calls.empty(); }));
      EXPECT_FALSE(monitor.view.empty());
    }
    mediator_.unsubscribe_instrument_query(monitor);
  }

  // A reply without members after a list with members empties the views (a
  // top list has members once counters have traded).
  for (int i = 0; i < 600; ++i) generator_->step();
  Recorder<InstrumentQueryMonitor> monitor;
  const InstrumentQuerySubscription key("_TOP_A_STOCKS.SI", kMarketList);
  ASSERT_TRUE(mediator_.subscribe_instrument_query(key, monitor));
  auto* group = mediator_.instrument_query_engine().find_group(key);
  ASSERT_TRUE(run_until([&] { return !monitor.view.empty(); }));
  const std::size_t calls = monitor.calls.size();
  reply(*group, {});
  ASSERT_EQ(monitor.calls.size(), calls + 1);
  EXPECT_EQ(monitor.calls.back().kind, kCompleteSet);
  EXPECT_TRUE(monitor.view.empty());
  reply(*group, {});
  EXPECT_EQ(monitor.calls.size(), calls + 1);  // already empty: nothing more
}

}  // namespace
}  // namespace data_module
