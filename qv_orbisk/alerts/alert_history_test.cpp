// The alert history's rules without a window: news details, the pages they
// open, the market-time shift, the merge of each push, the clear command
// against the data-server stand-in, and what the trigger pop-up sends when
// it closes.
#include "qv_orbisk/alerts/alert_history.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "peers/data_server/account_domains.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/datacache/monitor_group.h"
#include "qv_orbisk/session/login_profile.h"

namespace {

using alert_history::HistoryPush;
using alert_history::NewsDetail;
using data_module::Alert;
using data_module::AlertHistoryRecord;

// Seconds, 28,800 in all: the shift these tests expect between a UTC time and the time shown for
// an alert.
constexpr std::int64_t kHours8 = 8 * 3600;

}  // namespace

namespace alert_history {
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// NewsDetail. Without it a failed comparison prints the raw bytes of the struct instead of its
// three strings.
void PrintTo(const NewsDetail& d, std::ostream* os) {
  *os << "{" << d.detail << " | " << d.news_id << " | " << d.source << "}";
}
}  // namespace alert_history

namespace {

// A text counts as news only when id, source and headline are all there and the id is not empty.
// Then the headline, with its references decoded, becomes the detail. Otherwise the whole text is
// kept as the detail and the other two fields stay empty, so no part of an odd message is lost.
TEST(AlertHistoryDetailTest, NewsDetailsGiveTheirHeadlineAndOthersShowWhole) {
  const struct {
    const char* name;
    std::string text;
    NewsDetail expected;
  } cases[] = {
      {"news form, encoded ampersand",
       "id=N12;source=sgxnet;headline=Results &amp; outlook",
       {"Results & outlook", "N12", "sgxnet"}},
      {"news form, other references",
       "id=77;source=dj_news;headline=&lt;b&gt; &#65;&quot;",
       {"<b> A\"", "77", "dj_news"}},
      {"a headline beyond the pattern's characters is kept whole",
       "id=N1;source=stbt;headline=Caf\xC3\xA9 opens",
       {"Caf\xC3\xA9 opens", "N1", "stbt"}},
      {"plain detail", "A.SI triggered", {"A.SI triggered", "", ""}},
      {"no source", "id=N1;headline=Up", {"id=N1;headline=Up", "", ""}},
      {"empty id", "id=;source=x;headline=Up", {"id=;source=x;headline=Up", "", ""}},
      {"empty", "", {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(alert_history::ParseNewsDetail(c.text), c.expected);
  }
}

// The id is decisive first: an empty one gives 0 even for dj_news. A source with bursa_link in it
// also gives 0, and that rule has to win over the dj one, as my_bursa_link_dj shows. A source that
// matches none of the special cases, the empty one included, falls back to 30.
TEST(AlertHistoryDetailTest, EachSourceOpensItsPortalPage) {
  const struct {
    const char* id;
    const char* source;
    int type;
  } cases[] = {
      {"N1", "dj_news", 32},   {"N1", "headlines_dj", 32},
      {"N1", "sgxnet", 353},   {"N1", "stbt", 27},
      {"N1", "qvx", 30},       {"N1", "", 30},
      {"N1", "bursa_link", 0}, {"N1", "my_bursa_link_dj", 0},
      {"", "dj_news", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " from " + c.source);
    EXPECT_EQ(alert_history::NewsRedirectType(c.id, c.source), c.type);
  }
}

// With the time used here, 1,700,000,000 becomes 1,700,028,800 in all three cases.
TEST(AlertHistoryDetailTest, TimesMoveIntoTheMarketOfTheCode) {
  const std::int64_t utc = 1'700'000'000;
  EXPECT_EQ(alert_history::MarketTimeOf(utc, "D05.SI"), utc + kHours8);
  // News and watchlist alerts have no instrument: +8 h as well.
  EXPECT_EQ(alert_history::MarketTimeOf(utc, ""), utc + kHours8);
  // A code without a market suffix gets the same shift as an empty one.
  EXPECT_EQ(alert_history::MarketTimeOf(utc, "NOSUFFIX"), utc + kHours8);
}

// ---------------------------------------------------------------------------
// The merge, over a source of three alerts.

class FakeSource : public alert_history::HistorySource {
 public:
  // The pointer leads into the map, so it holds only while that entry stays in place. Null is how
  // the merge learns that an alert is not held.
  const Alert* FindAlert(std::int64_t id) const override {
    const auto it = alerts.find(id);
    return it == alerts.end() ? nullptr : &it->second;
  }
  std::string ShortName(const std::string& code) const override {
    const auto it = names.find(code);
    return it == names.end() ? std::string() : it->second;
  }
  // Joins its three arguments with slashes, so that a test can read from one string what the merge
  // passed on. A null condition is written as "none".
  std::string ConditionText(const qv::ExprPtr& condition, std::int64_t folder_id,
                            const std::string& name) const override {
    // Counts the calls, which lets a test prove that the merge reuses a text. The counter is
    // mutable because the interface makes this method const.
    ++texts_made;
    return (condition ? qv::expr_to_xml(condition) : std::string("none")) + "/" +
           std::to_string(folder_id) + "/" + name;
  }
  std::map<std::int64_t, Alert> alerts;
  std::map<std::string, std::string> names;
  mutable int texts_made = 0;
};

class AlertHistoryMergeTest : public ::testing::Test {
 protected:
  // The three alerts differ in what the merge can look up: 5 has a code with a known name, 6 has
  // no code but a watchlist folder, and 9 has a code for which the source has no name.
  void SetUp() override {
    Alert stock("D05.SI");
    stock.id = 5;
    Alert news("");
    news.id = 6;
    news.folder_id = 7;
    Alert unknown("ZZZ.SI");
    unknown.id = 9;
    source_.alerts = {{5, stock}, {6, news}, {9, unknown}};
    source_.names = {{"D05.SI", "DBS"}};
  }

  // Runs the merge on a whole deque. The records are a parameter of this helper and end with the
  // call, so the tests look only at the returned push.
  HistoryPush push(std::deque<AlertHistoryRecord> records, int kind) {
    return alert_history::MergeHistoryPush(source_, records.cbegin(), records.cend(), kind);
  }

  // The parameters are not in the order of the record's own fields: content comes before time
  // there, but is last here because few tests need it.
  static AlertHistoryRecord record(std::int64_t id, std::string text, std::int64_t time = 1000,
                                   std::string content = {}) {
    return {id, std::move(text), std::move(content), time};
  }

  FakeSource source_;
};

// One push of four records checks the order, the skipping, the names and the time shift together.
// The row indexes below count only the kept records, so record 6 is row 1 although it was third in
// the push.
TEST_F(AlertHistoryMergeTest, NewEntriesOfHeldAlertsBecomeRowsInPushOrder) {
  // Made by the same writer that the fake source uses, so the text can be compared exactly after
  // the merge has parsed it and written it out again.
  const std::string condition =
      qv::expr_to_xml(qv::make_field_expr(41) >= qv::make_double_expr(1.0));
  const HistoryPush merged =
      push({record(5, "D05.SI triggered", 100, condition), record(77, "gone"),
            record(6, "id=N3;source=sgxnet;headline=A &amp; B", 200),
            record(9, "ZZZ.SI triggered", 300, "<not xml")},
           data_module::kNewRecords);
  EXPECT_FALSE(merged.clear);
  // ASSERT rather than EXPECT, because the lines below index the rows and would read past the end
  // of a shorter list.
  ASSERT_EQ(merged.entries.size(), 3u);  // alert 77 is not held: skipped
  const auto& stock = merged.entries[0];
  EXPECT_EQ(stock.alert_id, 5);
  EXPECT_EQ(stock.name, "DBS");
  EXPECT_EQ(stock.content, condition + "/0/DBS");  // read back and written out again
  EXPECT_EQ(stock.detail.detail, "D05.SI triggered");
  // 100 + 28,800 = 28,900.
  EXPECT_EQ(stock.time, 100 + kHours8);
  const auto& news = merged.entries[1];
  EXPECT_EQ(news.name, "Any Counter");
  EXPECT_EQ(news.content, "none/7/");  // the name passed on is the store's: none
  EXPECT_EQ(news.detail, (NewsDetail{"A & B", "N3", "sgxnet"}));
  EXPECT_EQ(news.time, 200 + kHours8);
  // A condition that does not read shows as none; the entry stays.
  EXPECT_EQ(merged.entries[2].content, "none/0/");
  // The row shows the replacement name, while the condition text just above was made with the
  // empty name. The two must not be mixed up.
  EXPECT_EQ(merged.entries[2].name, "Any Counter");
}

// A push has two separate effects, clearing the old rows and adding new ones, so each case checks
// both. A complete set clears even when it brings no records, while new entries only add.
TEST_F(AlertHistoryMergeTest, KindsDecideWhatAPushDoes) {
  const struct {
    const char* name;
    std::deque<AlertHistoryRecord> records;
    int kind;
    bool clear;
    std::size_t entries;
  } cases[] = {
      {"complete set without records empties the list", {}, data_module::kCompleteSet, true, 0},
      {"complete set refills it",
       {record(5, "a"), record(6, "b")},
       data_module::kCompleteSet,
       true,
       2},
      {"new entries of unknown alerts change nothing",
       {record(70, "a"), record(71, "b")},
       data_module::kNewRecords,
       false,
       0},
      {"an update is ignored", {record(5, "a")}, data_module::kRecordUpdated, false, 0},
      {"a delete is ignored", {record(5, "a")}, data_module::kRecordDeleted, false, 0},
      {"an unknown kind is ignored", {record(5, "a")}, 9, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HistoryPush merged = push(c.records, c.kind);
    EXPECT_EQ(merged.clear, c.clear);
    EXPECT_EQ(merged.entries.size(), c.entries);
  }
}

// The condition string is the same in all 100 records, yet the text also depends on the folder and
// name of the alert. A text may therefore be reused within one alert but not across the two: 100
// rows, 2 texts.
TEST_F(AlertHistoryMergeTest, EntriesOfOneConditionAreWrittenOutOnce) {
  std::deque<AlertHistoryRecord> records;
  for (int i = 0; i < 50; ++i) records.push_back(record(5, "x", i, "<a/>"));
  for (int i = 0; i < 50; ++i) records.push_back(record(6, "x", i, "<a/>"));
  EXPECT_EQ(push(records, data_module::kNewRecords).entries.size(), 100u);
  EXPECT_EQ(source_.texts_made, 2);  // one per alert's folder and name
}

// ---------------------------------------------------------------------------
// What the pop-up sends when it closes.

class FakeSender : public alert_edit::AlertSender {
 public:
  // In this interface true means refused, so the default of false lets the alert through.
  bool CheckDuplicateAlert(const Alert&) override { return duplicate; }
  bool ValidateCondition(const Alert&) override { return empty_condition; }
  bool CheckAlertLimit(std::size_t) override { return false; }
  // Fails the test when called: closing a pop-up may change the fired alert but must not make a
  // second one.
  void CreateAlert(const Alert&) override { ADD_FAILURE() << "closing never creates"; }
  // Keeps a copy, so the test can look at what was sent after the call has returned.
  void SubmitAlert(const Alert& alert) override { sent.push_back(alert); }
  bool duplicate = false;
  bool empty_condition = false;
  std::vector<Alert> sent;
};

// Ticked sends status 0 and keeps the repeat value, except that 1 becomes 2. Unticked sends status
// 2 and turns repeat 8 or 2 into 1, but leaves 4 alone. The history entry is marked read in every
// row, also when no alert goes out.
TEST(AlertTriggerCloseTest, TheKeepActiveBoxDecidesWhatIsSentAndTheHistoryIsAlwaysRead) {
  constexpr int kNone = -1;
  const struct {
    const char* name;
    int repeat;
    // -1: the box as the pop-up opens it (also what a pop-up closed at once
    // with alerts switched off sends).
    int ticked;
    bool service_account;
    bool duplicate;
    // What the sender must have received, not what the alert held before.
    int sent_repeat;  // kNone: nothing sent
    int sent_status;
  } cases[] = {
      {"forever, as opened: ticked", 8, -1, false, false, 8, 0},
      {"forever, unticked", 8, 0, false, false, 1, 2},
      {"once, as opened: unticked", 2, -1, false, false, 1, 2},
      {"once, ticked", 2, 1, false, false, 2, 0},
      {"never, ticked: armed once more", 1, 1, false, false, 2, 0},
      {"daily, unticked: stays daily", 4, 0, false, false, 4, 2},
      {"daily, ticked", 4, 1, false, false, 4, 0},
      {"service account: nothing sent", 8, -1, true, false, kNone, 0},
      {"refused by a check: nothing sent", 2, 1, false, true, kNone, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Alert fired("D05.SI");
    fired.id = 42;
    fired.repeat = c.repeat;
    // Status 1 is the triggered state, so a sent status of 0 or 2 shows that closing really
    // changed it.
    fired.status = 1;
    FakeSender sender;
    sender.duplicate = c.duplicate;
    std::vector<std::int64_t> read;
    // With -1 the starting state of the box is used: repeat 8 opens ticked and repeat 2 opens
    // unticked, which is why the "as opened" rows end differently.
    const bool keep = c.ticked < 0 ? alert_history::InitialKeepActive(fired) : c.ticked == 1;
    const auto sent = alert_history::CloseTriggeredAlert(
        sender, [&](std::int64_t id) { read.push_back(id); }, fired, keep, c.service_account);
    // Checked before the branch for rows that send nothing, so it covers them too. Comparing the
    // whole vector also catches a second call.
    EXPECT_EQ(read, (std::vector<std::int64_t>{42}));
    if (c.sent_repeat == kNone) {
      EXPECT_FALSE(sent);
      EXPECT_TRUE(sender.sent.empty());
      // Skips the checks below, which index the first sent alert.
      continue;
    }
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].repeat, c.sent_repeat);
    EXPECT_EQ(sender.sent[0].status, c.sent_status);
    EXPECT_EQ(sender.sent[0].id, 42);
  }
  // The empty-condition check is asked only when the duplicate check passed.
  FakeSender empty;
  empty.empty_condition = true;
  Alert fired("A.SI");
  fired.id = 3;
  // The history callback is an empty function here, and calling one would throw, so closing has to
  // manage without it. A refused condition then returns false and sends nothing.
  EXPECT_FALSE(alert_history::CloseTriggeredAlert(empty, {}, fired, true, false));
  EXPECT_TRUE(empty.sent.empty());
}

// An empty short name disables every command, even with the script right. That right adds 3062 for
// a stock, an index keeps only 3056, and a future lacks 3043 compared with a stock.
TEST(AlertTriggerCloseTest, TheCaptionAndToolbarFollowTheInstrument) {
  EXPECT_EQ(alert_history::TriggerCaption("DBS"), "Alert Triggered - DBS");
  EXPECT_EQ(alert_history::TriggerCaption(""), "Alert Triggered - Any Counter");
  const struct {
    const char* name;
    std::string short_name;
    std::string type;
    bool scripts;
    std::vector<int> enabled;
  } cases[] = {
      {"a code the store does not know", "", "S", true, {}},
      {"an index: its commands open no chart, depth or queue", "STI", "I", false, {3056}},
      {"a stock", "DBS", "S", false, {3043, 3056, 3057, 3059, 3060, 3061}},
      {"a stock, with the script right", "DBS", "S", true,
       {3043, 3056, 3057, 3059, 3060, 3061, 3062}},
      {"a warrant", "DBS-W", "W", false, {3043, 3056, 3057, 3059, 3060, 3061}},
      {"a future", "FEF", "F", false, {3056, 3057, 3059, 3060, 3061}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> enabled;
    // The ids are gathered in the order of kToolCommands, so the expected lists above have to
    // follow that order as well.
    for (int id : alert_history::kToolCommands) {
      if (alert_history::ToolEnabled(id, c.short_name, c.type, c.scripts)) enabled.push_back(id);
    }
    EXPECT_EQ(enabled, c.enabled);
  }
}

// ---------------------------------------------------------------------------
// "&Clear All..." against the stand-in.

class AlertHistoryClearLiveTest : public data_module::testing::MediatorTest {
 protected:
  static constexpr long long kAlice = 1001;
  static constexpr long long kBob = 1002;

  // The server gets its account domains and the profile its user key before the session goes live,
  // so both are in place when the connection starts.
  void SetUp() override {
    MediatorTest::SetUp();
    peers::add_account_domains(*server_);
    // The login profile is shared by the whole process. The old key is kept so that TearDown can
    // put it back and later tests do not run as this user.
    saved_key_ = LoginProfile::instance().user_key;
    LoginProfile::instance().user_key = static_cast<int>(kAlice);
    go_live({.data_privileges = data_module::testing::data_bits({0, 16})});
  }
  void TearDown() override {
    LoginProfile::instance().user_key = saved_key_;
    MediatorTest::TearDown();
  }
  // Writes straight into the server's table, past the client. Field 20 carries the alert, 209 the
  // owner and 18 the time. The explicit string and 1LL choose the value type, which the readers
  // below depend on.
  void add_entry(long long alert, long long owner, const std::string& time) {
    server_->upsert_record(
        peers::kAlertHistoryDomain,
        {{20, alert}, {209, owner}, {18, time}, {11, std::string("triggered")}, {244, 1LL}});
  }
  // Reads the server's rows and not the client's copy, so it proves that a clear has reached the
  // server. It relies on every row having field 20 as a long long.
  std::vector<long long> alice_entries() const {
    std::vector<long long> ids;
    for (const auto& row : rows_of(peers::kAlertHistoryDomain, kAlice))
      ids.push_back(std::get<long long>(*peers::find_field(row, 20)));
    return ids;
  }
  // Hands the mediator's timer handler to the wait, so that the client side keeps working while
  // the test waits for the server.
  bool until(const std::function<bool()>& done) {
    return run_until(done, [this] { mediator_.on_timer(); });
  }

  int saved_key_ = 0;
};

// The four entries make both filters visible: alert 5 has two entries of the logged-in user and
// one of another user, and alert 6 has one. Clearing by alert must take exactly the first two.
TEST_F(AlertHistoryClearLiveTest, AnAlertsListClearsOnlyItsEntriesAndAllClearsTheUsers) {
  add_entry(5, kAlice, "20261219080000");
  add_entry(5, kAlice, "20261219090000");
  add_entry(6, kAlice, "20261219090000");
  add_entry(5, kBob, "20261219090000");
  auto& engine = mediator_.alert_history_engine();

  // A key has to be a positive number from its first to its last character. These three are
  // refused with false.
  EXPECT_FALSE(alert_history::ClearHistory(engine, "5x"));
  EXPECT_FALSE(alert_history::ClearHistory(engine, ""));
  EXPECT_FALSE(alert_history::ClearHistory(engine, "-5"));
  ASSERT_TRUE(alert_history::ClearHistory(engine, "5"));
  // A true result means only that the command went out, so the test waits for the server's rows to
  // go from 5, 5, 6 to just 6.
  ASSERT_TRUE(until([&] { return alice_entries() == std::vector<long long>{6}; }));
  EXPECT_EQ(rows_of(peers::kAlertHistoryDomain, kBob).size(), 1u);

  // kAllKey takes the place of an alert id and drops the filter by alert, but not the one by user.
  ASSERT_TRUE(alert_history::ClearHistory(engine, alert_history::kAllKey));
  ASSERT_TRUE(until([&] { return alice_entries().empty(); }));
  EXPECT_EQ(rows_of(peers::kAlertHistoryDomain, kBob).size(), 1u);  // only the user's own
}

}  // namespace
