/*
 * Checks the decisions behind the transaction entry, edit and cash dialogs by calling them with
 * plain values and comparing the answers, so no window is needed. The stateless functions mostly
 * run through tables of named cases, where the name tells which row failed. The cash account tests
 * share a fixture instead: trades feed the statistics attached to them, TradingCash reads those,
 * and BalanceMovement turns the result into a movement. Once stored in the separate cash set, that
 * movement comes back through NetDeposits and SummaryOf. Kinds, captions and remark texts are
 * often written out literally, so renumbering a kind or rewording a text fails here.
 */
#include "qv_orbisk/portfolio/transaction_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/portfolio/broker_base.h"
#include "qv_orbisk/portfolio/portfolio_test_fixture.h"
#include "qv_orbisk/portfolio/transaction_statistics.h"

namespace qv2::transaction_entry {
namespace {

using portfolio_testing::make_transaction;

// A broker charging 1 % of the trade value and nothing else: 25 on 2,500.
SGXBrokerBase OnePercentBroker() {
  // The minimum has to go as well as the other rates: with one in force, a small trade would be
  // charged that instead of its 1 %, and the expected fees would no longer follow from the trade
  // value.
  SGXBrokerBase broker("One Percent");
  broker.commission_rate = 0.01;
  broker.min_commission = 0;
  broker.clearing_fee_rate = 0;
  broker.access_fee_rate = 0;
  broker.gst_rate = 0;
  return broker;
}

TEST(BuySellFigures, FeeCurrenciesAndTheShownRate) {
  const SGXBrokerBase broker = OnePercentBroker();
  struct Case {
    const char* name;
    BuySellInput input;
    BuySellFigures expected;
  };
  // The base order is 1000 x 2.5 = 2500 with both rates at 1 and a fee of 25. The input keeps only
  // a pointer to the broker, which therefore has to outlive the cases.
  const auto input = [&](int kind) {
    BuySellInput in;
    in.kind = kind;
    in.shares = 1000;
    in.price = 2.5;
    in.broker = &broker;
    return in;
  };
  // A typed fee replaces the broker's even though the broker is still set: 2500 + 12.5 = 2512.5,
  // with no trace of the 25.
  BuySellInput manual = input(TransactionKind::kBuy);
  manual.manual_fee = 12.5;
  // The two rates cancel out, 0.5 x 2.0 = 1, so the value stays 2500 only if both are applied; one
  // alone would give 1250 or 5000.
  BuySellInput no_broker = input(TransactionKind::kBuy);
  no_broker.broker = nullptr;
  no_broker.market_rate = 0.5;
  no_broker.portfolio_rate = 2.0;
  // 2500 x 1.0 x 1.30 = 3250, and the fee of 32.5 is 1 % of that, so value, fee and total are all
  // in the portfolio currency.
  BuySellInput foreign = input(TransactionKind::kBuy);
  foreign.market_rate = 1.0;
  foreign.portfolio_rate = 1.30;
  // The shown rate stands in for the product of the other two and is not a further factor: 2500 x
  // 1.40 = 3500, where multiplying all three would give 4550.
  BuySellInput typed = foreign;
  typed.shown_rate = 1.40;  // the user's rate in the field, not the manager's
  // Copied from the typed case, so it keeps the rate of 1.40; only the sign of the fee changes,
  // 3500 - 35 = 3465.
  BuySellInput foreign_sale = typed;
  foreign_sale.kind = TransactionKind::kSell;
  const Case cases[] = {
      {"buy with the broker's fee", input(TransactionKind::kBuy), {2500, 25, 2525}},
      {"the same as a sale", input(TransactionKind::kSell), {2500, 25, 2475}},
      {"manual fee enters the total", manual, {2500, 12.5, 2512.5}},
      {"no broker: no fee, value x rates", no_broker, {2500, 0, 2500}},
      {"hidden rate: the manager's rates", foreign, {3250, 32.5, 3282.5}},
      {"shown rate: the typed rate", typed, {3500, 35, 3535}},
      {"shown rate on a sale", foreign_sale, {3500, 35, 3465}},
  };
  for (const Case& c : cases) {
    const BuySellFigures got = ComputeBuySell(c.input);
    EXPECT_NEAR(got.value, c.expected.value, 1e-9) << c.name;
    EXPECT_NEAR(got.commission, c.expected.commission, 1e-9) << c.name;
    EXPECT_NEAR(got.total, c.expected.total, 1e-9) << c.name;
  }
}

TEST(BuySellFigures, TheTotalIsWhatTheListShowsForTheStoredTransaction) {
  // The list's "Cost" is shares x price x the stored rate + fee.
  const SGXBrokerBase broker = OnePercentBroker();
  // The kind stays at its default, a buy, which is why the fee is added to the listed cost below.
  BuySellInput in;
  in.shares = 300;
  in.price = 4.2;
  in.market_rate = 1.0;
  in.portfolio_rate = 0.74;
  // Differs from 0.74 on purpose: 300 x 4.2 = 1260 gives 946.512 at the shown rate but 932.4 at
  // the other, so using the wrong one cannot pass.
  in.shown_rate = 0.7512;
  in.broker = &broker;
  const BuySellFigures figures = ComputeBuySell(in);
  // The fee is taken from the result itself, so this compares only how value and fee make up the
  // total; the size of the fee is covered by the test above.
  const double listed_cost = 300 * 4.2 * 0.7512 + figures.commission;
  EXPECT_NEAR(figures.total, listed_cost, 1e-9);
}

TEST(BuySellFigures, EditsAreReadByTheirLeadingNumber) {
  EXPECT_DOUBLE_EQ(LeadingNumber("1,234.5"), 1234.5);
  EXPECT_DOUBLE_EQ(LeadingNumber(" 2.5 SGD"), 2.5);
  EXPECT_DOUBLE_EQ(LeadingNumber("abc"), 0);
  // The comma has to be dropped before reading, or the number would end at it and give 1.
  EXPECT_EQ(LeadingInteger("1,000"), 1000);
  // Reading stops at the point, so the fraction is cut off and not rounded to 13.
  EXPECT_EQ(LeadingInteger("12.9"), 12);
  EXPECT_EQ(LeadingInteger("abc"), 0);
}

TEST(BrokerChoice, SelectionKeptElseDefaultElseFirst) {
  struct Case {
    int remembered;
    std::vector<int> flags;
    int expected;
  };
  // The remembered value and the result are positions in the flags. Of two defaults the first wins
  // (position 1), flag 0x8 does not count as a default, and a remembered 2 is kept although
  // position 1 holds the default. A remembered 5 lies past the end of two entries and is treated
  // as if nothing had been selected.
  const Case cases[] = {
      {-1, {}, -1},       {-1, {0x1, 0x2, 0x2}, 1}, {-1, {0x1, 0x8}, 0}, {2, {0x1, 0x2, 0x1}, 2},
      {5, {0x1, 0x2}, 1},  // the remembered entry is gone
  };
  for (const Case& c : cases)
    EXPECT_EQ(BrokerSelection(c.remembered, c.flags), c.expected) << c.remembered;
}

TEST(EntryChecks, EachFormRefusesWithItsMessage) {
  struct Case {
    const char* name;
    std::optional<std::string> got;
    std::optional<std::string> expected;
  };
  // An empty optional means the form is accepted. The cases below mark the edges: a fee of 0
  // passes but -1 does not, a split of 1 into 1 is refused because the counts must differ, and a
  // split from 0 is refused although 0 is fewer than 2.
  const std::optional<std::string> ok;
  const Case cases[] = {
      {"order", CheckBuySell(2.5, 1000, 25, 1.0), ok},
      {"order, no fee", CheckBuySell(2.5, 1000, 0, 1.0), ok},
      {"order at price 0", CheckBuySell(0, 1000, 25, 1.0), kInvalidOrder},
      {"order of no shares", CheckBuySell(2.5, 0, 25, 1.0), kInvalidOrder},
      {"negative fee", CheckBuySell(2.5, 1000, -1, 1.0), kInvalidOrder},
      {"rate 0", CheckBuySell(2.5, 1000, 0, 0), kInvalidOrder},
      {"add share at price 0", CheckAddShare(100), ok},
      {"add no shares", CheckAddShare(0), kInvalidAddShare},
      {"bonus", CheckBonusIssue(1, 10), ok},
      {"bonus read without -for-", CheckBonusIssue(0, 0), kInvalidRatio},
      {"bonus of nothing held", CheckBonusIssue(1, 0), kInvalidRatio},
      {"dividend", CheckDividend(125.5), ok},
      {"dividend 0", CheckDividend(0), kInvalidDividend},
      {"split 1 into 2", CheckShareAdjustment(TransactionKind::kShareSplit, 1, 2), ok},
      {"split 2 into 1", CheckShareAdjustment(TransactionKind::kShareSplit, 2, 1), kInvalidRatio},
      {"consolidation 2 into 1", CheckShareAdjustment(TransactionKind::kShareConsolidation, 2, 1),
       ok},
      {"consolidation 1 into 2", CheckShareAdjustment(TransactionKind::kShareConsolidation, 1, 2),
       kInvalidRatio},
      {"split 1 into 1", CheckShareAdjustment(TransactionKind::kShareSplit, 1, 1), kInvalidRatio},
      {"split from 0", CheckShareAdjustment(TransactionKind::kShareSplit, 0, 2), kInvalidRatio},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(EntryRemarks, WrittenAndReadBack) {
  EXPECT_EQ(BonusRemark(1, 10), "1.00-for-10.00");
  EXPECT_EQ(BonusRemark(1000, 10), "1,000.00-for-10.00");
  EXPECT_EQ(DividendRemark(125.5), "125.500");
  EXPECT_EQ(AdjustmentRemark(2, 1), "2-into-1");
  EXPECT_EQ(AdjustmentRemark(1, 2), "1-into-2");

  // The outputs start at -1, a value no reading here gives, so a call that left them untouched
  // would show.
  double bonus = -1, held = -1;
  EXPECT_TRUE(ReadBonusRemark("1,000.00-for-10.00", bonus, held));
  EXPECT_DOUBLE_EQ(bonus, 1000);
  EXPECT_DOUBLE_EQ(held, 10);
  // The variables still hold 1000 and 10 from the successful read, so the zeros below prove that a
  // failed read clears them and leaves no stale ratio.
  EXPECT_FALSE(ReadBonusRemark("1000 for 10", bonus, held));
  EXPECT_DOUBLE_EQ(bonus, 0);
  EXPECT_DOUBLE_EQ(held, 0);

  std::int64_t old_shares = -1, new_shares = -1;
  EXPECT_TRUE(ReadAdjustmentRemark("5-into-1", old_shares, new_shares));
  EXPECT_EQ(old_shares, 5);
  EXPECT_EQ(new_shares, 1);
  EXPECT_FALSE(ReadAdjustmentRemark("5:1", old_shares, new_shares));
  EXPECT_EQ(old_shares, 0);
  EXPECT_EQ(new_shares, 0);

  EXPECT_DOUBLE_EQ(ReadDividendRemark("125.500"), 125.5);
  // There is no success flag here; the 0 for an unreadable text is itself the signal, and
  // CheckDividend refuses a total of 0.
  EXPECT_DOUBLE_EQ(ReadDividendRemark("abc"), 0);
}

TEST(EntryForms, KindsFormsAndNames) {
  struct Case {
    int kind;
    EntryForm form;
    const char* name;
  };
  // The kinds are given as numbers, not enumerators, to pin their values. 7 is a cash kind, so
  // this table has neither form nor name for it, the same answer as for the unknown 42.
  const Case cases[] = {
      {0, EntryForm::kBuySell, "Buy"},
      {1, EntryForm::kBuySell, "Sell"},
      {2, EntryForm::kBonusIssue, "Bonus Issue"},
      {3, EntryForm::kDividend, "Dividend"},
      {4, EntryForm::kAddShare, "Add Share"},
      {5, EntryForm::kShareAdjustment, "Share Split"},
      {6, EntryForm::kShareAdjustment, "Share Consolidation"},
      {7, EntryForm::kNone, ""},
      {99, EntryForm::kNone, ""},
      {42, EntryForm::kNone, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormOfKind(c.kind), c.form) << c.kind;
    EXPECT_EQ(KindName(c.kind), c.name) << c.kind;
  }
  const std::vector<KindEntry> edit = EditKinds();
  ASSERT_EQ(edit.size(), 8u);
  EXPECT_EQ(edit.front(), (KindEntry{0, "Buy"}));
  EXPECT_EQ(edit[6], (KindEntry{6, "Share Consolidation"}));
  EXPECT_EQ(edit.back(), (KindEntry{99, ""}));
  // Deposit (8) comes before Withdraw (7), so a position in this list says nothing about the kind;
  // the entry's own number has to be used.
  EXPECT_EQ(CashKinds(), (std::vector<KindEntry>{{8, "Deposit"}, {7, "Withdraw"}, {99, ""}}));
}

TEST(EditDialogState, ControlsByTheSetTheEditorAndItsKind) {
  struct Case {
    const char* name;
    bool has_set, is_new;
    int kind;
    bool has_form;
    EditControls expected;
  };
  EditControls no_set;
  no_set.submit_enabled = true;  // it says why nothing is stored
  no_set.submit_shown = true;
  EditControls fresh;
  fresh.remove_enabled = fresh.date_enabled = fresh.kind_enabled = fresh.notes_enabled = true;
  fresh.submit_enabled = fresh.submit_shown = true;
  // With the empty kind the kind box stays enabled, since choosing a kind is the way out of this
  // state. Remove is enabled yet hidden, as for any new entry, so both flags have to be looked at.
  EditControls empty_kind = fresh;
  empty_kind.date_enabled = empty_kind.notes_enabled = empty_kind.submit_enabled = false;
  empty_kind.submit_shown = false;
  EditControls stored = fresh;
  stored.remove_shown = true;
  stored.submit_caption = "Update";
  const Case cases[] = {
      {"no set", false, true, 0, true, no_set},
      {"new buy", true, true, 0, true, fresh},
      {"new, empty kind", true, true, 99, false, empty_kind},
      {"stored", true, false, 3, true, stored},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EditControlsOf(c.has_set, c.is_new, c.kind, c.has_form), c.expected) << c.name;
}

TEST(EditDialogState, TitlesAndTheSellCheck) {
  EXPECT_EQ(EditTitle("DBS", false, TransactionKind::kBuy), "DBS - Buy");
  EXPECT_EQ(EditTitle("DBS", false, TransactionKind::kSell), "DBS - Sell");
  EXPECT_EQ(EditTitle("DBS", true, TransactionKind::kSell), "DBS - Editing History");
  // The empty kind has no name, but the separator stays.
  EXPECT_EQ(EditTitle("DBS", false, TransactionKind::kNone), "DBS - ");
  EXPECT_EQ(ListTitle(""), "Transaction History");
  EXPECT_EQ(ListTitle("All Transactions in 'Banks'"), "All Transactions in 'Banks'");
  // Selling exactly what is held closes the position and raises no question; only the 801st share
  // does.
  EXPECT_FALSE(SellsMoreThanHeld(800, 800));
  EXPECT_TRUE(SellsMoreThanHeld(801, 800));

  // Fields that must not survive are given values other than their defaults, so anything carried
  // over by mistake shows up below.
  Transaction stored = make_transaction(12, TransactionKind::kSell, 1000, 200, 3.0, 9.0, "x");
  stored.folder_id = 7;
  stored.note = "old";
  stored.group_id = 4;
  stored.broker_id = 2;
  const Transaction fresh = FreshTransaction(stored, 5000);
  EXPECT_EQ(fresh.id, 0);
  EXPECT_EQ(fresh.code, "D05.SI");
  EXPECT_EQ(fresh.activity_type, TransactionKind::kSell);
  EXPECT_EQ(fresh.folder_id, 7);
  EXPECT_EQ(fresh.time, 5000);
  EXPECT_EQ(fresh.shares, 0);
  EXPECT_EQ(fresh.fee, 0);
  // The rate goes back to 1, not 0: amounts are multiplied by it, so a 0 would wipe out the value
  // of the next entry.
  EXPECT_DOUBLE_EQ(fresh.exchange_rate, 1.0);
  EXPECT_TRUE(fresh.remark.empty() && fresh.note.empty());
  EXPECT_EQ(fresh.group_id, 0);
  EXPECT_EQ(fresh.broker_id, 0);
  EXPECT_EQ(fresh.enabled, 1);
  EXPECT_EQ(FreshTransaction(stored, 5000, false).activity_type, TransactionKind::kNone);
}

// The cash account over a portfolio that bought 1,000 at 10 and holds them
// at 10 (a deposit of 10,000 balances it), and its movements.
class CashAccount : public ::testing::Test {
 protected:
  // The price point lies one second before the purchase and equals its price, so the open position
  // shows no gain and the expected figures come from the cost alone.
  void SetUp() override {
    trades.Insert(make_transaction(1, TransactionKind::kBuy, kDay, 1000, 10.0));
    statistics.AddPricePoint(kDay - 1, 10.0);
    trades.attach(&statistics);
  }
  // The statistics are declared after the trades and so are destroyed first; detaching here ends
  // the link while both still exist.
  void TearDown() override { trades.detach(&statistics); }
  static constexpr std::int64_t kDay = 1767225600;  // 1 January 2026
  // A cash movement carries its amount in the price and has 0 shares. Adding the id to the day
  // gives each movement its own time, in the order of the ids.
  static Transaction Movement(std::int64_t id, int kind, double amount, bool validated) {
    Transaction t = make_transaction(id, kind, kDay + id, 0, amount, 0, {}, kCashCode);
    t.enabled = validated ? 1 : 0;
    return t;
  }

  SimpleTransactions trades;
  TransactionStatistics statistics;
  SimpleTransactions cash;
};

TEST_F(CashAccount, TheBalanceDepositsWhatTheTradesSpent) {
  // Nothing has been sold, so the realised gain is 0 and the result is 0 less the cost of 1000 x
  // 10.
  const double trading = TradingCash(statistics);
  EXPECT_NEAR(trading, -10000, 1e-9);
  EXPECT_TRUE(CashControlsOf(true, true, TransactionKind::kNone, true, trading).balance_shown);

  Transaction editor(kCashCode, TransactionKind::kNone, 7, 300);
  const Transaction balance = BalanceMovement(editor, trading);
  EXPECT_EQ(balance.activity_type, TransactionKind::kDeposit);
  EXPECT_DOUBLE_EQ(balance.price, 10000);
  EXPECT_EQ(balance.note, "Balance Cash Position");
  EXPECT_EQ(balance.folder_id, 7);
  cash.Add(balance);
  ASSERT_EQ(cash.size(), 1u);
  // One stored movement is enough to withdraw the balance offer, although the trading cash itself
  // is still -10,000.
  EXPECT_FALSE(
      CashControlsOf(true, true, TransactionKind::kDeposit, cash.empty(), trading).balance_shown);
  // The deposit of 10,000 and the trading cash of -10,000 cancel out, which leaves the shares'
  // market value of 1000 x 10 as the whole total.
  const CashSummary summary = SummaryOf(NetDeposits(cash), statistics);
  EXPECT_NEAR(summary.cash_position, 0, 1e-9);
  EXPECT_NEAR(summary.unrealised, 10000, 1e-9);
  EXPECT_NEAR(summary.total, 10000, 1e-9);

  // Trades that brought cash in are balanced by a withdrawal; no cash: none.
  EXPECT_EQ(BalanceMovement(editor, 250).activity_type, TransactionKind::kWithdraw);
  // Emptied first, so that an empty set afterwards shows that the zero amount was refused by Add.
  cash.RemoveAll();
  cash.Add(BalanceMovement(editor, 0));
  EXPECT_TRUE(cash.empty());
  EXPECT_FALSE(CashControlsOf(true, true, TransactionKind::kNone, true, 0).balance_shown);
}

TEST_F(CashAccount, OnlyValidatedMovementsCountAndAZeroAmountIsRefused) {
  cash.Insert(Movement(1, TransactionKind::kDeposit, 5000, true));
  cash.Insert(Movement(2, TransactionKind::kWithdraw, 1500, false));
  EXPECT_DOUBLE_EQ(NetDeposits(cash), 5000);
  // The unvalidated withdrawal is left out: 5000 - 10,000 = -5000. Once it is validated below,
  // 3500 - 10,000 = -6500.
  EXPECT_NEAR(SummaryOf(NetDeposits(cash), statistics).cash_position, -5000, 1e-9);
  cash.Replace(cash.GetAt(1), Movement(2, TransactionKind::kWithdraw, 1500, true));
  EXPECT_DOUBLE_EQ(NetDeposits(cash), 3500);
  EXPECT_NEAR(SummaryOf(NetDeposits(cash), statistics).cash_position, -6500, 1e-9);

  EXPECT_FALSE(Movement(3, TransactionKind::kDeposit, 0, true).is_valid());
  EXPECT_FALSE(Movement(3, TransactionKind::kNone, 10, true).is_valid());
}

TEST(CashDialogState, ControlsPromptsMenuAndLooks) {
  CashControls none;
  // Without a set the answer equals the default controls, even though an empty set and a trading
  // cash of -5 would otherwise offer the balance.
  EXPECT_EQ(CashControlsOf(false, true, TransactionKind::kDeposit, true, -5), none);
  const CashControls fresh = CashControlsOf(true, true, TransactionKind::kNone, false, 0);
  EXPECT_TRUE(fresh.fields_enabled);
  // The entry fields wait for a kind: date and kind are enabled, but amount and submit stay off
  // while the empty kind is chosen.
  EXPECT_FALSE(fresh.entry_enabled);
  EXPECT_FALSE(fresh.remove_shown);
  EXPECT_EQ(fresh.prompt, "Please insert new entry below:");
  const CashControls stored = CashControlsOf(true, false, TransactionKind::kWithdraw, false, 0);
  EXPECT_TRUE(stored.entry_enabled);
  EXPECT_TRUE(stored.remove_shown);
  EXPECT_EQ(stored.submit_caption, "Update");
  EXPECT_EQ(stored.prompt, "Please update entry below:");

  using Items = std::vector<CashMenuItem>;
  EXPECT_EQ(CashMenuItems(false, 1, 3), Items{});
  EXPECT_EQ(CashMenuItems(true, 0, 0), (Items{{1533, "&Insert New", false}}));
  EXPECT_EQ(CashMenuItems(true, 0, 2),
            (Items{{1533, "&Insert New", false}, {1534, "&Remove All", true}}));
  // With a selection "&Remove" opens the group and "&Remove All" joins it; in the case before,
  // "&Remove All" has to open the group itself.
  EXPECT_EQ(
      CashMenuItems(true, 1, 2),
      (Items{{1533, "&Insert New", false}, {1532, "&Remove", true}, {1534, "&Remove All", false}}));

  EXPECT_STREQ(LookOfCashKind(7).text, "Withdraw");
  EXPECT_EQ(LookOfCashKind(7).colour, 0x0000FFu);
  EXPECT_STREQ(LookOfCashKind(8).text, "Deposit");
  EXPECT_EQ(LookOfCashKind(8).colour, 0x008000u);
  EXPECT_STREQ(LookOfCashKind(0).text, "Unknown");
}

}  // namespace
}  // namespace qv2::transaction_entry
