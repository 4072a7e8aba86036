#include "qv_orbisk/channels/instrument_channels.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "qv_orbisk/channels/channels_test_fixture.h"
#include "qv_orbisk/datacache/market_data_test_fixture.h"
#include "testing/log_capture.h"
#include "testing/wait.h"

namespace qv::channels {
namespace {

using data_module::InstrumentQueryRecord;
using testing::HeardListener;
using Records = std::deque<InstrumentQueryRecord>;

void deliver(InstrumentChannel& channel, const Records& records, int kind) {
  channel.on_records(records.begin(), records.end(), kind);
}

// What one delivery does to the list [A, B, C] (positions 0 to 2).
TEST(InstrumentChannel, EachDeliveryKindChangesTheListAsTheServerPlacesIt) {
  struct Case {
    const char* what;
    Records records;
    int kind;
    CodeList expected;
  };
  const std::vector<Case> cases = {
      {"a code moved from 2 to 5 leaves 2 as it was", {{5, "C"}}, 1, {"A", "B", "C", "", "", "C"}},
      {"position 7 into a list of 3 leaves 3 to 6 empty", {{7, "D"}}, 0,
       {"A", "B", "C", "", "", "", "", "D"}},
      {"a position inside the list overwrites", {{1, "X"}}, 0, {"A", "X", "C"}},
      {"a deletion shifts the later entries up", {{-1, "B"}}, 2, {"A", "C"}},
      {"a deletion of a code not listed", {{-1, "Z"}}, 2, {"A", "B", "C"}},
      {"a complete set replaces the list", {{1, "Y"}, {0, "X"}}, 3, {"X", "Y"}},
      {"without a position a missing code is appended", {{-1, "A"}, {-1, "E"}}, 0,
       {"A", "B", "C", "E"}},
      {"an unknown kind changes nothing", {{0, "Q"}}, 7, {"A", "B", "C"}},
      {"a position at the cap is dropped", {{10000, "Q"}, {3, "D"}}, 0, {"A", "B", "C", "D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstrumentChannel channel("_TOP_A_STOCKS.SI", "Top");
    deliver(channel, {{0, "A"}, {1, "B"}, {2, "C"}}, 3);
    HeardListener heard;
    channel.SubscribableChannel::attach(&heard);  // listen without subscribing
    deliver(channel, c.records, c.kind);
    EXPECT_EQ(channel.contents(), c.expected);
    // Every delivery is told, changed or not.
    ASSERT_EQ(heard.lists.size(), 2u);
    EXPECT_EQ(heard.lists.back(), c.expected);
    channel.SubscribableChannel::detach(&heard);
  }
}

TEST(InstrumentChannel, TheCapComesFromTheScanLimitOrTheSettingAndDropsAreLogged) {
  qv::testing::LogCapture log("qv.channels");
  {
    InstrumentChannel list("_TOP_A_STOCKS.SI", "Top");
    EXPECT_EQ(list.position_cap(), kDefaultListPositionCap);
    deliver(list, {{9999, "LAST"}}, 3);
    EXPECT_EQ(list.contents().size(), 10000u);
    EXPECT_EQ(list.contents().back(), "LAST");
    EXPECT_TRUE(log.lines().empty());
  }
  testing::ScopedChannelSettings settings;
  settings.set("MaxListPositions", 4);
  InstrumentChannel list("_TOP_A_STOCKS.SI", "Top");
  deliver(list, {{4, "FAR"}, {2147483647, "FARTHER"}, {3, "D"}}, 3);
  EXPECT_EQ(list.contents(), (CodeList{"", "", "", "D"}));
  EXPECT_TRUE(log.contains(log4cplus::WARN_LOG_LEVEL, "2 record(s) at or past position 4"));

  // A scan's row limit is its cap, whatever the setting.
  MarketScannerChannel scan("SCAN.SI", "Scan");
  deliver(scan, {}, 3);
  EXPECT_EQ(scan.position_cap(), 10);
  deliver(scan, {{9, "J"}, {10, "K"}}, 0);
  EXPECT_EQ(scan.contents().size(), 10u);
  EXPECT_EQ(scan.contents().back(), "J");
}

TEST(InstrumentChannel, EachListKindAsksForItsOwnKey) {
  struct Case {
    std::shared_ptr<InstrumentChannel> channel;
    int kind;      // of the channel
    int key_kind;  // of its subscription
  };
  const std::vector<Case> cases = {
      {std::make_shared<InstrumentChannel>("_TOP_A_STOCKS.SI", "Top", "d"), kInstrumentListKind,
       data_module::kMarketList},
      {std::make_shared<IndexChannel>("_INDICES.SI", "Indices"), kIndexKind,
       data_module::kIndexGroupList},
      {std::make_shared<RemarkChannel>("_REM_ExDividend.MY", "Ex"), kInstrumentListKind,
       data_module::kCorporateActionList},
      {std::make_shared<FundamentalChannel>("_FA_LowestPE.MY", "PE", "d"), kInstrumentListKind,
       data_module::kFundamentalList},
      {std::make_shared<MarketScannerChannel>("SCAN.SI", "Scan", "d"), kScannerKind,
       data_module::kScannerQuery},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel->code());
    EXPECT_EQ(c.channel->get_kind(), c.kind);
    const data_module::InstrumentQuerySubscription key = c.channel->make_request();
    EXPECT_EQ(key.name, c.channel->code());
    EXPECT_EQ(key.kind, c.key_kind);
    EXPECT_EQ(c.channel->state(), InstrumentChannel::idle);
  }
}

// Queued operations run once, in order, when a waiting channel gets its
// first data; an idle channel starts subscribing when one is queued.
TEST(InstrumentChannel, QueuedOperationsRunOnceWhenTheFirstDataArrive) {
  // set_state from waiting (the queue runs), from ready and from idle.
  InstrumentChannel channel("_TOP_A_STOCKS.SI", "Top");
  std::vector<int> ran;
  channel.set_state(InstrumentChannel::waiting);
  channel.run_or_defer([&] { ran.push_back(1); });
  channel.run_or_defer([&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());
  channel.set_state(InstrumentChannel::ready);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(channel.pending_count(), 0u);
  channel.run_or_defer([&] { ran.push_back(3); });  // ready: at once
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  channel.set_state(InstrumentChannel::ready);
  EXPECT_EQ(ran.size(), 3u);

  channel.set_state(InstrumentChannel::idle);
  channel.set_state(InstrumentChannel::ready);  // idle stays idle
  EXPECT_EQ(channel.state(), InstrumentChannel::idle);
}

// Live against the stand-in's generated markets.
class InstrumentChannelLiveTest
    : public testing::ChannelMediatorTest<data_module::testing::MarketDataTest> {
 protected:
  CodeList served(const data_module::InstrumentQuerySubscription& key) {
    CodeList codes;
    auto* group = mediator_.instrument_query_engine().find_group(key);
    if (!group) return codes;
    for (const auto& r : group->store().records()) codes.push_back(r.code);
    return codes;
  }
  bool server_subscriptions(std::size_t count) {
    return qv::testing::WaitUntil([&] { return server_->subscription_count(0) == count; });
  }
};

TEST_F(InstrumentChannelLiveTest, ListenersComeAndGoAndTheSubscriptionFollowsThem) {
  // A morning of trading: the top list holds only counters that traded.
  for (int i = 0; i < 600; ++i) generator_->step();
  InstrumentChannel channel("_TOP_A_STOCKS.SI", "Top");
  HeardListener first;
  channel.attach(&first);
  // The current (empty) list at once, then the real one.
  ASSERT_EQ(first.lists.size(), 1u);
  EXPECT_TRUE(first.lists[0].empty());
  EXPECT_EQ(channel.state(), InstrumentChannel::waiting);
  ASSERT_TRUE(run_until([&] { return first.lists.size() >= 2; }));
  EXPECT_EQ(channel.state(), InstrumentChannel::ready);
  const CodeList real = first.lists[1];
  EXPECT_GT(real.size(), 5u);
  EXPECT_EQ(real, served(channel.make_request()));
  EXPECT_EQ(channel.contents(), real);

  // A second listener of a ready channel gets the current list once.
  HeardListener second;
  channel.attach(&second);
  ASSERT_EQ(second.lists.size(), 1u);
  EXPECT_EQ(second.lists[0], channel.contents());

  // The last detach unsubscribes and empties the list, telling nobody.
  channel.detach(&second);
  EXPECT_EQ(channel.state(), InstrumentChannel::ready);
  const std::size_t heard = first.lists.size();
  channel.detach(&first);
  EXPECT_EQ(channel.state(), InstrumentChannel::idle);
  EXPECT_TRUE(channel.contents().empty());
  EXPECT_EQ(first.lists.size(), heard);
  EXPECT_EQ(mediator_.instrument_query_engine().registration_count(), 0u);
  EXPECT_TRUE(server_subscriptions(0));

  // A new attach subscribes again and gets the list anew.
  HeardListener again;
  channel.attach(&again);
  EXPECT_EQ(channel.state(), InstrumentChannel::waiting);
  ASSERT_TRUE(run_until([&] { return again.lists.size() >= 2; }));
  EXPECT_FALSE(again.lists.back().empty());
  EXPECT_TRUE(server_subscriptions(1));
  channel.detach(&again);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(InstrumentChannelLiveTest, AScanSubscribesWithoutListenersUntilTheChannelEnds) {
  for (int i = 0; i < 200; ++i) generator_->step();  // volume to scan for
  {
    MarketScannerChannel scan("SCAN.SI", "Scan");
    std::vector<int> ran;
    scan.run_or_defer([&] { ran.push_back(1); });  // queued, and subscribed for it
    EXPECT_EQ(scan.state(), InstrumentChannel::waiting);
    scan.set_query(qv::make_field_expr(81) > qv::make_int64_expr(0), {qv::make_field_expr(41)},
                   3);
    EXPECT_EQ(ran, (std::vector<int>{1}));  // the waiting channel is ready now
    EXPECT_EQ(scan.state(), InstrumentChannel::ready);
    EXPECT_EQ(scan.listener_count(), 0u);
    EXPECT_EQ(mediator_.instrument_query_engine().registration_count(), 1u);
    ASSERT_TRUE(run_until([&] { return scan.contents().size() == 3; }));
    EXPECT_EQ(scan.make_request().limit, 3);

    // A second scan replaces the first subscription.
    scan.set_query(qv::make_field_expr(81) > qv::make_int64_expr(0), {}, 2);
    EXPECT_EQ(mediator_.instrument_query_engine().registration_count(), 1u);
    ASSERT_TRUE(run_until([&] { return scan.contents().size() == 2; }));
  }
  // Destroyed: unsubscribed.
  EXPECT_EQ(mediator_.instrument_query_engine().registration_count(), 0u);

  // On an idle channel a scan subscribes but leaves the state.
  MarketScannerChannel idle("SCAN.SI", "Scan");
  idle.set_query(qv::make_field_expr(81) > qv::make_int64_expr(0), {}, 4);
  EXPECT_EQ(idle.state(), InstrumentChannel::idle);
  ASSERT_TRUE(run_until([&] { return idle.contents().size() == 4; }));
  // Attaching and detaching a listener ends that subscription.
  HeardListener heard;
  idle.attach(&heard);
  idle.detach(&heard);
  EXPECT_EQ(mediator_.instrument_query_engine().registration_count(), 0u);
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace qv::channels
