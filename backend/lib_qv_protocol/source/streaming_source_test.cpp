// The streaming source against the data-server stand-in over loopback.
#include "lib_qv_protocol/source/streaming_source.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "lib_qv_protocol/bus/scripted_peer_fixture.h"
#include "lib_qv_protocol/query/query.h"
#include "lib_qv_protocol/source/quote_server_fixture.h"
#include "lib_qv_protocol/source/source_test_fixture.h"
#include "peers/data_server/data_server.h"
#include "peers/fault_proxy/fault_proxy.h"

namespace qv {
namespace {

using testing::ErrorLog;
using testing::ResultLog;

using testing::codes_of;
using testing::kCode;
using testing::kPrice;
using testing::kQuotes;
using testing::quote_fields;
using testing::select_quotes;
using testing::subscribe_quotes;

// Each test runs against its own server and a source whose reports all land in errors_. SetUp
// starts a server with default options; a test that needs others calls start_server again before
// it connects, and gets a new source with it.
class StreamingSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { start_server({}); }

  // Replaces both ends, so settings and login of the former source are gone, while errors_ keeps
  // what it holds. The 500 ms handshake limit replaces the default of 12 s, so a server that never
  // answers costs a test half a second.
  void start_server(peers::DataServerOptions options) {
    server_.reset();
    server_ = testing::start_quote_server(options);
    source_ = std::make_unique<StreamingSource>();
    source_->set_connection_error_handler(errors_.handler());
    source_->set_handshake_timeout(std::chrono::milliseconds(500));
  }

  std::string destination() const { return "127.0.0.1:" + std::to_string(server_->port()); }

  // A failed assertion here returns from this helper only: the test is marked as failed but goes
  // on with its next line. 1001 is the number login reads from the first field of the first record
  // in the accepted reply.
  void connect_and_login() {
    ASSERT_TRUE(source_->connect(destination()));
    ASSERT_EQ(source_->login("alice", "s3cret"), 1001);
  }

  // Declared first and so destroyed last: the source closes its own connection while the server is
  // still up, and the end of a test does not look like a lost connection.
  std::unique_ptr<peers::DataServer> server_;
  ErrorLog errors_;
  std::unique_ptr<StreamingSource> source_;  // after the log: destroyed first
};

// Versions up to and including 36 connect, higher ones are refused with the number split into tens
// and units, and a server that sends nothing runs into the handshake's time limit.
TEST_F(StreamingSourceTest, HandshakeAcceptsVersionsUpTo36) {
  struct Case {
    peers::HandshakeMode mode;
    std::uint16_t version;
    bool connects;
    std::string kind;
    std::string text_end;
  };
  const std::string context = "when connecting to " + destination();
  // The text comes from version / 10 and version % 10: 37 gives 3.7 and 256 gives 25.6. 256 also
  // pins the byte order: it arrives as the bytes 1 and 0, and read the wrong way round it would be
  // 1 and pass as an old version.
  const std::vector<Case> cases = {
      {peers::HandshakeMode::Answer, 36, true, "", ""},
      {peers::HandshakeMode::Answer, 12, true, "", ""},
      {peers::HandshakeMode::SplitAnswer, 36, true, "", ""},
      {peers::HandshakeMode::Answer, 37, false, "WrongProtocolVersion", ". At least 3.7"},
      {peers::HandshakeMode::Answer, 256, false, "WrongProtocolVersion", ". At least 25.6"},
      {peers::HandshakeMode::Silent, 36, false, "ConnectionError",
       "Network delay problem " + context + ": fail to recv protocol version."},
  };
  // Counts the failing cases only. A connect that succeeds must add no report, or the last report
  // would no longer belong to the case being checked.
  std::size_t reported = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    server_->set_handshake(c.mode, c.version);
    EXPECT_EQ(source_->connect(destination()), c.connects);
    if (c.connects) continue;
    ASSERT_TRUE(errors_.wait_for(++reported));
    const auto report = errors_.reports().back();
    EXPECT_EQ(report.kind, c.kind);
    EXPECT_TRUE(report.text.ends_with(c.text_end)) << report.text;
    // The version refusal is compared whole, destination included; the end of the text alone would
    // not show that the context is in it.
    if (c.kind == "WrongProtocolVersion") {
      EXPECT_EQ(report.text, "Incorrect protocol version " + context + c.text_end);
    }
  }
}

TEST_F(StreamingSourceTest, ConnectToNothingReportsTheSocketError) {
  // The address is taken while the server still runs. With nobody listening, connect fails at the
  // socket itself, before any version is sent, so the text is the socket's own error and only its
  // presence is checked.
  const std::string gone = destination();
  server_->stop();
  EXPECT_FALSE(source_->connect(gone));
  ASSERT_TRUE(errors_.wait_for(1));
  EXPECT_EQ(errors_.reports()[0].kind, "ConnectionError");
  EXPECT_FALSE(errors_.reports()[0].text.empty());
}

// Two ways to the same refusal: the first query finds no API service because nothing was ever
// connected, the second finds one but no login. Neither may call its callback; query() drops it
// and reports the error instead.
TEST_F(StreamingSourceTest, OnlyAllMarketQueriesPassBeforeLogin) {
  ResultLog refused;
  source_->query(select_quotes(), refused.callback());  // never connected
  ASSERT_TRUE(source_->connect(destination()));
  source_->query(select_quotes(), refused.callback());
  ASSERT_TRUE(errors_.wait_for(2));
  for (const auto& report : errors_.reports()) {
    EXPECT_EQ(report.kind, "WrongStatusError");
    EXPECT_EQ(report.text, "Login first");
  }

  // An unknown user or a wrong password gives 0 and no report, which is why the log still holds
  // just the two refusals at the end. A failed login leaves the flag as it was, here false.
  EXPECT_EQ(source_->login("alice", "wrong"), 0);
  EXPECT_FALSE(source_->logged_in());
  EXPECT_EQ(source_->login("nobody", "s3cret"), 0);
  EXPECT_EQ(source_->login("alice", "s3cret"), 1001);
  EXPECT_TRUE(source_->logged_in());
  EXPECT_EQ(refused.size(), 0u);
  EXPECT_EQ(errors_.reports().size(), 2u);
}

// query() lets go of the callback when it refuses, and that ends the wait. Both reports are in the
// log once query_sync returns, so they are read without waiting, the refusal first and the ended
// wait second.
TEST_F(StreamingSourceTest, ABlockingQueryRefusedBeforeLoginEndsAtOnce) {
  ASSERT_TRUE(source_->connect(destination()));
  RecordsPtr records = source_->query_sync(select_quotes());
  ASSERT_NE(records, nullptr);
  EXPECT_TRUE(records->empty());
  const auto reports = errors_.reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].text, "Login first");
  EXPECT_EQ(reports[1].kind, "QueryError");
  EXPECT_EQ(reports[1].text, "Query ended without a reply");
}

TEST_F(StreamingSourceTest, SelectCollectsEveryPartOfTheAnswer) {
  connect_and_login();
  ResultLog parts;
  source_->query(select_quotes(), parts.callback());
  ASSERT_TRUE(parts.wait_for(3));
  const auto results = parts.results();
  // Five records in parts of at most two make 2 + 2 + 1, so three results: the first flag is set
  // on the first one only, the last flag on the third only.
  const std::vector<std::pair<bool, bool>> flags = {{true, false}, {false, false}, {false, true}};
  for (std::size_t i = 0; i < flags.size(); ++i) {
    EXPECT_EQ(results[i].first, flags[i].first) << i;
    EXPECT_EQ(results[i].last, flags[i].second) << i;
    EXPECT_TRUE(results[i].success);
  }
  // The blocking form joins the same three parts into one list and keeps their order.
  RecordsPtr all = source_->query_sync(select_quotes());
  EXPECT_EQ(codes_of(*all), (std::vector<std::string>{"AAA", "BBB", "CCC", "DDD", "EEE"}));
  EXPECT_TRUE(errors_.reports().empty());
}

// The server's own text must reach the handler as a QueryError, not a general message about a
// failed query.
TEST_F(StreamingSourceTest, RefusedQueryReportsTheServersReason) {
  connect_and_login();
  server_->refuse_domain(kQuotes, "No access to quotes");
  RecordsPtr records = source_->query_sync(select_quotes());
  ASSERT_TRUE(errors_.wait_for(1));
  EXPECT_EQ(errors_.reports()[0].kind, "QueryError");
  EXPECT_EQ(errors_.reports()[0].text, "No access to quotes");
  // Only a non-null list is asked for. A refusal carries its reason as a record, so callers must
  // not take a list with something in it for a success.
  ASSERT_NE(records, nullptr);
}

TEST_F(StreamingSourceTest, SubscriptionStreamsUntilTheServerEndsIt) {
  connect_and_login();
  ResultLog updates;
  source_->query(subscribe_quotes(), updates.callback());
  // The change below must come after the server has taken the subscription; made earlier, it could
  // be part of the snapshot and no fourth result would follow.
  ASSERT_TRUE(server_->wait_for_subscriptions(kQuotes, 1, testing::kWaitLimit));
  // The snapshot comes in three parts of at most two records.
  ASSERT_TRUE(updates.wait_for(3));
  server_->upsert_record(kQuotes, {{kCode, std::string("BBB")}, {kPrice, 9.25}});
  ASSERT_TRUE(updates.wait_for(4));
  server_->end_subscriptions(kQuotes);
  ASSERT_TRUE(updates.wait_for(5));
  const auto results = updates.results();
  EXPECT_TRUE(results[0].first);
  // Counts records over the three snapshot parts, 2 + 2 + 1 = 5. The update that follows carries
  // only the changed record and neither flag, since it is in the middle of the stream.
  std::size_t snapshot = 0;
  for (int i = 0; i < 3; ++i) snapshot += codes_of(*results[i].records).size();
  EXPECT_EQ(snapshot, 5u);
  EXPECT_FALSE(results[3].first || results[3].last);
  EXPECT_EQ(codes_of(*results[3].records), std::vector<std::string>{"BBB"});
  EXPECT_TRUE(results[4].last);
  // The exact count shows that the end of the subscription came as one closing result and that no
  // update was delivered twice.
  EXPECT_EQ(updates.size(), 5u);
}

TEST_F(StreamingSourceTest, UnsubscribeStopsDeliveryAndIsAcknowledged) {
  connect_and_login();
  ResultLog updates;
  Query subscription = subscribe_quotes();
  source_->query(subscription, updates.callback());
  ASSERT_TRUE(updates.wait_for(3));  // the whole snapshot
  // The cancel is a copy of the subscription turned into an unsubscribe. It has a callback of its
  // own, so its acknowledgement is not counted among the updates.
  Query cancel = subscription;
  cancel.unsubscribe();
  ResultLog ack;
  source_->query(cancel, ack.callback());
  ASSERT_TRUE(ack.wait_for(1));
  EXPECT_TRUE(ack.results()[0].success);
  EXPECT_TRUE(ack.results()[0].last);
  // The record is changed only after the server has let go of the subscription, so an update that
  // still arrives would be a real fault and not one already on its way.
  ASSERT_TRUE(server_->wait_for_subscriptions(kQuotes, 0, testing::kWaitLimit));
  server_->upsert_record(kQuotes, {{kCode, std::string("AAA")}, {kPrice, 2.0}});
  source_->query_sync(select_quotes());  // replies arrive in order: a barrier
  EXPECT_EQ(updates.size(), 3u);
}

TEST_F(StreamingSourceTest, ClosingControlMessagesAreReportedOthersIgnored) {
  connect_and_login();
  // Code 5 goes first on purpose: if it were reported, it would be the first report, and the
  // checks for code 1 below would fail.
  ASSERT_EQ(server_->send_control(5, "just news"), 1u);
  ASSERT_EQ(server_->send_control(1, "Logged in elsewhere"), 1u);
  ASSERT_TRUE(errors_.wait_for(1));
  // One closing report a connection: a later notice is not reported again.
  server_->send_control(0, "Server shutting down");
  server_->send_control(1, "Logged in elsewhere again");
  source_->query_sync(select_quotes());  // replies arrive in order: a barrier
  // A single report also covers the query just made: had it timed out or lost its connection, the
  // handler would have been told of that too.
  const auto reports = errors_.reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].kind, "ControlError");
  EXPECT_EQ(reports[0].code, 1);
  EXPECT_EQ(reports[0].text, "Logged in elsewhere");
}

// The reports must come in a fixed order: the server's message, then the loss of the connection,
// then the refusal of a query made without a login.
TEST_F(StreamingSourceTest, ControlCodeZeroShutsTheSendingSide) {
  connect_and_login();
  server_->send_control(0, "Server shutting down");
  ASSERT_TRUE(errors_.wait_for(1));
  EXPECT_EQ(errors_.reports()[0].code, 0);
  EXPECT_EQ(errors_.reports()[0].text, "Server shutting down");
  // The stand-in hangs up on the shut side; the loss is known at once and
  // the login ends with it: a query waits for the next login.
  ASSERT_TRUE(errors_.wait_for(2, std::chrono::milliseconds(1500)));
  EXPECT_EQ(errors_.reports()[1].kind, "ConnectionError");
  // The login ends on the connection's side just after the loss is reported, so having seen the
  // report does not yet mean that the flag is down.
  ASSERT_TRUE(testing::WaitUntil([&] { return !source_->logged_in(); }));
  source_->query_sync(select_quotes());
  ASSERT_TRUE(errors_.wait_for(3));
  EXPECT_EQ(errors_.reports()[2].text, "Login first");
}

TEST_F(StreamingSourceTest, LostConnectionIsReportedAtTheCheckAndEndsBlockingQueries) {
  // Whatever the server said before (a closing code included), the loss is
  // reported and ends the waiting query.
  const std::vector<int> codes_before = {-1, 1};
  // The periods are handed to the monitor when connect creates it, so they are set before the
  // first connection; each later connect uses them again. In the list of codes, -1 stands for no
  // message at all.
  source_->set_monitor_periods(0.05, 0.05);
  for (const int code : codes_before) {
    SCOPED_TRACE(code);
    // The log grows over both rounds, so each round checks its reports from this offset on.
    const std::size_t before = errors_.size();
    connect_and_login();
    // A subscription waited for synchronously ends only with the connection.
    auto waiting =
        std::async(std::launch::async, [&] { return source_->query_sync(subscribe_quotes()); });
    // The connection may be dropped only once the query is waiting at the server; dropped earlier,
    // the query could be refused instead of ended.
    ASSERT_TRUE(server_->wait_for_subscriptions(kQuotes, 1, testing::kWaitLimit));
    std::vector<std::string> expected;
    if (code >= 0) {
      server_->send_control(code, "Logged in elsewhere");
      ASSERT_TRUE(errors_.wait_for(before + 1));
      expected.push_back("ControlError");
    }
    server_->drop_all();
    ASSERT_EQ(waiting.wait_for(testing::kWaitLimit), std::future_status::ready);
    waiting.get();
    // The loss comes before the ended query because the monitor reports first and only then drops
    // the pending queries, which frees the waiting thread. With code 1 the round has three
    // reports, without a message two.
    expected.insert(expected.end(), {"ConnectionError", "QueryError"});
    ASSERT_TRUE(errors_.wait_for(before + expected.size()));
    const auto reports = errors_.reports();
    // An exact count: the reader and the check every 50 ms can both notice the same loss, yet it
    // may be reported once only.
    ASSERT_EQ(reports.size(), before + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(reports[before + i].kind, expected[i]) << i;
    }
    EXPECT_EQ(reports[reports.size() - 2].text, "Fault in Network Connection.");
    EXPECT_EQ(reports.back().text, "Query ended without a reply");
  }
}

TEST_F(StreamingSourceTest, AClosedConnectionIsKnownAtOnceAndEndsTheLogin) {
  // The periodic check stays at its default (first after 20 s): a loss seen
  // by the reader is reported without it. The login ends with the
  // connection, and a new connection is not logged in until it logs in.
  // The time of the last data stays what it was when the data came.
  EXPECT_FALSE(source_->last_data_received());
  connect_and_login();
  const auto asked = std::chrono::system_clock::now();
  EXPECT_EQ(source_->query_sync(select_quotes())->size(), 5u);
  const auto heard = source_->last_data_received();
  ASSERT_TRUE(heard);
  // The arrival time is kept in whole milliseconds and so rounded down. A reply at 10.9 ms is
  // stored as 10, which lies before a question asked at 10.7; the one millisecond of slack allows
  // for this.
  EXPECT_GE(*heard, asked - std::chrono::milliseconds(1));
  EXPECT_LE(*heard, std::chrono::system_clock::now());
  server_->drop_all();
  // 1.5 s is far below the 20 s of the first periodic check, so a report within it can only come
  // from the reader seeing the close.
  ASSERT_TRUE(errors_.wait_for(1, std::chrono::milliseconds(1500)));
  EXPECT_EQ(errors_.reports()[0].kind, "ConnectionError");
  EXPECT_EQ(errors_.reports()[0].text, "Fault in Network Connection.");
  EXPECT_TRUE(testing::WaitUntil([&] { return !source_->logged_in(); }));
  EXPECT_EQ(source_->last_data_received(), heard);

  ASSERT_TRUE(source_->connect(destination()));
  EXPECT_FALSE(source_->logged_in());
  ASSERT_EQ(source_->login("alice", "s3cret"), 1001);
  EXPECT_TRUE(source_->logged_in());
  EXPECT_EQ(source_->query_sync(select_quotes())->size(), 5u);
  source_.reset();
  // Still the one report from the drop: neither the reconnect nor the destruction of a live source
  // counts as a loss.
  EXPECT_EQ(errors_.size(), 1u);
}

// The stand-in behind a proxy that plays it going bad: silent (the
// connection stays open, nothing comes), then good again, then cut.
TEST_F(StreamingSourceTest, ASilentServerIsNoLossAndACutOneIsKnownAtOnce) {
  peers::FaultProxy proxy({0, server_->port()});
  proxy.start();
  const std::string through = "127.0.0.1:" + std::to_string(proxy.port());
  ASSERT_TRUE(source_->connect(through));
  ASSERT_EQ(source_->login("alice", "s3cret"), 1001);
  EXPECT_EQ(source_->query_sync(select_quotes())->size(), 5u);
  const auto heard = source_->last_data_received();

  proxy.set_mode(peers::FaultMode::Silent);
  source_->set_sync_timeout(std::chrono::milliseconds(300));
  // A query that times out gives an empty list, not null, and touches neither the login nor the
  // time of the last data: silence alone does not end a connection.
  EXPECT_TRUE(source_->query_sync(select_quotes())->empty());
  ASSERT_TRUE(errors_.wait_for(1));
  EXPECT_EQ(errors_.reports()[0].text, "Query timed out");
  EXPECT_TRUE(source_->logged_in());
  EXPECT_EQ(source_->last_data_received(), heard);

  proxy.set_mode(peers::FaultMode::Pass);
  source_->set_sync_timeout(DataSource::kDefaultSyncTimeout);
  EXPECT_EQ(source_->query_sync(select_quotes())->size(), 5u);
  // Strictly later, although times are kept in milliseconds: the 300 ms time-out lies between the
  // two answers, so their stamps cannot be equal.
  EXPECT_GT(source_->last_data_received(), heard);

  proxy.set_mode(peers::FaultMode::Cut);
  ASSERT_TRUE(errors_.wait_for(2, std::chrono::milliseconds(1500)));
  EXPECT_EQ(errors_.reports()[1].kind, "ConnectionError");
  EXPECT_TRUE(testing::WaitUntil([&] { return !source_->logged_in(); }));
  // While it holds, a new connection is closed at once.
  EXPECT_FALSE(source_->connect(through));
  proxy.set_mode(peers::FaultMode::Pass);
  ASSERT_TRUE(source_->connect(through));
  ASSERT_EQ(source_->login("alice", "s3cret"), 1001);
  EXPECT_EQ(source_->query_sync(select_quotes())->size(), 5u);
}

TEST_F(StreamingSourceTest, ADeliberateDisconnectIsNotReportedAsALostConnection) {
  // Checks a millisecond apart fall inside the closing of the connection
  // often enough to show a watch that outlives the connection it watches.
  source_->set_monitor_periods(0.001, 0.001);
  for (int round = 0; round < 40; ++round) {
    connect_and_login();
    // Called on the test's own thread, disconnect joins the connection's threads before it
    // returns. A false report would therefore be in the log by the final count and could not slip
    // in after it.
    source_->disconnect();
  }
  connect_and_login();
  source_.reset();
  EXPECT_EQ(errors_.size(), 0u);
}

TEST_F(StreamingSourceTest, ReconnectKeepsTheLoginAndAFailedOneKeepsTheConnection) {
  // The login layer logs in again after a reconnect; this server does not
  // ask for it, so the source's own gate is what is tested.
  peers::DataServerOptions options;
  // connect leaves the source's login flag alone, but the new connection is a new session for the
  // server. Without this option the query after the reconnect would fail on the server's side.
  options.require_login = false;
  start_server(options);
  connect_and_login();
  ASSERT_TRUE(source_->connect(destination()));
  EXPECT_TRUE(source_->logged_in());
  EXPECT_EQ(source_->query_sync(select_quotes())->size(), 5u);
  // The replaced connection was closed.
  EXPECT_TRUE(testing::WaitUntil([&] { return server_->sessions().size() == 1; }));

  // 40 is above 36, so connect gives up before it releases the old connection. The query that
  // follows is answered over that old connection.
  server_->set_handshake(peers::HandshakeMode::Answer, 40);
  EXPECT_FALSE(source_->connect(destination()));
  EXPECT_EQ(source_->query_sync(select_quotes())->size(), 5u);
  ASSERT_EQ(errors_.reports().size(), 1u);
  EXPECT_EQ(errors_.reports()[0].kind, "WrongProtocolVersion");
}

TEST_F(StreamingSourceTest, DisconnectEndsConnectionAndLoginButKeepsTheSettings) {
  connect_and_login();
  source_->disconnect();
  EXPECT_FALSE(source_->logged_in());
  EXPECT_TRUE(testing::WaitUntil([&] { return server_->sessions().empty(); }));
  RecordsPtr refused = source_->query_sync(select_quotes());
  ASSERT_NE(refused, nullptr);
  EXPECT_TRUE(refused->empty());
  // The handshake limit set before still holds: a silent server fails the
  // next connect at once rather than after the default 12 s.
  server_->set_handshake(peers::HandshakeMode::Silent, 36);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(source_->connect(destination()));
  // The limit in force is the 500 ms from start_server. Had disconnect reset the settings, connect
  // would wait the full 12 s and fail this check.
  EXPECT_LT(std::chrono::steady_clock::now() - start, StreamingSource::kHandshakeTimeout);
  server_->set_handshake(peers::HandshakeMode::Answer, 36);
  connect_and_login();
  EXPECT_EQ(source_->query_sync(select_quotes())->size(), 5u);
}

TEST_F(StreamingSourceTest, TheServersLastWordsBeforeItHangsUpReachTheHandler) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {{0, "Server shutting down"}, {1, "Logged in elsewhere"}};
  for (const Case& c : cases) {
    // The message and the close race each other to the client, and one good round proves little;
    // fifty for each code make a lost message likely to show.
    for (int round = 0; round < 50; ++round) {
      SCOPED_TRACE(std::to_string(c.code) + " round " + std::to_string(round));
      const std::size_t before = errors_.size();
      connect_and_login();
      ASSERT_EQ(server_->send_control(c.code, c.text), 1u);
      server_->drop_all(true);
      // The message and the loss, in either order: the loss is known as
      // soon as the reader sees the close.
      ASSERT_TRUE(errors_.wait_for(before + 2));
      const auto reports = errors_.reports();
      // The search starts at this round's first report, so a message from an earlier round cannot
      // stand in for a missing one.
      const auto control = std::find_if(reports.begin() + static_cast<std::ptrdiff_t>(before),
                                        reports.end(),
                                        [](const auto& r) { return r.kind == "ControlError"; });
      ASSERT_NE(control, reports.end());
      EXPECT_EQ(control->code, c.code);
      EXPECT_EQ(control->text, c.text);
    }
  }
}

TEST_F(StreamingSourceTest, AFrameThatCannotBeRoutedIsDroppedAndReceivingGoesOn) {
  connect_and_login();
  ResultLog updates;
  source_->query(subscribe_quotes(), updates.callback());
  ASSERT_TRUE(updates.wait_for(3));  // the snapshot
  const auto session = server_->sessions().front();
  // A select message without its routing headers.
  ASSERT_TRUE(server_->send_raw(session, "\x02\x17\x03"));
  // Sent behind the bad frame on the same connection, so its arrival shows that the reader found
  // the next frame. Being the first report, it also shows that the dropped frame was not reported.
  server_->send_control(1, "after the bad frame");
  ASSERT_TRUE(errors_.wait_for(1));
  EXPECT_EQ(errors_.reports()[0].text, "after the bad frame");
  // Every update of a flood is taken in: nothing piles up unread.
  constexpr int kUpdates = 2000;
  for (int i = 0; i < kUpdates; ++i) {
    server_->upsert_record(kQuotes, {{kCode, std::string("AAA")}, {kPrice, 1.0 + i}});
  }
  // 3 snapshot parts and 2000 updates make 2003 results, so updates of the same record must not be
  // merged into fewer.
  EXPECT_TRUE(updates.wait_for(3 + kUpdates));
}

// The options of this process's client connection to `port`.
struct ClientSocketOptions {
  // -1 stays where an option could not be read, which no expected value equals.
  int keep_alive = -1, idle = -1, interval = -1, probes = -1;
};
// Walks this process's descriptors, since the source does not give out its socket. The server's
// end may be in the same process: with port 5000, the client's end has peer 5000 and another local
// port, the accepted end has local port 5000 and is passed over. The first match is returned, so a
// test should hold a single connection to that port.
std::optional<ClientSocketOptions> client_socket_options(int port) {
  for (int fd = 0; fd < 1024; ++fd) {
    sockaddr_in peer{}, local{};
    socklen_t peer_size = sizeof peer, local_size = sizeof local;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
        peer.sin_family != AF_INET || ntohs(peer.sin_port) != port || ntohs(local.sin_port) == port)
      continue;
    const auto get = [fd](int level, int name) {
      int value = -1;
      socklen_t size = sizeof value;
      ::getsockopt(fd, level, name, &value, &size);
      return value;
    };
    return ClientSocketOptions{get(SOL_SOCKET, SO_KEEPALIVE), get(IPPROTO_TCP, TCP_KEEPIDLE),
                               get(IPPROTO_TCP, TCP_KEEPINTVL), get(IPPROTO_TCP, TCP_KEEPCNT)};
  }
  return std::nullopt;
}

// The system takes these options in seconds, the unit of the constants, so the counts compare
// directly. A vanished peer is found after about 30 + 3 * 10 = 60 s.
TEST_F(StreamingSourceTest, TheConnectionProbesAPeerThatWentQuiet) {
  connect_and_login();
  const auto options = client_socket_options(server_->port());
  ASSERT_TRUE(options);
  EXPECT_EQ(options->keep_alive, 1);
  EXPECT_EQ(options->idle, StreamingSource::kKeepAliveIdle.count());
  EXPECT_EQ(options->interval, StreamingSource::kKeepAliveInterval.count());
  EXPECT_EQ(options->probes, StreamingSource::kKeepAliveProbes);
}

TEST_F(StreamingSourceTest, AFrameBegunAndNeverEndedLosesTheConnectionAQuietOneStays) {
  constexpr std::chrono::milliseconds kLimit{150};
  // Like the monitor's periods, the limit is passed on when connect attaches the connector, so a
  // later call would not reach this connection.
  source_->set_frame_time_limit(kLimit);
  source_->set_monitor_periods(0.05, 0.05);
  connect_and_login();
  // No frame at all for several times the limit: still connected.
  EXPECT_FALSE(errors_.wait_for(1, 4 * kLimit));
  EXPECT_EQ(source_->query_sync(select_quotes())->size(), 5u);
  // A frame begun and then left hanging.
  ASSERT_TRUE(server_->send_raw(server_->sessions().front(), "\x02\x2a\x05"));
  // No more bytes follow, so the 150 ms limit for an unfinished frame breaks the connection. The
  // 600 ms of silence before did not, as no frame had been begun.
  ASSERT_TRUE(errors_.wait_for(1));
  EXPECT_EQ(errors_.reports()[0].kind, "ConnectionError");
  EXPECT_EQ(errors_.reports()[0].text, "Fault in Network Connection.");
}

TEST_F(StreamingSourceTest, AGoodFrameAfterGarbageIsStillDelivered) {
  for (const char* garbage : {"noise", "\x02\x2a\x05truncated", "\x03"}) {
    SCOPED_TRACE(garbage);
    // A connection of its own each: one closing notice is reported a connection.
    connect_and_login();
    // From the second round on, connect replaces a live connection, and the server may list the
    // old session for a moment. Waiting for a single one makes sure that the garbage goes to the
    // new connection.
    ASSERT_TRUE(testing::WaitUntil([&] { return server_->sessions().size() == 1; }));
    const auto session = server_->sessions().front();
    const std::size_t before = errors_.size();
    ASSERT_TRUE(server_->send_raw(session, garbage));
    server_->send_control(1, "after the garbage");
    ASSERT_TRUE(errors_.wait_for(before + 1));
    EXPECT_EQ(errors_.reports()[before].kind, "ControlError");
    EXPECT_EQ(errors_.reports()[before].text, "after the garbage");
  }
}

TEST_F(StreamingSourceTest, ABroadcastDuringTheHandshakeDoesNotSpoilTheConnect) {
  std::atomic<bool> stop{false};
  // connect takes the first two bytes it receives for the server's version, so a control message
  // sent ahead of them would be read as a version number.
  std::thread broadcaster([&] {
    while (!stop) server_->send_control(5, "news");
  });
  // EXPECT and not ASSERT: leaving the test here would destroy a thread that was never joined,
  // which ends the whole process.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(source_->connect(destination())) << i;
  stop = true;
  broadcaster.join();
  EXPECT_TRUE(errors_.reports().empty());
}

TEST_F(StreamingSourceTest, ARefusedLoginWithAReasonLeavesTheSourceLoggedOut) {
  ASSERT_TRUE(source_->connect(destination()));
  server_->refuse_domain(StreamingSource::kUsersDomain, "Account locked");
  // The reason comes back as a record, and login would read its first field as a user number if it
  // did not ask whether the reply was accepted.
  EXPECT_EQ(source_->login("alice", "s3cret"), 0);
  EXPECT_FALSE(source_->logged_in());
  ResultLog refused;
  source_->query(select_quotes(), refused.callback());
  ASSERT_TRUE(errors_.wait_for(2));
  EXPECT_EQ(errors_.reports()[0].text, "Account locked");
  EXPECT_EQ(errors_.reports()[1].kind, "WrongStatusError");
  EXPECT_EQ(errors_.reports()[1].text, "Login first");
}

// What the error handler does with the source when the server says goodbye.
TEST_F(StreamingSourceTest, TheHandlerMayReconnectOrDestroyTheSource) {
  enum class Act { Reconnect, Destroy };
  for (const Act act : {Act::Reconnect, Act::Destroy}) {
    SCOPED_TRACE(act == Act::Reconnect ? "reconnect" : "destroy");
    if (!source_) source_ = std::make_unique<StreamingSource>();
    std::promise<bool> acted;
    auto done = acted.get_future();
    source_->set_connection_error_handler([&](std::exception& e) {
      auto* control = dynamic_cast<DataSource::ControlError*>(&e);
      // Other errors pass by, and the promise must be set once only: a second set_value would
      // throw inside the handler.
      if (control == nullptr || control->code != 1) return true;
      if (act == Act::Reconnect) {
        // The handler runs on a thread of the connection being replaced. That thread cannot join
        // itself, so connect only closes the old connection here and leaves its parts to be ended
        // elsewhere.
        acted.set_value(source_->connect(destination()));
      } else {
        // The source goes before the promise is set, so the test thread, which looks at source_
        // only after the future is ready, sees it already null and never reads it during the
        // reset.
        source_.reset();
        acted.set_value(true);
      }
      return true;
    });
    connect_and_login();
    ASSERT_TRUE(server_->wait_for_sessions(1, testing::kWaitLimit));
    server_->send_control(1, "Logged in elsewhere");
    ASSERT_EQ(done.wait_for(testing::kWaitLimit), std::future_status::ready);
    EXPECT_TRUE(done.get());
    if (act == Act::Reconnect) {
      // The new connection serves; the old one was closed.
      EXPECT_TRUE(testing::WaitUntil([&] { return server_->sessions().size() == 1; }));
      // The source still counts as logged in after a replacing connect, but the server's new
      // session needs a login of its own.
      EXPECT_EQ(source_->login("alice", "s3cret"), 1001);
      EXPECT_EQ(source_->query_sync(select_quotes())->size(), 5u);
    } else {
      EXPECT_EQ(source_, nullptr);
      EXPECT_TRUE(testing::WaitUntil([&] { return server_->sessions().empty(); }));
    }
  }
}

// A peer that completes the handshake and then never answers.
TEST(StreamingSourceSilentPeer, BlockingQueryEndsAtItsTimeOut) {
  testing::ScriptedPeer peer;
  ErrorLog errors;
  // Declared after the log and the peer, so it is destroyed before both and its handler cannot
  // write into a log that is gone.
  StreamingSource source;
  source.set_connection_error_handler(errors.handler());
  ASSERT_TRUE(source.connect(peer.destination()));
  ASSERT_NE(peer.connection(), nullptr);
  // The version goes out high byte first: 36 is 0x24, so the bytes are 00 and 24. The length 2 is
  // needed because a string made from the literal alone would end at the leading zero.
  EXPECT_EQ(peer.client_version(), std::string("\x00\x24", 2));
  source.set_sync_timeout(std::chrono::milliseconds(200));
  // A query for all markets passes without a login, which this peer could never answer.
  Query query(ALL_MARKETS);
  query.select(quote_fields()).domain(kQuotes);
  source.query_sync(query);
  ASSERT_TRUE(errors.wait_for(1));
  EXPECT_EQ(errors.reports()[0].text, "Query timed out");
  // The query did go out.
  QVMsgPtr sent = peer.connection()->read_frame();
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->type(), MT_SELECT);
}

// Queries and subscriptions from several threads while the connection is
// replaced, dropped by the server and finally destroyed with work in flight
// (worth running under ThreadSanitizer with repeats).
class StreamingSourceChurnTest : public StreamingSourceTest {
 protected:
  // The server asks for no login because the connection is replaced many times while clients run.
  // The 2 s limit matters for blocking subscriptions, which otherwise end only with their
  // connection.
  void SetUp() override {
    peers::DataServerOptions options;
    options.require_login = false;
    start_server(options);
    source_->set_sync_timeout(std::chrono::milliseconds(2000));
    source_->set_monitor_periods(0.01, 0.01);
    ASSERT_TRUE(source_->connect(destination()));
    ASSERT_EQ(source_->login("alice", "s3cret"), 1001);
  }
  // The source goes before the result log below it, which its callbacks fill.
  void TearDown() override {
    // The clients call through source_, so they are joined before it is reset. Harmless after a
    // test that has stopped them or destroyed the source itself.
    stop_clients();
    source_.reset();
  }

  // Each client alternates a subscription or select handed over without
  // waiting and a blocking one, and counts the blocking queries that ended.
  void start_clients(int count) {
    for (int i = 0; i < count; ++i) {
      clients_.emplace_back([this, i] {
        while (!stop_) {
          // Even clients subscribe without waiting and block on a select; odd ones do the reverse,
          // and their blocking subscription ends by time-out or with the connection. A blocking
          // query counts as ended whichever way it ends.
          source_->query(i % 2 == 0 ? subscribe_quotes() : select_quotes(), results_.callback());
          source_->query_sync(i % 2 == 0 ? select_quotes() : subscribe_quotes());
          ended_.fetch_add(1);
        }
      });
    }
  }

  void stop_clients() {
    // Each client looks at the flag only between turns, so a join may take as long as the 2 s
    // limit of a blocking query.
    stop_ = true;
    for (auto& client : clients_) client.join();
    clients_.clear();
  }

  ResultLog results_;
  std::atomic<bool> stop_{false};
  std::atomic<int> ended_{0};
  std::vector<std::thread> clients_;
};

TEST_F(StreamingSourceChurnTest, ReconnectsAndDropsWhileQueriesRunEndEveryBlockingQuery) {
  start_clients(4);
  for (int round = 0; round < 6; ++round) {
    const int before = ended_.load();
    // Every connection serves: the blocking queries keep ending.
    EXPECT_TRUE(testing::WaitUntil([&] { return ended_.load() >= before + 4; })) << round;
    // Rounds 0, 2 and 4 connect after a drop by the server, rounds 1, 3 and 5 replace a connection
    // that is still live, so both ways of losing one are met with queries under way.
    if (round % 2 == 0) server_->drop_all();
    EXPECT_TRUE(source_->connect(destination()));
  }
  stop_clients();
}

TEST_F(StreamingSourceChurnTest, NoReplyReachesACallbackAfterTheSourceIsGone) {
  for (int i = 0; i < 20; ++i) source_->query(subscribe_quotes(), results_.callback());
  ASSERT_TRUE(server_->wait_for_subscriptions(kQuotes, 20, testing::kWaitLimit));
  server_->upsert_record(kQuotes, {{kCode, std::string("AAA")}, {kPrice, 2.5}});
  // Comes right after a change that goes out to 20 subscriptions, so replies are likely on their
  // way. Destroying the source joins its threads, which makes the count taken next final.
  source_.reset();
  const std::size_t seen = results_.size();
  // A change after the end, followed by stopping the server, gives a late reply its chance; the
  // count must not move.
  server_->upsert_record(kQuotes, {{kCode, std::string("BBB")}, {kPrice, 3.5}});
  server_->stop();
  EXPECT_EQ(results_.size(), seen);
}

}  // namespace
}  // namespace qv
