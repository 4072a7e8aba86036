// The client against the trade-hub stand-in on loopback: logons, the
// workers, orders with their execution reports, account requests, and a hub
// that falls silent, drops the connection or cuts its frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>
#include <thread>

#include "kit/memory_keyring.h"
#include "kit/memory_prop_exchange.h"
#include "peers/fault_proxy/fault_proxy.h"
#include "qv_orbisk/trading/trade_client_fixture.h"
#include "testing/log_capture.h"
#include "testing/raw_tcp_peer.h"

namespace trading {
namespace {

using testing::WaitUntil;
using testing::FastTimings;
using testing::TradeHubClientTest;

using namespace std::chrono_literals;

// Keeps the fields' order and repeats, so a test can check the exact sequence in which the client
// wrote them: "95=alice|60=x" gives {"95", "60"}.
std::vector<std::string> tags_of(const std::string& body) {
  std::vector<std::string> tags;
  for (const auto& field : parse_trade_body(body)) tags.push_back(field.tag);
  return tags;
}

// Order type "2" goes with a price. A test that wants a market order passes an empty price and
// then sets the type code to "1".
TradeOrderRequest limit_order(const std::string& account, const std::string& quantity,
                              const std::string& price) {
  TradeOrderRequest order;
  order.account = account;
  order.quantity = quantity;
  order.order_type_code = "2";
  order.price = price;
  order.side_code = "1";
  order.symbol = "FCPO";
  order.time_in_force_text = "Day";
  order.security_desc = "FCPO 0320";
  order.security_type = "FUT";
  order.market_id = 5;
  return order;
}

TEST_F(TradeHubClientTest, AcceptedLogonStartsHeartbeatsAndAsksForAccountsAndOrders) {
  qv::testing::LogCapture log("qv.trade");
  ASSERT_EQ(LogOn(), "");
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedIn);
  EXPECT_TRUE(client_->CanSelectClient());
  // The requests leave on the client's workers after LogOn has returned, so each count is waited
  // for before the bodies are read.
  ASSERT_TRUE(hub_->wait_for_requests("0", 1, qv::testing::kWaitLimit));
  EXPECT_EQ(Bodies("0").front(), "0");
  ASSERT_TRUE(hub_->wait_for_requests("L", 1, qv::testing::kWaitLimit));
  ASSERT_TRUE(hub_->wait_for_requests("P", 1, qv::testing::kWaitLimit));
  EXPECT_EQ(Bodies("L"), std::vector<std::string>{"95=alice"});
  EXPECT_EQ(Bodies("P"), std::vector<std::string>{"95=alice"});
  // The accounts come in the hub's reply to "L", which has no fixed time after the request, so the
  // list is polled until both are there.
  EXPECT_TRUE(WaitUntil([&] { return client_->GetAccounts().size() == 2; }));
  EXPECT_EQ(client_->GetAccount("B456").client_name, "Client B456");
  EXPECT_TRUE(hub_->wait_for_requests("0", 3, qv::testing::kWaitLimit));
  const auto heartbeats = Bodies("0");
  // The body is a counter that starts at 0 with the logon and rises by one for each heartbeat.
  EXPECT_EQ(heartbeats[1], "1");
  EXPECT_EQ(heartbeats[2], "2");
  // The hub decrypted the logon: the body went out encrypted, in its order.
  EXPECT_EQ(tags_of(Bodies("A").front()), (std::vector<std::string>{"95", "96", "60"}));

  // Connecting again while logged on sends nothing.
  EXPECT_EQ(client_->Connect("alice", "s3cret"), "");
  // The count is still 1, so the second Connect returned its empty text without a new logon frame.
  EXPECT_EQ(Requests("A"), 1u);
  EXPECT_TRUE(client_->Logout());
  EXPECT_TRUE(hub_->wait_for_requests("5", 1, qv::testing::kWaitLimit));
  EXPECT_EQ(tags_of(Bodies("5").front()), (std::vector<std::string>{"95", "60"}));
  EXPECT_TRUE(hub_->wait_for_sessions(0, qv::testing::kWaitLimit));
  // Logging out while already logged out also succeeds, and the count below shows that no second
  // "5" request was sent.
  EXPECT_TRUE(client_->Logout());
  EXPECT_EQ(Requests("5"), 1u);
  // The password must not reach any line that the capture took, at any point from logon to logout.
  for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("s3cret"), std::string::npos);
}

// The pass phrase as a deployment (or an older program) left it in the
// settings; the client reads it from there and keeps it in the keyring.
class TradeHubPassPhraseTest : public TradeHubClientTest {
 protected:
  // The fixture's own pass phrase is cleared first, so that the one loaded from the settings is
  // the only source. The exchange made with true reads from the node into the client; made with
  // false, it writes the client's values back.
  void SetUp() override {
    TradeHubClientTest::SetUp();
    client_->SetPassPhrase("");
    client_->SetKeyring(keyring_);
    settings_->sections["TradeSystem"] = std::make_shared<kit::PropNode>();
    settings_->sections["TradeSystem"]->values["HubPassPhrase"] = std::string(testing::kPassPhrase);
    kit::MemoryPropExchange load(settings_->sections["TradeSystem"], true);
    client_->ExchangeSettings(load);
    StartHub();
  }
  // Runs the exchange in the storing direction and returns what the client would save now. This
  // overwrites the node's value, so a later load from the same node sees the result of the last
  // call here.
  std::string InSettings() {
    kit::MemoryPropExchange store(settings_->sections["TradeSystem"], false);
    client_->ExchangeSettings(store);
    return std::get<std::string>(settings_->sections.at("TradeSystem")->values.at("HubPassPhrase"));
  }
  // The hub's address is part of the entry's key, so the hub must be running before this is
  // called. No entry gives nullopt, which a test can tell from an entry that is stored but empty.
  std::optional<std::string> InKeyring(const std::string& user) {
    const auto entry = CTradeSystemManager::PassPhraseEntry(user, hub_->address());
    const auto it = keyring_->Entries().find({entry.kind, entry.user, entry.server});
    if (it == keyring_->Entries().end()) return std::nullopt;
    return it->second;
  }

  // Shared with the clients and held by the fixture, so the entries outlive a client that
  // MakeClient replaces.
  std::shared_ptr<kit::MemoryKeyring> keyring_ = std::make_shared<kit::MemoryKeyring>();
  std::shared_ptr<kit::PropNode> settings_ = std::make_shared<kit::PropNode>();
};

TEST_F(TradeHubPassPhraseTest, MovesFromTheSettingsIntoTheKeyringAtTheNextAcceptedLogon) {
  // A refused logon moves nothing.
  EXPECT_NE(client_->Connect("alice", "wrong"), "");
  // The pass phrase moves only after the hub has accepted it. After the refusal the keyring has no
  // entry and the settings still hold the text.
  EXPECT_EQ(InKeyring("alice"), std::nullopt);
  EXPECT_EQ(InSettings(), testing::kPassPhrase);

  ASSERT_EQ(client_->Connect("alice", "s3cret"), "");
  EXPECT_EQ(InKeyring("alice"), testing::kPassPhrase);
  // This check also stores the emptied value in the node, so the load further down brings the next
  // client no pass phrase from the settings.
  EXPECT_EQ(InSettings(), "");
  EXPECT_TRUE(client_->Logout());

  // The next start finds it in the keyring alone.
  MakeClient(FastTimings());
  // The new client starts with neither this test's keyring nor an empty pass phrase, so both are
  // set again before the settings are loaded.
  client_->SetPassPhrase("");
  client_->SetKeyring(keyring_);
  {
    kit::MemoryPropExchange load(settings_->sections["TradeSystem"], true);
    client_->ExchangeSettings(load);
  }
  // The settings are empty by now, so this logon can succeed only with the entry from the keyring.
  EXPECT_EQ(LogOn(), "");
  EXPECT_EQ(InSettings(), "");
}

TEST_F(TradeHubPassPhraseTest, ALogonOnAWorkerAnswersOnTheUserInterfaceThread) {
  struct Case {
    const char* name;
    std::string password;
    std::string answer;
    int state;
  };
  // The rows run in order on one client. The third depends on the second having logged on: its
  // password is never checked, because a client that is logged on answers at once with an empty
  // text.
  const Case cases[] = {
      {"refused", "wrong", "Invalid User ID or Password", CTradeSystemManager::kLoggedOut},
      {"accepted", "s3cret", "", CTradeSystemManager::kLoggedIn},
      {"already logged on", "anything", "", CTradeSystemManager::kLoggedIn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> answer;
    const auto ui_thread = std::this_thread::get_id();
    std::thread::id answered_on;
    // The callback runs inside RunJobs on this thread, so it can fill the locals without a lock;
    // the comparison of thread ids below checks just that.
    client_->ConnectInBackground("alice", c.password, [&](const std::string& text) {
      answer = text;
      answered_on = std::this_thread::get_id();
    });
    // The answer waits for the user-interface thread (this one) to take it.
    ASSERT_TRUE(dispatcher_->RunJobs(1, qv::testing::kWaitLimit));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, c.answer);
    EXPECT_EQ(answered_on, ui_thread);
    // The attempt must count as finished by the time its answer has been delivered, for a refusal
    // as well as for a success.
    EXPECT_FALSE(client_->IsConnecting());
    EXPECT_EQ(client_->GetLoginState(), c.state);
  }
  // The accepted logon moved the settings' pass phrase into the keyring, as
  // Connect does.
  EXPECT_EQ(InKeyring("alice"), testing::kPassPhrase);
  EXPECT_EQ(InSettings(), "");
}

TEST_F(TradeHubClientTest, AListenerWaitingForThePasswordChangeTakesItsAnswer) {
  struct Waiting : testing::RecordingListener {
    // An empty error means success and is recorded as "changed". Returning true says that the
    // listener has taken the answer, which keeps the client from showing a box.
    bool OnPasswordChangeReply(const std::string& error) override {
      answers.push(error.empty() ? "changed" : error);
      return true;
    }
    qv::testing::Collector<std::string> answers;
  } waiting;
  ASSERT_EQ(LogOn(), "");
  client_->Attach(&waiting);
  // The empty return means only that the request went out. Whether the hub changed the password
  // comes later through the listener, and the two answers are expected in the order of the
  // requests.
  ASSERT_EQ(client_->ChangePassword("wrong", "n3w"), "");
  ASSERT_EQ(client_->ChangePassword("s3cret", "n3w"), "");
  EXPECT_TRUE(waiting.answers.wait_for(2));
  EXPECT_EQ(waiting.answers.items(), (std::vector<std::string>{"Fail to change PIN", "changed"}));
  // A code the table lacks is a refusal all the same.
  hub_->send_raw(build_trade_frame("6", "3=999"));
  EXPECT_TRUE(waiting.answers.wait_for(3));
  EXPECT_EQ(waiting.answers.items().back(),
            "KX Trade-Hub refused the password change (code 999)");
  // The listener is a local of this test while the client belongs to the fixture, so it is
  // detached before it goes out of scope.
  client_->Detach(&waiting);
  // The listener showed them: no box repeats them.
  dispatcher_->RunPending();
  // The pending jobs were run first, so a box that was still queued would have been shown by now
  // and would fail this check.
  EXPECT_TRUE(ui_->shown.empty());
}

TEST_F(TradeHubPassPhraseTest, WithoutAKeyringTheSettingsKeepTheirPassPhrase) {
  // With no keyring to take the pass phrase, emptying the settings would lose it, so an accepted
  // logon leaves them as they are.
  keyring_->SetUnavailable("No desktop keyring answers (test)");
  ASSERT_EQ(client_->Connect("alice", "s3cret"), "");
  EXPECT_EQ(InSettings(), testing::kPassPhrase);
}

TEST_F(TradeHubPassPhraseTest, ADamagedKeyringEntryIsNoPassPhrase) {
  // Clearing the pass phrase that SetUp loaded leaves the keyring entry as the only possible
  // source.
  client_->SetPassPhrase("");
  const auto entry = CTradeSystemManager::PassPhraseEntry("alice", hub_->address());
  // The bytes ff and fe cannot occur in UTF-8 text. The client treats such an entry like a missing
  // one and gives its "not configured" text instead of trying it as a pass phrase.
  ASSERT_EQ(keyring_->Store(entry, "\xff\xfe not text"), "");
  EXPECT_EQ(client_->Connect("alice", "s3cret"), "The trade hub pass phrase is not configured");
}

TEST_F(TradeHubClientTest, RefusedAndUnclearLogonsFailWithAText) {
  StartHub();
  struct Case {
    const char* reply;  // the hub's body for an accepted password, empty: as usual
    const char* password;
    std::string error;
  };
  // The result is read from tag 3. "4=Y" has no tag 3 and is reported as an answer without a
  // result; "ZZ9" is not in the code table, so the text shows the code itself; "KX11" is in the
  // table and gives its own text.
  const Case cases[] = {
      {"", "wrong", "Invalid User ID or Password"},
      {"4=Y", "s3cret", "KX Trade-Hub answered the logon without a result"},
      {"3=ZZ9|4=Y", "s3cret", "KX Trade-Hub refused the logon (code ZZ9)"},
      {"3=KX11", "s3cret",
       "Account has been suspend, please contact system administrator to reset your account "
       "status"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    hub_->set_logon_reply(c.reply);
    EXPECT_EQ(client_->Connect("alice", c.password), c.error);
    EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedOut);
  }
  // No account request and no heartbeat went out in the four attempts, because the workers start
  // only after an accepted logon.
  EXPECT_EQ(Requests("L"), 0u);
  EXPECT_EQ(Requests("0"), 0u);
}

TEST_F(TradeHubClientTest, NoLogonReplyInTimeFails) {
  TradeHubTimings timings = FastTimings();
  // The timings are handed over when the client is made, so they must be changed before
  // MakeClient.
  timings.io_timeout = 200ms;
  MakeClient(timings);
  StartHub();
  // The hub still accepts the connection but sends nothing, so the logon fails on the missing
  // reply and not on connecting.
  hub_->set_silent(true);
  EXPECT_EQ(LogOn(), "KX Trade-Hub did not answer the logon");
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedOut);
}

// Every read of the logon reply is quick, but the hub spreads it thin: the
// logon as a whole still ends at its own deadline.
TEST_F(TradeHubClientTest, AHubThatTricklesTheLogonReplyFailsAtTheLogonDeadline) {
  TradeHubTimings timings = FastTimings();
  // The pause between two pieces is 20 ms, far below the 2 s a single read may take, so no read
  // times out by itself. Only the 300 ms limit for the whole logon can end this.
  timings.io_timeout = 2s;
  timings.logon_timeout = 300ms;
  MakeClient(timings);
  qv::testing::RawTcpPeer trickler(
      [](qv::testing::RawTcpPeer::Connection& c) { c.Trickle(std::string(2000, 'x'), 20ms); });
  client_->SetHubAddress(trickler.Address());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client_->Connect("alice", "s3cret"), "KX Trade-Hub did not answer the logon");
  // The bound equals the read time-out: staying below it shows that the logon deadline ended the
  // attempt.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedOut);
}

TEST_F(TradeHubClientTest, AnOrderIsPlacedPartlyFilledReplacedAndCancelled) {
  ASSERT_EQ(LogOn(), "");
  ASSERT_EQ(client_->PlaceOrder(limit_order("A123", "1000", "1.50")), "");
  // PlaceOrder returns once the request is sent. The order's state comes with the execution
  // report, so the test waits for "New" before it reads the fields.
  ASSERT_TRUE(listener_.WaitForOrder([](const TradeOrder& o) { return o.status_text == "New"; }));
  TradeOrder order = listener_.orders().front();
  EXPECT_EQ(order.order_qty, "1000");
  EXPECT_EQ(order.price, "1.50");
  EXPECT_EQ(order.side_text, "Buy");
  EXPECT_EQ(order.executor, "alice");
  EXPECT_EQ(order.cl_ord_id.size(), 36u);
  EXPECT_NE(order.transact_time, 0);
  // A limit order carries its price in tag 44, between 60 and 107. The market order in the
  // accounts test has the same list without 44.
  EXPECT_EQ(tags_of(Bodies("D").front()),
            (std::vector<std::string>{"11", "1", "38", "40", "54", "55", "59", "60", "44", "107",
                                      "167", "207", "5009", "5010"}));
  EXPECT_NE(Bodies("D").front().find("|207=XKLS|5009=alice|5010=N"), std::string::npos);

  // Filling 400 of 1000 leaves 600, and the report must bring both numbers along with the new
  // status.
  ASSERT_TRUE(hub_->fill(order.cl_ord_id, 400, "1.50"));
  ASSERT_TRUE(listener_.WaitForOrder([](const TradeOrder& o) {
    return o.status_text == "Partially Filled" && o.cum_qty == "400" && o.leaves_qty == "600";
  }));

  // The order shrinks from 1000 to 800 at a new price. The 400 already filled must stay counted
  // through the replacement.
  TradeOrderRequest changed = limit_order("A123", "800", "1.45");
  ASSERT_EQ(client_->ReplaceOrder(order.cl_ord_id, order.order_id, changed), "");
  ASSERT_TRUE(listener_.WaitForOrder([](const TradeOrder& o) {
    return o.status_text == "Replaced" && o.order_qty == "800" && o.price == "1.45" &&
           o.cum_qty == "400";
  }));

  // The local copy dates from before the fill and the replacement, so the order is fetched again
  // and the cancel names it by its current ids.
  order = client_->FindOrder(order.cl_ord_id, order.security_desc);
  ASSERT_EQ(client_->CancelOrder({order.cl_ord_id, order.account, order.order_id, "1", "FCPO",
                                  order.security_desc, "FUT"}),
            "");
  ASSERT_TRUE(listener_.WaitForOrder(
      [](const TradeOrder& o) { return o.status_text == "Cancelled" && o.leaves_qty == "0"; }));
  // The reports for the fill, the replacement and the cancel all updated the one order and added
  // no further rows.
  EXPECT_EQ(client_->GetOrders().size(), 1u);
  EXPECT_EQ(hub_->orders("alice").front().status, "4");

  // A cancelled order cannot be cancelled again: the hub refuses it.
  ASSERT_EQ(client_->CancelOrder({order.cl_ord_id, order.account, order.order_id, "1", "FCPO",
                                  order.security_desc, "FUT"}),
            "");
  // The refusal comes back as an event that names the refused request type, "F". CancelOrder
  // itself returned an empty text because the request could be sent.
  EXPECT_TRUE(WaitUntil([&] {
    const auto events = listener_.events.items();
    return std::count(events.begin(), events.end(), "refused F: Invalid Order") == 1;
  }));

  // Each new, replace and cancel request left one line in the trade log.
  EXPECT_EQ(LogLines().size(), 4u);
}

TEST_F(TradeHubClientTest, ALogonStartsFromTheDaysBook) {
  StartHub();
  // The orders are in the hub's book before the logon, so the client can learn of them only
  // through the order request that follows it.
  hub_->add_demo_orders("alice");
  ASSERT_EQ(LogOn(), "");
  ASSERT_TRUE(WaitUntil([&] { return listener_.orders().size() == 10; }));
  std::set<std::string> statuses, accounts;
  for (const auto& order : listener_.orders()) {
    statuses.insert(order.status_text);
    accounts.insert(order.account);
  }
  // Ten orders and ten different texts: the day's book holds each status exactly once.
  EXPECT_EQ(statuses, (std::set<std::string>{"New", "Partially Filled", "Filled", "Cancelled",
                                             "Replaced", "Rejected", "Expired", "Pending New",
                                             "Pending Cancel", "Pending Replace"}));
  EXPECT_EQ(accounts, (std::set<std::string>{"A123", "B456"}));
  // Its open orders trade on.
  EXPECT_TRUE(hub_->fill("DEMO-alice-1", 2, "1580.5"));
  EXPECT_TRUE(listener_.WaitForOrder([](const TradeOrder& order) {
    return order.cl_ord_id == "DEMO-alice-1" && order.status_text == "Filled";
  }));
  // A second logon gets the book again, merged into the same orders.
  EXPECT_TRUE(client_->Logout());
  MakeClient(FastTimings());
  ASSERT_EQ(LogOn(), "");
  ASSERT_TRUE(WaitUntil([&] { return listener_.orders().size() == 10; }));
}

TEST_F(TradeHubClientTest, OrdersPutIntoTheBookMustBelongToTheUser) {
  StartHub();
  struct Case {
    const char* name;
    std::string user, account, cl_ord_id;
  };
  // Each row breaks one rule: a user the hub does not know, an account that is not alice's, and an
  // empty client order id.
  const Case cases[] = {
      {"unknown user", "mallory", "A123", "X1"},
      {"another user's account", "alice", "C789", "X2"},
      {"no client order id", "alice", "A123", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    peers::TradeHubOrder order;
    order.user_id = c.user;
    order.account = c.account;
    order.cl_ord_id = c.cl_ord_id;
    EXPECT_THROW(hub_->add_order(order), std::invalid_argument);
  }
  hub_->add_demo_orders("bob");
  peers::TradeHubOrder again;
  again.user_id = "bob";
  again.account = "C789";
  // The demo orders already use this id, so the user and account are right and only the duplicate
  // id can cause the refusal.
  again.cl_ord_id = "DEMO-bob-1";
  EXPECT_THROW(hub_->add_order(again), std::invalid_argument);
  EXPECT_THROW(hub_->add_demo_orders("mallory"), std::invalid_argument);
  // The count is that of the demo orders alone, so the refused duplicate left nothing behind.
  EXPECT_EQ(hub_->orders("bob").size(), 10u);
}

TEST_F(TradeHubClientTest, AnOrderForAnotherUsersAccountIsRefused) {
  ASSERT_EQ(LogOn(), "");
  // The client sends the order without objecting to the account. It is the hub that refuses it,
  // and the client's list stays empty.
  ASSERT_EQ(client_->PlaceOrder(limit_order("C789", "10", "1")), "");
  EXPECT_TRUE(WaitUntil([&] {
    const auto events = listener_.events.items();
    return std::find(events.begin(), events.end(), "refused D: Invalid Order") != events.end();
  }));
  EXPECT_TRUE(client_->GetOrders().empty());
}

TEST_F(TradeHubClientTest, AccountsSummaryAndPositions) {
  ASSERT_EQ(LogOn(), "");
  TradeOrderRequest market = limit_order("A123", "100", "");
  // The hub fills a market order by itself, so no fill() call is needed before the wait for
  // "Filled".
  market.order_type_code = "1";
  ASSERT_EQ(client_->PlaceOrder(market), "");
  ASSERT_TRUE(
      listener_.WaitForOrder([](const TradeOrder& o) { return o.status_text == "Filled"; }));
  EXPECT_EQ(tags_of(Bodies("D").front()),
            (std::vector<std::string>{"11", "1", "38", "40", "54", "55", "59", "60", "107", "167",
                                      "207", "5009", "5010"}));

  // A request empties its list at once, before any reply.
  client_->DispatchMessage(build_trade_frame("T", std::vector<std::string>{"55=OLD"}));
  ASSERT_EQ(client_->GetClosedPositions().size(), 1u);
  ASSERT_EQ(client_->RequestAccountSummary("A123"), "");
  ASSERT_EQ(client_->RequestPositionsT("A123"), "");
  EXPECT_TRUE(client_->GetClosedPositions().empty());
  ASSERT_EQ(client_->RequestPositionsO("A123"), "");
  // Two "T" events are expected: one from the frame dispatched by hand above and one from the
  // hub's reply.
  ASSERT_TRUE(WaitUntil([&] {
    const auto events = listener_.events.items();
    return std::count(events.begin(), events.end(), "T") == 2 &&
           std::count(events.begin(), events.end(), "O") == 1 &&
           std::count(events.begin(), events.end(), "S") == 1;
  }));
  EXPECT_EQ(listener_.summary().account_code, "A123");
  EXPECT_EQ(listener_.summary().client_name, "Client A123");
  EXPECT_TRUE(listener_.closed().empty());  // the hub's "no position" message is no row
  ASSERT_EQ(listener_.active().size(), 1u);
  // The position comes from the market order above: 100 bought and nothing sold.
  EXPECT_EQ(listener_.active().front().net_pos, "100");
  EXPECT_EQ(listener_.active().front().instrument, "FCPO 0320");

  ASSERT_EQ(client_->RequestOrderList(), "");
  EXPECT_TRUE(WaitUntil([&] { return client_->GetOrderRows().count("A123") == 1; }));
}

TEST_F(TradeHubClientTest, ARequestWhileLoggedOutRunsTheLoginDialogFirst) {
  StartHub();
  // The hook stands in for the login dialog. It returns true when Connect gives an empty text, and
  // the request that called it then goes ahead.
  ui_->login = [this] { return client_->Connect("alice", "s3cret").empty(); };
  ASSERT_EQ(client_->RequestAccountSummary("B456"), "");
  EXPECT_TRUE(listener_.events.wait_for(1));
  EXPECT_TRUE(WaitUntil([&] { return listener_.summary().account_code == "B456"; }));
}

TEST_F(TradeHubClientTest, PasswordChangeAndItsRefusal) {
  ASSERT_EQ(LogOn(), "");
  ASSERT_EQ(client_->ChangePassword("wrong", "n3w"), "");
  // No listener takes this answer, so the client queues a box for the user-interface thread; it
  // appears once the job has run here.
  ASSERT_TRUE(dispatcher_->RunJobs(1, qv::testing::kWaitLimit));
  EXPECT_EQ(ui_->shown, std::vector<std::string>{"Change Password fail: Fail to change PIN"});
  ASSERT_EQ(client_->ChangePassword("s3cret", "n3w"), "");
  // This test watches no answer for the success, so it looks at the password the hub now holds.
  EXPECT_TRUE(WaitUntil([&] { return hub_->password_of("alice") == "n3w"; }));
  EXPECT_EQ(tags_of(Bodies("6").back()), (std::vector<std::string>{"95", "96", "196", "60"}));
}

TEST_F(TradeHubClientTest, HubSilenceEndsTheLogon) {
  TradeHubTimings timings = FastTimings();
  // The hub beats every 50 ms, so about six beats fit into this limit; once they stop, the read
  // time-out ends the logon.
  timings.io_timeout = 300ms;
  MakeClient(timings);
  StartHub(50ms);
  ASSERT_EQ(LogOn(), "");
  // The hub's heartbeats keep the logon alive past the time-out.
  ASSERT_TRUE(hub_->wait_for_requests("0", 12, qv::testing::kWaitLimit));
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedIn);
  hub_->set_silent(true);
  EXPECT_TRUE(
      WaitUntil([&] { return client_->GetLoginState() == CTradeSystemManager::kLoggedOut; }));
  // Heartbeats ("P") may come in before the loss is told.
  const auto told = [&] {
    // Each call takes a fresh copy without the "P" events, so the wait and the comparison after it
    // both see the listener's latest state.
    std::vector<std::string> events = listener_.events.items();
    std::erase(events, "P");
    return events;
  };
  EXPECT_TRUE(WaitUntil([&] { return !told().empty(); }));
  EXPECT_EQ(told(), std::vector<std::string>{
                        "lost: the trade hub closed the connection or was silent too long"});
}

// The hub behind the fault proxy after an accepted logon: its connection
// cut, or the hub falling silent on an open connection. Either ends the logon
// and tells the listeners once, within the heartbeat's answer limit for the
// silent one although the receive time-out is far longer; the proxy passing
// again, a new logon works.
struct HubFaultCase {
  // Becomes the last part of the test's name, where GoogleTest allows only letters, digits and
  // underscores.
  const char* name;
  peers::FaultMode mode;
  // The text that must follow "lost: " in the listener's event.
  const char* lost;
};

class TradeHubFaultTest : public TradeHubClientTest,
                          public ::testing::WithParamInterface<HubFaultCase> {};

TEST_P(TradeHubFaultTest, ALostHubIsToldOnceAndANewLogonWorks) {
  TradeHubTimings timings = FastTimings();
  timings.io_timeout = 60s;  // only the heartbeat's limit can find the silent hub
  timings.heartbeat_answer_limit = 400ms;
  MakeClient(timings);
  StartHub(50ms);
  peers::FaultProxy proxy({0, hub_->port()});
  proxy.start();
  // The client connects to the proxy and not to the hub, so a change of the proxy's mode hits the
  // connection while the hub itself runs on. The port is read after start().
  client_->SetHubAddress("127.0.0.1:" + std::to_string(proxy.port()));
  ASSERT_EQ(client_->Connect("alice", "s3cret"), "");
  // The hub's heartbeats keep the logon alive past the limit.
  ASSERT_TRUE(hub_->wait_for_requests("0", 20, qv::testing::kWaitLimit));
  ASSERT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedIn);

  const auto start = std::chrono::steady_clock::now();
  proxy.set_mode(GetParam().mode);
  ASSERT_TRUE(WaitUntil([&] {
    const auto items = listener_.events.items();
    return std::find_if(items.begin(), items.end(), [](const std::string& e) {
             return e.starts_with("lost: ");
           }) != items.end();
  }));
  // Far below the 60 s read time-out, so the silent hub was found by the 400 ms answer limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedOut);
  // All events are searched, not just the first match, because a second report of the same loss
  // would be an error.
  std::vector<std::string> lost;
  for (const std::string& e : listener_.events.items())
    if (e.starts_with("lost: ")) lost.push_back(e);
  EXPECT_EQ(lost, std::vector<std::string>{std::string("lost: ") + GetParam().lost});

  proxy.set_mode(peers::FaultMode::Pass);
  ASSERT_EQ(client_->Connect("alice", "s3cret"), "");
  EXPECT_EQ(client_->RequestAccountSummary("A123"), "");
  EXPECT_TRUE(WaitUntil([&] { return listener_.summary().account_code == "A123"; }));
}

// A cut connection ends the read, whereas silence is noticed by the heartbeat's limit, hence the
// two texts. The "400 ms" repeats the limit set in the test body, so the two must be changed
// together.
INSTANTIATE_TEST_SUITE_P(
    Faults, TradeHubFaultTest,
    ::testing::Values(
        HubFaultCase{"Cut", peers::FaultMode::Cut,
                     "the trade hub closed the connection or was silent too long"},
        HubFaultCase{"Silent", peers::FaultMode::Silent,
                     "the trade hub sent nothing, not even its heartbeat, for 400 ms"}),
    [](const ::testing::TestParamInfo<HubFaultCase>& info) { return info.param.name; });

TEST_F(TradeHubClientTest, ADroppedConnectionEndsTheLogonAndANewOneWorks) {
  ASSERT_EQ(LogOn(), "");
  hub_->drop_all();
  EXPECT_TRUE(
      WaitUntil([&] { return client_->GetLoginState() == CTradeSystemManager::kLoggedOut; }));
  // The same client logs on again; the account summary then shows that requests and replies pass
  // over the new connection.
  ASSERT_EQ(LogOn(), "");
  EXPECT_EQ(client_->RequestAccountSummary("A123"), "");
  EXPECT_TRUE(WaitUntil([&] { return listener_.summary().account_code == "A123"; }));
}

TEST_F(TradeHubClientTest, ANewLogonIsNotEndedByTheBlockedReaderOfTheOldOne) {
  TradeHubTimings timings = FastTimings();
  timings.io_timeout = 60s;  // the old reader would wait this long for data
  MakeClient(timings);
  StartHub(0ms);  // no hub heartbeats: nothing wakes the old reader
  ASSERT_EQ(LogOn(), "");
  hub_->set_silent(true);  // the hub neither answers the logout nor closes
  ASSERT_TRUE(client_->Logout());
  ASSERT_TRUE(hub_->wait_for_requests("5", 1, qv::testing::kWaitLimit));
  // The hub must answer again before the next logon, or that logon would fail for want of a reply.
  hub_->set_silent(false);

  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(LogOn(), "");
  // Half of the old reader's 60 s time-out: a logon that had to wait for that reader to give up
  // would miss this bound.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  // The old connection is closed, its reader has ended, and this logon lives on.
  EXPECT_TRUE(hub_->wait_for_sessions(1, qv::testing::kWaitLimit));
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedIn);
  EXPECT_EQ(client_->RequestAccountSummary("A123"), "");
  EXPECT_TRUE(WaitUntil([&] { return listener_.summary().account_code == "A123"; }));
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedIn);
}

TEST_F(TradeHubClientTest, FramesTogetherInOneReadAndOneFrameInManyReads) {
  ASSERT_EQ(LogOn(), "");
  // Two order reports with a heartbeat between them arrive as one block. Both orders appear only
  // if the client cuts every frame out of the block and does not stop after the first.
  hub_->send_raw(build_trade_frame("8", "11=R1|107=D|39=0") + build_trade_frame("0", "9") +
                 build_trade_frame("8", "11=R2|107=D|39=0"));
  EXPECT_TRUE(WaitUntil([&] { return client_->GetOrders().size() == 2; }));

  // From here on the hub sends small pieces and puts one record in a frame, so the client has to
  // join partial reads before it can parse a reply.
  hub_->set_split(3);
  hub_->set_records_per_frame(1);
  ASSERT_EQ(client_->RequestPositionsT("A123"), "");
  ASSERT_EQ(client_->RequestAccountSummary("A123"), "");
  EXPECT_TRUE(WaitUntil([&] { return listener_.summary().account_code == "A123"; }));
  EXPECT_TRUE(WaitUntil([&] {
    const auto events = listener_.events.items();
    return std::count(events.begin(), events.end(), "T") == 1;
  }));
  EXPECT_EQ(Requests("T"), 1u);
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedIn);
}

TEST_F(TradeHubClientTest, AHubThatNeverEndsAFrameIsDroppedWithALogLine) {
  qv::testing::LogCapture log("qv.trade");
  TradeHubTimings timings = FastTimings();
  // The 5000 bytes sent below exceed this limit without ending the frame, so the client gives up
  // on the connection and does not buffer further.
  timings.max_receive_bytes = 4096;
  MakeClient(timings);
  ASSERT_EQ(LogOn(), "");
  // The literal is split after \x03 because a hex escape takes in every hex digit that follows:
  // written together, the "8" would become part of the escape.
  hub_->send_raw(
      "\x03"
      "8\x05" +
      std::string(5000, 'x'));
  EXPECT_TRUE(
      WaitUntil([&] { return client_->GetLoginState() == CTradeSystemManager::kLoggedOut; }));
  EXPECT_TRUE(log.contains(log4cplus::WARN_LOG_LEVEL, "without a frame end; connection dropped"));
}

// User-interface sends, heartbeats and execution reports at once: the test
// for ThreadSanitizer.
TEST_F(TradeHubClientTest, SendsHeartbeatsAndReportsRunTogether) {
  TradeHubTimings timings = FastTimings();
  timings.heartbeat_interval = 1ms;
  MakeClient(timings);
  StartHub(1ms);
  ASSERT_EQ(LogOn(), "");
  constexpr int kOrders = 40;
  for (int i = 0; i < kOrders; ++i) {
    // Even numbers go to B456 and odd ones to A123, so reports for both accounts are mixed.
    ASSERT_EQ(client_->PlaceOrder(limit_order(i % 2 ? "A123" : "B456", "100", "2")), "");
  }
  // The filler takes its list from the hub's book, so all 40 orders must be there first; a later
  // one would never be filled.
  ASSERT_TRUE(WaitUntil([&] { return hub_->orders("alice").size() == kOrders; }));
  std::atomic<bool> filling{true};
  std::thread filler([&] {
    for (const auto& order : hub_->orders("alice")) {
      hub_->fill(order.cl_ord_id, 50, "2");
      hub_->fill(order.cl_ord_id, 50, "2");
    }
    filling = false;
  });
  // A bounded number of rounds, so that the hub is not buried under requests.
  for (int rounds = 0; rounds < 200 && (filling || rounds < 20); ++rounds) {
    client_->RequestAccountSummary("A123");
    client_->RequestPositionsO("A123");
    client_->GetOrders();
    client_->GetActivePositions();
  }
  // A std::thread must be joined before it is destroyed, and this one uses locals of the test by
  // reference.
  filler.join();
  EXPECT_TRUE(WaitUntil([&] {
    const auto orders = client_->GetOrders();
    // The size is checked too, because all_of is true for an empty list. Each order of 100
    // received two fills of 50, so all must end as "Filled".
    return orders.size() == kOrders && std::all_of(orders.begin(), orders.end(), [](auto& o) {
             return o.status_text == "Filled";
           });
  }));
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedIn);
}

}  // namespace
}  // namespace trading
