// The transaction sets: the in-memory set by hand, the server-backed sets and
// the groups live against the data-server stand-in.
#include "qv_orbisk/portfolio/transaction_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "peers/data_server/account_domains.h"
#include "qv_orbisk/portfolio/portfolio_test_fixture.h"

namespace {

using portfolio_testing::HeardSets;
using portfolio_testing::make_folder;
using portfolio_testing::make_transaction;
using Ids = std::vector<std::int64_t>;
using Heard = std::vector<Ids>;

// The share map holds kinds 0 to 6 plus 99, hence 8 entries; the cash map holds 7, 8 and 99, hence
// 3. They share nothing but 99, so `at` in the wrong map throws.
TEST(TransactionKindNamesTest, ShareAndCashKinds) {
  const auto& names = TransactionKindNames();
  EXPECT_EQ(names.size(), 8u);
  EXPECT_EQ(names.at(TransactionKind::kBuy), "Buy");
  EXPECT_EQ(names.at(TransactionKind::kBonusIssue), "Bonus Issue");
  EXPECT_EQ(names.at(TransactionKind::kShareConsolidation), "Share Consolidation");
  EXPECT_EQ(names.at(TransactionKind::kNone), "");
  EXPECT_EQ(names.count(TransactionKind::kDeposit), 0u);
  const auto& cash = CashKindNames();
  EXPECT_EQ(cash.size(), 3u);
  EXPECT_EQ(cash.at(TransactionKind::kDeposit), "Deposit");
  EXPECT_EQ(cash.at(TransactionKind::kWithdraw), "Withdraw");
  EXPECT_EQ(cash.count(TransactionKind::kBuy), 0u);
}

TEST(SimpleTransactionsTest, ListenersHearEachChangeInTimeOrder) {
  SimpleTransactions set;
  HeardSets first;
  HeardSets second;
  set.attach(&first);  // heard at once, empty
  set.attach(&second);
  // Attaching again still runs `on_attached`, which is why `first` has heard two empty sets
  // although it is in the list once.
  set.attach(&first);  // again: once in the list, now last
  EXPECT_EQ(set.listener_count(), 2u);
  EXPECT_EQ(first.heard, (Heard{{}, {}}));

  set.Insert(make_transaction(1, TransactionKind::kBuy, 200, 10, 1.0));
  set.Insert(make_transaction(2, TransactionKind::kBuy, 100, 10, 1.0));  // earlier than all: first
  EXPECT_EQ(set.GetAt(0).id, 2);
  EXPECT_THROW(set.GetAt(2), std::out_of_range);

  // Invalid transactions are dropped: a buy at price 0, a modify of a new
  // one, and a modify of an id not in the set.
  set.Add(make_transaction(3, TransactionKind::kBuy, 50, 10, 0.0));
  set.Modify(make_transaction(0, TransactionKind::kBuy, 50, 10, 1.0));
  set.Modify(make_transaction(9, TransactionKind::kBuy, 50, 10, 1.0));
  set.Erase(9);  // not in the set: nobody hears
  // Four so far: two attachments and two inserts. The four refused calls above added nothing.
  EXPECT_EQ(first.heard.size(), 4u);

  set.Modify(make_transaction(1, TransactionKind::kBuy, 50, 20, 1.5));  // moves ahead in time
  EXPECT_EQ(set.GetAt(0).shares, 20);
  // Replace is called directly here, past Modify's check that the id is in the set. The unchanged
  // order 1, 2 is therefore heard a second time.
  set.Replace(make_transaction(9, TransactionKind::kBuy, 0), make_transaction(9, TransactionKind::kBuy, 0));  // absent: still told
  set.Remove(2);
  set.Add(make_transaction(4, TransactionKind::kDividend, 300, 0, 0, 0, "12.5"));
  set.RemoveAll();
  EXPECT_EQ(first.heard, (Heard{{}, {}, {1}, {2, 1}, {1, 2}, {1, 2}, {1}, {1, 4}, {}}));
  // `second` was attached once, between the two attachments of `first`, so it lacks just the first
  // empty set: 8 entries against 9.
  EXPECT_EQ(second.heard, Heard(first.heard.begin() + 1, first.heard.end()));

  set.detach(&second);
  set.Start();
  EXPECT_EQ(first.heard.size(), 10u);
  EXPECT_EQ(second.heard.size(), 8u);
}

// Each Insert sorts the set again, so a sort that is not stable could shuffle the five
// transactions of time 100. Id 6 at time 50 has to come first without disturbing them.
TEST(SimpleTransactionsTest, EqualTimesKeepTheirOrderAcrossSorts) {
  SimpleTransactions set;
  for (std::int64_t id = 1; id <= 5; ++id) set.Insert(make_transaction(id, TransactionKind::kBuy, 100, 1, 1.0));
  set.Insert(make_transaction(6, TransactionKind::kBuy, 50, 1, 1.0));
  Ids ids;
  for (const Transaction& t : set.items()) ids.push_back(t.id);
  EXPECT_EQ(ids, (Ids{6, 1, 2, 3, 4, 5}));
}

TEST(AsyncTransactionsTest, DeliveriesByKind) {
  // Fed by hand: never started, so nothing is subscribed.
  FolderTransactionHistory set(make_folder(12));
  EXPECT_EQ(set.GetFolderTag(), "<12>");
  HeardSets heard;
  set.attach(&heard);
  // Ids 1 and 2 arrive with times 300 and 100, so the set has to sort a delivery itself and is
  // heard as 2, 1.
  const std::deque<Transaction> complete = {make_transaction(1, TransactionKind::kBuy, 300, 1, 1.0),
                                            make_transaction(2, TransactionKind::kBuy, 100, 1, 1.0)};
  const std::deque<Transaction> one = {make_transaction(3, TransactionKind::kSell, 200, 1, 1.0)};
  set.on_records(complete.begin(), complete.end(), data_module::kCompleteSet);
  EXPECT_EQ(set.state(), AsyncTransactions::kReady);
  set.on_records(one.begin(), one.end(), data_module::kRecordUpdated);  // ignored
  set.on_records(one.begin(), one.end(), data_module::kRecordDeleted);  // ignored
  set.on_records(one.begin(), one.end(), data_module::kNewRecords);
  set.on_records(one.begin(), one.begin(), data_module::kCompleteSet);  // emptied
  // Four entries: one from attaching and one for each delivery that counts. The ignored kinds do
  // not even tell the listener, while an empty complete set does.
  EXPECT_EQ(heard.heard, (Heard{{}, {2, 1}, {2, 3, 1}, {}}));
  int ran = 0;
  set.Enqueue([&] { ++ran; });  // ready: at once
  EXPECT_EQ(ran, 1);
  set.detach(&heard);
}

// ---------------------------------------------------------------------------
// Live: alice's folders 12 and 13 on the stand-in.

class TransactionSetsLiveTest : public portfolio_testing::PortfolioLiveTest {
 protected:
  void SetUp() override {
    portfolio_testing::PortfolioLiveTest::SetUp();
    folder(12, qv::channels::testing::kAlice, "Core", 0);
    folder(13, qv::channels::testing::kAlice, "Spare", 1);
  }

  // Alice's stored transactions of a folder tag (and a code, when given).
  std::size_t stored(const std::string& tag, const std::string& code = {}) {
    // The round trip comes before the count, so that writes a test has just sent are among the
    // rows read.
    round_trip();
    std::size_t n = 0;
    for (const auto& row : rows_of(peers::kTransactionDomain, qv::channels::testing::kAlice)) {
      const qv::FieldValue* t = peers::find_field(row, 19);
      const qv::FieldValue* c = peers::find_field(row, 30);
      // A row without field 19 is passed over. Field 30 matters only when a code is asked for; a
      // row without it then does not count.
      if (!t || qv::field_value_to_string(*t) != tag) continue;
      if (!code.empty() && (!c || qv::field_value_to_string(*c) != code)) continue;
      ++n;
    }
    return n;
  }

  // The count includes the empty set heard on attaching, so the first delivery makes 2. It asks
  // for "at least", since a further delivery may arrive during the wait.
  bool heard_at_least(const HeardSets& listener, std::size_t count) {
    return settle([&] { return listener.heard.size() >= count; });
  }

  std::shared_ptr<qv::channels::WatchlistChannel> core_ = make_folder(12);
  std::shared_ptr<qv::channels::WatchlistChannel> spare_ = make_folder(13);
};

TEST_F(TransactionSetsLiveTest, AFoldersTransactionsAreDeliveredAddedEditedAndDeleted) {
  {
    // Written before anything is subscribed: a write needs no subscription.
    FolderTransactionHistory writer(core_);
    // 1704164645 leaves 5 when divided by 60, so a time cut to whole minutes on its way to the
    // server and back would show below.
    writer.Add(make_transaction(0, TransactionKind::kBuy, 1704164645, 100, 10.5));
    writer.Add(make_transaction(0, TransactionKind::kBuy, 1704000000, 50, 9.0, 0, {}, "O39.SI"));
    writer.Add(make_transaction(0, TransactionKind::kBuy, 1704000000, 100, 0.0));  // invalid: not sent
    FolderTransactionHistory other(spare_);
    // This row takes id 3, which is why the sale added later to folder 12 is expected as id 4.
    other.Add(make_transaction(0, TransactionKind::kBuy, 1704000000, 7, 1.0));
    EXPECT_EQ(writer.state(), AsyncTransactions::kNotStarted);
  }
  ASSERT_EQ(stored("<12>"), 2u);

  FolderTransactionHistory history(core_);
  HeardSets heard;
  history.attach(&heard);
  history.Start();
  EXPECT_EQ(history.state(), AsyncTransactions::kWaiting);
  ASSERT_TRUE(heard_at_least(heard, 2));
  EXPECT_EQ(history.state(), AsyncTransactions::kReady);
  EXPECT_EQ(heard.heard[1], (Ids{2, 1}));  // in time order, the other folder's row not among them
  EXPECT_EQ(history.GetAt(0).code, "O39.SI");
  // Times come back as they were written.
  EXPECT_EQ(history.GetAt(0).time, 1704000000);
  EXPECT_EQ(history.GetAt(1).time, 1704164645);

  history.Add(make_transaction(0, TransactionKind::kSell, 1704200000, 40, 11.0, 5.0));
  ASSERT_TRUE(heard_at_least(heard, 3));
  EXPECT_EQ(heard.heard[2], (Ids{2, 1, 4}));
  EXPECT_EQ(history.GetAt(2).fee, 5.0);

  // GetAt returns a const reference, so the edit needs a copy. The copy keeps its id, by which
  // Modify finds the stored transaction; the new price shows only after the next delivery.
  Transaction edited = history.GetAt(2);
  edited.price = 12.0;
  history.Modify(edited);
  ASSERT_TRUE(heard_at_least(heard, 4));
  EXPECT_EQ(history.GetAt(2).price, 12.0);

  history.Remove(1);
  ASSERT_TRUE(heard_at_least(heard, 5));
  EXPECT_EQ(heard.heard[4], (Ids{2, 4}));
  EXPECT_EQ(stored("<13>"), 1u);

  history.RemoveAll();  // the set empties at once; the server follows
  EXPECT_TRUE(history.empty());
  EXPECT_EQ(stored("<12>"), 0u);
  EXPECT_EQ(stored("<13>"), 1u);
  history.detach(&heard);
}

TEST_F(TransactionSetsLiveTest, AnEraseBeforeTheFirstDeliveryWaitsForIt) {
  // Each temporary dies at the end of its statement. That loses nothing, because a set that was
  // never started sends an insert at once instead of queueing it.
  FolderTransactionHistory(core_).Add(make_transaction(0, TransactionKind::kBuy, 1704000000, 10, 1.0));
  FolderTransactionHistory(core_).Add(make_transaction(0, TransactionKind::kBuy, 1704000000, 10, 1.0, 0, {}, "O39.SI"));
  ASSERT_EQ(stored("<12>"), 2u);

  TradingLine line(core_, "D05.SI");
  HeardSets heard;
  line.attach(&heard);
  line.Erase(1);  // subscribes and queues
  EXPECT_EQ(line.state(), AsyncTransactions::kWaiting);
  // Three are awaited: empty on attaching, id 1 from the first delivery, and empty after the
  // queued deletion. Id 2 has another code and never shows up in this line.
  ASSERT_TRUE(heard_at_least(heard, 3));
  // The delivery is heard, then the deletion's; only the line's code is in it.
  EXPECT_EQ(heard.heard, (Heard{{}, {1}, {}}));
  EXPECT_EQ(stored("<12>", "D05.SI"), 0u);
  EXPECT_EQ(stored("<12>", "O39.SI"), 1u);
}

TEST_F(TransactionSetsLiveTest, LinesCopyAndMoveIntoAnotherFoldersLineOfTheirCode) {
  FolderTransactionHistory writer(core_);
  writer.Add(make_transaction(0, TransactionKind::kBuy, 1704000000, 10, 1.0));
  writer.Add(make_transaction(0, TransactionKind::kSell, 1704100000, 4, 2.0));
  writer.Add(make_transaction(0, TransactionKind::kBuy, 1704000000, 10, 1.0, 0, {}, "O39.SI"));
  ASSERT_EQ(stored("<12>"), 3u);

  auto source = std::make_shared<TradingLine>(core_, "D05.SI");
  auto same_folder = std::make_shared<TradingLine>(core_, "D05.SI");
  auto other_code = std::make_shared<TradingLine>(spare_, "O39.SI");
  auto target = std::make_shared<TradingLine>(spare_, "D05.SI");
  // A transfer within one folder or to a line of another code is dropped before the source is
  // asked for anything, so it is not even subscribed.
  TradingLine::CopyTo(source, same_folder);
  TradingLine::MoveTo(source, other_code);
  EXPECT_EQ(source->state(), AsyncTransactions::kNotStarted);  // nothing asked of it

  HeardSets heard;
  source->attach(&heard);
  // The source has to know its transactions before it can copy them. The target is only written to
  // and needs no delivery of its own.
  TradingLine::CopyTo(source, target);  // waits for the line's first delivery
  ASSERT_TRUE(heard_at_least(heard, 2));
  EXPECT_EQ(heard.heard[1], (Ids{1, 2}));
  EXPECT_EQ(stored("<13>", "D05.SI"), 2u);
  EXPECT_EQ(stored("<12>", "D05.SI"), 2u);

  // Moving inserts the same two transactions once more, which makes 4 in the target, and then
  // deletes the source's rows. The source's condition names folder and code, so the O39.SI row
  // stays.
  TradingLine::MoveTo(source, target);  // ready now: at once
  EXPECT_TRUE(source->empty());
  EXPECT_EQ(stored("<13>", "D05.SI"), 4u);
  EXPECT_EQ(stored("<12>", "D05.SI"), 0u);
  EXPECT_EQ(stored("<12>", "O39.SI"), 1u);
  EXPECT_EQ(stored("<13>", "O39.SI"), 0u);
}

TEST_F(TransactionSetsLiveTest, GroupsFollowTheServerAndAreFoundByName) {
  TransactionGrps groups(12);
  EXPECT_EQ(groups.GetFolderId(), 12);
  groups.AddGroup("Core");
  groups.AddGroup("");
  ASSERT_TRUE(settle([&] { return groups.groups().size() == 2; }));
  const std::int64_t core = groups.FindGroupId("Core");
  EXPECT_NE(core, 0);
  EXPECT_EQ(groups.FindGroupId("core"), 0);  // case-sensitive
  EXPECT_EQ(groups.FindGroupId(""), 0);      // even with a group of that name
  EXPECT_EQ(groups.GetGroupName(core), "Core");
  EXPECT_EQ(groups.GetGroupName(999), "");

  TransactionGrp renamed = groups.groups().front();
  renamed.name = "Long term";
  groups.RenameGroup(renamed);
  // The groups held here change only when the server's rows return, so each write is followed by a
  // wait before its effect is read.
  ASSERT_TRUE(settle([&] { return groups.FindGroupId("Long term") != 0; }));
  groups.DeleteGroup(groups.FindGroupId("Long term"));
  ASSERT_TRUE(settle([&] { return groups.groups().size() == 1; }));
  EXPECT_EQ(groups.FindGroupId("Long term"), 0);

  TransactionGrps other(13);  // another folder's groups stay apart
  other.AddGroup("Core");
  ASSERT_TRUE(settle([&] { return other.groups().size() == 1; }));
  EXPECT_EQ(other.groups().front().folder_id, 13);
  EXPECT_EQ(groups.groups().size(), 1u);
  // The name was used in folder 12 before, yet the new group gets an id of its own.
  EXPECT_NE(other.FindGroupId("Core"), core);
}

}  // namespace
