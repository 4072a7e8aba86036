// The alert manager: the push merge and the pop-ups, the checks and their
// messages, the watchlist alerts, and the whole round trip live against the
// data-server stand-in, whose moving market triggers the alerts.
#include "qv_orbisk/alerts/alert_manager.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "peers/data_server/account_domains.h"
#include "peers/data_server/alert_trigger.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/session/login_profile.h"

namespace {

using data_module::Alert;
using data_module::testing::data_bits;
using data_module::testing::kWaitLimit;
using qv::make_double_expr;
using qv::make_field_expr;

constexpr long long kAlice = 1001;
constexpr long long kBob = 1002;

// Holds when field 30 equals the code. The tests join these terms with || to form the watchlist
// part of a condition, and with && to tie a price term to one counter.
qv::Term code_is(const std::string& code) {
  return make_field_expr(30) == qv::make_code_expr(code);
}
// The level itself counts, since the comparison is >=. Field 41 is the one the message texts print
// as "Price Done"; two different levels are enough to make two conditions different.
qv::Term price_above(double level) { return make_field_expr(41) >= make_double_expr(level); }

// The defaults describe an untriggered alert outside any watchlist: folder 0, status 0, and method
// 1, which asks for a pop-up. The method is a set of bits, so 3 and 5 also ask for one while 2
// does not.
Alert alert_of(std::int64_t id, const qv::ExprPtr& condition, std::int64_t folder = 0,
               int status = 0, int method = 1) {
  Alert alert("A.SI");
  alert.id = id;
  alert.condition = condition;
  alert.folder_id = folder;
  alert.status = status;
  alert.method = method;
  return alert;
}

// What the manager would have shown.
class RecordingUi : public AlertUserInterface {
 public:
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  void ShowTriggerPopup(const Alert& alert) override { popups.push_back(alert.id); }
  // Copies the records as they were handed over, so a test can look at them after the call, and
  // leaves them unedited. The page asked for is not recorded.
  bool ShowAlertEditDialog(std::vector<Alert>& alerts, bool new_mode, int /*page*/) override {
    dialogs.push_back({alerts, new_mode});
    return answer;
  }
  struct Dialog {
    std::vector<Alert> alerts;
    bool new_mode;
  };
  std::vector<std::string> warnings;
  std::vector<std::int64_t> popups;
  std::vector<Dialog> dialogs;
  // What the dialog returns to the manager; true stands for a user who pressed OK.
  bool answer = true;
};

class FakeWatchlists : public WatchlistDirectory {
 public:
  std::string GetWatchlistName(std::int64_t id) const override {
    const auto it = names.find(id);
    return it == names.end() ? std::string() : it->second;
  }
  // An id without an entry gives an empty list instead of failing; this is how the tests present a
  // watchlist that does not exist.
  std::deque<std::string> GetWatchlistCodes(std::int64_t id) const override {
    const auto it = codes.find(id);
    return it == codes.end() ? std::deque<std::string>() : it->second;
  }
  std::map<std::int64_t, std::string> names;
  std::map<std::int64_t, std::deque<std::string>> codes;
};

// The channel tree's "WATCHLISTS.ALL" with one watchlist, for as long as
// the object lives.
class TreeWatchlist {
 public:
  // The watchlist gets its codes and its place in the container before the container becomes a
  // root of the shared repository, so the tree is complete once it can be looked up.
  TreeWatchlist(std::int64_t id, const std::string& name, qv::channels::CodeList codes) {
    auto container = std::make_shared<qv::channels::ChannelObject>(
        qv::channels::kWatchlistContainerCode, "Portfolio");
    watchlist = std::make_shared<qv::channels::WatchlistChannel>(
        0, "S", qv::channels::make_watchlist_code(id), name, id, kAlice);
    watchlist->set_contents(codes);
    container->push_back(watchlist);
    qv::channels::ChannelRepository::instance().add_root(container);
  }
  // Clears the whole shared repository and not just this container, so a test should hold one such
  // object at a time.
  ~TreeWatchlist() { qv::channels::ChannelRepository::instance().clear(); }
  std::shared_ptr<qv::channels::WatchlistChannel> watchlist;
};

// ---------------------------------------------------------------------------
// Fed by hand: no server behind the mediator.

class AlertManagerTest : public data_module::testing::DispatcherTest {
 protected:
  // The fakes replace the real dialogs and the channel tree's watchlists. Start is not called in
  // these tests: records reach the manager through push alone.
  void SetUp() override {
    DispatcherTest::SetUp();
    manager_.SetUserInterface(ui_);
    manager_.SetWatchlists(lists_);
  }

  // Calls the manager's update entry directly, so the merge is done when this returns and no test
  // has to wait. An empty vector gives an empty range, which the tests use for a complete set
  // without records.
  void push(std::vector<Alert> alerts, int kind) {
    const std::deque<Alert> batch(alerts.begin(), alerts.end());
    manager_.OnAlertsUpdated(batch.begin(), batch.end(), kind);
  }

  // Asks for each id from 0 to 499 in turn, so the result is in ascending order whatever order the
  // manager keeps. An id of 500 or more would go unnoticed: keep the ids in these tests below
  // that.
  std::vector<std::int64_t> ids() const {
    std::vector<std::int64_t> held;
    for (std::int64_t id = 0; id < 500; ++id) {
      if (manager_.HasAlert(id)) held.push_back(id);
    }
    return held;
  }

  // Must stay declared before manager_, which is built on it: members are constructed in this
  // order and destroyed in reverse, so the mediator outlives the manager.
  CDataMediator mediator_;
  CAlertManager manager_{mediator_};
  std::shared_ptr<RecordingUi> ui_ = std::make_shared<RecordingUi>();
  std::shared_ptr<FakeWatchlists> lists_ = std::make_shared<FakeWatchlists>();
};

TEST_F(AlertManagerTest, PushesMergeAndTriggeredApplicationAlertsPopUp) {
  push({alert_of(5, price_above(1)), alert_of(9, price_above(2))}, data_module::kNewRecords);
  push({alert_of(5, price_above(3), 0, 1, 2)}, data_module::kRecordUpdated);  // SMS only
  EXPECT_TRUE(ui_->popups.empty());
  // Method 3 is 1 | 2, so the application bit is set next to the SMS one. With status 1 that
  // brings the pop-up, while record 5, triggered as well but with method 2, brought none.
  push({alert_of(9, price_above(2), 0, 1, 3)}, data_module::kRecordUpdated);
  EXPECT_EQ(ui_->popups, (std::vector<std::int64_t>{9}));
  // The update of record 5 showed nothing but was still merged: the level is now 3 instead of 1.
  EXPECT_TRUE(qv::same_expr(manager_.FindAlert(5)->condition, price_above(3)));

  push({alert_of(77, nullptr)}, data_module::kRecordDeleted);  // not held: nothing changes
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{5, 9}));
  push({alert_of(5, nullptr)}, data_module::kRecordDeleted);
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{9}));

  // Single records are not the server's whole list.
  EXPECT_FALSE(manager_.HasWholeList());
  // A complete set replaces everything and pops up each triggered alert.
  push({alert_of(1, price_above(1), 0, 1, 1), alert_of(2, price_above(2), 0, 1, 5),
        alert_of(3, price_above(3), 0, 0, 1)},
       data_module::kCompleteSet);
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 2, 3}));
  // The 9 is left from the earlier update. Records 1 and 2 are triggered and have the application
  // bit (5 is 4 | 1); record 3 asks for a pop-up too, but its status is 0.
  EXPECT_EQ(ui_->popups, (std::vector<std::int64_t>{9, 1, 2}));
  EXPECT_TRUE(manager_.HasWholeList());
  // An empty complete set is a valid answer, meaning that there are no alerts, so it must clear
  // the held records and not be skipped as an empty update.
  push({}, data_module::kCompleteSet);
  EXPECT_EQ(manager_.GetAlertCount(), 0u);
  push({alert_of(4, price_above(4))}, 17);  // an unknown kind is ignored
  EXPECT_EQ(manager_.GetAlertCount(), 0u);
}

TEST_F(AlertManagerTest, LookupsNeverAddRecordsSoTheyNeverCountTowardTheLimit) {
  push({alert_of(5, price_above(1))}, data_module::kNewRecords);
  // A miss has to return null and leave the records alone. If a lookup inserted an empty record,
  // the count below would be 2, and such records would use up the room that CheckAlertLimit
  // measures.
  EXPECT_EQ(manager_.FindAlert(6), nullptr);
  EXPECT_FALSE(manager_.HasAlert(6));
  EXPECT_FALSE(manager_.SubmitAlert(alert_of(6, price_above(2))));  // not stored: nothing sent
  EXPECT_EQ(manager_.GetAlertCount(), 1u);
  // Deleting a record never created sends nothing and changes nothing.
  manager_.DeleteAlert(alert_of(0, price_above(1)));
  EXPECT_EQ(manager_.GetAlertCount(), 1u);
}

// ValidateCondition and CheckDuplicateAlert return true when they refuse the alert, and each
// refusal here adds one warning. CheckSubscription, tested further down, works the other way
// round: true there means allowed.
TEST_F(AlertManagerTest, EmptyConditionsAndDuplicatesAreRejectedWithTheirMessages) {
  EXPECT_TRUE(manager_.ValidateCondition(alert_of(0, nullptr)));
  ASSERT_EQ(ui_->warnings.size(), 1u);
  EXPECT_EQ(ui_->warnings[0],
            "Fail to create alert On \"Any Counter\".\nAlert condition cannot be empty!");
  EXPECT_FALSE(manager_.ValidateCondition(alert_of(0, price_above(1))));

  // Record 6 is held without a condition, so the duplicate check also has to get past a stored
  // null while it compares.
  push({alert_of(5, price_above(1.5) && code_is("A.SI")), alert_of(6, nullptr)},
       data_module::kNewRecords);
  // Its own unchanged record passes; a new one with the same condition does not.
  EXPECT_FALSE(manager_.CheckDuplicateAlert(alert_of(5, price_above(1.5) && code_is("A.SI"))));
  // The same condition as above, but id 0 marks a new record, so held record 5 is now another
  // alert and not the one being edited.
  EXPECT_TRUE(manager_.CheckDuplicateAlert(alert_of(0, price_above(1.5) && code_is("A.SI"))));
  // Two warnings in all: the first from the empty condition and one from the duplicate. The check
  // that passed in between added none, and the duplicate's text leaves the code term out of the
  // condition.
  ASSERT_EQ(ui_->warnings.size(), 2u);
  EXPECT_EQ(ui_->warnings[1],
            "Fail to create alert On \"Any Counter\".\nYou already created an alert with the "
            "same condition - (Price Done >= 1.5).");
  EXPECT_FALSE(manager_.CheckDuplicateAlert(alert_of(0, price_above(1.6) && code_is("A.SI"))));
  EXPECT_EQ(ui_->warnings.size(), 2u);
}

TEST_F(AlertManagerTest, WatchlistAlertsCompareTheirOwnPartsOnTheSameWatchlistOnly) {
  const qv::Term then = code_is("K1.SI") || code_is("K2.SI");
  // The same watchlist after K3.SI joined it. The two conditions differ only in their code part,
  // as happens when a watchlist grows between two alerts.
  const qv::Term now = (code_is("K1.SI") || code_is("K2.SI")) || code_is("K3.SI");
  push({alert_of(5, price_above(2) && then, 7)}, data_module::kNewRecords);
  EXPECT_TRUE(manager_.CheckDuplicateAlert(alert_of(0, price_above(2) && now, 7)));
  // On another watchlist the conditions are compared whole.
  EXPECT_FALSE(manager_.CheckDuplicateAlert(alert_of(0, price_above(2) && now, 8)));
  // Here the folders differ, 8 against the held 7, but the whole expressions are equal, so the
  // alert still counts as a duplicate.
  EXPECT_TRUE(manager_.CheckDuplicateAlert(alert_of(0, price_above(2) && then, 8)));
  // A watchlist alert of a shape only the server could send is compared whole.
  push({alert_of(6, code_is("Z.SI") || code_is("Y.SI"), 9)}, data_module::kNewRecords);
  // There is no && here to split the alert's own part from the codes. If the codes were dropped as
  // for other watchlist alerts, nothing would be left to tell these two apart, and X.SI would pass
  // for Y.SI.
  EXPECT_FALSE(manager_.CheckDuplicateAlert(alert_of(0, code_is("Z.SI") || code_is("X.SI"), 9)));
  EXPECT_TRUE(manager_.CheckDuplicateAlert(alert_of(0, code_is("Z.SI") || code_is("Y.SI"), 9)));
}

TEST_F(AlertManagerTest, WatchlistConditionsFollowTheWatchlistsCodes) {
  lists_->codes[7] = {"K1.SI", "K2.SI", "K3.SI"};
  // Watchlist 8 has no codes, so there is no condition to build and the result is null.
  EXPECT_FALSE(manager_.BuildWatchlistCondition(8));
  // The codes are joined from the left in list order, ((K1 || K2) || K3).
  EXPECT_TRUE(qv::same_expr(manager_.BuildWatchlistCondition(7),
                            (code_is("K1.SI") || code_is("K2.SI")) || code_is("K3.SI")));
  lists_->codes[9] = {"K1.SI"};
  // A single code gives the bare comparison, with no || around it.
  EXPECT_TRUE(qv::same_expr(manager_.BuildWatchlistCondition(9), code_is("K1.SI")));
}

TEST(AlertWatchlists, TheChannelTreesWatchlistsNameAndFeedWatchlistAlerts) {
  TreeWatchlist tree(7, "Tech", {"K1.SI", "K2.SI"});
  CDataMediator mediator;
  CAlertManager manager(mediator);  // the channel tree's watchlists by default
  EXPECT_TRUE(qv::same_expr(manager.BuildWatchlistCondition(7),
                            code_is("K1.SI") || code_is("K2.SI")));
  EXPECT_FALSE(manager.BuildWatchlistCondition(8));
  // A news condition is a source term joined with the news domain term. The texts below show the
  // source only; the domain term is left out of them.
  const qv::Term news = (make_field_expr(106) == qv::make_code_expr("sgxnet")) &&
                        qv::Term(news_domain_term());
  EXPECT_EQ(manager.GetConditionText(news && manager.BuildWatchlistCondition(7), 7, ""),
            "(News = SGXNet) and Portfolio = Tech");
  // Watchlist 8 is not in the tree, so its name comes back empty. The code part is still replaced
  // by the watchlist wording and K1.SI is not shown, because the folder id is not 0.
  EXPECT_EQ(manager.GetConditionText(news && code_is("K1.SI"), 8, ""),
            "(News = SGXNet) and Portfolio = ");
}

TEST_F(AlertManagerTest, SubscriptionChecksFollowTheUsersDataRights) {
  UserPrivileges& rights = UserPrivileges::instance();
  // The rights are shared by the whole process, so they are saved here and put back at the end.
  // The checks in between are EXPECTs, which go on after a failure, so the last line is still
  // reached.
  const std::string saved = rights.GetDataPrivileges();
  rights.SetPrivileges("", data_bits({0, 1, 16}), "");  // Singapore real-time, Malaysia market data
  EXPECT_TRUE(manager_.CheckSubscription(CAlertManager::kStockAlert, "D05.SI"));
  // News without a code is not bound to one exchange, and it passes with these rights.
  EXPECT_TRUE(manager_.CheckSubscription(CAlertManager::kNewsAlert, ""));
  EXPECT_TRUE(ui_->warnings.empty());
  EXPECT_FALSE(manager_.CheckSubscription(CAlertManager::kTargetPriceAlert, "0005.HK"));
  EXPECT_FALSE(manager_.CheckSubscription(CAlertManager::kNewsAlert, "0005.HK"));
  // The target price alert is refused with the stock wording and asks for real-time data, while
  // news asks for market data only. Each refusal gives exactly one warning, in the order of the
  // calls.
  EXPECT_EQ(ui_->warnings, (std::vector<std::string>{
                               "Please subscribe to real-time data for stock alert on 0005.HK",
                               "Please subscribe to market data for news alert on 0005.HK"}));
  rights.SetPrivileges("", saved, "");
}

TEST_F(AlertManagerTest, DialogsOpenOnRecordsMadeFromTheirCodes) {
  // A list opens one dialog holding a record for each code, not one dialog for each code; with the
  // two calls below that makes three dialogs.
  manager_.ShowAlertDialogForList({"A.SI", "B.SI"}, 7, "watch");
  manager_.CreateStopLossAlert("C.SI", 1.25, "Stop Loss Alert");
  manager_.CreateTakeProfitAlert("C.SI", 2.5, "Take Profit Alert");
  ASSERT_EQ(ui_->dialogs.size(), 3u);
  const auto& list = ui_->dialogs[0];
  EXPECT_TRUE(list.new_mode);
  ASSERT_EQ(list.alerts.size(), 2u);
  EXPECT_EQ(list.alerts[1].code, "B.SI");
  EXPECT_EQ(list.alerts[1].folder_id, 7);
  EXPECT_EQ(list.alerts[1].description, "watch");
  EXPECT_EQ(list.alerts[1].repeat, 2);
  EXPECT_EQ(list.alerts[1].method, 1);
  // A stop loss looks for a price at or below its level, a take profit for one at or above it.
  // Both are tied to their counter by the code term.
  EXPECT_TRUE(qv::same_expr(ui_->dialogs[1].alerts[0].condition,
                            (make_field_expr(41) <= make_double_expr(1.25)) && code_is("C.SI")));
  EXPECT_TRUE(qv::same_expr(ui_->dialogs[2].alerts[0].condition,
                            price_above(2.5) && code_is("C.SI")));
  EXPECT_EQ(ui_->dialogs[2].alerts[0].description, "Take Profit Alert");
  // The return value is the dialog's answer, which RecordingUi gives as true. Editing opens with
  // new_mode false, unlike the three calls above.
  EXPECT_TRUE(manager_.ShowEditAlertDialog(alert_of(5, price_above(1))));
  EXPECT_FALSE(ui_->dialogs.back().new_mode);
}

// ---------------------------------------------------------------------------
// Live: alice (1001) logged in to the stand-in, bob (1002) with alerts of his
// own; the stand-in evaluates the stored conditions on every quote.

class AlertManagerLiveTest : public data_module::testing::MediatorTest {
 protected:
  // Bob and the account domains are set up before the login, and the profile carries alice's key
  // before the manager is built. A fatal failure inside go_live leaves only that function, so
  // HasFatalFailure is asked before going on.
  void SetUp() override {
    MediatorTest::SetUp();
    server_->add_user("bob", "b-pass", static_cast<std::int32_t>(kBob));
    peers::add_account_domains(*server_);
    saved_key_ = LoginProfile::instance().user_key;
    LoginProfile::instance().user_key = static_cast<int>(kAlice);
    go_live({.data_privileges = data_bits({0, 16})});
    if (HasFatalFailure()) return;
    manager_ = std::make_unique<CAlertManager>(mediator_);
    manager_->SetUserInterface(ui_);
  }

  // The manager goes first, while the mediator it was built on is still up. It is null when SetUp
  // stopped early, and the reset then does nothing. The profile is shared by the process, so the
  // old key is put back.
  void TearDown() override {
    manager_.reset();
    LoginProfile::instance().user_key = saved_key_;
    MediatorTest::TearDown();
  }

  // Waits for a condition with the mediator's timer as the work to do meanwhile. Assert the
  // result: false means that the condition was not met.
  bool until(const std::function<bool()>& done) {
    return run_until(done, [this] { mediator_.on_timer(); });
  }

  std::unique_ptr<CAlertManager> manager_;
  std::shared_ptr<RecordingUi> ui_ = std::make_shared<RecordingUi>();
  int saved_key_ = 0;
};

TEST_F(AlertManagerLiveTest, AnAlertIsCreatedTriggeredPushedBackAndMovedToHistory) {
  // Bob's alert is stored before alice's manager starts, so it would turn up in her first list if
  // owners were not kept apart. Its level of 0 lets the quote of 1.5 below trigger it as well.
  server_->upsert_record(peers::kAlertDomain,
                         {{20, 500LL}, {209, kBob}, {30, std::string("A.SI")},
                          {241, qv::expr_to_xml(price_above(0) && code_is("A.SI"))},
                          {244, 0LL}, {245, 1LL}});
  peers::AlertTrigger trigger(*server_);
  ASSERT_TRUE(manager_->Start());
  ASSERT_TRUE(until([&] { return server_->subscription_count(peers::kAlertDomain) > 0; }));

  Alert alert("A.SI");
  // A level of 1000 is far above the quotes used here, so the alert cannot trigger before the test
  // lowers it.
  alert.condition = price_above(1000) && code_is("A.SI");
  alert.description = "breakout";
  manager_->CreateAlert(alert);
  ASSERT_TRUE(until([&] { return manager_->GetAlertCount() == 1; }));
  const std::vector<Alert> mine = manager_->GetAlertsOf(0);
  ASSERT_EQ(mine.size(), 1u);  // bob's alert is never visible
  const Alert stored = mine.front();
  EXPECT_GT(stored.date_time, 0);
  EXPECT_EQ(stored.status, 0);

  // Lowered below the market, it triggers on the next quote.
  Alert lowered = stored;
  lowered.condition = price_above(0.001) && code_is("A.SI");
  EXPECT_FALSE(manager_->CheckDuplicateAlert(lowered));
  ASSERT_TRUE(manager_->SubmitAlert(lowered));
  // The quote must wait until the pushed record carries the new condition. Sent earlier, 1.5 could
  // still be measured against 1000 and would trigger nothing.
  ASSERT_TRUE(until([&] {
    const Alert* held = manager_->FindAlert(stored.id);
    return held && qv::same_expr(held->condition, lowered.condition);
  }));
  trigger.on_quote("A.SI", {{41, 1.5}});
  ASSERT_TRUE(until([&] { return manager_->FindAlert(stored.id)->status == 1; }));
  EXPECT_EQ(ui_->popups, (std::vector<std::int64_t>{stored.id}));
  const auto history = rows_of(peers::kAlertHistoryDomain, kAlice);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(*peers::find_field(history[0], 20), qv::FieldValue(stored.id));
  // Bob's alert matched the same quote: it fired for him, and alice never heard of it.
  EXPECT_EQ(rows_of(peers::kAlertHistoryDomain, kBob).size(), 1u);
  EXPECT_FALSE(manager_->HasAlert(500));
  // Once is once: the next quote triggers nothing more.
  trigger.on_quote("A.SI", {{41, 1.6}});
  // One row for alice and one for bob. A price of 1.6 meets both conditions again, so a third or
  // fourth row would mean that triggered alerts are still being evaluated.
  EXPECT_EQ(server_->records(peers::kAlertHistoryDomain).size(), 2u);

  // Marking the entry as read shows in the history row on the server, where field 244 becomes 2,
  // so the test reads the row back from there.
  EXPECT_TRUE(manager_->MarkHistoryRead(stored.id));
  ASSERT_TRUE(until([&] {
    const auto entries = rows_of(peers::kAlertHistoryDomain, kAlice);
    return !entries.empty() && *peers::find_field(entries[0], 244) == qv::FieldValue(2LL);
  }));

  manager_->DeleteAlert(stored);
  EXPECT_EQ(manager_->GetAlertCount(), 0u);  // at once, before the push
  ASSERT_TRUE(until([&] { return rows_of(peers::kAlertDomain, kAlice).empty(); }));
  EXPECT_TRUE(reports_.empty());
}

TEST_F(AlertManagerLiveTest, WatchlistAlertsFollowTheirWatchlistsCodes) {
  TreeWatchlist tree(7, "Tech", {"K1.SI"});
  // Alerts 2 and 3 share this own part but belong to watchlists 7 and 9. A rewrite that went by
  // the condition and not by the watchlist would change alert 3 too.
  const qv::Term own = price_above(2);
  for (long long id : {1, 2}) {
    server_->upsert_record(peers::kAlertDomain,
                           {{20, id}, {209, kAlice}, {247, 7LL},
                            {241, qv::expr_to_xml(price_above(static_cast<double>(id)) &&
                                                  code_is("K1.SI"))}});
  }
  server_->upsert_record(peers::kAlertDomain,
                         {{20, 3LL}, {209, kAlice}, {247, 9LL},
                          {241, qv::expr_to_xml(own && code_is("Z.SI"))}});
  ASSERT_TRUE(manager_->Start());
  ASSERT_TRUE(until([&] { return manager_->GetAlertCount() == 3; }));
  // The manager is the watchlists' hook now: a code added to the watchlist
  // rewrites the watchlist part of each of its alerts.
  ASSERT_EQ(qv::channels::watchlist_alerts(), manager_.get());
  tree.watchlist->set_contents({"K1.SI", "K2.SI"});
  // The codes are read from the tree, so the contents have to be set before this call. It rewrites
  // the alerts that exist and adds none: one is left after the two of watchlist 7 are deleted
  // below.
  qv::channels::watchlist_alerts()->CreateAlerts(7);
  const qv::ExprPtr both = code_is("K1.SI") || code_is("K2.SI");
  // The levels 1 and 2 survive and only the code part grows, from K1.SI to K1.SI || K2.SI.
  ASSERT_TRUE(until([&] {
    return qv::same_expr(manager_->FindAlert(1)->condition, price_above(1) && both) &&
           qv::same_expr(manager_->FindAlert(2)->condition, price_above(2) && both);
  }));
  EXPECT_TRUE(qv::same_expr(manager_->FindAlert(3)->condition, own && code_is("Z.SI")));

  // Deleting the watchlist takes its alerts with it.
  qv::channels::watchlist_alerts()->DeleteAlertsOf(7);
  // Three less the two of watchlist 7. The manager's own count drops at once, while the server's
  // rows are waited for.
  EXPECT_EQ(manager_->GetAlertCount(), 1u);
  ASSERT_TRUE(until([&] { return rows_of(peers::kAlertDomain, kAlice).size() == 1; }));
  // Stopping also takes the manager out of the hook, so the channels find null there and not a
  // manager that has stopped.
  manager_->Stop();
  EXPECT_EQ(qv::channels::watchlist_alerts(), nullptr);
}

TEST_F(AlertManagerLiveTest, TheLimitRefusesThe161stAlert) {
  // The records go straight into the server, past the manager's own checks, to reach the limit
  // exactly.
  for (long long id = 1; id <= 160; ++id) {
    server_->upsert_record(peers::kAlertDomain,
                           {{20, id}, {209, kAlice}, {30, std::string("A.SI")},
                            {241, qv::expr_to_xml(price_above(static_cast<double>(id)))}});
  }
  ASSERT_TRUE(manager_->Start());
  ASSERT_TRUE(until([&] { return manager_->GetAlertCount() == 160; }));
  // The argument is the number of alerts to be added, and true means refused: 160 + 1 is over the
  // limit, while 160 + 0 still fits.
  EXPECT_TRUE(manager_->CheckAlertLimit(1));
  EXPECT_EQ(ui_->warnings, (std::vector<std::string>{"Reach maximum 160 of available alerts."}));
  EXPECT_FALSE(manager_->CheckAlertLimit(0));
  manager_->DeleteAlert(*manager_->FindAlert(160));
  manager_->DeleteAlert(*manager_->FindAlert(159));
  // Two deletions leave 158, counted at once without waiting for the server: 158 + 2 = 160 fits,
  // 158 + 3 = 161 does not.
  EXPECT_FALSE(manager_->CheckAlertLimit(2));
  EXPECT_TRUE(manager_->CheckAlertLimit(3));
}

}  // namespace
