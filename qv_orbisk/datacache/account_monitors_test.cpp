// The groups of the user's own rows: fed by hand, and live against the
// data-server stand-in on loopback through the test dispatcher.
#include "qv_orbisk/datacache/account_monitors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "peers/data_server/account_domains.h"
#include "peers/data_server/domain_table.h"
#include "qv_orbisk/datacache/account_statements.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/datacache/local_zone_fixture.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/temp_folder.h"

namespace data_module {
namespace {

using testing::data_bits, testing::kWaitLimit;

constexpr long long kAlice = 1001;
constexpr long long kBob = 1002;

// Every notification: its kind and the ids of its records.
template <class M>
struct Recorder : M {
  using typename M::const_iterator;
  // heard grows with each notification, while last_records is replaced, so it holds only the
  // records of the latest one. An empty range is still recorded, as a kind with no ids. The kinds
  // the tests expect are 0 for added records, 1 for an update, 2 for a delete and 3 for a complete
  // set.
  void on_records(const_iterator first, const_iterator last, int kind) override {
    std::vector<std::int64_t> ids;
    for (auto it = first; it != last; ++it) ids.push_back(it->id);
    heard.push_back({kind, ids});
    // Copied, so a test can look at the records after the callback has returned.
    last_records.assign(first, last);
  }
  std::vector<std::pair<int, std::vector<std::int64_t>>> heard;
  std::vector<typename M::RecordType> last_records;
};

using Heard = std::vector<std::pair<int, std::vector<std::int64_t>>>;

// The action takes the same numbers as the first three kinds: 0 insert, 1 update, 2 delete. The
// function can share its name with the namespace used as wire::ObjectDesc further down, because a
// name before :: is looked up only among namespaces, types and templates.
qv::Records::Record wire(int action, std::vector<qv::Records::Field> fields) {
  qv::Records::Record record;
  record.kind = action;
  record.fields = std::move(fields);
  return record;
}

qv::Records::Field field(int id, qv::FieldValue value) { return {qv::FieldID(id), std::move(value)}; }

// Each message carries the same flags, so the messages of a test differ only in their records and
// in the order they are fed. The vector is taken by value so that its records can be moved into
// the shared list.
qv::AsyncQueryResult message(std::vector<qv::Records::Record> records) {
  auto list = std::make_shared<qv::Records>();
  for (auto& record : records) list->items.push_back(std::move(record));
  return qv::AsyncQueryResult(false, false, true, std::move(list));
}

// Produced by the converter itself, so text that went through parsing and back can be compared
// with it character by character. The condition is field 41 greater than 30.
const std::string kConditionXml =
    qv::expr_to_xml(qv::make_field_expr(41) > qv::make_int64_expr(30));

// Builds a new filter expression on each call. Two results are equal in content only, and looking
// a group up by such a key relies on that.
TransactionSubscription folder_key(const char* tag = "<12>") {
  return {qv::make_field_expr(19) == qv::make_string_expr(tag)};
}

// ---------------------------------------------------------------------------
// Groups fed by hand. No data source is installed: the subscriptions they
// start fail in the pump, which reports to the collected error log.

class AccountGroupTest : public testing::DispatcherTest {
 protected:
  // The pump is one instance for the whole process, so the log it had is kept for TearDown. The
  // replacement drops the failures these tests are bound to cause.
  void SetUp() override {
    DispatcherTest::SetUp();
    previous_log_ = QueryPump::instance().set_error_log([](const std::string&) {});
  }
  // The log goes back before the base fixture is taken down, in the reverse order of SetUp;
  // otherwise later tests would lose their pump errors to the silent one.
  void TearDown() override {
    QueryPump::instance().set_error_log(std::move(previous_log_));
    DispatcherTest::TearDown();
  }

  // Registers the monitor, refreshes the engine, then fetches the group of that key and feeds it a
  // first message without records. A group takes its first message as the complete set, so heard
  // starts with {3, {}} and what a test feeds afterwards counts as changes. The returned pointer
  // belongs to the engine and must not outlive it.
  template <class Engine, class Key, class M>
  auto* attach(Engine& engine, const Key& key, M& monitor) {
    EXPECT_TRUE(engine.register_monitor(key, monitor));
    engine.refresh();
    auto* group = engine.find_group(key);
    group->on_query_result(message({}));  // the empty first snapshot
    return group;
  }

  QueryPump::ErrorLog previous_log_;
};

// Alerts pass each change on by itself: the two inserts of one message arrive together as kind 0,
// then the update of 5 as kind 1 and the delete of 6 as kind 2. Transactions and history entries
// behave differently, as the tests below show.
TEST_F(AccountGroupTest, AlertUpdatesAndDeletesAreToldAtOnceAndKeepWhatTheyLack) {
  AlertEngine engine;
  Recorder<AlertMonitor> monitor;
  auto* group = attach(engine, SingletonSubscription{}, monitor);
  group->on_query_result(message(
      {wire(0, {field(20, 5LL), field(30, std::string("A.SI")), field(21, std::string("dip")),
                field(241, kConditionXml), field(245, 3LL)}),
       wire(0, {field(20, 6LL), field(30, std::string("B.SI"))})}));
  // Only the status comes with the update; an update and a delete of ids
  // not stored tell nobody.
  group->on_query_result(message({wire(1, {field(20, 5LL), field(244, 1LL)}),
                                  wire(1, {field(20, 9LL), field(244, 1LL)}),
                                  wire(2, {field(20, 9LL)}), wire(2, {field(20, 6LL)})}));
  // The four records of the last message give only two entries, because both changes to id 9 find
  // nothing in the store.
  EXPECT_EQ(monitor.heard, (Heard{{3, {}}, {0, {5, 6}}, {1, {5}}, {2, {6}}}));
  // The delete tells the parsed record, not the stored one.
  EXPECT_TRUE(monitor.last_records.front().code.empty());
  // Alert 5 alone is left. Its status 1 comes from the update, while code, description, method and
  // condition come from the insert: a field missing from an update leaves the stored member as it
  // was.
  ASSERT_EQ(group->store().records().size(), 1u);
  const Alert& kept = group->store().records().front();
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.code, "A.SI");
  EXPECT_EQ(kept.description, "dip");
  EXPECT_EQ(kept.method, 3);
  // Both sides are compared as XML, which checks what the expression says and not which object
  // holds it.
  EXPECT_EQ(qv::expr_to_xml(kept.condition), kConditionXml);
}

// Feeds four alerts of which only 17 has broken XML. The other three must be stored and told in
// their order, and the one error box must name the alert and the reason.
TEST_F(AccountGroupTest, ABadConditionSkipsItsAlertOnlyAndIsReportedOnce) {
  AlertEngine engine;
  Recorder<AlertMonitor> monitor;
  auto* group = attach(engine, SingletonSubscription{}, monitor);
  // A function, so that each call builds a new message with the same content for the second feed.
  const auto batch = [&] {
    return message({wire(0, {field(20, 1LL), field(241, kConditionXml)}),
                    wire(0, {field(20, 17LL), field(241, std::string("<GT><FieldID>41"))}),
                    wire(0, {field(20, 18LL), field(241, std::string())}),
                    wire(0, {field(20, 2LL), field(241, kConditionXml)})});
  };
  group->on_query_result(batch());
  // An empty condition is an alert without one.
  EXPECT_EQ(monitor.heard.back(), (std::pair<int, std::vector<std::int64_t>>{0, {1, 18, 2}}));
  // Index 1 is alert 18, since 17 was left out and the store reads 1, 18, 2.
  EXPECT_FALSE(group->store().records()[1].condition);
  const std::vector<std::string> boxes = box_texts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("alert 17"), std::string::npos);
  EXPECT_NE(boxes[0].find("Incorrect XML Format."), std::string::npos) << boxes[0];
  group->on_query_result(batch());  // the same alerts again: no new report
  EXPECT_EQ(box_texts().size(), 1u);
  // Inserts are appended without a look at ids already stored: three good alerts from each of the
  // two feeds make six.
  EXPECT_EQ(group->store().records().size(), 6u);
}

// A message made of inserts alone is told as kind 0 with just the new records. Once a message
// holds an update or a delete that matches, the monitor gets one kind 3 with the whole store
// instead, even if inserts came with it.
TEST_F(AccountGroupTest, TransactionChangesInAMessageEndWithTheWholeStore) {
  TransactionEngine engine;
  Recorder<TransactionMonitor> monitor;
  auto* group = attach(engine, folder_key(), monitor);
  group->on_query_result(message({wire(0, {field(20, 1LL), field(30, std::string("A.SI")),
                                           field(147, std::string("kept"))}),
                                  wire(0, {field(20, 2LL)})}));
  // Inserts plus one matched delete: one complete set.
  group->on_query_result(message({wire(0, {field(20, 3LL)}), wire(0, {field(20, 4LL)}),
                                  wire(2, {field(20, 2LL)})}));
  // Unknown ids change nothing and tell nobody.
  group->on_query_result(message({wire(1, {field(20, 9LL)}), wire(2, {field(20, 9LL)})}));
  // A partial update keeps the stored members.
  group->on_query_result(message({wire(1, {field(20, 1LL), field(141, 50LL)})}));
  // A second record of a stored id is appended; an update reaches the first.
  group->on_query_result(message({wire(0, {field(20, 1LL), field(141, 7LL)})}));
  // Id 1 is now stored twice, at the front and at the end. The price of 2.5 must land on the front
  // one only.
  group->on_query_result(message({wire(1, {field(20, 1LL), field(142, 2.5)})}));
  // Six entries for seven messages, the empty first one included, as the message about id 9 adds
  // none. Inserting 3 and 4 while deleting 2 turns {1, 2} into {1, 3, 4}; the repeated id 1 is
  // told alone as kind 0, and its update brings back all four records.
  EXPECT_EQ(monitor.heard, (Heard{{3, {}},
                                  {0, {1, 2}},
                                  {3, {1, 3, 4}},
                                  {3, {1, 3, 4}},
                                  {0, {1}},
                                  {3, {1, 3, 4, 1}}}));
  const auto& records = group->store().records();
  // The front record has gathered its members from three messages: the remark from the insert, 50
  // shares from the first update and the price from the second.
  EXPECT_EQ(records[0].remark, "kept");
  EXPECT_EQ(records[0].shares, 50);
  EXPECT_EQ(records[0].price, 2.5);
  // The appended record has the 7 shares it came with and price 0, so neither the update nor the
  // older record of the same id leaked into it.
  EXPECT_EQ(records[3].shares, 7);
  EXPECT_EQ(records[3].price, 0);
}

// An entry is the alert and the time it triggered, as the server keys it: a
// change names the entry of its time, not the alert's first one.
TEST_F(AccountGroupTest, HistoryChangesActOnTheEntryOfTheirAlertAndTime) {
  // Alert 7 is stored twice with different times, which a comparison by id alone could not tell
  // apart. The update names 04:00:00 and must change the second entry; the later delete names
  // 03:04:05 and must remove the first.
  AlertHistoryEngine engine;
  Recorder<AlertHistoryMonitor> monitor;
  auto* group = attach(engine, std::string("ALL"), monitor);
  const auto at = [](const char* time) { return field(18, std::string(time)); };
  group->on_query_result(message({wire(0, {field(20, 7LL), at("20240102030405"),
                                           field(11, std::string("first")),
                                           field(241, kConditionXml)}),
                                  wire(0, {field(20, 7LL), at("20240102040000"),
                                           field(11, std::string("second"))})}));
  group->on_query_result(
      message({wire(1, {field(20, 7LL), at("20240102040000"), field(11, std::string("seen"))})}));
  // Unknown entries (another alert, or another time of this one) change nothing.
  group->on_query_result(message({wire(1, {field(20, 8LL), at("20240102040000")}),
                                  wire(2, {field(20, 7LL), at("20240102050000")})}));
  // The message about unknown entries adds nothing here. The matched update is told as the whole
  // store, {7, 7}, and not as kind 1.
  EXPECT_EQ(monitor.heard, (Heard{{3, {}}, {0, {7, 7}}, {3, {7, 7}}}));
  const auto& records = group->store().records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, "first");
  EXPECT_EQ(records[0].content, kConditionXml);  // kept, and never parsed
  EXPECT_EQ(records[1].text, "seen");
  EXPECT_EQ(records[1].content, "");
  // Deleting by the earlier time has to leave the updated entry. A match on the id alone would
  // have removed one without regard to its time.
  group->on_query_result(message({wire(2, {field(20, 7LL), at("20240102030405")})}));
  ASSERT_EQ(group->store().records().size(), 1u);
  EXPECT_EQ(group->store().records()[0].text, "seen");
}

// Parses single records through a group that is never subscribed, to check the members that are
// derived and not copied: the folder from the tag, enabled from status and market right, and the
// time moved to the clock of the market.
TEST(TransactionRecordTest, TagsMarketsAndTimesOfAParsedTransaction) {
  UserPrivileges& rights = UserPrivileges::instance();
  // The rights are one instance for the whole process, so the data rights found here are put back
  // at the end.
  const std::string saved = rights.GetDataPrivileges();
  rights.SetPrivileges("", data_bits({0, 1, 16, 17}), "");
  TransactionMonitorGroup group(folder_key());
  struct Case {
    const char* code;
    const char* tag;
    long long status;
    std::int64_t folder;
    int enabled;
    std::int64_t shift;
  };
  // The wire time 03:04:05 is read as UTC and moved by the offset of the code's market: 28800
  // seconds, or 8 hours, give 11:04:05 for .SI and .HK, and 25200, or 7 hours, give 10:04:05 for
  // .BK.
  const std::int64_t base = testing::utc(2024, 1, 2, 3, 4, 5);
  // The first three rows spell folder 12 in three ways and a tag without a number gives 0. Enabled
  // needs both a status other than 0 and a viewable market, so row two fails on its status and the
  // last two on their market.
  for (const Case& c : {Case{"A.SI", "<12>", 1, 12, 1, 28800}, Case{"A.SI", "12", 0, 12, 0, 28800},
                        Case{"A.SI", "<<12>>", 1, 12, 1, 28800},
                        Case{"A.SI", "<x>", 1, 0, 1, 28800},
                        Case{"A.HK", "<12>", 1, 12, 0, 28800},  // not a viewable market
                        Case{"A.BK", "<12>", 1, 12, 0, 25200}}) {
    SCOPED_TRACE(std::string(c.code) + " " + c.tag);
    const Transaction t = group.parse_record(
        wire(0, {field(20, 1LL), field(30, std::string(c.code)),
                 field(18, std::string("20240102030405")), field(146, c.status),
                 field(19, std::string(c.tag))}));
    EXPECT_EQ(t.folder_id, c.folder);
    EXPECT_EQ(t.enabled, c.enabled);
    EXPECT_EQ(t.time, base + c.shift);
    // No activity type is on the wire, so the member still has its starting value of 99, which
    // Transaction::is_valid rejects.
    EXPECT_EQ(t.activity_type, 99);
  }
  // The checks in the loop are EXPECTs, which do not leave the test, so a failed case still gets
  // here and the rights are restored.
  rights.SetPrivileges("", saved, "");
}

// ---------------------------------------------------------------------------
// Live against the stand-in: alice (1001) is logged in, bob (1002) has rows
// of his own.

class AccountLiveTest : public testing::MediatorTest {
 protected:
  // Bob, the account domains and Alice's key are all in place before go_live, so whatever it
  // starts already finds them. The profile is shared by the process, hence the saved key.
  void SetUp() override {
    MediatorTest::SetUp();
    server_->add_user("bob", "b-pass", static_cast<std::int32_t>(kBob));
    peers::add_account_domains(*server_);
    saved_key_ = LoginProfile::instance().user_key;
    LoginProfile::instance().user_key = static_cast<int>(kAlice);
    go_live({.data_privileges = data_bits({0, 1, 16, 17})});  // Singapore and Malaysia
  }

  void TearDown() override {
    LoginProfile::instance().user_key = saved_key_;
    MediatorTest::TearDown();
  }

  // Runs posted jobs and refresh ticks until the monitor has heard `count` times.
  template <class M>
  bool heard_count(const Recorder<M>& monitor, std::size_t count) {
    // Waits for at least the count, because several notifications may come in one turn. A test
    // that cares which ones came looks at the entries by index.
    return run_until([&] { return monitor.heard.size() >= count; }, [this] { mediator_.on_timer(); });
  }

  // Gives -1 for a row without the field, a value the tests do not store. A field of another type
  // makes std::get throw, which fails the test.
  static long long int_of(const peers::DataRow& row, int id) {
    const qv::FieldValue* value = peers::find_field(row, id);
    return value ? std::get<long long>(*value) : -1;
  }

  int saved_key_ = 0;
};

// Takes one alert through insert, update and delete. The monitor learns of each step from the
// server's push, so waiting for the next notification also proves that the write arrived there.
TEST_F(AccountLiveTest, AlertWritesComeBackAsPushesOfTheirKind) {
  server_->upsert_record(peers::kAlertDomain, {{20, 100LL}, {209, kAlice},
                                               {30, std::string("A.SI")},
                                               {241, kConditionXml}});
  // Bob's alert must be missing from the first snapshot, which holds only 100.
  server_->upsert_record(peers::kAlertDomain, {{20, 200LL}, {209, kBob}});
  Recorder<AlertMonitor> monitor;
  ASSERT_TRUE(mediator_.subscribe_alert({}, monitor));
  ASSERT_TRUE(heard_count(monitor, 1));
  EXPECT_EQ(monitor.heard[0], (std::pair<int, std::vector<std::int64_t>>{3, {100}}));

  Alert alert("B.SI");
  alert.condition = qv::make_field_expr(41) < qv::make_int64_expr(2);
  alert.description = "dip";
  mediator_.alert_engine().insert_alert(alert);
  ASSERT_TRUE(heard_count(monitor, 2));
  // The alert was sent without an id and comes back as 201, one above Bob's 200: the keys are
  // counted over the rows of all users.
  EXPECT_EQ(monitor.heard[1], (std::pair<int, std::vector<std::int64_t>>{0, {201}}));
  const auto mine = rows_of(peers::kAlertDomain, kAlice);
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(int_of(mine[1], 20), 201);  // the server's key
  // A copy, since the next notification replaces last_records and the update below needs the old
  // state beside the new one.
  const Alert stored = monitor.last_records.front();
  EXPECT_EQ(stored.code, "B.SI");
  EXPECT_EQ(qv::expr_to_xml(stored.condition), qv::expr_to_xml(alert.condition));

  Alert edited = stored;
  edited.description = "deeper";
  EXPECT_TRUE(mediator_.alert_engine().update_alert(stored, edited));
  ASSERT_TRUE(heard_count(monitor, 3));
  EXPECT_EQ(monitor.heard[2].first, 1);
  EXPECT_EQ(monitor.last_records.front().description, "deeper");
  // This is the local alert, which never received the server's id, so no stored alert matches it
  // and the update is turned down.
  EXPECT_FALSE(mediator_.alert_engine().update_alert(alert, alert));  // never stored

  mediator_.alert_engine().delete_alerts(201);
  ASSERT_TRUE(heard_count(monitor, 4));
  EXPECT_EQ(monitor.heard[3], (std::pair<int, std::vector<std::int64_t>>{2, {201}}));
  EXPECT_EQ(mediator_.alert_engine().find_group({})->store().records().size(), 1u);
  EXPECT_TRUE(reports_.empty());
}

// The key of a history subscription selects its entries: "ALL" for the user's whole history, an
// alert's id for the open entries of that alert. One acknowledgement therefore changes the first
// set and empties the second.
TEST_F(AccountLiveTest, HistoryFollowsTriggersAcknowledgementsAndDeletes) {
  server_->upsert_record(peers::kAlertDomain, {{20, 17LL}, {209, kAlice}, {241, kConditionXml}});
  Recorder<AlertHistoryMonitor> all;
  Recorder<AlertHistoryMonitor> one;
  Recorder<AlertHistoryMonitor> none;
  ASSERT_TRUE(mediator_.subscribe_alert_history("ALL", all));
  ASSERT_TRUE(mediator_.subscribe_alert_history("17", one));
  ASSERT_TRUE(mediator_.subscribe_alert_history("", none));  // subscribes to nothing
  ASSERT_TRUE(heard_count(all, 1));
  ASSERT_TRUE(heard_count(one, 1));
  EXPECT_EQ(all.heard[0], (std::pair<int, std::vector<std::int64_t>>{3, {}}));
  // The subscriptions reach the server on their own time, so the test waits for two before it
  // checks that there is no third for the empty key.
  ASSERT_TRUE(server_->wait_for_subscriptions(peers::kAlertHistoryDomain, 2, kWaitLimit));
  EXPECT_EQ(server_->subscription_count(peers::kAlertHistoryDomain), 2u);

  // The server takes the content of the entry from alert 17, which is why that alert has to be
  // stored first.
  ASSERT_TRUE(server_->trigger_alert(17, "20240102030405", "hit"));
  ASSERT_TRUE(heard_count(all, 2));
  ASSERT_TRUE(heard_count(one, 2));
  EXPECT_EQ(all.heard[1], (std::pair<int, std::vector<std::int64_t>>{0, {17}}));
  EXPECT_EQ(all.last_records.front().text, "hit");
  EXPECT_EQ(all.last_records.front().content, kConditionXml);

  // Acknowledged: still in the whole history, gone from the alert's open entries.
  EXPECT_TRUE(mediator_.alert_history_engine().update_history_entry(17));
  ASSERT_TRUE(heard_count(all, 3));
  ASSERT_TRUE(heard_count(one, 3));
  EXPECT_EQ(all.heard[2], (std::pair<int, std::vector<std::int64_t>>{3, {17}}));
  // The acknowledged entry no longer fits this group, so its complete set is empty. The row itself
  // stays on the server with 2 in field 244.
  EXPECT_EQ(one.heard[2], (std::pair<int, std::vector<std::int64_t>>{3, {}}));
  EXPECT_EQ(int_of(rows_of(peers::kAlertHistoryDomain, kAlice).front(), 244), 2);

  mediator_.alert_history_engine().delete_history_entry(17);
  ASSERT_TRUE(heard_count(all, 4));
  EXPECT_EQ(all.heard[3], (std::pair<int, std::vector<std::int64_t>>{3, {}}));
  EXPECT_TRUE(server_->records(peers::kAlertHistoryDomain).empty());
  // Checked last, so that it covers the trigger, the acknowledgement and the delete.
  EXPECT_TRUE(none.heard.empty());
}

// Two monitors with equal filters share one group and one server subscription, so each hears the
// same notifications. Inserts come back as kind 0, while an update or a delete comes back as the
// whole store.
TEST_F(AccountLiveTest, TransactionWritesComeBackAsBatchesOrTheWholeStore) {
  Recorder<TransactionMonitor> first;
  Recorder<TransactionMonitor> second;
  ASSERT_TRUE(mediator_.subscribe_transaction(folder_key(), first));
  ASSERT_TRUE(mediator_.subscribe_transaction(folder_key(), second));  // a filter built anew
  ASSERT_TRUE(heard_count(first, 1));
  ASSERT_TRUE(heard_count(second, 1));
  EXPECT_EQ(first.heard[0], (std::pair<int, std::vector<std::int64_t>>{3, {}}));
  // The two filters are separate objects with the same content. Matching keys by address would
  // give two groups here and two subscriptions at the server.
  EXPECT_EQ(mediator_.transaction_engine().groups().size(), 1u);
  ASSERT_TRUE(server_->wait_for_subscriptions(peers::kTransactionDomain, 1, kWaitLimit));
  EXPECT_EQ(server_->subscription_count(peers::kTransactionDomain), 1u);

  // The last argument is 2024-01-02 03:04:05 UTC in seconds.
  Transaction t("D05.SI", 0, 12, 1704164645);
  t.shares = 100;
  t.price = 10.5;
  mediator_.transaction_engine().insert_transaction(t, folder_tag_text(12));
  mediator_.transaction_engine().insert_transaction(t, folder_tag_text(13));  // another folder
  ASSERT_TRUE(heard_count(first, 2));
  EXPECT_EQ(first.heard[1], (std::pair<int, std::vector<std::int64_t>>{0, {1}}));
  const Transaction stored = first.last_records.front();
  EXPECT_EQ(stored.folder_id, 12);
  EXPECT_EQ(stored.price, 10.5);
  EXPECT_EQ(stored.enabled, 1);
  // Nothing is pushed for folder 13, as the filter asks for folder 12, so there is no notification
  // to wait for. The round trip lets the server handle the insert before its rows are counted.
  round_trip();
  EXPECT_EQ(rows_of(peers::kTransactionDomain, kAlice).size(), 2u);

  Transaction edited = stored;
  edited.price = 11;
  mediator_.transaction_engine().update_transaction(stored, edited);
  ASSERT_TRUE(heard_count(first, 3));
  EXPECT_EQ(first.heard[2].first, 3);
  EXPECT_EQ(first.last_records.front().price, 11);

  // The set clears itself with its own filter: only its folder goes.
  mediator_.transaction_engine().delete_transaction(folder_key().filter);
  // Waiting on the second monitor shows that it heard all four notifications of the shared group
  // too: the empty set, the insert, the update and now the empty set again.
  ASSERT_TRUE(heard_count(second, 4));
  EXPECT_EQ(second.heard[3], (std::pair<int, std::vector<std::int64_t>>{3, {}}));
  round_trip();
  EXPECT_EQ(rows_of(peers::kTransactionDomain, kAlice).size(), 1u);
  // Row 2 is the one in folder 13 that the filtered delete had to spare. It goes by its id.
  mediator_.transaction_engine().delete_transactions(2);
  round_trip();
  EXPECT_TRUE(server_->records(peers::kTransactionDomain).empty());
}

// Alert, history and transaction changes made while the connection is down
// are kept in the user's file, outlive the program (the file read again by a
// new run) and reach the server once after the login.
TEST_F(AccountLiveTest, ChangesMadeWhileDownOutliveTheProgramAndArriveOnceAfterTheLogin) {
  const std::filesystem::path folder = qv::testing::MakeTempFolder("kept-changes");
  const std::filesystem::path file = folder / "kept-changes-1001.json";
  QueryPump& pump = QueryPump::instance();
  pump.keep_writes_in(file);
  server_->upsert_record(peers::kAlertDomain, {{20, 17LL}, {209, kAlice}, {241, kConditionXml}});
  // The entry has to exist before the connection drops, so that the acknowledgement made offline
  // has something to change.
  ASSERT_TRUE(server_->trigger_alert(17, "20240102030405", "hit"));

  // From here on the writes cannot be delivered. Four are made: one alert, one acknowledgement and
  // two transactions.
  source_->disconnect();
  Alert alert("B.SI");
  alert.condition = qv::make_field_expr(41) < qv::make_int64_expr(2);
  alert.description = "set during the outage";
  mediator_.alert_engine().insert_alert(alert);
  EXPECT_TRUE(mediator_.alert_history_engine().update_history_entry(17));
  Transaction bought("D05.SI", 0, 12, 1704164645);
  bought.shares = 100;
  bought.price = 10.5;
  // Two alike: the second is no repetition of the first.
  mediator_.transaction_engine().insert_transaction(bought, folder_tag_text(12));
  mediator_.transaction_engine().insert_transaction(bought, folder_tag_text(12));
  ASSERT_TRUE(run_until([&] { return pump.kept_write_count() == 4; }));

  // The program ends; the next run reads the file at the login.
  pump.keep_writes_in({});
  // Without a file the pump holds nothing, so the four writes found on the next line can only have
  // been read from disk.
  EXPECT_EQ(pump.kept_write_count(), 0u);
  EXPECT_EQ(pump.keep_writes_in(file), 4u);
  connect_and_login();
  pump.send_kept_writes();
  ASSERT_TRUE(run_until([&] { return pump.kept_write_count() == 0; }));
  round_trip();

  // Alert 17 and the one set during the outage; a write sent twice would show up as a third row.
  const auto alerts = rows_of(peers::kAlertDomain, kAlice);
  ASSERT_EQ(alerts.size(), 2u);
  const qv::FieldValue* description = peers::find_field(alerts[1], wire::ObjectDesc);
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(*description, qv::FieldValue(std::string("set during the outage")));
  EXPECT_EQ(int_of(rows_of(peers::kAlertHistoryDomain, kAlice).front(), 244), 2);
  // Both equal purchases arrive. Dropping repeated writes by their content would leave one.
  EXPECT_EQ(rows_of(peers::kTransactionDomain, kAlice).size(), 2u);
  EXPECT_TRUE(box_texts().empty());
  // Nothing is left in the file to be sent again.
  pump.keep_writes_in({});
  EXPECT_EQ(pump.keep_writes_in(file), 0u);
  // The file is let go before its folder is removed, because the pump lives on into the tests that
  // follow.
  pump.keep_writes_in({});
  std::filesystem::remove_all(folder);
}

// The rows of a transaction group carry no user in field 209. Who may change one follows from
// field 247, the folder, whose own row names the owner.
TEST_F(AccountLiveTest, TransactionGroupsAreGuardedByTheirFoldersOwner) {
  server_->upsert_record(peers::kFolderDomain, {{20, 12LL}, {209, kAlice}});
  server_->upsert_record(peers::kFolderDomain, {{20, 13LL}, {209, kBob}});
  server_->upsert_record(peers::kTransactionGroupDomain,
                         {{20, 50LL}, {104, std::string("bob's")}, {247, 13LL}});
  // Folder 12 is Alice's. An empty filter is also accepted below, but it opens no subscription at
  // the server and its monitor hears nothing.
  const TransactionSubscription mine{qv::make_field_expr(247) == qv::make_int64_expr(12)};
  Recorder<TransactionGrpMonitor> monitor;
  Recorder<TransactionGrpMonitor> unfiltered;
  ASSERT_TRUE(mediator_.subscribe_transaction_grp(mine, monitor));
  ASSERT_TRUE(mediator_.subscribe_transaction_grp({}, unfiltered));
  ASSERT_TRUE(heard_count(monitor, 1));
  EXPECT_EQ(monitor.heard[0].first, 3);
  ASSERT_TRUE(server_->wait_for_subscriptions(peers::kTransactionGroupDomain, 1, kWaitLimit));
  EXPECT_EQ(server_->subscription_count(peers::kTransactionGroupDomain), 1u);

  TransactionGrpEngine& engine = mediator_.transaction_grp_engine();
  engine.insert_transaction_group(TransactionGrp("Core", 12));
  ASSERT_TRUE(heard_count(monitor, 2));
  // The new group gets 51, the number after Bob's 50.
  EXPECT_EQ(monitor.heard[1], (std::pair<int, std::vector<std::int64_t>>{0, {51}}));
  // Bob's folder is refused; his group can neither be renamed nor deleted.
  engine.insert_transaction_group(TransactionGrp("Theirs", 13));
  engine.update_transaction_group(TransactionGrp("taken", 13, 50));
  engine.delete_transaction_group(50);
  engine.update_transaction_group(TransactionGrp("Core 2", 12, 51));
  // The three refused writes produce no notification, so the third one heard is the rename to
  // "Core 2".
  ASSERT_TRUE(heard_count(monitor, 3));
  EXPECT_EQ(monitor.heard[2].first, 3);
  EXPECT_EQ(monitor.last_records.front().name, "Core 2");
  engine.delete_transaction_group(51);
  ASSERT_TRUE(heard_count(monitor, 4));
  EXPECT_EQ(monitor.heard[3], (std::pair<int, std::vector<std::int64_t>>{3, {}}));
  // Bob's group is all that is left, still under its old name. "Theirs" was never stored.
  const auto rows = server_->records(peers::kTransactionGroupDomain);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*peers::find_field(rows.front(), 104), qv::FieldValue(std::string("bob's")));
  EXPECT_TRUE(unfiltered.heard.empty());
}

// With the stand-in's user checks off, what protects bob's rows is the
// user term in each of alice's statements.
TEST_F(AccountLiveTest, ASecondUsersRowsSurviveEveryWriteOfTheFirst) {
  // With the checks on, the server itself would turn these writes away and the test could not tell
  // whether the statements name their user.
  server_->set_user_owner_checks(false);
  server_->upsert_record(peers::kAlertDomain, {{20, 200LL}, {209, kBob}, {244, 0LL}});
  server_->upsert_record(peers::kAlertHistoryDomain,
                         {{20, 200LL}, {18, std::string("20240102030405")}, {209, kBob},
                          {244, 1LL}, {11, std::string("bob's")}});
  server_->upsert_record(peers::kTransactionDomain,
                         {{20, 300LL}, {209, kBob}, {19, std::string("<12>")}, {142, 1.0}});
  // A function and not a copy of the rows, so that they can be read from the server again once
  // writes have been made. It covers the three domains touched below.
  const auto bobs = [&] {
    return std::vector<std::vector<peers::DataRow>>{rows_of(peers::kAlertDomain, kBob),
                                                    rows_of(peers::kAlertHistoryDomain, kBob),
                                                    rows_of(peers::kTransactionDomain, kBob)};
  };
  // The ids are chosen to equal those of Bob's rows, 200 and 300, and his transaction has the tag
  // <12> that the filtered delete asks for. Each statement would therefore match his row if it did
  // not also ask for the user.
  Alert alert("A.SI");
  alert.id = 200;
  Alert changed = alert;
  changed.status = 1;
  Transaction transaction("A.SI", 0, 12, 0);
  transaction.id = 300;
  transaction.price = 1;
  Transaction repriced = transaction;
  repriced.price = 2;
  // Each write goes with its name, so that a failure can be traced to one of them. The lambdas
  // refer to the locals above and must run before this test returns.
  const std::vector<Write> writes = {
      {"update_alert", [&] { mediator_.alert_engine().update_alert(alert, changed); }},
      {"delete_alerts", [&] { mediator_.alert_engine().delete_alerts(200); }},
      {"update_history_entry", [&] { mediator_.alert_history_engine().update_history_entry(200); }},
      {"delete_history_entry", [&] { mediator_.alert_history_engine().delete_history_entry(200); }},
      {"delete_user_history", [&] { mediator_.alert_history_engine().delete_user_history(); }},
      {"update_transaction",
       [&] { mediator_.transaction_engine().update_transaction(transaction, repriced); }},
      {"delete_transactions", [&] { mediator_.transaction_engine().delete_transactions(300); }},
      {"delete_transaction",
       [&] { mediator_.transaction_engine().delete_transaction(folder_key().filter); }},
  };
  expect_writes_leave(bobs, writes);
}

TEST_F(AccountLiveTest, ALoginRestartsTheGroupsAndItsFirstMessageReplacesTheStore) {
  server_->upsert_record(peers::kAlertDomain, {{20, 100LL}, {209, kAlice}});
  Recorder<AlertMonitor> monitor;
  ASSERT_TRUE(mediator_.subscribe_alert({}, monitor));
  ASSERT_TRUE(heard_count(monitor, 1));
  // The server ends the subscription; what changes afterwards is not pushed.
  server_->end_subscriptions(peers::kAlertDomain);
  // Makes sure the end of the subscription has arrived and been handled before the rows change;
  // otherwise the old subscription might still push them.
  round_trip();
  dispatcher_->RunPending();
  server_->remove_record(peers::kAlertDomain, qv::FieldValue(100LL));
  server_->upsert_record(peers::kAlertDomain, {{20, 101LL}, {209, kAlice}});
  mediator_.on_connection_status(0);
  mediator_.on_connection_status(7);
  ASSERT_TRUE(heard_count(monitor, 2));
  // One complete set holding only 101. Alert 100 disappeared while nothing was being pushed, so
  // merging the new message into the old store would have kept it.
  EXPECT_EQ(monitor.heard[1], (std::pair<int, std::vector<std::int64_t>>{3, {101}}));
  const auto& store = mediator_.alert_engine().find_group({})->store().records();
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(store.front().id, 101);
  ASSERT_TRUE(server_->wait_for_subscriptions(peers::kAlertDomain, 1, kWaitLimit));
  // The restart leaves one subscription for the group and not a second one beside it.
  EXPECT_EQ(server_->subscription_count(peers::kAlertDomain), 1u);
}

}  // namespace
}  // namespace data_module
