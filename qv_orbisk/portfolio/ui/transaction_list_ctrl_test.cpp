#include "qv_orbisk/portfolio/ui/transaction_list_ctrl.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/msgdlg.h>

#include "kit/wx/message_box.h"
#include "qv_orbisk/portfolio/portfolio_test_fixture.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;
namespace th = qv2::transaction_history;
using portfolio_testing::make_transaction;

constexpr std::int64_t kDay = 1766000000;  // a time in 2025

// The list over a set in memory, whose writes change it at once: a validated
// buy and a sale that is not validated, both of a Singapore counter.
class TransactionListCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_data_ = UserPrivileges::instance().GetDataPrivileges();
    frame_ = new wxFrame(nullptr, wxID_ANY, "History", wxPoint(20, 20), wxSize(900, 300));
    ASSERT_TRUE(list_.Create(frame_, wxID_ANY, wxPoint(0, 0), frame_->GetClientSize()));
    Transaction buy = make_transaction(1, TransactionKind::kBuy, kDay - 86400, 1000, 2.0, 10.0);
    Transaction sale = make_transaction(2, TransactionKind::kSell, kDay, 100, 2.5, 5.0);
    sale.enabled = 0;
    set_->Insert(buy);
    set_->Insert(sale);
    list_.SetTransactions(set_, nullptr, {"S", "SGD"});
    ASSERT_TRUE(gui::ShowAndWait(*frame_));
    gui::Flush();
  }
  void TearDown() override {
    UserPrivileges::instance().SetPrivileges("", saved_data_, "");
    list_.SetTransactions(nullptr, nullptr, {});
    if (frame_) frame_->Destroy();
    gui::Flush();
  }
  // The user may view every market in real time, or none at all.
  static void MayViewMarkets(bool may) {
    UserPrivileges::instance().SetPrivileges("", std::string(128, may ? '1' : '0'), "");
  }
  std::vector<std::string> Menu(const std::vector<int>& selection) {
    qv::channels::InstrumentMenu menu;
    list_.BuildContextMenu(menu, selection);
    std::vector<std::string> captions;
    for (const auto& entry : menu)
      captions.push_back((entry.begin_group ? "|" : "") + entry.caption);
    return captions;
  }

  std::string saved_data_;
  wxFrame* frame_ = nullptr;
  CQvTransactionListCtrl list_;
  std::shared_ptr<SimpleTransactions> set_ = std::make_shared<SimpleTransactions>();
};

TEST_F(TransactionListCtrlTest, RowsComeUnderTheirGroupNewestFirst) {
  ASSERT_EQ(list_.GetModel().row_count(), 2u);
  // Shown without the folder's groups: under "Default", not in no group.
  EXPECT_EQ(widget::cell_value_as_text(list_.GetModel().get_row(0)[th::kGroup]), "Default");
  kit::ReportControl* control = list_.GetControl();
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(control->GetRowCount(), 3);  // the group's caption row and its two rows
  EXPECT_TRUE(control->IsGroupByRow(0));
  EXPECT_EQ(widget::ReportWindowBackend::TopLevelIndex(control->GetRowRecord(1)), 1);  // the sale
  // No code: no summary rows.
  list_.SetCode("");
  EXPECT_FALSE(list_.HasSummaryRows());
}

// A group the user folded stays folded while the quotes change the figures
// its caption row shows.
TEST_F(TransactionListCtrlTest, AFoldedGroupStaysFoldedWhileItsCaptionFollowsThePrice) {
  kit::ReportControl* control = list_.GetControl();
  ASSERT_NE(control, nullptr);
  const auto quote = [&](double price) {
    std::deque<Instrument> records(1);
    records[0].code = "S";
    records[0].last_price = price;
    list_.on_records(records.begin(), records.end(), data_module::kRecordUpdated);
    list_.OnApplyDataChanges();
    list_.OnPaintTick();
  };
  const auto group_cell = [&] {
    return widget::cell_value_as_text(list_.GetModel().get_row(0)[th::kGroup]);
  };
  quote(2.2);
  const std::string first = group_cell();
  ASSERT_NE(first.find("Unrealized Proceeds="), std::string::npos) << first;
  ASSERT_EQ(control->GetRowCount(), 3);
  const wxRect caption_row = control->GetCellRect(0, control->GetShownTreeColumn());
  ASSERT_FALSE(caption_row.IsEmpty());
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetPosition(caption_row.GetPosition() + wxPoint(30, 4));
  down.SetEventObject(control->GetBody());
  control->GetBody()->ProcessWindowEvent(down);
  ASSERT_EQ(control->GetRowCount(), 1);
  for (double price : {2.6, 1.9}) {
    quote(price);
    EXPECT_NE(group_cell(), first);
    EXPECT_EQ(control->GetRowCount(), 1) << group_cell();
  }
  EXPECT_EQ(th::GroupOfCellText(group_cell()), "Default");
}

TEST_F(TransactionListCtrlTest, TheValidatedBoxAndTheMenuFollowTheMarketsTheUserMayView) {
  struct Case {
    const char* what;
    bool may_view;
    int validated_after;  // the buy's, after a tick in its box
    std::vector<std::string> menu_of_buy;
  };
  const Case cases[] = {
      {"a market the user may view", true, 0, {"&Remove", "&Invalidate", "|&Remove &All"}},
      {"a market the user may not view", false, 1, {"&Remove", "|&Remove &All"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_->Modify(th::WithValidation(set_->GetAt(0), true));
    MayViewMarkets(c.may_view);
    EXPECT_EQ(Menu({0}), c.menu_of_buy);
    list_.OnReportCheck(0, th::kValidated);
    EXPECT_EQ(set_->GetAt(0).enabled, c.validated_after);
  }
  MayViewMarkets(true);
  // The sale is not validated: "&Validate" instead; both rows: both.
  EXPECT_EQ(Menu({1}), (std::vector<std::string>{"&Remove", "&Validate", "|&Remove &All"}));
  EXPECT_EQ(Menu({0, 1}).size(), 4u);
  // A tick elsewhere in the row changes nothing.
  const int before = set_->GetAt(1).enabled;
  list_.OnReportCheck(1, th::kNotes);
  EXPECT_EQ(set_->GetAt(1).enabled, before);
}

TEST_F(TransactionListCtrlTest, RemoveAllAsksFirst) {
  {
    kit::ScopedMessageBoxCapture no(wxNO);
    list_.OnContextMenuCommand(th::kRemoveAll, {0});
    ASSERT_EQ(no.Shown().size(), 1u);
    EXPECT_EQ(no.Shown()[0].text, th::kRemoveAllQuestion);
    EXPECT_EQ(no.Shown()[0].caption, "Warning");
  }
  EXPECT_EQ(set_->size(), 2u);
  list_.OnContextMenuCommand(th::kRemove, {1});
  ASSERT_EQ(set_->size(), 1u);
  EXPECT_EQ(set_->GetAt(0).id, 1);
  {
    kit::ScopedMessageBoxCapture yes(wxYES);
    list_.OnContextMenuCommand(th::kRemoveAll, {0});
  }
  EXPECT_EQ(set_->size(), 0u);
  EXPECT_EQ(list_.GetModel().row_count(), 0u);
  // Without a set the menu is empty and the commands do nothing.
  list_.SetTransactions(nullptr, nullptr, {});
  EXPECT_TRUE(Menu({0}).empty());
  list_.OnContextMenuCommand(th::kRemove, {0});
}

}  // namespace
