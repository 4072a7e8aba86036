// The data-server stand-in over loopback, seen through a plain socket client.
#include "peers/data_server/data_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/query/query.h"
#include "lib_qv_protocol/query/query_translator.h"
#include "lib_qv_protocol/wire/field_id.h"
#include "testing/wire/wire_client.h"

namespace peers {
namespace {

using qv::testing::kWaitLimit;
using qv::testing::WireClient;

// These ids also stand as plain text further down: domain 4 in the hand-written XML statements,
// field 30 and field 41 in the expected refusal reasons. A changed constant means changing those
// strings as well.
constexpr int kQuotes = 4;
constexpr int kCode = 30;
// No record built by quote() has this field, which lets a select ask for something the record
// lacks.
constexpr int kName = 31;
constexpr int kPrice = 41;
constexpr int kVolume = 42;
constexpr qv::Market kMarket = qv::Market(16);

// Keeps the order of the list, which the test on the order of returned fields depends on, and lets
// plain numbers stand next to the named ids of qv::field.
std::vector<qv::FieldID> ids(std::initializer_list<int> list) {
  std::vector<qv::FieldID> out;
  for (int id : list) out.push_back(static_cast<qv::FieldID>(id));
  return out;
}

qv::Term field(int id) { return qv::make_field_expr(id); }
qv::Term text(const char* value) { return qv::make_string_expr(value); }

// Builds a row with the code as its first field and as a std::string, because codes_in reads
// row.front() with std::get<std::string>. Without a volume the field is left out altogether rather
// than set to zero: quote("DDD", 3.0) gives two fields, quote("AAA", 1.5, 300) gives three.
DataRow quote(const char* code, double price, std::optional<long long> volume = std::nullopt) {
  DataRow row{{kCode, std::string(code)}, {kPrice, price}};
  if (volume) row.emplace_back(kVolume, *volume);
  return row;
}

// The instrument codes of a data message's records, in order.
std::vector<std::string> codes_of(const qv::QVMsg& msg) {
  std::vector<std::string> codes;
  for (const auto& record : msg.records()) {
    const auto it = record.find(kCode);
    // A record without a code becomes "?", so a comparison of lists fails visibly at that position
    // instead of dereferencing the end iterator.
    codes.push_back(it == record.end() ? "?" : std::get<std::string>(it->value()));
  }
  return codes;
}

// The counterpart of codes_of for rows taken straight from the server's table. It finds the code
// by position, not by id, so the code must be the first field of each row, and a row must not be
// empty.
std::vector<std::string> codes_in(const std::vector<DataRow>& rows) {
  std::vector<std::string> codes;
  for (const auto& row : rows) codes.push_back(std::get<std::string>(row.front().second));
  return codes;
}

// Holds one server per test and the helpers to talk to it. The server is made by start() and not
// by a SetUp, so a test can choose its options first or replace the server halfway; until then
// server_ is null and logged_in() must not be called. Tests change the table through server_
// directly and watch the effect through a WireClient, so what they check has passed over a real
// connection.
class DataServerTest : public ::testing::Test {
 protected:
  // Can be called again in the same test. make_unique builds the new server before the assignment
  // destroys the old one, so both exist for a moment, and a client must take its port from the new
  // server_.
  void start(DataServerOptions options = {}) {
    server_ = std::make_unique<DataServer>(std::move(options));
    server_->add_user("alice", "s3cret", 1001);
    // The code is the key of the domain: a later upsert of quote("AAA", 2) changes the existing
    // AAA instead of adding a fifth record.
    server_->define_domain(kQuotes, kCode);
    // Volumes out of key order, and one record without a volume.
    for (auto row : {quote("AAA", 1.5, 300), quote("BBB", 2.5, 100), quote("CCC", 0.5, 200),
                     quote("DDD", 3.0)}) {
      server_->upsert_record(kQuotes, row);
    }
    // The table is filled before the server starts, so the first client to connect already finds
    // all four records.
    server_->start();
  }

  // Connects to whatever server server_ holds at this moment. The caller owns the connection and
  // must keep the pointer for as long as the session is needed.
  std::unique_ptr<WireClient> logged_in() {
    auto client = std::make_unique<WireClient>(server_->port());
    client->log_in("alice", "s3cret");
    return client;
  }

  // The next message, which must come and parse.
  static qv::QVMsgPtr expect_next(WireClient& client) {
    const auto msg = client.next();
    // Two things can go wrong here: the outer value is missing, or it is there but holds a null
    // pointer. Both must be ruled out before the message is handed on.
    if (!msg || !*msg) {
      // A fatal ASSERT needs a function returning void, so the failure is recorded and the
      // function carries on.
      ADD_FAILURE() << "no well-formed frame in time";
      // An empty message stands in for the one that failed to come, so callers can chain ->type()
      // or ->records() on the result without a null check.
      return std::make_shared<qv::QVMsg>();
    }
    return *msg;
  }

  // A select whose answer proves that everything sent before it was handled.
  static void expect_round_trip(WireClient& client) {
    // Relies on the order of messages on one connection. If an earlier step had caused an unwanted
    // message, expect_next would read that one first, and its type or query id would not fit the
    // probe. The client must be logged in and kQuotes must not be refused, or the probe itself
    // gets a refusal.
    qv::Query probe(kMarket);
    probe.select(ids({kCode})).domain(kQuotes).where(field(kCode) == text("AAA"));
    const long long id = client.send_query(probe);
    const auto answer = expect_next(client);
    EXPECT_EQ(answer->type(), qv::MT_DATA_ONLY);
    EXPECT_EQ(answer->get_query_id(), id);
  }

  // Destroyed with the fixture, after the test body has ended, so clients local to the body are
  // gone before their server is.
  std::unique_ptr<DataServer> server_;
};

// The client offers version 36 each time and must report whatever the server answers, even a
// version it did not offer. The value 256 has two different bytes, so reading them in the wrong
// order would give 1 instead.
TEST_F(DataServerTest, HandshakeAnswersAsConfigured) {
  struct Case {
    const char* name;
    HandshakeMode mode;
    std::uint16_t version;
    // Empty where the handshake must end without any version.
    std::optional<std::uint16_t> answer;
  };
  const std::vector<Case> cases = {
      {"own version", HandshakeMode::Answer, 36, 36},
      {"too new a version", HandshakeMode::Answer, 37, 37},
      {"two bytes 0x01 0x00", HandshakeMode::Answer, 256, 256},
      {"answer in two writes", HandshakeMode::SplitAnswer, 36, 36},
      {"silent peer", HandshakeMode::Silent, 36, std::nullopt},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the client connects, so that the new session already meets this case's behaviour.
    server_->set_handshake(c.mode, c.version);
    WireClient client(server_->port());
    // Silence can only be shown by letting the time run out, so that case gets a limit of its own,
    // 300 ms.
    const auto limit = c.answer ? kWaitLimit : std::chrono::milliseconds(300);
    EXPECT_EQ(client.handshake(36, limit), c.answer);
  }
}

TEST_F(DataServerTest, NothingReachesASessionBeforeItsVersionAnswer) {
  start();
  WireClient waiting(server_->port());
  // Accepting the connection happens apart from this thread, so the session may not be listed
  // right after the client connects. It counts as a session although its handshake is still open.
  ASSERT_TRUE(server_->wait_for_sessions(1, kWaitLimit));
  const DataServer::SessionId session = server_->sessions().front();
  // A broadcast passes a session in its handshake by; what is sent to it by
  // name waits behind the version.
  EXPECT_EQ(server_->send_control(1, "to everyone"), 0u);
  // True means accepted for this session, not yet delivered: the client has not even begun its
  // handshake.
  EXPECT_TRUE(server_->send_raw(session, "\x02\x28\x03"));
  qv::QVControlMsg named(5);
  named.set_text("to this session");
  EXPECT_TRUE(server_->send_message(session, named, 4));
  EXPECT_EQ(waiting.handshake(), std::optional<std::uint16_t>(36));
  // The raw bytes follow the version directly. Had the first broadcast been kept for later, it
  // would have come before them, since it was sent first. They are read as bytes so that they do
  // not get in the way of the next message.
  EXPECT_EQ(waiting.read_bytes(3), "\x02\x28\x03");
  EXPECT_EQ(expect_next(waiting)->get_text(), "to this session");
  // The same call that reached 0 sessions now reaches 1. The client has not logged in, so a
  // finished handshake is enough to receive a broadcast.
  EXPECT_EQ(server_->send_control(1, "to everyone"), 1u);
  EXPECT_EQ(expect_next(waiting)->get_text(), "to everyone");
}

// Covers a password one character short, one character too long and in the wrong case, and a user
// who does not exist. All of them must look alike to the client.
TEST_F(DataServerTest, LoginAnswersTheUserNumberOnlyForTheRightPassword) {
  struct Case {
    const char* user;
    const char* password;
    std::optional<long long> number;
  };
  const std::vector<Case> cases = {
      {"alice", "s3cret", 1001},          {"alice", "s3cre", std::nullopt},
      {"alice", "s3crets", std::nullopt}, {"alice", "S3CRET", std::nullopt},
      {"bob", "s3cret", std::nullopt},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password);
    // A new connection for each case, so a login that succeeded cannot let a later case through.
    WireClient client(server_->port());
    ASSERT_EQ(client.handshake(), std::optional<std::uint16_t>(36));
    // Logging in is itself a select, asking for the user number where name and password match. It
    // is built by hand here, not through log_in(), so that the answer to a failed login can be
    // examined too.
    qv::Query login(qv::Market(2046));
    login.select(ids({qv::field::UserID}))
        .domain(9)
        .where(field(qv::field::ID) == text(c.user) &&
               field(qv::field::Password) == text(c.password));
    const long long id = client.send_query(login);
    const auto answer = expect_next(client);
    EXPECT_EQ(answer->type(), qv::MT_DATA_ONLY);
    EXPECT_EQ(answer->get_query_id(), id);
    // A failed login is not refused with an error: it is answered like any select that matches
    // nothing, with MT_DATA_ONLY and zero records. The refusal comes when the session then asks
    // for data.
    if (c.number) {
      ASSERT_EQ(answer->records().size(), 1u);
      EXPECT_EQ(answer->records().front().get(qv::field::UserID), qv::FieldValue(*c.number));
      // The password was part of the condition but must not be sent back in the record.
      EXPECT_EQ(answer->records().front().find(qv::field::Password),
                answer->records().front().end());
    } else {
      EXPECT_TRUE(answer->records().empty());
    }

    // Only a session that logged in gets data.
    qv::Query select(kMarket);
    select.select(ids({kCode})).domain(kQuotes);
    client.send_query(select);
    const auto data = expect_next(client);
    if (c.number) {
      EXPECT_EQ(data->type(), qv::MT_DATA_ONLY);
    } else {
      EXPECT_EQ(data->type(), qv::MT_ACK_NO);
      EXPECT_EQ(qv::testing::ack_reason(*data), "Login first");
    }
  }
}

// Each case adds its clauses to the same basic select. The expected codes are compared as a list,
// so their order counts as well as their presence.
TEST_F(DataServerTest, SelectAnswersMatchingRecordsInOrder) {
  struct Case {
    const char* name;
    std::function<void(qv::Query&)> clauses;
    std::vector<std::string> codes;
  };
  // The volumes are AAA 300, BBB 100, CCC 200 and none for DDD. "Over 150" therefore leaves AAA
  // and CCC, as a missing value does not match, while ordering by volume puts DDD first and then
  // 100, 200, 300.
  const std::vector<Case> cases = {
      {"all, key order", [](qv::Query&) {}, {"AAA", "BBB", "CCC", "DDD"}},
      {"where on a price",
       [](qv::Query& q) { q.where(field(kPrice) > qv::make_int_expr(1)); },
       {"AAA", "BBB", "DDD"}},
      {"a record without the field does not match",
       [](qv::Query& q) { q.where(field(kVolume) > qv::make_int_expr(150)); },
       {"AAA", "CCC"}},
      {"order by, unknown first",
       [](qv::Query& q) { q.order_by({field(kVolume)}); },
       {"DDD", "BBB", "CCC", "AAA"}},
      {"where, order by and limit",
       [](qv::Query& q) {
         // The prices 1.5, 2.5, 0.5 and 3.0 lose CCC to the condition; ordered, that leaves AAA,
         // BBB, DDD, and the limit keeps the first two.
         q.where(field(kPrice) > qv::make_double_expr(1.0)).order_by({field(kPrice)}).limit(2);
       },
       {"AAA", "BBB"}},
      {"no match", [](qv::Query& q) { q.where(field(kCode) == text("ZZZ")); }, {}},
  };
  // One server and one session serve all cases, because a select leaves the table as it was.
  start();
  auto client = logged_in();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::Query query(kMarket);
    query.select(ids({kCode, kPrice})).domain(kQuotes);
    c.clauses(query);
    const long long id = client->send_query(query);
    const auto answer = expect_next(*client);
    EXPECT_EQ(answer->type(), qv::MT_DATA_ONLY);
    EXPECT_EQ(answer->get_query_id(), id);
    EXPECT_EQ(answer->get_domain(), kQuotes);
    EXPECT_EQ(answer->get_market(), kMarket);
    EXPECT_EQ(codes_of(*answer), c.codes);
  }
}

// The market has to be applied before the limit. With the limit first, the two largest volumes
// overall, B.MY with 500 and A.SI with 300, would leave a subscription for SI with A.SI alone
// instead of two codes.
TEST_F(DataServerTest, ARankedListOfOneMarketRanksOnlyThatMarketsInstruments) {
  start();
  for (auto row : {quote("A.SI", 1, 300), quote("B.MY", 1, 500), quote("C.SI", 1, 100),
                   quote("D.SI", 1, 200)}) {
    server_->upsert_record(kQuotes, row);
  }
  auto client = logged_in();
  // For SI the ranking is A.SI 300, AAA 300, CCC 200 and D.SI 200, then the rest; the equal
  // volumes of A.SI and AAA are expected in key order. For HK no code carries the market, so AAA
  // 300 and CCC 200 remain.
  struct Case {
    int market;
    std::vector<std::string> codes;
  };
  // The first two by falling volume; codes without a market answer every one.
  const Case cases[] = {{qv::SI, {"A.SI", "AAA"}},
                        {qv::MY, {"B.MY", "AAA"}},
                        {qv::HK, {"AAA", "CCC"}},
                        {qv::ALL_MARKETS, {"B.MY", "A.SI"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.market);
    qv::Query query{qv::Market(c.market)};
    // Falling order is written as rising order of 0 minus the volume: -500 comes before -300. The
    // condition keeps out DDD, which has no volume and so matches nothing.
    query.subscribe(ids({kCode}))
        .domain(kQuotes)
        .where(field(kVolume) > qv::make_int_expr(0))
        .order_by({qv::make_int_expr(0) - field(kVolume)})
        .limit(2);
    // The subscriptions of earlier cases stay open on this connection. That does no harm, as the
    // table no longer changes and the next message is the new snapshot.
    client->send_query(query);
    EXPECT_EQ(codes_of(*expect_next(*client)), c.codes);
  }
}

// A direct deal (domain 20, keyed by its id) belongs to the market of its
// code: when its code moves to another market, the old market's list hears
// it removed and the new market's list hears it new.
TEST_F(DataServerTest, ADealWhoseCodeMovesMarketLeavesTheOldMarketsList) {
  // Static, so the lambdas below can use these without capturing them, even where a constructor
  // binds them by reference. That both are 20 means nothing: one is a domain, the other a field.
  static constexpr int kDeals = 20;
  static constexpr int kId = 20;
  start();
  server_->define_domain(kDeals, kId);
  // The id is 1 each time, so a second deal with another code replaces the code of the same record
  // rather than adding a record.
  const auto deal = [](const char* code) { return DataRow{{kId, 1LL}, {kCode, std::string(code)}}; };
  server_->upsert_record(kDeals, deal("A.SI"));
  auto singapore = logged_in();
  auto malaysia = logged_in();
  // Returns the codes of the snapshot. A market without matching deals still gets a snapshot
  // message, just an empty one, so expect_next has something to read in both cases.
  const auto subscribe = [](WireClient& client, int market) {
    qv::Query query{qv::Market(market)};
    query.subscribe(ids({kId, kCode})).domain(kDeals);
    client.send_query(query);
    return codes_of(*expect_next(client));
  };
  EXPECT_EQ(subscribe(*singapore, qv::SI), std::vector<std::string>{"A.SI"});
  EXPECT_EQ(subscribe(*malaysia, qv::MY), std::vector<std::string>{});
  // Both subscriptions must be registered before the deal moves, or one of them could miss the
  // change.
  ASSERT_TRUE(server_->wait_for_subscriptions(kDeals, 2, kWaitLimit));

  server_->upsert_record(kDeals, deal("A.MY"));
  struct Seen {
    WireClient* client;
    const char* code;
    // The kind as a subscription sees it: 0 for a record that is new to it, 1 for one that
    // changed, 2 for one that left. One upsert is thus a 2 for one client and a 0 for the other.
    int kind;
  };
  for (const Seen& seen : {Seen{singapore.get(), "A.SI", 2}, Seen{malaysia.get(), "A.MY", 0}}) {
    SCOPED_TRACE(seen.code);
    const auto update = expect_next(*seen.client);
    // The old market is told of the code the deal had before the change, A.SI, not of the one it
    // has now.
    EXPECT_EQ(codes_of(*update), std::vector<std::string>{seen.code});
    ASSERT_EQ(update->records().size(), 1u);
    EXPECT_EQ(update->records().front().kind(), seen.kind);
  }
}

TEST_F(DataServerTest, SelectReturnsTheAskedFieldsInTheAskedOrder) {
  start();
  auto client = logged_in();
  qv::Query query(kMarket);
  // The record holds the code before the price, and the query asks for them the other way round,
  // so the answer's order can only come from the query.
  query.select(ids({kPrice, kName, kCode})).domain(kQuotes).where(field(kCode) == text("BBB"));
  client->send_query(query);
  const auto answer = expect_next(*client);
  ASSERT_EQ(answer->records().size(), 1u);
  const auto& record = answer->records().front();
  ASSERT_EQ(record.size(), 2u);  // the record has no name: that field is left out
  EXPECT_EQ(record.fields()[0].id(), kPrice);
  EXPECT_EQ(record.fields()[1].id(), kCode);
  EXPECT_EQ(record.get(kPrice), qv::FieldValue(2.5));
}

TEST_F(DataServerTest, LargeAnswersAreSplitIntoFirstMoreAndLast) {
  DataServerOptions options;
  // With five records and two to a message the parts hold 2, 2 and 1, which gives exactly one part
  // of each type: first, more and last.
  options.records_per_message = 2;
  start(options);
  server_->upsert_record(kQuotes, quote("EEE", 4.0));
  auto client = logged_in();

  qv::Query select(kMarket);
  select.select(ids({kCode})).domain(kQuotes);
  client->send_query(select);
  std::vector<int> types;
  std::vector<std::string> codes;
  for (int i = 0; i < 3; ++i) {
    const auto part = expect_next(*client);
    types.push_back(part->type());
    for (const auto& code : codes_of(*part)) codes.push_back(code);
  }
  EXPECT_EQ(types, (std::vector<int>{qv::MT_DATA_FIRST, qv::MT_DATA_MORE, qv::MT_DATA_LAST}));
  EXPECT_EQ(codes, (std::vector<std::string>{"AAA", "BBB", "CCC", "DDD", "EEE"}));

  // A snapshot of the same size stays open: no last part.
  qv::Query subscribe(kMarket);
  // For a subscription MT_DATA_LAST marks the end of the subscription itself, as end_subscriptions
  // sends it, so the third part of its snapshot must still be MT_DATA_MORE.
  subscribe.subscribe(ids({kCode})).domain(kQuotes);
  client->send_query(subscribe);
  types.clear();
  for (int i = 0; i < 3; ++i) types.push_back(expect_next(*client)->type());
  EXPECT_EQ(types, (std::vector<int>{qv::MT_DATA_FIRST, qv::MT_DATA_MORE, qv::MT_DATA_MORE}));
}

// What counts is whether a record met the condition before and after a change. Outside to inside
// streams as new, inside to inside as changed, inside to outside as removed, and outside to
// outside as nothing.
TEST_F(DataServerTest, SubscriptionStreamsChangesThatConcernItsWhereClause) {
  start();
  auto client = logged_in();
  qv::Query subscribe(kMarket);
  subscribe.subscribe(ids({kCode, kPrice}))
      .domain(kQuotes)
      .where(field(kPrice) > qv::make_double_expr(1.0));
  const long long id = client->send_query(subscribe);
  const auto snapshot = expect_next(*client);
  // This snapshot fits in one message, yet it is MT_DATA_FIRST and not MT_DATA_ONLY, because more
  // will follow under the same id.
  EXPECT_EQ(snapshot->type(), qv::MT_DATA_FIRST);
  EXPECT_EQ(snapshot->get_query_id(), id);
  EXPECT_EQ(codes_of(*snapshot), (std::vector<std::string>{"AAA", "BBB", "DDD"}));
  ASSERT_TRUE(server_->wait_for_subscriptions(kQuotes, 1, kWaitLimit));

  // The steps share one table and build on each other, so their order matters. CCC goes from 0.5
  // to 0.2, which streams nothing, and later to 4, which makes it new to the subscription.
  struct Step {
    const char* name;
    std::function<void(DataServer&)> change;
    const char* code;  // of the streamed record; null: nothing is streamed
    int kind;
  };
  const std::vector<Step> steps = {
      {"new matching record", [](DataServer& s) { s.upsert_record(kQuotes, quote("EEE", 5)); },
       "EEE", 0},
      {"matching record changed", [](DataServer& s) { s.upsert_record(kQuotes, quote("AAA", 2)); },
       "AAA", 1},
      {"record leaves the condition",
       [](DataServer& s) { s.upsert_record(kQuotes, quote("BBB", 0.1)); }, "BBB", 2},
      {"record outside stays outside",
       [](DataServer& s) { s.upsert_record(kQuotes, quote("CCC", 0.2)); }, nullptr, 0},
      {"matching record removed",
       [](DataServer& s) { EXPECT_TRUE(s.remove_record(kQuotes, std::string("DDD"))); }, "DDD", 2},
      {"record enters the condition",
       [](DataServer& s) { s.upsert_record(kQuotes, quote("CCC", 4)); }, "CCC", 0},
      {"other domain",
       [](DataServer& s) {
         // A record in a domain this client has not subscribed to must not reach it.
         s.upsert_record(7, {{20, 1LL}});
       },
       nullptr, 0},
  };
  // A marker change that every step is followed by: a change of a record it
  // sees. A step that streams nothing is followed directly by the marker.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(*server_);
    // The price 9 is above 1.0, so the marker always meets the condition. It streams again after
    // every step although its values repeat, as new the first time and as a change afterwards,
    // which is why its kind is not compared.
    server_->upsert_record(kQuotes, quote("MMM", 9));
    if (step.code != nullptr) {
      const auto update = expect_next(*client);
      EXPECT_EQ(update->type(), qv::MT_DATA_MORE);
      EXPECT_EQ(update->get_query_id(), id);
      EXPECT_EQ(codes_of(*update), std::vector<std::string>{step.code});
      ASSERT_EQ(update->records().size(), 1u);
      EXPECT_EQ(update->records().front().kind(), step.kind);
    }
    const auto marker = expect_next(*client);
    EXPECT_EQ(codes_of(*marker), std::vector<std::string>{"MMM"});
  }

  // Ends the subscription but not the session: the client gets a last message under the
  // subscription's id, and can still query afterwards.
  server_->end_subscriptions(kQuotes);
  const auto end = expect_next(*client);
  EXPECT_EQ(end->type(), qv::MT_DATA_LAST);
  EXPECT_EQ(end->get_query_id(), id);
  EXPECT_EQ(server_->subscription_count(kQuotes), 0u);
  server_->upsert_record(kQuotes, quote("AAA", 7));
  expect_round_trip(*client);  // and nothing came before its answer
}

// An order book's levels that moved together reach each subscription in one
// message; records it does not see stay out, and a second subscription gets
// its own message.
TEST_F(DataServerTest, ChangesMadeTogetherTravelInOneMessageASubscription) {
  start();
  auto client = logged_in();
  // The ids are kept in the order of asking, because the updates must arrive in that order.
  std::vector<long long> ids_asked;
  // The batch below has the prices 2, 0.5, 5 and 6. Above 1.0 lie AAA, EEE and FFF, above 4.5 only
  // EEE and FFF, and CCC is seen by neither subscription.
  for (double least : {1.0, 4.5}) {
    qv::Query subscribe(kMarket);
    subscribe.subscribe(ids({kCode, kPrice}))
        .domain(kQuotes)
        .where(field(kPrice) > qv::make_double_expr(least));
    ids_asked.push_back(client->send_query(subscribe));
    // Must be read off here, or the snapshot would be taken for the first update later.
    expect_next(*client);  // the snapshot
  }
  ASSERT_TRUE(server_->wait_for_subscriptions(kQuotes, 2, kWaitLimit));
  server_->upsert_records_together(kQuotes, {quote("AAA", 2), quote("CCC", 0.5), quote("EEE", 5),
                                             quote("FFF", 6)});
  const auto first = expect_next(*client);
  EXPECT_EQ(first->type(), qv::MT_DATA_MORE);
  EXPECT_EQ(first->get_query_id(), ids_asked[0]);
  EXPECT_EQ(codes_of(*first), (std::vector<std::string>{"AAA", "EEE", "FFF"}));
  const auto second = expect_next(*client);
  EXPECT_EQ(second->get_query_id(), ids_asked[1]);
  EXPECT_EQ(codes_of(*second), (std::vector<std::string>{"EEE", "FFF"}));
  expect_round_trip(*client);  // and nothing more came
  // A record without its key is refused; what was applied before it still goes out.
  EXPECT_THROW(server_->upsert_records_together(kQuotes, {quote("AAA", 3), DataRow{}}),
               std::invalid_argument);
  // AAA at 3 lies above 1.0 but not above 4.5, so only the first subscription hears of it. The row
  // without a key stops the batch without undoing the row before it.
  EXPECT_EQ(codes_of(*expect_next(*client)), std::vector<std::string>{"AAA"});
}

// A list subscribes to each of its instruments by code: a change of one
// record looks at the subscriptions naming its code and those naming none,
// not at every subscription, and the messages keep the order of the
// subscriptions' ids.
TEST_F(DataServerTest, AChangeLooksOnlyAtTheSubscriptionsOfItsOwnCode) {
  start();
  // Large enough to make the difference plain: checking all 1001 subscriptions before and after a
  // change would cost 2002 evaluations instead of 4.
  constexpr int kCodes = 1000;
  std::vector<std::string> codes;
  for (int i = 0; i < kCodes; ++i) {
    // Starting at 10000 gives all codes the same length, so their text order is also their numeric
    // order.
    codes.push_back("Q" + std::to_string(10000 + i));
    server_->upsert_record(kQuotes, quote(codes.back().c_str(), 1.0));
  }
  auto client = logged_in();
  // Names no code in its condition, so a change of any record has to be checked against it. No
  // price is above 100 yet, so its snapshot is empty.
  qv::Query dear(kMarket);
  dear.subscribe(ids({kCode})).domain(kQuotes).where(field(kPrice) > qv::make_double_expr(100.0));
  const long long broad = client->send_query(dear);
  expect_next(*client);
  // The query objects are kept because cancelling a subscription later needs the very query that
  // was sent.
  std::vector<qv::Query> queries;
  std::vector<long long> own;
  for (const std::string& code : codes) {
    // This reference is good only until the next emplace_back, which may move the vector's
    // contents, so it is not used beyond its own round.
    qv::Query& one = queries.emplace_back(kMarket);
    one.subscribe(ids({kCode, kPrice})).domain(kQuotes).where(field(kCode) == text(code.c_str()));
    own.push_back(client->send_query(one));
  }
  // All subscriptions are sent before any snapshot is read, and the snapshots are expected in the
  // order of sending.
  for (int i = 0; i < kCodes; ++i) {
    const auto snapshot = expect_next(*client);
    ASSERT_EQ(codes_of(*snapshot), std::vector<std::string>{codes[static_cast<std::size_t>(i)]});
  }
  ASSERT_TRUE(server_->wait_for_subscriptions(kQuotes, kCodes + 1, kWaitLimit));

  struct Step {
    const char* name;
    double price;
    std::vector<long long> streamed;  // ids, in the order they come
  };
  // One code from the middle, so neither the first nor the last subscription is the one found.
  const long long mine = own[500];
  for (const Step& step : {Step{"its own subscription", 2.0, {mine}},
                           Step{"both, the older first", 200.0, {broad, mine}},
                           Step{"both again", 300.0, {broad, mine}}}) {
    SCOPED_TRACE(step.name);
    // The counter runs on from the snapshots and earlier steps, so each step compares the
    // difference and not the total.
    const std::size_t before = server_->conditions_evaluated();
    server_->upsert_record(kQuotes, quote(codes[500].c_str(), step.price));
    for (const long long id : step.streamed) {
      const auto update = expect_next(*client);
      EXPECT_EQ(update->get_query_id(), id);
      EXPECT_EQ(codes_of(*update), std::vector<std::string>{codes[500]});
    }
    // Two subscriptions, each against the record before and after.
    EXPECT_EQ(server_->conditions_evaluated() - before, 4u);
  }
  const std::size_t before = server_->conditions_evaluated();
  EXPECT_TRUE(server_->remove_record(kQuotes, codes[500]));
  // At 300 the record met both conditions, so both subscriptions hear of its removal, the older
  // one first, again at a cost of four evaluations.
  EXPECT_EQ(expect_next(*client)->get_query_id(), broad);
  EXPECT_EQ(expect_next(*client)->get_query_id(), mine);
  EXPECT_EQ(server_->conditions_evaluated() - before, 4u);

  // Unsubscribed, a code's subscription is looked at no more.
  queries[7].unsubscribe();
  client->send_query(queries[7]);
  EXPECT_EQ(expect_next(*client)->type(), qv::MT_ACK_YES);
  const std::size_t after_stop = server_->conditions_evaluated();
  server_->upsert_record(kQuotes, quote(codes[7].c_str(), 5.0));
  expect_round_trip(*client);  // and nothing came before its answer
  // What remains is the broad subscription, checked against the record before and after. The
  // probe's own where clause does not add to this counter, or the difference would be more than 2.
  EXPECT_EQ(server_->conditions_evaluated() - after_stop, 2u);
}

// A cancellation is a message of its own with a new id. The acknowledgement carries that id, not
// the subscription's, so a client must match it to the cancellation it sent.
TEST_F(DataServerTest, UnsubscribeIsAcknowledgedUnderItsOwnId) {
  start();
  auto client = logged_in();
  qv::Query query(kMarket);
  query.subscribe(ids({kCode})).domain(kQuotes);
  const long long subscription = client->send_query(query);
  expect_next(*client);  // the snapshot

  query.unsubscribe();
  const long long cancel = client->send_query(query);
  // If the two ids were equal, the check of the acknowledgement below could not tell them apart,
  // so the test stops here.
  ASSERT_NE(cancel, subscription);
  const auto ack = expect_next(*client);
  EXPECT_EQ(ack->type(), qv::MT_ACK_YES);
  EXPECT_EQ(ack->get_query_id(), cancel);
  EXPECT_EQ(server_->subscription_count(kQuotes), 0u);

  server_->upsert_record(kQuotes, quote("AAA", 8));
  expect_round_trip(*client);  // no update came for the cancelled subscription

  // The subscription is gone by now, so repeating the cancellation is refused rather than
  // acknowledged a second time.
  client->send_query(query);  // the same cancellation again
  const auto refusal = expect_next(*client);
  EXPECT_EQ(refusal->type(), qv::MT_ACK_NO);
  EXPECT_EQ(qv::testing::ack_reason(*refusal), "Unknown subscription");
}

TEST_F(DataServerTest, ChangingStatementsAreAppliedOrRefusedWithAReason) {
  struct Case {
    const char* name;
    std::function<void(qv::Query&)> build;
    const char* reason;  // null: acknowledged with 40
    // What the table must hold afterwards. For a refused statement that is the starting set, so a
    // refusal must leave no trace.
    std::vector<std::string> codes_after;
  };
  // In the case of the unknown domain the statement also assigns a text to a price. The expected
  // reason names the domain.
  const std::vector<std::string> unchanged = {"AAA", "BBB", "CCC", "DDD"};
  const std::vector<Case> cases = {
      {"insert",
       [](qv::Query& q) {
         q.insert({qv::assign(field(kCode), text("ZZZ")),
                   qv::assign(field(kPrice), qv::make_double_expr(1.0))})
             .domain(kQuotes);
       },
       nullptr,
       {"AAA", "BBB", "CCC", "DDD", "ZZZ"}},
      {"insert of an existing key",
       [](qv::Query& q) { q.insert({qv::assign(field(kCode), text("AAA"))}).domain(kQuotes); },
       "Duplicate key", unchanged},
      {"insert without the key",
       [](qv::Query& q) {
         // The key is what places a record in the table, so an insert without it is refused, and
         // the reason names the missing field by its number.
         q.insert({qv::assign(field(kPrice), qv::make_double_expr(1.0))}).domain(kQuotes);
       },
       "Insert needs the key field 30", unchanged},
      {"delete",
       [](qv::Query& q) {
         // Removes AAA with 300 and CCC with 200. DDD has no volume, does not match and therefore
         // stays.
         q.delete_from().domain(kQuotes).where(field(kVolume) > qv::make_int_expr(150));
       },
       nullptr,
       {"BBB", "DDD"}},
      {"update of the key",
       [](qv::Query& q) { q.update({qv::assign(field(kCode), text("X"))}).domain(kQuotes); },
       "The key field cannot be updated", unchanged},
      {"unknown domain",
       [](qv::Query& q) { q.update({qv::assign(field(kPrice), text("X"))}).domain(77); },
       "Unknown domain 77", unchanged},
      {"condition that is no truth value",
       [](qv::Query& q) {
         // Both sides are numbers, and the condition does not treat them as true or false. A
         // delete must be refused here rather than match every record.
         q.delete_from().domain(kQuotes).where(qv::make_int_expr(1) && qv::make_int_expr(2));
       },
       "Require a bool type in expression", unchanged},
      // A price that no wire number can carry would make the record unsendable.
      {"insert of a price beyond the wire's range",
       [](qv::Query& q) {
         q.insert({qv::assign(field(kCode), text("ZZZ")),
                   qv::assign(field(kPrice), qv::make_double_expr(1e300))})
             .domain(kQuotes);
       },
       "Value out of range for field 41", unchanged},
      {"update of a price beyond the wire's range",
       [](qv::Query& q) {
         // The result is out of range, not the field it starts from: 1.5 times 1e300 is still a
         // valid double, so the check has to look at the computed value.
         q.update({qv::assign(field(kPrice), field(kPrice) * qv::make_double_expr(1e300))})
             .domain(kQuotes);
       },
       "Value out of range for field 41", unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server for each case, so that an applied insert or delete does not show up in the
    // next one. The client of the previous round is already gone at this point.
    start();
    auto client = logged_in();
    qv::Query query(kMarket);
    c.build(query);
    const long long id = client->send_query(query);
    const auto ack = expect_next(*client);
    EXPECT_EQ(ack->get_query_id(), id);
    if (c.reason == nullptr) {
      EXPECT_EQ(ack->type(), qv::MT_ACK_YES);
    } else {
      EXPECT_EQ(ack->type(), qv::MT_ACK_NO);
      EXPECT_EQ(qv::testing::ack_reason(*ack), c.reason);
    }
    EXPECT_EQ(codes_in(server_->records(kQuotes)), c.codes_after);
    // Every record kept can still be sent.
    qv::Query all(kMarket);
    // Asks for the price as well as the code, because a price that could not be sent would spoil
    // this answer even when the list of codes in the table looks right.
    all.select(ids({kCode, kPrice})).domain(kQuotes);
    client->send_query(all);
    EXPECT_EQ(codes_of(*expect_next(*client)), c.codes_after);
  }
}

// The writer's connection has no subscription, so its next message is the acknowledgement; the
// change reaches the watcher on the other connection.
TEST_F(DataServerTest, UpdateStatementReachesOtherSessionsSubscriptions) {
  start();
  auto watcher = logged_in();
  auto writer = logged_in();
  qv::Query subscribe(kMarket);
  subscribe.subscribe(ids({kCode, kPrice})).domain(kQuotes).where(field(kCode) == text("AAA"));
  const long long id = watcher->send_query(subscribe);
  expect_next(*watcher);  // the snapshot

  qv::Query update(kMarket);
  // The condition matches AAA, BBB and DDD, but the watcher follows only AAA. Its price goes from
  // 1.5 to 3.0, and as it met the watcher's condition before and after, it streams as a change.
  update.update({qv::assign(field(kPrice), field(kPrice) * qv::make_int_expr(2))})
      .domain(kQuotes)
      .where(field(kPrice) > qv::make_int_expr(1));
  writer->send_query(update);
  EXPECT_EQ(expect_next(*writer)->type(), qv::MT_ACK_YES);

  const auto streamed = expect_next(*watcher);
  EXPECT_EQ(streamed->type(), qv::MT_DATA_MORE);
  EXPECT_EQ(streamed->get_query_id(), id);
  ASSERT_EQ(streamed->records().size(), 1u);
  EXPECT_EQ(streamed->records().front().kind(), 1);
  EXPECT_EQ(streamed->records().front().get(kPrice), qv::FieldValue(3.0));
}

// The errors must appear as exceptions in the calling thread. The first row lacks the key field,
// the second call tries to give an existing domain another key, and neither may alter the table.
TEST_F(DataServerTest, TableCallsPassTheirErrorsBackFromTheNetworkThread) {
  start();
  EXPECT_THROW(server_->upsert_record(kQuotes, {{kPrice, 1.0}}), std::invalid_argument);
  EXPECT_THROW(server_->define_domain(kQuotes, kPrice), std::invalid_argument);
  EXPECT_EQ(codes_in(server_->records(kQuotes)),
            (std::vector<std::string>{"AAA", "BBB", "CCC", "DDD"}));
}

TEST_F(DataServerTest, RefusedDomainAnswersTheGivenReason) {
  start();
  auto client = logged_in();
  // Takes effect on a session that is already logged in, and the client gets the given text word
  // for word as the reason.
  server_->refuse_domain(kQuotes, "Domain closed for maintenance");
  qv::Query select(kMarket);
  select.select(ids({kCode})).domain(kQuotes);
  client->send_query(select);
  const auto refusal = expect_next(*client);
  EXPECT_EQ(refusal->type(), qv::MT_ACK_NO);
  EXPECT_EQ(qv::testing::ack_reason(*refusal), "Domain closed for maintenance");

  server_->refuse_domain(kQuotes, "");
  // The domain answers this session with data again, so a refusal can be withdrawn without a new
  // login.
  expect_round_trip(*client);
}

TEST_F(DataServerTest, MalformedInputIsSkippedOrRefusedAndTheSessionGoesOn) {
  // Gives the bytes of a message as they go over the wire, so a case can send them without the
  // client's own query code.
  const auto frame_of = [](const qv::QVMsg& msg) {
    std::string frame;
    qv::QVMsg::write(msg, frame);
    return frame;
  };
  // Puts the content in unchecked. Built from a Query, the broken statements below could not be
  // written at all.
  const auto select_with = [&](const std::string& content, long long id = 5) {
    qv::QVSelectMsg msg;
    msg.set_market(kMarket);
    msg.set_query_id(id);
    msg.set_content(content);
    return msg;
  };
  // The statement itself is sound, so the missing query id is the only thing wrong. Without an id
  // there is nothing to answer under, and no answer is expected.
  qv::QVSelectMsg no_id;
  no_id.set_content("<Query><Select><Return/><Domain>4</Domain></Select></Query>");
  // A sound select carried in an update message, with an id, so the mismatch can be refused under
  // that id.
  qv::QVUpdateMsg wrong_type;
  wrong_type.set_query_id(6);
  wrong_type.set_content("<Query><Select><Return/><Domain>4</Domain></Select></Query>");

  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // null: no answer
  };
  const std::vector<Case> cases = {
      {"garbage", std::string("\x02\xff\x06\x03", 4), nullptr},
      {"bytes without start", "junk\x03", nullptr},
      {"no query id", frame_of(no_id), nullptr},
      {"statement not XML", frame_of(select_with("<Query><Select>")),
       "Malformed statement: Incorrect XML Format."},
      {"statement of another language", frame_of(select_with("<Query><Drop/></Query>")),
       "Malformed statement: unknown Drop"},
      {"bad field id",
       frame_of(select_with("<Query><Select><Return><FieldID>x</FieldID>"
                            "</Return></Select></Query>")),
       "Malformed statement: bad field id"},
      {"grouping",
       frame_of(select_with("<Query><Select><Return/><Domain>4</Domain><GroupBy/></Select>"
                            "</Query>")),
       "Group by is not supported"},
      {"statement unlike its message", frame_of(wrong_type),
       "Select does not fit the message type"},
  };
  start();
  auto client = logged_in();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client->send_bytes(c.bytes);
    if (c.reason != nullptr) {
      const auto refusal = expect_next(*client);
      EXPECT_EQ(refusal->type(), qv::MT_ACK_NO);
      EXPECT_EQ(qv::testing::ack_reason(*refusal), c.reason);
    }
    // Proves two things after every case: the session still works, and where no answer was
    // expected none was waiting.
    expect_round_trip(*client);
  }
}

TEST_F(DataServerTest, APatternThatIsNoRegularExpressionIsRefusedAndTheServerGoesOn) {
  // "(" opens a group it never closes: matching it fails in the pattern
  // library, not in the expression.
  const auto bad_like = [] { return qv::like(field(kCode), text("A(")); };
  // Each statement's condition is tried on the four records in the table, so the pattern fails
  // while the statement is being handled and the client gets the refusal.
  struct Case {
    const char* name;
    std::function<void(qv::Query&)> build;
  };
  const std::vector<Case> cases = {
      {"select", [&](qv::Query& q) { q.select(ids({kCode})).domain(kQuotes).where(bad_like()); }},
      {"delete", [&](qv::Query& q) { q.delete_from().domain(kQuotes).where(bad_like()); }},
      {"update",
       [&](qv::Query& q) {
         q.update({qv::assign(field(kPrice), qv::make_double_expr(1.0))})
             .domain(kQuotes)
             .where(bad_like());
       }},
  };
  start();
  auto client = logged_in();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::Query query(kMarket);
    c.build(query);
    const long long id = client->send_query(query);
    const auto refusal = expect_next(*client);
    EXPECT_EQ(refusal->type(), qv::MT_ACK_NO);
    EXPECT_EQ(refusal->get_query_id(), id);
    // Only asks that some reason is given and leaves its wording open, unlike the tests that
    // compare the text.
    EXPECT_FALSE(qv::testing::ack_reason(*refusal).empty());
    expect_round_trip(*client);
  }
  // The delete and the update failed in their conditions, so no record may have been removed on
  // the way.
  EXPECT_EQ(codes_in(server_->records(kQuotes)),
            (std::vector<std::string>{"AAA", "BBB", "CCC", "DDD"}));

  // A subscription on an empty domain takes the pattern unchecked; a change
  // there must not bring the server down, and the pattern holds for nothing.
  constexpr int kEmpty = 5;
  // With no records there is nothing to match the pattern against when the subscription is made,
  // so the failure can first occur when a record is inserted.
  server_->define_domain(kEmpty, kCode);
  qv::Query subscribe(kMarket);
  subscribe.subscribe(ids({kCode})).domain(kEmpty).where(bad_like());
  client->send_query(subscribe);
  EXPECT_EQ(expect_next(*client)->type(), qv::MT_DATA_FIRST);  // the empty snapshot
  qv::Query insert(kMarket);
  // The code is the same text as the pattern, and still it does not match. The insert is
  // acknowledged because the failure belongs to the subscription, not to this statement.
  insert.insert({qv::assign(field(kCode), text("A("))}).domain(kEmpty);
  client->send_query(insert);
  EXPECT_EQ(expect_next(*client)->type(), qv::MT_ACK_YES);
  // Had the inserted record been streamed to the subscription, that update would be read here in
  // place of the probe's answer.
  expect_round_trip(*client);
}

TEST_F(DataServerTest, FramesAreCutWhereverTheReadsEnd) {
  start();
  auto client = logged_in();
  // Logging in has already sent frames, so the count is compared with this value and not with
  // zero.
  const std::size_t before = server_->frames_received();

  // Two queries in one write, then one query a byte at a time.
  qv::Query first(kMarket);
  first.select(ids({kCode})).domain(kQuotes).where(field(kCode) == text("AAA"));
  qv::Query second(kMarket);
  second.select(ids({kCode})).domain(kQuotes).where(field(kCode) == text("BBB"));
  std::string both;
  for (const qv::Query* query : {&first, &second}) {
    auto msg = qv::QueryTranslator().translate(*query);
    msg->set_market(kMarket);
    // Appends to the string, so after the loop both frames stand in it one behind the other and go
    // out in a single write.
    qv::QVMsg::write(*msg, both);
  }
  client->send_bytes(both);
  EXPECT_EQ(codes_of(*expect_next(*client)), std::vector<std::string>{"AAA"});
  EXPECT_EQ(codes_of(*expect_next(*client)), std::vector<std::string>{"BBB"});

  auto msg = qv::QueryTranslator().translate(second);
  std::string frame;
  qv::QVMsg::write(*msg, frame);
  // The server must keep an unfinished frame between reads and answer once, when the last byte is
  // in.
  for (char byte : frame) client->send_bytes(std::string(1, byte));
  EXPECT_EQ(codes_of(*expect_next(*client)), std::vector<std::string>{"BBB"});
  // Two frames from the joint write and one from the single bytes: the count follows the frames,
  // not the reads.
  EXPECT_EQ(server_->frames_received(), before + 3);
}

TEST_F(DataServerTest, OverlongFrameDropsTheSession) {
  DataServerOptions options;
  options.max_frame_bytes = 1024;
  start(options);
  WireClient client(server_->port());
  ASSERT_TRUE(client.handshake());
  // The start byte and 2048 more make 2049 bytes, over the 1024 allowed, and the frame is never
  // finished. The server must close the connection rather than go on collecting. No login is
  // needed for this, only the handshake.
  client.send_bytes("\x02" + std::string(2048, 'x'));
  EXPECT_TRUE(client.wait_closed());
}

TEST_F(DataServerTest, TestHooksReachTheChosenSessions) {
  start();
  auto first = logged_in();
  auto second = logged_in();
  ASSERT_TRUE(server_->wait_for_sessions(2, kWaitLimit));
  // The test takes sessions[0] to be the first client and sessions[1] the second, so the list has
  // to follow the order in which they connected.
  const std::vector<DataServer::SessionId> sessions = server_->sessions();
  ASSERT_EQ(sessions.size(), 2u);

  // Control messages: to all, then to the second alone.
  EXPECT_EQ(server_->send_control(5, "notice"), 2u);
  // With a session named, the message goes to that one alone; the returned number is how many
  // sessions it was sent to.
  EXPECT_EQ(server_->send_control(1, "bye", sessions[1]), 1u);
  for (WireClient* client : {first.get(), second.get()}) {
    const auto control = expect_next(*client);
    EXPECT_EQ(control->type(), qv::MT_CONTROL);
    EXPECT_EQ(control->header().get(qv::field::CommandID), qv::FieldValue(5LL));
    EXPECT_EQ(control->get_text(), "notice");
  }
  const auto bye = expect_next(*second);
  EXPECT_EQ(bye->header().get(qv::field::CommandID), qv::FieldValue(1LL));
  EXPECT_EQ(bye->get_text(), "bye");

  // Raw bytes, a frame in chunks, several frames in one write.
  ASSERT_TRUE(server_->send_raw(sessions[0], std::string("\x02\x28\x03\x02\x00", 5)));
  // The length 5 is given because the last byte is zero, and a string made from the pointer alone
  // would stop before it. Reading exactly these bytes next also shows that "bye" did not go to the
  // first client.
  EXPECT_EQ(first->read_bytes(5), std::string("\x02\x28\x03\x02\x00", 5));
  qv::QVControlMsg split(0);
  split.set_text("a text long enough to need several chunks");
  ASSERT_TRUE(server_->send_message(sessions[0], split, 3));
  // The pieces must join into one message with the whole text, however they were cut on the way.
  EXPECT_EQ(expect_next(*first)->get_text(), split.get_text());
  std::vector<qv::QVMsgPtr> batch;
  for (int code : {2, 3, 4}) batch.push_back(std::make_shared<qv::QVControlMsg>(code));
  ASSERT_TRUE(server_->send_batch(sessions[0], batch));
  for (long long code : {2, 3, 4}) {
    // Each frame must come out as its own message, in the order of the batch, although they were
    // written together.
    EXPECT_EQ(expect_next(*first)->header().get(qv::field::CommandID), qv::FieldValue(code));
  }

  // Dropping one session closes its connection only.
  EXPECT_TRUE(server_->drop(sessions[0]));
  EXPECT_TRUE(first->wait_closed());
  expect_round_trip(*second);
  // The id of a session that is gone is answered with false and raises no error, both for a second
  // drop and for sending.
  EXPECT_FALSE(server_->drop(sessions[0]));
  EXPECT_FALSE(server_->send_raw(sessions[0], "x"));
  server_->drop_all();
  EXPECT_TRUE(second->wait_closed());
}

}  // namespace
}  // namespace peers
