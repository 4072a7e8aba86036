// The merge over the grid's records must leave the same tree as the merge
// over rows in memory, and the grid must show that tree as its rows: new
// orders on top, legs under their parent row, rows leaving a tab gone.
#include "qv_orbisk/trading/ui/order_row_grid.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <string>
#include <utility>
#include <vector>

#include "kit/wx/report_control.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/trading/trade_order_fixture.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"
#include "testing/gui/gui_harness.h"

namespace trading {
namespace {

namespace gui = qv::testing::gui;

using testing::make_order;

// Writes a row as key/status with its children in brackets, recursively, as in
// "T2-FGLDH1/New[T2-FCPOH1/New]". It reads through the OrderRowTree interface, so the tree in
// memory and the grid's tree give strings that can be compared directly.
std::string ShapeOf(const OrderRowTree& tree, OrderRowTree::Row row) {
  std::string out = tree.Values(row).key() + "/" + tree.Values(row).status();
  const std::size_t n = tree.ChildCount(row);
  if (n == 0) return out;
  out += "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += " ";
    out += ShapeOf(tree, tree.ChildAt(row, i));
  }
  return out + "]";
}

// The tree in memory written as the grid shows it: each row's key with its
// depth, parents before their children.
void AppendRows(const OrderRowList& list, OrderRowTree::Row row, int depth,
                std::vector<std::string>& out) {
  // A parent and its leg come out as "0:T2-FGLDH1" followed by "1:T2-FCPOH1", the form GridRows
  // also writes.
  out.push_back(std::to_string(depth) + ":" + list.Values(row).key());
  for (std::size_t i = 0; i < list.ChildCount(row); ++i)
    AppendRows(list, list.ChildAt(row, i), depth + 1, out);
}

// Runs two mergers side by side on the same orders, one over rows in memory and one over a real
// grid in a shown window. The list gives the expected tree, so a difference points at
// GridOrderRowTree rather than at the merge.
class OrderRowGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "Orders", wxDefaultPosition, wxSize(400, 300));
    report_ = std::make_unique<widget::ReportCtrl>("");
    ASSERT_TRUE(report_->Create(frame_, wxID_ANY));
    // Two columns are enough here: each record still holds items for all columns, and a column
    // finds its cell by the item index.
    for (const auto& [item, caption] : {std::pair{kColKey, "Key"}, {kColStatus, "Status"}}) {
      report_->AddColumn(widget::ReportColumn(std::make_unique<widget::CTextRecordItem>(),
                                              static_cast<int>(item), caption, 110),
                         widget::kAlignLeft, false);
    }
    // Fetched after Create has succeeded, as the tests read the rows through this control.
    grid_ = report_->GetControl();
    tree_ = std::make_unique<GridOrderRowTree>(*report_);
    // The merger works on the tree and the tree keeps a reference to the report, so they are made
    // in this order and released in reverse.
    grid_merger_ = std::make_unique<OrderRowMerger>(*tree_);
    accounts_["A1"].account_id = "ACC-1";
    accounts_["A1"].client_name = "Tan Ah Kow";
    ASSERT_TRUE(gui::ShowAndWait(*frame_));
  }
  void TearDown() override {
    // Merger, tree and report go before the frame, so nothing is left referring to an object
    // already gone.
    grid_merger_.reset();
    tree_.reset();
    report_.reset();
    // wxWidgets puts off deleting a top-level window, hence the flush that follows.
    frame_->Destroy();
    gui::Flush();
  }

  // Gives both mergers identical input, then lets the grid rebuild if rows came, went or moved.
  // Tests that need the result of PopulateIfChanged call the mergers themselves.
  void Refresh(const TradeOrderList& orders, int tab_id) {
    const auto short_name = [](const TradeOrder& o) {
      // The description "UNKNOWN" stands for an instrument without a short name; any other gets
      // one, such as "FKLIH1 0321" for "FKLIH1".
      return o.security_desc == "UNKNOWN" ? std::string() : o.security_desc + " 0321";
    };
    list_merger_.Refresh(orders, accounts_, short_name, tab_id, kFilterNone, {});
    grid_merger_->Refresh(orders, accounts_, short_name, tab_id, kFilterNone, {});
    tree_->PopulateIfChanged();
  }

  std::string ListShape() const {
    std::string out;
    for (std::size_t i = 0; i < list_.TopCount(); ++i)
      out += (i ? " " : "") + ShapeOf(list_, list_.TopAt(i));
    return out;
  }
  // Reads the records and their children, which are up to date even before a rebuild; GridRows
  // reads the rows the control has built from them.
  std::string GridShape() const {
    std::string out;
    for (int i = 0; i < grid_->GetRecordCount(); ++i)
      out += (i ? " " : "") +
             ShapeOf(*tree_, static_cast<const CTransactionsRecord*>(
                                 &report_->GetWindowBackend().GetRecord(i)));
    return out;
  }
  // Lists every leg, so a match with GridRows also needs the parents to stand open, as ShowLegs
  // leaves them.
  std::vector<std::string> ExpectedRows() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list_.TopCount(); ++i) AppendRows(list_, list_.TopAt(i), 0, out);
    return out;
  }
  std::vector<std::string> GridRows() const {
    std::vector<std::string> out;
    for (int r = 0; r < grid_->GetRowCount(); ++r) {
      const kit::ReportRecord* record = grid_->GetRowRecord(r);
      // A row without a record becomes "?", which fails the comparison instead of dereferencing
      // null.
      out.push_back(std::to_string(grid_->GetRowDepth(r)) + ":" +
                    (record ? record->GetCaption(static_cast<int>(kColKey)) : "?"));
    }
    return out;
  }

  // A raw pointer, since a wxWidgets window is ended with Destroy and not with delete.
  wxFrame* frame_ = nullptr;
  std::unique_ptr<widget::ReportCtrl> report_;
  kit::ReportControl* grid_ = nullptr;
  TradeAccountMap accounts_;
  OrderRowList list_;
  // Must stay declared after list_, because members are initialised in order of declaration and
  // this one is built on list_.
  OrderRowMerger list_merger_{list_};
  std::unique_ptr<GridOrderRowTree> tree_;
  std::unique_ptr<OrderRowMerger> grid_merger_;
};

// The steps share one fixture, so each starts from the tree the last one left; reordering them
// would change what is tested.
TEST_F(OrderRowGridTest, TheGridShowsTheTreeTheMergeKeepsStepByStep) {
  struct Step {
    const char* what;
    TradeOrderList orders;
    int tab_id;  // 0 "All", 1 "Active"
    const char* shape;
  };
  // Each step passes the whole order list, not just the news. In the third, T2 comes twice:
  // FGLDH1, the later, becomes the parent and FCPOH1 moves under it through AdoptAsFirstChild. In
  // the fourth, the row of T3 without a short name stays the parent and its legs are appended in
  // the order they came. In the last, tab 1 drops the filled T1.
  const std::vector<Step> steps = {
      {"two new orders, the latest on top",
       {make_order("T1", "FKLIH1"), make_order("T2", "FCPOH1")},
       0,
       "T2-FCPOH1/New T1-FKLIH1/New"},
      {"a report updates its row where it stands",
       {make_order("T1", "FKLIH1", "Partially Filled"), make_order("T2", "FCPOH1")},
       0,
       "T2-FCPOH1/New T1-FKLIH1/Partially Filled"},
      {"a second leg of T2 takes the first under it",
       {make_order("T1", "FKLIH1", "Partially Filled"), make_order("T2", "FCPOH1"),
        make_order("T2", "FGLDH1", "New", "Sell")},
       0,
       "T2-FGLDH1/New[T2-FCPOH1/New] T1-FKLIH1/Partially Filled"},
      {"an unknown instrument's row is the parent of its legs",
       {make_order("T1", "FKLIH1", "Partially Filled"), make_order("T2", "FCPOH1"),
        make_order("T2", "FGLDH1", "New", "Sell"), make_order("T3", "UNKNOWN"),
        make_order("T3", "FKLIM1"), make_order("T3", "FCPOM1", "New", "Sell")},
       0,
       "T3-UNKNOWN/New[T3-FKLIM1/New T3-FCPOM1/New] T2-FGLDH1/New[T2-FCPOH1/New] "
       "T1-FKLIH1/Partially Filled"},
      {"a filled order leaves the active tab with its legs",
       {make_order("T1", "FKLIH1", "Filled"), make_order("T2", "FCPOH1"),
        make_order("T2", "FGLDH1", "New", "Sell"), make_order("T3", "UNKNOWN"),
        make_order("T3", "FKLIM1"), make_order("T3", "FCPOM1", "New", "Sell")},
       1,
       "T3-UNKNOWN/New[T3-FKLIM1/New T3-FCPOM1/New] T2-FGLDH1/New[T2-FCPOH1/New]"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Refresh(step.orders, step.tab_id);
    // Checking the list against the written shape first shows whether a failure lies in the merge
    // or only in the grid.
    EXPECT_EQ(ListShape(), step.shape);
    EXPECT_EQ(GridShape(), step.shape);
    EXPECT_EQ(GridRows(), ExpectedRows());
  }
}

TEST_F(OrderRowGridTest, AReportThatOnlyChangesValuesLeavesTheRowsAsBuilt) {
  TradeOrderList orders = {make_order("T1", "FKLIH1"), make_order("T2", "FCPOH1")};
  // This refresh also rebuilds the rows and clears the changed flag, so the check below sees only
  // what the second merge did.
  Refresh(orders, 0);
  orders[0].status_text = "Partially Filled";
  // The short name turns from "FKLIH1 0321" into "X", so another value changes along with the
  // status.
  list_merger_.Refresh(orders, accounts_, [](const TradeOrder&) { return std::string("X"); }, 0,
                       kFilterNone, {});
  grid_merger_->Refresh(orders, accounts_, [](const TradeOrder&) { return std::string("X"); }, 0,
                        kFilterNone, {});
  // Values changed in place: no rebuild of the rows is needed to show them.
  EXPECT_FALSE(tree_->PopulateIfChanged());
  // Row 1 is T1, as the later T2 stands on top in row 0.
  EXPECT_EQ(grid_->GetRowRecord(1)->GetCaption(static_cast<int>(kColStatus)), "Partially Filled");
  // The changed cell looks different now, so the next paint tick repaints it.
  EXPECT_TRUE(grid_->IsRepaintPending());
}

TEST_F(OrderRowGridTest, ClearEmptiesTheGridAndTheIndexes) {
  Refresh({make_order("T1", "FKLIH1")}, 0);
  // Cleared through the merger, not the tree, so that its index by key is emptied together with
  // the grid's records.
  grid_merger_->Clear();
  tree_->PopulateIfChanged();
  EXPECT_EQ(grid_->GetRowCount(), 0);
  // A handle kept here would let the next refresh write into a record that has left the grid.
  EXPECT_EQ(grid_merger_->FindByKey("T1-FKLIH1"), nullptr);
  // The same order comes back as a new row, not as a handle to a gone one.
  grid_merger_->Refresh({make_order("T1", "FKLIH1")}, accounts_,
                        [](const TradeOrder&) { return std::string("X"); }, 0, kFilterNone, {});
  tree_->PopulateIfChanged();
  EXPECT_EQ(grid_->GetRowCount(), 1);
}

// Builds a record without any grid, so only the path from row values to cells is tested.
TEST(CTransactionsRecordTest, CellsAreTheRowsValuesByItem) {
  OrderRow row;
  row.texts[kColSymbol] = "FKLI 0321";
  row.texts[kColStatus] = "Filled";
  row.texts[kColOrderPrice] = "4.50";
  row.alert = true;
  const CTransactionsRecord record(row);
  EXPECT_EQ(record.GetItemCount(), kOrderColumnCount);
  EXPECT_EQ(record.GetCaption(kColSymbol), "FKLI 0321");
  EXPECT_EQ(record.GetCaption(kColStatus), "Filled");
  EXPECT_EQ(record.GetCaption(kColOrderPrice), "4.50");
  // One past the last item: the caption is empty rather than an error.
  EXPECT_EQ(record.GetCaption(kOrderColumnCount), "");
  // The cast also proves the item's type: a text item in the alert column would give null and stop
  // the test here.
  const auto* alert = dynamic_cast<const widget::CCheckBoxRecordItem*>(record.GetItem(kColAlert));
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->IsChecked());
  // Times the hub did not give show as "-", not as a date of 1970.
  EXPECT_EQ(record.GetCaption(kColTransactionTime), "-");
  EXPECT_EQ(record.GetCaption(kColExpiry), "-");
}

TEST(CTradeTextRecordItemTest, StatusAndActionTextsTakeTheirColourAndWeight) {
  // What is expected of a text: its theme entry, how much that colour is lightened (0 leaves it as
  // it is) and whether it is bold.
  struct Case {
    const char* text;
    int entry;
    int lighten;
    bool bold;
  };
  // "rejected" in lower case gets the same plain style as "New", which shows that the texts are
  // matched by case.
  const std::vector<Case> cases = {
      {"Rejected", 6, 0, true},   {"Filled", 5, 0, true},   {"Partially Filled", 5, 0, true},
      {"Expired", 1, 125, true},  {"Cancelled", 1, 0, true}, {"Buy", 5, 0, true},
      {"Sell", 6, 0, true},       {"New", 1, 0, false},     {"rejected", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CTradeTextRecordItem item;
    item.SetValue(widget::CellValue(std::string(c.text)));
    // Worked out from the current theme, so the test holds whatever colours the entries have.
    ThemeColor want = get_theme_color(c.entry);
    if (c.lighten) want = lighten_color(want, c.lighten);
    EXPECT_EQ(item.GetCaption(), c.text);
    EXPECT_EQ(item.GetTextColor(), want);
    EXPECT_EQ(item.IsBold(), c.bold);
    // A copy takes the text only; the next value brings colour and weight.
    const auto copy = item.Clone();
    EXPECT_EQ(copy->GetCaption(), c.text);
    EXPECT_FALSE(copy->IsBold());
  }
  // A value that is not a text shows nothing, in the plain style.
  CTradeTextRecordItem item;
  // The number yields an empty text, and the style is then looked up for that empty text.
  item.SetValue(widget::CellValue(std::int64_t{5}));
  EXPECT_EQ(item.GetCaption(), "");
  EXPECT_FALSE(item.IsBold());
}

}  // namespace
}  // namespace trading
