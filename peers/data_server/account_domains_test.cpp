// The user's own domains on the stand-in: keys it assigns, keys of two
// fields, the owner guards and the alert trigger, seen through a plain
// socket client.
#include "peers/data_server/account_domains.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/query.h"
#include "lib_qv_protocol/wire/field_id.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/domain_table.h"
#include "testing/wire/wire_client.h"

namespace peers {
namespace {

using qv::testing::WireClient;

constexpr int kText = 11;
constexpr int kDateTime = 18;
constexpr int kObjectID = 20;
constexpr int kObjectDesc = 21;
constexpr int kName = 104;
constexpr int kUserID = 209;
constexpr int kExpressContent = 241;
constexpr int kAlertStatus = 244;
constexpr int kFolderID = 247;
// Both are long long so that they compare equal to the stored field values; SetUp narrows them to
// 32 bits for add_user.
constexpr long long kAlice = 1001;
constexpr long long kBob = 1002;

qv::Term field(int id) { return qv::make_field_expr(id); }
qv::Term number(long long value) { return qv::make_int64_expr(value); }
qv::Term text(const char* value) { return qv::make_string_expr(value); }

// Lets the tests list fields as plain ints where subscribe takes typed field ids.
std::vector<qv::FieldID> ids(std::initializer_list<int> list) {
  std::vector<qv::FieldID> out;
  for (int id : list) out.push_back(static_cast<qv::FieldID>(id));
  return out;
}

// Gives -1 for an absent field, so a missing owner shows up as "7/-1" in owners() instead of
// crashing the test. A field of another type makes std::get throw.
long long int_of(const DataRow& row, int id) {
  const qv::FieldValue* value = find_field(row, id);
  return value ? std::get<long long>(*value) : -1;
}

// "id/owner" of each row, in key order.
std::vector<std::string> owners(const std::vector<DataRow>& rows) {
  std::vector<std::string> out;
  for (const DataRow& row : rows) {
    out.push_back(std::to_string(int_of(row, kObjectID)) + "/" +
                  std::to_string(int_of(row, kUserID)));
  }
  return out;
}

// Runs a real DataServer and talks to it through a logged-in socket client, so statements pass the
// same guards as those of any session. Bob never logs in here; he exists as the owner of rows that
// alice must not reach. Direct calls on server_ prepare and inspect the tables from the outside.
class AccountDomainsTest : public ::testing::Test {
 protected:
  // Users and domains are in place before the server starts, and the client connects after that,
  // since it needs the port of the running server.
  void SetUp() override {
    server_ = std::make_unique<DataServer>();
    server_->add_user("alice", "a-pass", static_cast<std::int32_t>(kAlice));
    server_->add_user("bob", "b-pass", static_cast<std::int32_t>(kBob));
    add_account_domains(*server_);
    server_->start();
    alice_ = std::make_unique<WireClient>(server_->port());
    alice_->log_in("alice", "a-pass");
  }

  // Sends the statement and returns "" for 40, the reason for 41.
  std::string apply(WireClient& client, const qv::Query& query) {
    const long long id = client.send_query(query);
    const auto answer = client.next();
    // The result of next() can be empty at two levels, so both are tested before the double
    // dereference below.
    if (!answer || !*answer) return "no answer";
    // The answer has to carry the id of the statement just sent; a stray push read in its place
    // would fail here.
    EXPECT_EQ((*answer)->get_query_id(), id);
    if ((*answer)->type() == qv::MT_ACK_YES) return "";
    return qv::testing::ack_reason(**answer);
  }

  // One row for each user, with just the key and the owner; the expected lists in the tests are
  // written as "1/1001" and "2/1002" from these.
  void seed_alerts() {
    server_->upsert_record(kAlertDomain, {{kObjectID, 1LL}, {kUserID, kAlice}});
    server_->upsert_record(kAlertDomain, {{kObjectID, 2LL}, {kUserID, kBob}});
  }

  // Members are destroyed in reverse order, so the client goes before the server it is connected
  // to.
  std::unique_ptr<DataServer> server_;
  std::unique_ptr<WireClient> alice_;
};

TEST_F(AccountDomainsTest, InsertsWithoutKeyOrWithNullGetTheNextFreeNumber) {
  // Starting at 10 shows that new keys follow the highest one present: the two inserts below get
  // 11 and 12, not 1 and 2.
  server_->upsert_record(kAlertDomain, {{kObjectID, 10LL}, {kUserID, kAlice}});
  qv::Query absent(qv::ALL_MARKETS);
  absent.insert({qv::assign(field(kObjectDesc), text("first"))}).domain(kAlertDomain);
  EXPECT_EQ(apply(*alice_, absent), "");
  // The text "NULL" in the key field counts as no key, just like leaving the field out.
  qv::Query null_text(qv::ALL_MARKETS);
  null_text.insert({qv::assign(field(kObjectID), text("NULL")),
                    qv::assign(field(kUserID), number(kAlice))})
      .domain(kAlertDomain);
  EXPECT_EQ(apply(*alice_, null_text), "");
  // The insert without an owner belongs to the session's user.
  EXPECT_EQ(owners(server_->records(kAlertDomain)),
            (std::vector<std::string>{"10/1001", "11/1001", "12/1001"}));

  // Field 104 is not among the alert domain's fields, so the insert is refused with the field's
  // number in the reason.
  qv::Query unknown_field(qv::ALL_MARKETS);
  unknown_field.insert({qv::assign(field(kName), text("x"))}).domain(kAlertDomain);
  EXPECT_EQ(apply(*alice_, unknown_field), "Unknown field 104");
}

TEST_F(AccountDomainsTest, HistoryEntriesAreKeyedOnTheAlertAndTheTimeTogether) {
  // Builds an entry for alert 7 in which the time is the one thing that varies.
  const auto entry = [](const char* time) {
    qv::Query query(qv::ALL_MARKETS);
    query
        .insert({qv::assign(field(kObjectID), number(7)), qv::assign(field(kDateTime), text(time)),
                 qv::assign(field(kUserID), number(kAlice))})
        .domain(kAlertHistoryDomain);
    return query;
  };
  // One second of difference makes a new key, while the same id and time together are refused as a
  // duplicate.
  EXPECT_EQ(apply(*alice_, entry("20240102030405")), "");
  EXPECT_EQ(apply(*alice_, entry("20240102030406")), "");
  EXPECT_EQ(apply(*alice_, entry("20240102030405")), "Duplicate key");
  // A missing time is not filled in by the server, unlike the missing alert id in the test above.
  qv::Query timeless(qv::ALL_MARKETS);
  timeless.insert({qv::assign(field(kObjectID), number(8))}).domain(kAlertHistoryDomain);
  EXPECT_EQ(apply(*alice_, timeless), "Insert needs the key field 18");
  // Of the four inserts two were refused, and neither left a row behind.
  EXPECT_EQ(server_->records(kAlertHistoryDomain).size(), 2u);
  // Changing part of a key is refused as a whole statement, even though this one names no rows.
  qv::Query time_change(qv::ALL_MARKETS);
  time_change.update({qv::assign(field(kDateTime), text("20250101000000"))})
      .domain(kAlertHistoryDomain);
  EXPECT_EQ(apply(*alice_, time_change), "The key field cannot be updated");
}

// Each statement of alice's that names bob's row (or no row): with the
// checks on it reaches only alice's; with them off, what the statement
// itself selects.
TEST_F(AccountDomainsTest, OwnerChecksKeepStatementsToTheSessionsRows) {
  struct Case {
    const char* name;
    // A function rather than a finished query, because each case is run twice and builds its
    // statement anew each time.
    std::function<qv::Query()> statement;
    const char* reason_on;  // with the checks on
    // The rows expected afterwards as "id/owner", first with the checks on, then with them off.
    std::vector<std::string> rows_on;
    std::vector<std::string> rows_off;
  };
  // Sets the owner to alice, so with the checks off a match on bob's row moves it to her.
  const auto update = [](qv::Term where) {
    qv::Query query(qv::ALL_MARKETS);
    query.update({qv::assign(field(kUserID), number(kAlice))}).domain(kAlertDomain).where(where);
    return query;
  };
  const auto remove = [](qv::Term where) {
    qv::Query query(qv::ALL_MARKETS);
    query.delete_from().domain(kAlertDomain);
    // A null term stands for no condition; the where clause is then left out and the delete names
    // the whole domain.
    if (where.expr()) query.where(where);
    return query;
  };
  // Two kinds of outcome appear with the checks on. Writing bob as the owner is refused with a
  // reason, while a delete or update aimed at his row is acknowledged and changes nothing. So ""
  // alone does not prove that a row was touched, and the row lists have to be compared as well.
  const std::vector<Case> cases = {
      {"insert for bob",
       [] {
         qv::Query query(qv::ALL_MARKETS);
         // With the checks off the row takes the next key after 1 and 2, which gives "3/1002".
         query.insert({qv::assign(field(kUserID), number(kBob))}).domain(kAlertDomain);
         return query;
       },
       "Not the user's record", {"1/1001", "2/1002"}, {"1/1001", "2/1002", "3/1002"}},
      {"delete of bob's row", [&] { return remove(field(kObjectID) == number(2)); }, "",
       {"1/1001", "2/1002"}, {"1/1001"}},
      {"delete of every row", [&] { return remove(nullptr); }, "", {"2/1002"}, {}},
      {"update taking bob's row", [&] { return update(field(kObjectID) == number(2)); }, "",
       {"1/1001", "2/1002"}, {"1/1001", "2/1001"}},
      {"update giving alice's row away",
       [] {
         qv::Query query(qv::ALL_MARKETS);
         // Row 1 is alice's, so the row selection lets it through; it is the new owner value that
         // gets refused.
         query.update({qv::assign(field(kUserID), number(kBob))})
             .domain(kAlertDomain)
             .where(field(kObjectID) == number(1));
         return query;
       },
       "Not the user's record", {"1/1001", "2/1002"}, {"1/1002", "2/1002"}},
  };
  for (const bool on : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (on ? " (checks on)" : " (checks off)"));
      server_->set_user_owner_checks(on);
      // All cases share one server, so the table is emptied and seeded again before each
      // statement; otherwise rows from the previous case would change the keys and the expected
      // lists.
      for (const auto& row : server_->records(kAlertDomain)) {
        server_->remove_record(kAlertDomain, *find_field(row, kObjectID));
      }
      seed_alerts();
      // With the checks off all of these statements succeed, whatever reason they give with them
      // on.
      EXPECT_EQ(apply(*alice_, c.statement()), on ? c.reason_on : "");
      EXPECT_EQ(owners(server_->records(kAlertDomain)), on ? c.rows_on : c.rows_off);
    }
  }
}

TEST_F(AccountDomainsTest, SelectsAndSubscriptionsSeeOnlyTheSessionsRows) {
  seed_alerts();
  qv::Query all(qv::ALL_MARKETS);
  all.subscribe(ids({kObjectID, kUserID})).domain(kAlertDomain);
  alice_->send_query(all);
  const auto snapshot = alice_->next();
  ASSERT_TRUE(snapshot && *snapshot);
  // The table holds two rows at this point, but the snapshot brings alice's alone, although the
  // query has no condition on the owner.
  ASSERT_EQ((*snapshot)->records().size(), 1u);
  EXPECT_EQ((*snapshot)->records().front().get(kUserID), qv::FieldValue(kAlice));
  // Bob's new row is not pushed to alice; her own is.
  server_->upsert_record(kAlertDomain, {{kObjectID, 3LL}, {kUserID, kBob}});
  // Added after bob's row on purpose: had that one been pushed, next() would return it first and
  // the id below would be 3 instead of 4.
  server_->upsert_record(kAlertDomain, {{kObjectID, 4LL}, {kUserID, kAlice}});
  const auto push = alice_->next();
  ASSERT_TRUE(push && *push);
  ASSERT_EQ((*push)->records().size(), 1u);
  EXPECT_EQ((*push)->records().front().get(kObjectID), qv::FieldValue(4LL));
}

TEST_F(AccountDomainsTest, TransactionGroupsBelongToTheOwnerOfTheirFolder) {
  server_->set_user_owner_checks(false);  // the folder guard stands alone
  server_->upsert_record(kFolderDomain, {{kObjectID, 5LL}, {kUserID, kAlice}});
  server_->upsert_record(kFolderDomain, {{kObjectID, 6LL}, {kUserID, kBob}});
  // This group sits in bob's folder 6 and is the row that the rename and the delete below must
  // leave alone.
  server_->upsert_record(kTransactionGroupDomain,
                         {{kObjectID, 1LL}, {kName, std::string("bob's")}, {kFolderID, 6LL}});
  const auto insert = [](long long folder) {
    qv::Query query(qv::ALL_MARKETS);
    query
        .insert({qv::assign(field(kName), text("mine")),
                 qv::assign(field(kFolderID), number(folder))})
        .domain(kTransactionGroupDomain);
    return query;
  };
  // A folder that does not exist (99) gets the same refusal as one of bob's (6).
  EXPECT_EQ(apply(*alice_, insert(6)), "Not the user's folder");
  EXPECT_EQ(apply(*alice_, insert(99)), "Not the user's folder");
  EXPECT_EQ(apply(*alice_, insert(5)), "");
  qv::Query rename(qv::ALL_MARKETS);
  rename.update({qv::assign(field(kName), text("taken"))})
      .domain(kTransactionGroupDomain)
      .where(field(kObjectID) == number(1));
  EXPECT_EQ(apply(*alice_, rename), "");  // reaches nothing
  qv::Query remove(qv::ALL_MARKETS);
  remove.delete_from().domain(kTransactionGroupDomain);
  EXPECT_EQ(apply(*alice_, remove), "");  // only alice's group goes
  // The surviving row still has its old name, which confirms both that the rename missed it and
  // that the delete spared it.
  const auto rows = server_->records(kTransactionGroupDomain);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*find_field(rows.front(), kName), qv::FieldValue(std::string("bob's")));

  // Now both guards are off, and the insert refused at first goes through; with the group that was
  // left this makes two rows.
  server_->set_folder_owner_checks(false);
  EXPECT_EQ(apply(*alice_, insert(6)), "");
  EXPECT_EQ(server_->records(kTransactionGroupDomain).size(), 2u);
}

TEST_F(AccountDomainsTest, ATriggeredAlertAddsAnUnacknowledgedHistoryEntry) {
  // The condition is a mere marker: trigger_alert is called directly, so it is not evaluated, just
  // copied to the history entry.
  server_->upsert_record(kAlertDomain, {{kObjectID, 7LL},
                                        {kUserID, kAlice},
                                        {kObjectDesc, std::string("dip")},
                                        {kExpressContent, std::string("<GT/>")}});
  // Subscribed before the trigger so that the new entry arrives as a push.
  qv::Query history(qv::ALL_MARKETS);
  history.subscribe(ids({kObjectID, kText, kAlertStatus}))
      .domain(kAlertHistoryDomain)
      .where(field(kUserID) == number(kAlice));
  alice_->send_query(history);
  ASSERT_TRUE(alice_->next());  // the empty snapshot
  // The second call repeats the key of id 7 and the same time, and the third names an alert that
  // is not there; both report false and add nothing.
  EXPECT_TRUE(server_->trigger_alert(7, "20240102030405", "price below 1"));
  EXPECT_FALSE(server_->trigger_alert(7, "20240102030405", "again"));  // the entry exists
  EXPECT_FALSE(server_->trigger_alert(8, "20240102030405", "no such alert"));
  const auto push = alice_->next();
  ASSERT_TRUE(push && *push);
  ASSERT_EQ((*push)->records().size(), 1u);
  // The text is that of the first call, so the refused "again" did not replace it.
  EXPECT_EQ((*push)->records().front().get(kText), qv::FieldValue(std::string("price below 1")));
  const auto rows = server_->records(kAlertHistoryDomain);
  ASSERT_EQ(rows.size(), 1u);
  // Owner and condition come from the alert's own row; the status 1 marks the entry as not yet
  // acknowledged.
  EXPECT_EQ(int_of(rows.front(), kUserID), kAlice);
  EXPECT_EQ(int_of(rows.front(), kAlertStatus), 1);
  EXPECT_EQ(*find_field(rows.front(), kExpressContent), qv::FieldValue(std::string("<GT/>")));
}

}  // namespace
}  // namespace peers

namespace peers {
namespace {

// Works on the tables directly, without starting the server or a client, as the demo functions
// need neither.
TEST(DemoAlerts, TheDemoUserHasFiveAlertsOfEveryFormThatParse) {
  DataServer server;
  add_account_domains(server);
  add_demo_alerts(server, kAlice);
  const std::vector<DataRow> rows = server.records(kAlertDomain);
  ASSERT_EQ(owners(rows), (std::vector<std::string>{"1/1001", "2/1001", "3/1001", "4/1001",
                                                    "5/1001"}));
  for (const DataRow& row : rows) {
    const qv::FieldValue* condition = find_field(row, kExpressContent);
    ASSERT_NE(condition, nullptr);
    // A simple check that the condition was stored as XML text; the expression itself is not read
    // back here.
    EXPECT_NE(std::get<std::string>(*condition).find("<"), std::string::npos);
  }
  // The rows come in key order, so index 1 is alert 2, the news alert, and index 3 is alert 4, the
  // inactive one.
  EXPECT_EQ(std::get<std::string>(*find_field(rows[1], 30)), "");  // any counter
  EXPECT_EQ(int_of(rows[3], kAlertStatus), 2);
}

}  // namespace
}  // namespace peers
