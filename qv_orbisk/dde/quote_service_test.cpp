// The quote service against the moving stand-in market, with the command-line
// client as a separate process: requests, advises of the moving market, two
// clients, a market switch, refused items and a market that never delivers.
#include "qv_orbisk/dde/quote_service_fixture.h"

namespace {

using data_module::testing::Recorder;
using namespace dde::testing;

using QuoteServiceTest = QuoteServiceFixture;

TEST_F(QuoteServiceTest, AClientRequestsAndFollowsTenItemsOfTheMovingMarket) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ClientProcess& client = NewClient();
  const auto codes = Codes(qv::SI, 5);
  ASSERT_EQ(codes.size(), 5u);
  ASSERT_NO_FATAL_FAILURE(Connect(client, "SI"));
  const std::string first = qv::strip_market_suffix(codes[0]);
  const std::string answer = Ask(client, "request " + first + ";Last", "value");
  EXPECT_EQ(answer, "value " + first + ";Last " + Current("SI", first + ";Last"));
  EXPECT_NE(Current("SI", first + ";Last"), "");

  std::vector<std::string> items;
  for (const auto& code : codes) {
    for (const char* field : {";last", ";volume"}) items.push_back(Lower(qv::strip_market_suffix(code)) + field);
  }
  for (const auto& item : items) EXPECT_EQ(Ask(client, "advise " + item, "advising"), "advising " + item);
  std::map<std::string, std::string> start_value;
  for (const auto& item : items) start_value[item] = Current("SI", item);

  // Every update the market's monitors are told, from now on.
  Recorder<MarketInstrumentMonitor> told;
  ASSERT_TRUE(mediator_.subscribe_market_instrument(qv::SI, told));
  ASSERT_TRUE(Until([&] { return !told.calls.empty(); }));
  const auto trades_of = [&](const std::string& code) {
    std::size_t n = 0;
    for (const auto& call : told.calls) n += call.kind == 1 && call.records.front().code == code;
    return n;
  };
  generator_->start(400);
  EXPECT_TRUE(Until([&] {
    for (const auto& code : codes) {
      if (trades_of(code) < 2) return false;
    }
    return true;
  }));
  generator_->stop();

  // What each item went through, one value per change.
  std::map<std::string, std::vector<std::string>> expected;
  for (const auto& call : told.calls) {
    if (call.kind != 1) continue;
    const Instrument& r = call.records.front();
    const std::string name = Lower(qv::strip_market_suffix(r.code));
    for (const auto& [field, value] : {std::pair{";last", r.last_price}, {";volume", r.volume}}) {
      const std::string item = name + field;
      if (!start_value.count(item)) continue;
      auto& seen = expected[item];
      const std::string text = Number(value);
      if (text != (seen.empty() ? start_value[item] : seen.back())) seen.push_back(text);
    }
  }
  // Once the last value of each item has arrived, every change came, in order.
  EXPECT_TRUE(Until([&] {
    for (const auto& item : items) {
      const auto got = client.Advised(item);
      if (expected[item].empty() ? !got.empty() : (got.empty() || got.back() != expected[item].back()))
        return false;
    }
    return true;
  }));
  for (const auto& item : items) {
    EXPECT_EQ(client.Advised(item), expected[item]) << item;
    EXPECT_EQ(Current("SI", item), expected[item].empty() ? start_value[item] : expected[item].back());
  }
  for (const auto& code : codes) {
    EXPECT_FALSE(expected[Lower(qv::strip_market_suffix(code)) + ";volume"].empty()) << code;
  }
  mediator_.unsubscribe_market_instrument(told);
}

TEST_F(QuoteServiceTest, TwoClientsOnOneItemWhereOneStops) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ClientProcess& first = NewClient();
  ClientProcess& second = NewClient();
  const std::string item = Lower(qv::strip_market_suffix(Codes(qv::SI, 1)[0])) + ";volume";
  for (ClientProcess* client : {&first, &second}) {
    ASSERT_NO_FATAL_FAILURE(Connect(*client, "SI"));
    ASSERT_EQ(Ask(*client, "advise " + item, "advising"), "advising " + item);
  }
  // One topic and one market subscription serve both.
  EXPECT_EQ(service_->TopicNames(), std::vector<std::string>{"SI"});
  EXPECT_EQ(service_->item_table().listener_count(), 1u);
  ASSERT_EQ(Ask(first, "unadvise " + item, "stopped"), "stopped " + item);
  const std::size_t first_from = first.lines().size();
  const std::string before = Current("SI", item);

  generator_->start(400);
  EXPECT_TRUE(Until([&] { return !second.Advised(item).empty(); }));
  generator_->stop();
  EXPECT_NE(second.Advised(item).front(), before);
  // What the server sent the first client before this answer has arrived
  // before it: no advise of the stopped item among it.
  const std::string now = Ask(first, "request " + item, "value");
  EXPECT_EQ(now.rfind("value " + item + " ", 0), 0u) << now;
  EXPECT_TRUE(first.Advised(item, first_from).empty());

  // The second client leaving ends nothing of the first's.
  second.Close();
  EXPECT_TRUE(Until([&] { return second.Ended() && service_->ConversationCount() == 1; }));
  EXPECT_EQ(Ask(first, "advise " + item, "advising"), "advising " + item);
}

TEST_F(QuoteServiceTest, MarketSwitchAndWhatIsRefused) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ClientProcess& client = NewClient();
  const std::string si = qv::strip_market_suffix(Codes(qv::SI, 1)[0]);
  const std::string my = qv::strip_market_suffix(Codes(qv::MY, 1)[0]);
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"connect si", "refused si"},  // market codes match in their case
      {"connect XX", "refused XX"},
      {"connect SI", ""},
      {"request " + si + ";Code", "value " + si + ";Code " + si},
      {"request NOSUCH;Last", "refused NOSUCH;Last"},
      {"request " + si + ";Bogus", "refused " + si + ";Bogus"},
      {"request " + si, "refused " + si},
      {"advise NOSUCH;Last", "refused NOSUCH;Last"},
      {"request " + my + ";Code", "refused " + my + ";Code"},  // not in this topic
      // Switching to another market subscribes it; its first request waits
      // for its delivery.
      {"connect MY", ""},
      {"request " + my + ";Code", "value " + my + ";Code " + my},
      {"request " + my + ";Type", "value " + my + ";Type I"},
      {"connect ALL", "connected ALL"},
  };
  for (const auto& [command, answer] : steps) {
    if (answer.empty()) {
      ASSERT_NO_FATAL_FAILURE(Connect(client, command.substr(command.find(' ') + 1)));
      continue;
    }
    const std::string expect_start = answer.substr(0, answer.find(' '));
    EXPECT_EQ(Ask(client, command, expect_start), answer) << command;
  }
  EXPECT_EQ(service_->item_table().listener_count(), 3u);  // SI, MY and all markets
  EXPECT_EQ(service_->FindTopic("ALL")->ItemCount(), 0u);
  EXPECT_EQ(service_->FindTopic("MY")->ItemCount(), 5u);
}

TEST_F(QuoteServiceTest, AMarketThatNeverDeliversReleasesClientsAfterTheTimeOut) {
  ASSERT_NO_FATAL_FAILURE(StartService(std::chrono::milliseconds(500)));
  ClientProcess& watcher = NewClient();
  ClientProcess& newcomer = NewClient();
  ASSERT_NO_FATAL_FAILURE(Connect(watcher, "SI"));
  const std::string si = qv::strip_market_suffix(Codes(qv::SI, 1)[0]);
  // From now on the server answers no instrument query: the next market
  // never delivers.
  server_->refuse_domain(0, "busy");
  ASSERT_EQ(Ask(newcomer, "connect MY", "connected"), "connected MY");
  EXPECT_FALSE(service_->CallbacksEnabled());
  EXPECT_EQ(service_->item_table().waiting_markets(), 1u);
  // Meanwhile what clients send waits, even on a market that has its items.
  const std::size_t from = watcher.lines().size();
  watcher.Send("request " + si + ";Code");
  EXPECT_TRUE(Until([&] { return service_->HeldEvents() == 1; }));
  EXPECT_EQ(watcher.Find("value", from), -1);
  // After the time-out both are answered, and the service goes on.
  EXPECT_TRUE(Until([&] { return watcher.Find("value", from) >= 0; }));
  EXPECT_EQ(watcher.lines().back(), "value " + si + ";Code " + si);
  EXPECT_TRUE(service_->CallbacksEnabled());
  EXPECT_EQ(service_->item_table().waiting_markets(), 0u);
  EXPECT_EQ(Ask(newcomer, "request MY0000;Code", "value"), "refused MY0000;Code");
  EXPECT_EQ(Ask(watcher, "request " + si + ";Type", "value"), "value " + si + ";Type I");
  server_->refuse_domain(0, "");
}

}  // namespace
