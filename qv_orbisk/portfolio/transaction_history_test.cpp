/*
 * Checks the figures and texts behind the transaction history view and the slices of the
 * allocation pie, without a window or a server. Most cases are tables whose loops name the failing
 * entry through SCOPED_TRACE. The row, menu and slice tests call free functions on values built in
 * place. The caption and summary tests first fill a SimpleTransactions set, then hand it to
 * GroupCaptions or attach it to a statistics object, and give a price before reading the figures.
 * Expected amounts are small enough to work out by hand.
 */
#include "qv_orbisk/portfolio/transaction_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_orbisk/portfolio/portfolio_test_fixture.h"

namespace {

namespace th = qv2::transaction_history;
namespace al = qv2::allocation;
using portfolio_testing::make_transaction;
using widget::cell_value_as_double;
using widget::cell_value_as_text;
using widget::CellValue;

constexpr std::int64_t kDay = 1766000000;  // a time in 2025

// The index is compared before std::get, which would throw on another alternative. A cell set to
// the integer 0 counts as empty too, while one holding the double 0.0 does not, since its index
// differs.
bool IsEmpty(const CellValue& value) {
  // An empty cell holds the variant's first alternative at its default.
  return value.index() == 0 && std::get<std::int64_t>(value) == 0;
}

TEST(TransactionHistoryRow, CostAndProceedsFollowTheKind) {
  struct Case {
    const char* what;
    Transaction transaction;
    bool has_cost;
    double cost;
    bool has_proceeds;
    double proceeds;
  };
  // 100 x 2.00 less the fee of 5 gives the proceeds of 195.
  Transaction sale = make_transaction(1, TransactionKind::kSell, kDay, 100, 2.0, 5.0);
  Transaction buy = make_transaction(2, TransactionKind::kBuy, kDay, 100, 2.0, 5.0);
  // 100 x 2.00 x 0.5 is 100, and the fee of 5 is added after the conversion, giving 105. Were the
  // fee converted as well, the cost would be 102.5.
  buy.exchange_rate = 0.5;
  const Case cases[] = {
      {"a sale of 100 at 2.00, fee 5", sale, false, 0, true, 195.0},
      {"a buy at rate 0.5 adds the fee", buy, true, 105.0, false, 0},
      {"a dividend's proceeds are its detail",
       make_transaction(3, TransactionKind::kDividend, kDay, 0, 0, 0, "30"), false, 0, true, 30.0},
      {"a bonus shows neither",
       make_transaction(4, TransactionKind::kBonusIssue, kDay, 0, 0, 0, "1-for-10"), false, 0,
       false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const th::Row row = th::MakeRow(c.transaction, "DBS", "Broker A", "Default");
    // This has to be an ASSERT: the lines below index the row by cell and would read past its end
    // if it were shorter.
    ASSERT_EQ(row.size(), static_cast<std::size_t>(th::kCellCount));
    EXPECT_EQ(!IsEmpty(row[th::kCost]), c.has_cost);
    EXPECT_EQ(!IsEmpty(row[th::kProceeds]), c.has_proceeds);
    // An empty cell reads as 0 here, so the cases without a cost or proceeds list 0 as their
    // figure. The two IsEmpty checks above are what tell a missing figure from a zero one.
    EXPECT_DOUBLE_EQ(cell_value_as_double(row[th::kCost]), c.cost);
    EXPECT_DOUBLE_EQ(cell_value_as_double(row[th::kProceeds]), c.proceeds);
    EXPECT_TRUE(IsEmpty(row[th::kGainLost]));
  }
  // The proceeds read as the price item the column shows them with.
  widget::CPriceRecordItem proceeds(2);
  proceeds.SetValue(th::MakeRow(sale, "", "", "")[th::kProceeds]);
  EXPECT_EQ(proceeds.GetCaption(), "195.00");
}

TEST(TransactionHistoryRow, TheActivityItemShowsTheKindInItsColour) {
  struct Case {
    std::int64_t kind;
    const char* text;
    std::uint32_t colour;  // 0x00BBGGRR
  };
  // The low byte is red, so 0xFF0000 is blue for a buy and 0x0000FF is red for a sale. Some texts
  // are shorter than those of TransactionKindNames, such as "Bonus" for "Bonus Issue", so the two
  // tables cannot stand in for each other. Kinds 7, -1 and 99 cover both sides of the known range.
  const Case cases[] = {{0, "Buy", 0xFF0000},
                        {1, "Sell", 0x0000FF},
                        {2, "Bonus", 0x00A5FF},
                        {3, "Dividend", 0x008000},
                        {4, "Add Shares", 0x2222B2},
                        {5, "Split", 0xFF00FF},
                        {6, "Consolidation", 0x000080},
                        {7, "Unknown", 0},
                        {-1, "Unknown", 0},
                        {99, "Unknown", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    th::CTransactionTypeItem item;
    item.SetValue(CellValue(c.kind));
    EXPECT_EQ(item.GetCaption(), c.text);
    EXPECT_EQ(item.GetTextColor(), c.colour);
    // Every row's item is a clone of the column's.
    EXPECT_EQ(item.Clone()->GetCaption(), c.text);
  }
}

TEST(TransactionHistoryRow, ATransactionWithoutAGroupIsListedUnderDefault) {
  TransactionGrps groups(903);
  std::deque<TransactionGrp> delivered(1);
  delivered[0].id = 7;
  delivered[0].name = "Long term";
  // The records are handed straight to on_records, so the test does not depend on a delivery. As a
  // complete set they replace whatever the object held.
  groups.on_records(delivered.begin(), delivered.end(), data_module::kCompleteSet);
  EXPECT_EQ(th::GroupName(&groups, 7), "Long term");
  // Neither 0 nor 8 is among the delivered ids, so GetGroupName returns an empty text, which
  // GroupName turns into the default.
  EXPECT_EQ(th::GroupName(&groups, 0), "Default");
  EXPECT_EQ(th::GroupName(&groups, 8), "Default");
  // A set shown without the folder's groups still lists its rows under one.
  EXPECT_EQ(th::GroupName(nullptr, 7), "Default");
}

TEST(TransactionHistoryCaptions, AGroupCaptionPadsTheNameAndBothFigures) {
  SimpleTransactions set;
  set.Insert(make_transaction(1, TransactionKind::kBuy, kDay - 86400, 1000, 2.0, 0.0));
  th::GroupCaptions captions;
  captions.Rebuild(set, {"Default"});
  EXPECT_EQ(captions.CaptionOf("Default"), "");  // no price yet
  // 1000 shares at 2.50 are worth 2500.00, and nothing has been sold, so the realised figure is
  // 0.00.
  ASSERT_TRUE(captions.Revalue(kDay, 2.5));
  const std::string cell = th::GroupCellText("Default", captions.CaptionOf("Default"));
  // "Default" has 7 characters and takes 13 spaces to reach 20; "2500.00" takes 8 and "0.00" takes
  // 11 to reach 15 each. The padding after the last figure is part of the text as well.
  EXPECT_EQ(cell, std::string("Default") + std::string(13, ' ') + "Unrealized Proceeds=2500.00" +
                      std::string(8, ' ') + "Realized Proceeds=0.00" + std::string(11, ' '));
  // The same price again changes no caption; another one does.
  EXPECT_FALSE(captions.Revalue(kDay + 1, 2.5));
  EXPECT_FALSE(captions.Changed("Default"));
  // The move to 2.6 changes the text from 2500.00 to 2600.00. A price that rounds to the same text
  // would not do for this check, since it is the text that is compared.
  EXPECT_TRUE(captions.Revalue(kDay + 2, 2.6));
  EXPECT_TRUE(captions.Changed("Default"));
}

TEST(TransactionHistoryCaptions, EachGroupIsValuedOnItsOwnTransactions) {
  SimpleTransactions set;
  set.Insert(make_transaction(1, TransactionKind::kBuy, kDay - 3 * 86400, 1000, 2.0, 0.0));
  set.Insert(make_transaction(2, TransactionKind::kBuy, kDay - 2 * 86400, 200, 2.0, 0.0));
  set.Insert(make_transaction(3, TransactionKind::kSell, kDay - 86400, 100, 3.0, 0.0));
  th::GroupCaptions captions;
  // One name per transaction, matched by position in the set. The three were inserted in time
  // order, so sorting leaves them where the names expect them.
  captions.Rebuild(set, {"Default", "Long term", "Long term"});
  ASSERT_EQ(captions.size(), 2u);
  captions.Revalue(kDay, 2.0);
  EXPECT_EQ(captions.CaptionOf("Default"), th::GroupCaptionText(2000.0, 0.0));
  // The group holds 200 - 100 = 100 shares, worth 200 at 2.0, and its sale brought 100 x 3.0 =
  // 300. Had the sale been set against the other group's buy, the open values would be 1800 and
  // 400.
  EXPECT_EQ(captions.CaptionOf("Long term"), th::GroupCaptionText(200.0, 300.0));
}

TEST(TransactionHistorySummary, TheThreeRowsOfTheStatistics) {
  SimpleTransactions set;
  set.Insert(make_transaction(1, TransactionKind::kBuy, kDay - 2 * 86400, 1000, 2.0, 10.0));
  set.Insert(make_transaction(2, TransactionKind::kSell, kDay - 86400, 400, 3.0, 6.0));
  CustomTransactionStatistics statistics;
  // Attaching reports the current contents at once, so the statistics see both transactions
  // although they were inserted earlier.
  set.attach(&statistics);
  statistics.AddPricePoint(kDay - 3 * 86400, 2.5);
  // The rows start without any cells; FillSummaryRow has to size them before the checks below can
  // index them.
  th::Row unrealised, realised, total;
  th::FillSummaryRow(th::kUnrealised, statistics, 1.3, unrealised);
  th::FillSummaryRow(th::kRealised, statistics, 1.3, realised);
  th::FillSummaryRow(th::kTotal, statistics, 1.3, total);
  // 1000 bought less 400 sold leaves 600 shares, which at 2.5 are worth 1500.
  EXPECT_EQ(widget::cell_value_as_int64(unrealised[th::kShares]), 600);
  EXPECT_DOUBLE_EQ(cell_value_as_double(unrealised[th::kProceeds]), 1500.0);
  // The rate recorded for the counter, not a zero nothing sets.
  EXPECT_DOUBLE_EQ(cell_value_as_double(unrealised[th::kRate]), 1.3);
  EXPECT_EQ(widget::cell_value_as_int64(realised[th::kShares]), 400);
  EXPECT_DOUBLE_EQ(cell_value_as_double(realised[th::kProceeds]), 1200.0 - 6.0);
  EXPECT_TRUE(IsEmpty(realised[th::kRate]));
  EXPECT_TRUE(IsEmpty(realised[th::kPrice]));
  // The total adds the open 600 and the sold 400; it is not the number of shares still held.
  EXPECT_EQ(widget::cell_value_as_int64(total[th::kShares]), 1000);
  EXPECT_DOUBLE_EQ(cell_value_as_double(total[th::kProceeds]), 1500.0 + 1194.0);
  EXPECT_DOUBLE_EQ(
      cell_value_as_double(total[th::kCost]),
      cell_value_as_double(unrealised[th::kCost]) + cell_value_as_double(realised[th::kCost]));
  // Without a rate the cell stays empty.
  th::FillSummaryRow(th::kUnrealised, statistics, std::nullopt, unrealised);
  // The row still holds 1.3 from the first call, so this shows that a missing rate clears the cell
  // and does not merely leave it unwritten.
  EXPECT_TRUE(IsEmpty(unrealised[th::kRate]));
  // The statistics object is declared after the set and is destroyed before it, so it is detached
  // while both still exist.
  set.detach(&statistics);
}

TEST(TransactionHistorySummary, WithoutTransactionsTheRowsShowZeros) {
  CustomTransactionStatistics statistics;
  // One row serves all three kinds in turn, so each call also has to overwrite what the previous
  // one left.
  th::Row cells;
  for (th::SummaryRow which : {th::kUnrealised, th::kRealised, th::kTotal}) {
    th::FillSummaryRow(which, statistics, std::nullopt, cells);
    EXPECT_EQ(widget::cell_value_as_int64(cells[th::kShares]), 0);
    EXPECT_DOUBLE_EQ(cell_value_as_double(cells[th::kProceeds]), 0.0);
  }
}

TEST(TransactionHistoryMenu, TheEntriesFollowTheSelection) {
  using M = th::MenuItem;
  const M remove{th::kRemove, "&Remove", false};
  const M invalidate{th::kInvalidate, "&Invalidate", false};
  const M validate{th::kValidate, "&Validate", false};
  const M remove_all{th::kRemoveAll, "&Remove &All", true};
  struct Case {
    const char* what;
    bool has_set;
    std::size_t selected;
    bool validated;
    bool may_view;
    std::vector<M> items;
  };
  // With one row selected, only the entry that would change its state is offered. With two rows
  // the state of the first no longer decides and both entries appear. A market that may not be
  // viewed removes both but keeps the removal entries.
  const Case cases[] = {
      {"one validated", true, 1, true, true, {remove, invalidate, remove_all}},
      {"one invalidated", true, 1, false, true, {remove, validate, remove_all}},
      {"two rows", true, 2, true, true, {remove, invalidate, validate, remove_all}},
      {"a market the user may not view", true, 2, true, false, {remove, remove_all}},
      {"no selection", true, 0, true, true, {}},
      {"no set", false, 1, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(th::MenuItems(c.has_set, c.selected, c.validated, c.may_view), c.items);
  }
}

TEST(TransactionHistoryMenu, TheCheckBoxFlipsValidation) {
  Transaction t = make_transaction(1, TransactionKind::kBuy, kDay, 100, 1.0);
  // The 5 shows that any value other than 0 counts as validated and becomes 0, which a plain 1 - x
  // would not give.
  for (const auto& [before, after] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{5, 0}}) {
    t.enabled = before;
    EXPECT_EQ(th::Toggled(t).enabled, after) << before;
  }
}

TEST(AllocationSlices, SlicesShareTheCircleByValue) {
  struct Case {
    const char* what;
    std::vector<al::Holding> holdings;
    std::vector<double> sweeps;
  };
  // 3000 of 4000 is three quarters of the circle, 270 degrees. In the second case only D is left,
  // since 1e-9 is treated as zero, so its 500 is the whole total and takes 360.
  const Case cases[] = {
      {"3000 and 1000", {{"A", 100, 3000}, {"B", 100, 1000}}, {270, 90}},
      {"a short position, a zero value and no shares get none",
       {{"A", -100, 3000}, {"B", 100, 1e-9}, {"C", 0, 50}, {"D", 10, 500}},
       {360}},
      {"nothing open", {{"A", 0, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<al::Slice> slices = al::Slices(c.holdings);
    ASSERT_EQ(slices.size(), c.sweeps.size());
    for (std::size_t i = 0; i < slices.size(); ++i) {
      EXPECT_DOUBLE_EQ(slices[i].sweep, c.sweeps[i]);
      // Colours go by the position of the slice and not of the holding: D is the fourth holding
      // but, as the only slice, takes the first colour.
      EXPECT_EQ(slices[i].colour, al::kPalette[i]);
    }
  }
  std::vector<al::Holding> thirteen;
  for (int i = 0; i < 13; ++i) thirteen.push_back({std::to_string(i), 10, 100});
  const std::vector<al::Slice> slices = al::Slices(thirteen);
  ASSERT_EQ(slices.size(), 13u);
  // Index 12 wraps round the palette of twelve to entry 0.
  EXPECT_EQ(slices[12].colour, 0xFF8484u);
  EXPECT_EQ(slices[12].label, "12");
}

}  // namespace
