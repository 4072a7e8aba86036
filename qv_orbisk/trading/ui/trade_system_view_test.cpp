// One tab's order list as a trader uses it: the rows it keeps, what the
// focused and selected rows tell the trading window, the row menu by the
// statuses selected, and the warning for an order the client has dropped.
#include "qv_orbisk/trading/ui/trade_system_view.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <wx/combobox.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/message_box.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/trading/trade_codes.h"
#include "qv_orbisk/trading/ui/trade_system_combo.h"
#include "testing/build_paths.h"
#include "qv_orbisk/trading/trade_order_fixture.h"
#include "testing/gui/gui_harness.h"

namespace trading {
namespace {

namespace gui = qv::testing::gui;
using testing::make_order;

// Each test drives a real view in a shown frame, while the view's client is a set of functions
// over this fixture's own fields. A test changes what the client holds by editing held_, and reads
// which dialogs the view asked for from dialogs_, so no dialog opens.
class TradeSystemViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    accounts_["A1"].account_id = "ACC-1";
    accounts_["A1"].client_name = "Tan Ah Kow";
    frame_ = new wxFrame(nullptr, wxID_ANY, "Orders", wxDefaultPosition, wxSize(900, 400));
    MakeView(0);
    ASSERT_TRUE(gui::ShowAndWait(*frame_));
  }
  void TearDown() override {
    // The view goes before the frame that parents its window. Destroy only schedules a top-level
    // window for deletion, so the flush gives that deletion its turn before the next test makes a
    // frame.
    view_.reset();
    frame_->Destroy();
    gui::Flush();
  }

  // Puts a fresh view into the same frame, so a test can start over with another tab id or a
  // stored filter after SetUp has made the plain one.
  void MakeView(int tab_id, int filter = kFilterNone, std::string keyword = {}) {
    // The view keeps only a weak reference to its panel, so the old page is destroyed here by
    // hand; otherwise the frame would hold two pages.
    if (view_ && view_->GetWindow()) view_->GetWindow()->Destroy();
    TradeViewClient client;
    client.accounts = [this] { return accounts_; };
    // Both the id and the security must match, because the legs of one transaction share an id: T2
    // can stand for UNKNOWN and for FCPOH1.
    client.find_order = [this](const std::string& id, const std::string& desc) {
      for (const TradeOrder& o : held_)
        if (o.cl_ord_id == id && o.security_desc == desc) return o;
      // A default-made order is this client's answer for one it does not hold; the warning for a
      // dropped order depends on the view telling it from a real one.
      return TradeOrder();
    };
    // "UNKNOWN" plays an instrument missing from the data cache, which gives an empty short name.
    client.short_name = [](const TradeOrder& o) {
      return o.security_desc == "UNKNOWN" ? std::string() : "FKLI H1";
    };
    // Only the client text is recorded; the side is dropped, so these tests say nothing about it.
    client.new_order = [this](const std::string& c, const std::string&) {
      dialogs_.push_back("new:" + c);
    };
    // The log entry holds the order's own id, then the transaction id the view passed, as in
    // "cancel:T1/T1", so a mix-up of the two rows would show.
    client.cancel_order = [this](const TradeOrder& o, const std::string& id) {
      dialogs_.push_back("cancel:" + o.cl_ord_id + "/" + id);
    };
    client.replace_order = [this](const TradeOrder& o, const std::string& id) {
      dialogs_.push_back("replace:" + o.cl_ord_id + "/" + id);
    };
    view_ = std::make_unique<CTradeSystemView>(tab_id, filter, std::move(keyword), client);
    // A failed ASSERT returns from this helper only, not from the test that called it.
    ASSERT_TRUE(view_->Create(frame_));
    // A frame sizes its single child when it gets a size event. A view made after the frame is
    // shown would otherwise keep its initial size.
    frame_->SendSizeEvent();
  }

  // The client and the view start with the same orders. The view takes its own copy, so a later
  // change to held_ leaves the rows as they are.
  void Show(const TradeOrderList& orders) {
    held_ = orders;
    view_->SetOrders(orders);
  }
  // Valid only once Create has made the grid's control.
  kit::ReportControl& Grid() { return *view_->GetGrid().GetControl(); }
  // Top-level row `record` selected and focused.
  void Focus(int record) {
    // Grid rows count the legs too, while a record index counts top-level rows only. With T2 and
    // its leg above T1, record 1 is found at grid row 2. The parent check keeps out a leg whose
    // own index happens to match.
    for (int row = 0; row < Grid().GetRowCount(); ++row) {
      const kit::ReportRecord* r = Grid().GetRowRecord(row);
      if (r && !r->GetParent() && r->GetIndex() == record) {
        Grid().SetFocusedRow(row);
        return;
      }
    }
    FAIL() << "no row of record " << record;
  }
  // Translates record indexes to grid rows as Focus does. The rows are gathered from the top down
  // whatever the order of `records`, and an empty list selects nothing.
  void SelectTop(const std::vector<int>& records) {
    std::vector<int> rows;
    for (int row = 0; row < Grid().GetRowCount(); ++row) {
      const kit::ReportRecord* r = Grid().GetRowRecord(row);
      for (int want : records)
        if (r && !r->GetParent() && r->GetIndex() == want) rows.push_back(row);
    }
    Grid().SelectRows(rows);
  }
  // Flattens the menu into texts that compare in one go: "|" for a separator and "(off)" after a
  // disabled entry. Each call makes the menu anew, which also changes what the view's next menu
  // command acts on.
  std::vector<std::string> MenuTexts(int row) {
    std::vector<std::string> out;
    for (const widget::MenuEntry& e : view_->MakeRowMenu(row))
      out.push_back(e.IsSeparator() ? "|" : e.text + (e.enabled ? "" : "(off)"));
    return out;
  }

  wxFrame* frame_ = nullptr;
  TradeAccountMap accounts_;
  // What the client still holds, which may be less than the grid shows.
  TradeOrderList held_;
  std::vector<std::string> dialogs_;
  // Declared last so that it is destroyed first: its client functions read the fields above.
  std::unique_ptr<CTradeSystemView> view_;
};

// Reads the toolkit's own grid rather than the view, so the column setup is checked as the user
// meets it.
TEST_F(TradeSystemViewTest, ColumnsAreTheOrdersTwentyEightValuesWithTheLegsUnderTheClientName) {
  ASSERT_EQ(Grid().GetColumnCount(), static_cast<int>(kOrderColumnCount));
  EXPECT_EQ(Grid().GetTreeColumn(), static_cast<int>(kColClientName));
  EXPECT_EQ(Grid().FindColumn(static_cast<int>(kColMatchPrice))->caption, "March Price");
  const kit::ReportColumnInfo& full_name = *Grid().FindColumn(static_cast<int>(kColFullName));
  EXPECT_FALSE(full_name.visible);
  EXPECT_FALSE(full_name.in_menu);
  EXPECT_FALSE(full_name.sortable);
  EXPECT_TRUE(Grid().FindColumn(static_cast<int>(kColStatus))->visible);
}

TEST_F(TradeSystemViewTest, FocusAndSelectionTellTheStatusAndTheClient) {
  // An empty grid describes nobody.
  EXPECT_EQ(view_->GetSelectedClient(), "");
  // The empty grid must be asked before any orders are shown, since row 0 stands in for a missing
  // focus afterwards.
  EXPECT_EQ(view_->GetSelectedStatus(), "");
  // Two of the three orders share transaction T2, so they merge into one parent with one leg and
  // the grid has two records.
  Show({make_order("T1", "FKLIH1", "Partially Filled"), make_order("T2", "UNKNOWN", "Filled"),
        make_order("T2", "FCPOH1", "Filled")});
  // Rows: T2-UNKNOWN [T2-FCPOH1], T1-FKLIH1.
  ASSERT_EQ(Grid().GetRecordCount(), 2);
  // No focus: row 0 stands for the client, but no order is selected.
  EXPECT_EQ(view_->GetSelectedClient(), "ACC-1 - Tan Ah Kow");
  EXPECT_EQ(view_->GetSelectedStatus(), "");
  // Record 1 is T1, below the T2 parent and its leg.
  Focus(1);
  EXPECT_EQ(view_->GetSelectedStatus(), "Partially Filled");
  // A focused leg is not a focused order.
  Grid().SetFocusedRow(1);
  // Proves that grid row 1 really is the leg; without this the checks below could pass on an
  // ordinary row.
  ASSERT_NE(Grid().GetRowRecord(1)->GetParent(), nullptr);
  EXPECT_EQ(view_->GetSelectedStatus(), "");
  EXPECT_EQ(view_->GetSelectedClient(), "ACC-1 - Tan Ah Kow");
  // With a leg focused there is no order to act on, so no dialog may be asked for.
  view_->CancelSelected();
  EXPECT_TRUE(dialogs_.empty());
}

// The number of selected orders picks the menu's shape and their statuses decide what it offers. A
// single closed order keeps its entries but disabled, while one closed order among several leaves
// no menu at all.
TEST_F(TradeSystemViewTest, TheRowMenuFollowsTheSelectedStatuses) {
  Show({make_order("T1", "FKLIH1", "New"), make_order("T2", "FKLIM1", "Filled"),
        make_order("T3", "FKLIU1", "New"), make_order("T4", "FCPOH1", "Replaced")});
  // Rows top down: T4 (0), T3 (1), T2 (2), T1 (3).
  struct Case {
    const char* what;
    std::vector<int> selected;
    int clicked;
    std::vector<std::string> menu;
  };
  // No transaction has legs here, so record indexes and row numbers are the same, and `clicked` is
  // one of the selected rows except in the first case, where -1 means no row.
  const std::vector<Case> cases = {
      {"nothing selected", {}, -1, {"New Order"}},
      {"one open order", {1}, 1, {"New Order", "|", "Revise Order", "Cancel Order"}},
      {"one filled order", {2}, 2, {"New Order", "|", "Revise Order(off)", "Cancel Order(off)"}},
      {"three open orders", {0, 1, 3}, 1, {"Cancel Orders"}},
      {"a filled one among three", {1, 2, 3}, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One view serves every case, so each selection has to replace the one before it.
    SelectTop(c.selected);
    EXPECT_EQ(MenuTexts(c.clicked), c.menu);
  }
}

TEST_F(TradeSystemViewTest, MenuCommandsOpenTheDialogsOfOrdersTheClientStillHolds) {
  Show({make_order("T1", "FKLIH1", "New"), make_order("T2", "FKLIM1", "New")});
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  // The last order stands on top, so record 1 is T1.
  SelectTop({1});
  // The view remembers the row its menu was made for, and the commands act on that memory. Without
  // this call they would have no order to work on.
  view_->MakeRowMenu(1);
  view_->OnRowMenuCommand(CTradeSystemView::kReviseOrder);
  view_->OnRowMenuCommand(CTradeSystemView::kCancelOrder);
  EXPECT_EQ(dialogs_, (std::vector<std::string>{"replace:T1/T1", "cancel:T1/T1"}));
  EXPECT_TRUE(boxes.Shown().empty());

  // The client dropped T1 while its row still shows: the warning, no dialog.
  dialogs_.clear();
  // Drops T1 from the client only; the view's copy of the list still has it.
  held_.erase(held_.begin());
  // The menu is not made again, so both commands still aim at T1 and each gives its own warning.
  view_->OnRowMenuCommand(CTradeSystemView::kCancelOrder);
  view_->OnRowMenuCommand(CTradeSystemView::kReviseOrder);
  EXPECT_TRUE(dialogs_.empty());
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "This order is no longer available.");
  EXPECT_EQ(boxes.Shown()[0].caption, "Warning");

  // Several rows: one dialog each, the dropped one warned of in its turn.
  SelectTop({0, 1});
  // Making the menu over two selected rows replaces the remembered single row with both of them.
  view_->MakeRowMenu(0);
  view_->OnRowMenuCommand(CTradeSystemView::kCancelOrder);
  // T2 gets its dialog, and T1 adds the third warning to the two shown before: one missing order
  // does not stop the others.
  EXPECT_EQ(dialogs_, (std::vector<std::string>{"cancel:T2/T2"}));
  EXPECT_EQ(boxes.Shown().size(), 3u);

  dialogs_.clear();
  view_->OnRowMenuCommand(CTradeSystemView::kNewOrder);
  EXPECT_EQ(dialogs_, (std::vector<std::string>{"new:"}));
}

// The rows stand T5, T4, T3, T2, T1 from the top. Filled and Rejected are passed over, while New,
// Partially Filled and Replaced count as open, which leaves T5, T3, T1.
TEST_F(TradeSystemViewTest, CancelAllUnmatchedTakesEveryOpenOrderInRowOrder) {
  Show({make_order("T1", "FKLIH1", "New"), make_order("T2", "FKLIM1", "Filled"),
        make_order("T3", "FKLIU1", "Partially Filled"), make_order("T4", "FCPOH1", "Rejected"),
        make_order("T5", "FCPOG1", "Replaced")});
  view_->CancelAllUnmatched();
  EXPECT_EQ(dialogs_,
            (std::vector<std::string>{"cancel:T5/T5", "cancel:T3/T3", "cancel:T1/T1"}));
}

TEST_F(TradeSystemViewTest, ANewFilterStartsFromAnEmptyGrid) {
  MakeView(1);  // "Active"
  TradeOrderList orders = {make_order("T1", "FKLIH1", "New"),
                           make_order("T2", "FKLIM1", "Pending New")};
  // Both remarks contain the keyword in some letter case, so only the tab's status set can tell
  // the two orders apart.
  orders[0].remark = "call back";
  orders[1].remark = "CALL later";
  Show(orders);
  EXPECT_EQ(Grid().GetRecordCount(), 1);
  // The remark matches whatever its case, yet T2 stays out because "Pending New" is not in this
  // tab: the status set and the keyword must both agree.
  view_->SetFilter(kFilterRemark, "CALL");
  EXPECT_EQ(view_->GetFilter(), kFilterRemark);
  EXPECT_EQ(view_->GetKeyword(), "CALL");
  ASSERT_EQ(Grid().GetRecordCount(), 1);
  std::string key;
  ASSERT_TRUE(view_->TopRowCaption(0, kColKey, key));
  EXPECT_EQ(key, "T1-FKLIH1");
  // T1's status is "New", so a lower-case "new" finds nothing: a status keyword is compared with
  // its case, unlike a remark.
  view_->SetFilter(kFilterStatus, "new");
  EXPECT_EQ(Grid().GetRecordCount(), 0);
}

// The "Search" bar over the bundle's toolbar, each box driven as the toolkit
// reports a choice from its list or an Enter in its edit field.
class TradeSystemSearchBarTest : public TradeSystemViewTest {
 protected:
  // The bundle must be current before the base SetUp makes the view, because the view has no
  // search boxes without the bar from that bundle.
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(::qv::testing::BuildPath("resource_bundle")));
    accounts_["A2"].account_id = "ACC-2";
    accounts_["A2"].client_name = "Lim Mei Ling";
    TradeSystemViewTest::SetUp();
    orders_ = {make_order("T1", "FKLIH1", "New", "Buy"), make_order("T2", "FKLIM1", "Filled", "Sell"),
               make_order("T3", "FCPOH1", "Cancelled", "Buy")};
    // T2 alone belongs to the second client, so a client name can split the list.
    orders_[1].account = "A2";
  }
  // Undoes SetUp in reverse: the view goes while its bundle is still current.
  void TearDown() override {
    TradeSystemViewTest::TearDown();
    kit::ResourceBundle::SetCurrent(nullptr);
  }

  CTradeSystemComboBox& Keyword() { return *view_->GetKeywordBox(); }
  CTradeSystemComboBox& Field() { return *view_->GetFieldBox(); }
  // The user picks an entry of a box's list.
  void Choose(CTradeSystemComboBox& box, const std::string& text) {
    // The search is case-sensitive, so a test must spell the entry exactly as the list does.
    const int item = box.Box()->FindString(wxString::FromUTF8(text), true);
    ASSERT_NE(item, wxNOT_FOUND) << text;
    // SetSelection sends no event by itself, so the choice is reported by the event built below,
    // as the toolkit would after a click.
    box.Box()->SetSelection(item);
    wxCommandEvent event(wxEVT_COMBOBOX, box.Box()->GetId());
    event.SetInt(item);
    event.SetString(box.Box()->GetString(static_cast<unsigned>(item)));
    event.SetEventObject(box.Box());
    box.Box()->GetEventHandler()->ProcessEvent(event);
    // A change of field posts its apply command instead of running it, so the filter is settled
    // only after the pending events have run.
    gui::Flush();
  }
  // The user types into the keyword box and presses Enter.
  void TypeAndEnter(const std::string& text) {
    // The text is set in the box as well as in the event, since the search reads the box when it
    // is applied.
    Keyword().Box()->SetValue(wxString::FromUTF8(text));
    wxCommandEvent event(wxEVT_TEXT_ENTER, Keyword().Box()->GetId());
    event.SetString(wxString::FromUTF8(text));
    event.SetEventObject(Keyword().Box());
    Keyword().Box()->GetEventHandler()->ProcessEvent(event);
    gui::Flush();
  }
  // Keys of the top-level rows from the top down, in the form "T1-FKLIH1"; legs are not listed.
  std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (int row = 0; row < Grid().GetRecordCount(); ++row) {
      std::string key;
      if (view_->TopRowCaption(row, kColKey, key)) keys.push_back(key);
    }
    return keys;
  }
  // Reads the native box, so the list is the one the user would drop down.
  std::vector<std::string> Choices() {
    std::vector<std::string> texts;
    for (unsigned i = 0; i < Keyword().Box()->GetCount(); ++i)
      texts.push_back(Keyword().Box()->GetString(i).utf8_string());
    return texts;
  }

  TradeOrderList orders_;
};

// The last order of the list comes first, and each has its own transaction, so none is a leg.
const std::vector<std::string> kAllRows = {"T3-FCPOH1", "T2-FKLIM1", "T1-FKLIH1"};

TEST_F(TradeSystemSearchBarTest, TheBarHoldsBothBoxesTheirLabelsAndTheSearchButton) {
  kit::CommandBars* bars = view_->GetCommandBars();
  ASSERT_NE(bars, nullptr);
  ASSERT_NE(bars->GetToolBar(CTradeSystemView::kSearchBar), nullptr);
  ASSERT_NE(view_->GetKeywordBox(), nullptr);
  ASSERT_NE(view_->GetFieldBox(), nullptr);
  EXPECT_NE(bars->FindButton(CTradeSystemView::kApplySearch), nullptr);
  EXPECT_TRUE(bars->Icons().Get(CTradeSystemView::kApplySearch).IsOk());
  EXPECT_EQ(Keyword().GetName(), "Search");
  EXPECT_EQ(Field().GetName(), "Filter");
  EXPECT_FALSE(Field().IsEditable());
  const std::vector<std::string> fields = {"Client Name", "Account ID", "Symbol", "Action",
                                           "Order Type", "Duration", "Status", "Transaction ID",
                                           "Executor", "Remark"};
  ASSERT_EQ(Field().Items().GetCount(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Field().Items().GetItemText(i), fields[static_cast<std::size_t>(i)]);
    // Each entry carries its position as text, from "0" for Client Name to "9" for Remark, so the
    // order of this list is part of what is checked.
    EXPECT_EQ(Field().Items().GetItemData(i), std::to_string(i));
  }
}

TEST_F(TradeSystemSearchBarTest, AClientNameKeywordAndEnterFilterAndAnEmptyOneShowsEveryRow) {
  Show(orders_);
  gui::Flush();
  EXPECT_EQ(Keys(), kAllRows);
  // "mei" is found inside "Lim Mei Ling" whatever the case, and that client owns only T2.
  TypeAndEnter("mei");
  EXPECT_EQ(view_->GetFilter(), kFilterClientName);
  EXPECT_EQ(view_->GetKeyword(), "mei");
  EXPECT_EQ(Keys(), (std::vector<std::string>{"T2-FKLIM1"}));
  // An empty keyword resets the filter to none instead of searching the client name for an empty
  // text.
  TypeAndEnter("");
  EXPECT_EQ(view_->GetFilter(), kFilterNone);
  EXPECT_EQ(Keys(), kAllRows);
  // The button applies what the boxes show.
  Keyword().SetText("tan");
  view_->ApplySearch();
  EXPECT_EQ(Keys(), (std::vector<std::string>{"T3-FCPOH1", "T1-FKLIH1"}));
}

// The expected lists come from the trade code tables, so an entry added to a table needs no change
// here. Free-text fields offer one empty entry and an editable box.
TEST_F(TradeSystemSearchBarTest, EachFieldOffersItsKeywords) {
  std::vector<std::string> statuses;
  for (const auto& [code, text] : trade_status_texts()) statuses.push_back(text);
  std::vector<std::string> durations;
  for (const auto& [text, code] : trade_time_in_force_codes()) durations.push_back(text);
  std::vector<std::string> order_types;
  for (const TradeOrderType& type : trade_order_types()) order_types.emplace_back(type.text);
  struct Case {
    const char* field;
    std::vector<std::string> choices;
    bool editable;
  };
  const Case cases[] = {
      {"Action", {"Buy", "Sell"}, false},
      {"Order Type", order_types, false},
      {"Duration", durations, false},
      {"Status", statuses, false},
      {"Client Name", {""}, true},
      {"Remark", {""}, true},
  };
  Show(orders_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Sets a keyword first, so that the checks below show the change of field clearing it.
    TypeAndEnter("tan");
    Choose(Field(), c.field);
    EXPECT_EQ(Choices(), c.choices);
    EXPECT_EQ(Keyword().IsEditable(), c.editable);
    // A new field starts with no keyword: every row of the tab shows.
    EXPECT_EQ(Keyword().GetText(), "");
    EXPECT_EQ(view_->GetKeyword(), "");
    EXPECT_EQ(Keys(), kAllRows);
  }
  // "Filled" stands under two codes.
  const Case& status = cases[3];
  // The choice list keeps both entries instead of merging equal texts. `status` is taken by
  // position, so the Status case must stay fourth in the table.
  EXPECT_EQ(std::count(status.choices.begin(), status.choices.end(), "Filled"), 2);
  EXPECT_EQ(durations.front(), "Day");
}

// Choosing the field alone must leave every row in place, because its keyword is still empty; the
// first choice from the list is what filters.
TEST_F(TradeSystemSearchBarTest, AnActionFiltersOnlyOnceBuyOrSellIsChosen) {
  Show(orders_);
  Choose(Field(), "Action");
  EXPECT_EQ(Keyword().GetText(), "");
  EXPECT_EQ(Keys(), kAllRows);
  Choose(Keyword(), "Sell");
  EXPECT_EQ(view_->GetFilter(), kFilterAction);
  EXPECT_EQ(view_->GetKeyword(), "Sell");
  EXPECT_EQ(Keys(), (std::vector<std::string>{"T2-FKLIM1"}));
  Choose(Keyword(), "Buy");
  EXPECT_EQ(Keys(), (std::vector<std::string>{"T3-FCPOH1", "T1-FKLIH1"}));
}

TEST_F(TradeSystemSearchBarTest, ARestoredViewShowsItsStoredFilterAndAppliesIt) {
  struct Case {
    int filter;
    const char* keyword;
    const char* field_text;
    bool editable;
    std::vector<std::string> rows;
  };
  // A view without a filter still shows "Client Name" as its field, but its filter stays none.
  // "TAN" finds "Tan Ah Kow", so client names ignore case here too.
  const Case cases[] = {
      {kFilterNone, "", "Client Name", true, kAllRows},
      {kFilterStatus, "Filled", "Status", false, {"T2-FKLIM1"}},
      {kFilterClientName, "TAN", "Client Name", true, {"T3-FCPOH1", "T1-FKLIH1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field_text + std::string(" ") + c.keyword);
    MakeView(0, c.filter, c.keyword);
    Show(orders_);
    // Runs the posted commands before the checks, so they see the filter that remains afterwards
    // and not just the one passed in.
    gui::Flush();
    EXPECT_EQ(Field().GetText(), c.field_text);
    EXPECT_EQ(Keyword().GetText(), c.keyword);
    EXPECT_EQ(Keyword().IsEditable(), c.editable);
    EXPECT_EQ(view_->GetFilter(), c.filter);
    EXPECT_EQ(Keys(), c.rows);
  }
}

// Names are compared exactly: "search" in lower case is as foreign as "Other", and neither may
// touch the filter.
TEST_F(TradeSystemSearchBarTest, TextsOfABoxOfAnotherNameAreIgnored) {
  Show(orders_);
  view_->OnComboText("Other", "Sell");
  view_->OnComboText("search", "Sell");
  gui::Flush();
  EXPECT_EQ(view_->GetFilter(), kFilterNone);
  EXPECT_EQ(Keys(), kAllRows);
}

}  // namespace
}  // namespace trading
