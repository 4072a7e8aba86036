/*
 * Drives real price-spread windows by feeding records straight into on_records and editing their
 * boxes, then checks the position, the ladder, the alert requests and the broker box. The fixture
 * supplies a resource bundle and a fixed currency, opens windows for one code and collects the
 * alerts they ask for. Model contents can be checked right after a call, while the grid's rows and
 * the end of the subscription need the event loop to run first.
 */
#include "qv_orbisk/listviews/price_spread_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "kit/wx/message_box.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/portfolio/broker_manager.h"
#include "qv_orbisk/portfolio/currency_manager.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using Request = CPriceSpreadDlg::AlertRequest;

class PriceSpreadTest : public ::testing::Test {
 protected:
  static constexpr const char* kCode = "D05.SI";

  void SetUp() override {
    // The code is not cached here: its currency is the market's own.
    CCurrencyManager::instance().SetCurrencyTextSource([](const std::string&) { return "SGD"; });
    // The dialog's layout is loaded from the current bundle; without one Create returns false.
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
  }
  void TearDown() override {
    // The windows go first, and Flush lets pending events finish, while the bundle and the
    // currency source are still set. Their alert callbacks also point at this fixture, so they
    // must not outlive it.
    CPopOutDialog::DestroyAll();
    gui::Flush();
    kit::ResourceBundle::SetCurrent(nullptr);
    CCurrencyManager::instance().SetCurrencyTextSource({});
  }

  CPriceSpreadDlg* Open(std::int64_t held_shares = 0, double held_price = 0, double held_fee = 0) {
    auto* dialog = new CPriceSpreadDlg(kCode, [this](const Request& r) { alerts_.push_back(r); });
    // Set before Create, so that the first filling of the boxes already shows the holding. With
    // the default of 0 shares the window starts without one.
    if (held_shares > 0) dialog->SetHolding(held_shares, held_price, held_fee);
    if (!dialog->Create(nullptr)) {
      // ADD_FAILURE and a null return, because ASSERT macros work only in functions returning
      // void; each test then asserts on the pointer.
      ADD_FAILURE() << "no price-spread window";
      return nullptr;
    }
    dialog->Show();
    return dialog;
  }
  // The record of the code as its monitor gets it.
  static void Price(CPriceSpreadDlg& dialog, double last, int kind = data_module::kRecordUpdated) {
    Instrument record;
    record.code = kCode;
    record.last_price = last;
    // One record exactly: on_records ignores batches of another size.
    const std::deque<Instrument> one(1, record);
    dialog.on_records(one.begin(), one.end(), kind);
  }
  static wxTextCtrl& Box(CPriceSpreadDlg& dialog, int id) {
    return *dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
  }
  static wxComboBox& Rows(CPriceSpreadDlg& dialog) {
    return *dynamic_cast<wxComboBox*>(dialog.FindWindow(CPriceSpreadDlg::kRowCountCombo));
  }
  // Reads the sell prices, column 0, from the model rather than the grid, so no events need to be
  // processed before.
  static std::vector<double> Prices(CPriceSpreadDlg& dialog) {
    std::vector<double> prices;
    const auto& model = dialog.List().GetModel();
    for (std::size_t i = 0; i < model.row_count(); ++i)
      prices.push_back(widget::cell_value_as_double(model.get_row(i)[0]));
    return prices;
  }

  std::vector<Request> alerts_;
};

TEST_F(PriceSpreadTest, TheFirstPriceGivesSixteenRowsOnTheTickLadderAndEndsTheSubscription) {
  CPriceSpreadDlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetPosition().shares, 10000);
  EXPECT_TRUE(dialog->GetTitle().StartsWith("Price Spread - "));
  EXPECT_FALSE(dialog->is_detached());
  // Nothing without a price: a zero last done and a deletion are not prices.
  Price(*dialog, 0);
  Price(*dialog, 2.0, data_module::kRecordDeleted);
  EXPECT_EQ(dialog->List().GetModel().row_count(), 0u);

  Price(*dialog, 2.0);
  EXPECT_DOUBLE_EQ(dialog->GetBasePrice(), 2.0);
  EXPECT_DOUBLE_EQ(dialog->GetPosition().price, 2.0);
  const int market = static_cast<int>(qv::market_of_instrument(kCode));
  std::vector<double> expected;
  // Steps 7 to -8 are 16 rows, the highest price first: seven above the base, the base itself at
  // index 7, and eight below.
  for (int k = 7; k >= -8; --k) expected.push_back(StepPrice(2.0, k, market));
  EXPECT_EQ(Prices(*dialog), expected);
  EXPECT_EQ(Box(*dialog, CPriceSpreadDlg::kQuantityEdit).GetValue(), "10,000");
  // The detaching is queued with CallAfter, so the event loop must run before it can be seen.
  ASSERT_TRUE(gui::RunUntil([&] { return dialog->is_detached(); }));
  // One snapshot: a later price moves nothing.
  Price(*dialog, 3.0);
  ASSERT_TRUE(gui::ShowAndWait(*dialog));
  // The grid takes over the model's rows only while events are processed, hence the wait.
  ASSERT_TRUE(gui::RunUntil([&] { return dialog->List().GetControl()->GetRowCount() == 16; }));
  EXPECT_DOUBLE_EQ(dialog->GetBasePrice(), 2.0);
  EXPECT_FALSE(gui::SaveScreenshot(*dialog, "price_spread").empty());
}

TEST_F(PriceSpreadTest, RowCountsChosenOrTypedStayWithinTheTable) {
  CPriceSpreadDlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  Price(*dialog, 50.0);
  struct Case {
    const char* typed;
    int selection;  // -1: typed
    std::size_t rows;
  } cases[] = {{nullptr, 0, 0}, {nullptr, 1000, 1000}, {"5000", -1, 1000}, {"-3", -1, 0},
               {nullptr, 2, 2}, {"12", -1, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : std::to_string(c.selection));
    // SetValue sends a text event and so recalculates by itself, while SetSelection sends none;
    // the explicit call below covers both.
    if (c.typed) Rows(*dialog).SetValue(c.typed);
    else Rows(*dialog).SetSelection(c.selection);
    ASSERT_TRUE(dialog->Recalculate());
    EXPECT_EQ(dialog->List().GetModel().row_count(), c.rows);
  }
  // Two rows: the base itself and one tick below.
  Rows(*dialog).SetSelection(2);
  ASSERT_TRUE(dialog->Recalculate());
  // The split is the same as for sixteen rows: half at or above the base, half below. With two
  // rows that leaves no price above 50.0.
  EXPECT_EQ(Prices(*dialog), (std::vector<double>{50.0, StepPrice(50.0, -1, 0)}));
}

TEST_F(PriceSpreadTest, AHeldPositionIsKeptUntilItsQuantityOrPriceIsEdited) {
  CPriceSpreadDlg* dialog = Open(500, 1.8, 12.5);
  ASSERT_NE(dialog, nullptr);
  Price(*dialog, 2.0);
  EXPECT_TRUE(dialog->IsHolding());
  EXPECT_EQ(dialog->GetPosition().shares, 500);
  // The market price moves the base to 2.0 but leaves the held price at 1.8.
  EXPECT_DOUBLE_EQ(dialog->GetPosition().price, 1.8);
  EXPECT_DOUBLE_EQ(dialog->GetPosition().fee, 12.5);
  EXPECT_DOUBLE_EQ(dialog->GetBasePrice(), 2.0);
  // 500 * 1.8 is 900, and the held commission makes it 912.5.
  EXPECT_DOUBLE_EQ(dialog->GetTotal(), 500 * 1.8 + 12.5);

  Box(*dialog, CPriceSpreadDlg::kQuantityEdit).SetValue("600");
  // The text event alone ends the holding, before a calculation runs.
  EXPECT_FALSE(dialog->IsHolding());
  ASSERT_TRUE(dialog->Recalculate());
  EXPECT_EQ(dialog->GetPosition().shares, 600);
  // 600 * 1.8 is 1080. The fee is read back instead of being fixed, because a selected broker may
  // now set it.
  EXPECT_DOUBLE_EQ(dialog->GetTotal(), 600 * 1.8 + dialog->GetPosition().fee);
}

TEST_F(PriceSpreadTest, ABoxWithoutANumberStopsTheCalculationAndKeepsTheRows) {
  CPriceSpreadDlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  Price(*dialog, 2.0);
  const std::vector<double> before = Prices(*dialog);
  ASSERT_EQ(before.size(), 16u);
  // Another row count is chosen first: had the calculation gone through, the ladder would shrink
  // from 16 rows to 4.
  Rows(*dialog).SetSelection(4);
  // Answers the message box in place of a user and records it, so it must exist before Recalculate
  // runs.
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  // ChangeValue sends no text event, so the bad text reaches only the explicit Recalculate below.
  Box(*dialog, CPriceSpreadDlg::kPriceEdit).ChangeValue("abc");
  EXPECT_FALSE(dialog->Recalculate());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Please enter a number for Price.");
  EXPECT_EQ(Prices(*dialog), before);
}

TEST_F(PriceSpreadTest, TheAlertButtonFollowsTheFocusedRowAndMakesTheAlert) {
  // Held at the base price without commission: the base row gains exactly 0.
  CPriceSpreadDlg* dialog = Open(1000, 2.0, 0);
  ASSERT_NE(dialog, nullptr);
  Price(*dialog, 2.0);
  wxButton& button = *dialog->AlertButton();
  EXPECT_FALSE(button.IsEnabled());
  EXPECT_EQ(button.GetLabel(), "Select Row to Create Alert");
  dialog->OnCreateAlert();  // no row: nothing
  EXPECT_TRUE(alerts_.empty());

  ASSERT_TRUE(gui::ShowAndWait(*dialog));
  // The rows must be in the grid before one of them can take the focus.
  ASSERT_TRUE(gui::RunUntil([&] { return dialog->List().GetControl()->GetRowCount() == 16; }));
  const auto& table = dialog->GetTable();
  // With 16 rows the base follows seven higher prices, which puts it at index 7; index 15 is the
  // lowest price, eight ticks down.
  constexpr int kBaseRow = 7, kLossRow = 15;
  ASSERT_DOUBLE_EQ(table.GetCell(kBaseRow, PriceSpreadTable::kSellPrice), 2.0);
  ASSERT_DOUBLE_EQ(table.GetCell(kBaseRow, PriceSpreadTable::kGain), 0.0);
  ASSERT_LT(table.GetCell(kLossRow, PriceSpreadTable::kGain), 0.0);

  kit::ReportControl& grid = *dialog->List().GetControl();
  grid.SetFocusedRow(kLossRow);
  // Passes the new focus on to the dialog, which enables and relabels the button.
  dialog->List().NotifyFocusedRow();
  EXPECT_TRUE(button.IsEnabled());
  EXPECT_EQ(button.GetLabel().utf8_string(),
            "Stop Loss at " + format_number(table.GetCell(kLossRow, 0), 3));
  dialog->OnCreateAlert();

  grid.SetFocusedRow(kBaseRow);
  dialog->List().NotifyFocusedRow();
  EXPECT_EQ(button.GetLabel(), "Take Profit at 2.000");
  dialog->OnCreateAlert();
  // Two requests, one for each focused row; the earlier call without a row added none.
  ASSERT_EQ(alerts_.size(), 2u);
  EXPECT_TRUE(alerts_[0].stop_loss);
  EXPECT_EQ(alerts_[0].note, "Stop Loss Alert");
  EXPECT_FALSE(alerts_[1].stop_loss);
  EXPECT_EQ(alerts_[1].code, kCode);
  EXPECT_DOUBLE_EQ(alerts_[1].price, 2.0);
  EXPECT_EQ(alerts_[1].note, "Take Profit Alert");
}

// The broker box holds its longest broker's whole name, not the first
// letters the layout's width leaves ("Lion City Secur").
TEST_F(PriceSpreadTest, TheBrokerBoxShowsItsLongestBrokersWholeName) {
  data_module::BrokerSettingRecord broker;
  broker.id = 91;
  broker.name = "Lion City Securities Holdings";
  broker.country = "SG";
  std::deque<data_module::BrokerSettingRecord> rows{broker};
  // The broker manager is one instance shared by the whole test program, so the record added here
  // is taken out again at the end.
  BrokerManager::GetInstance().on_records(rows.begin(), rows.end(), data_module::kNewRecords);
  CPriceSpreadDlg* dialog = Open();
  ASSERT_TRUE(dialog);
  auto& box = *dynamic_cast<wxComboBox*>(dialog->FindWindow(CPriceSpreadDlg::kBrokerCombo));
  ASSERT_GT(box.GetCount(), 0u);
  // Measures every entry, since the box may hold other brokers besides the one added.
  int widest = 0;
  for (unsigned i = 0; i < box.GetCount(); ++i)
    widest = std::max(widest, box.GetTextExtent(box.GetString(i)).x);
  // GetSizeFromTextSize adds the control's own margins and button to the text width, so the
  // comparison is with the full size of the box.
  EXPECT_GE(box.GetSize().x, box.GetSizeFromTextSize(widest).x);
  gui::SaveScreenshot(*dialog, "price_spread_broker_box");
  BrokerManager::GetInstance().on_records(rows.begin(), rows.end(), data_module::kRecordDeleted);
}

}  // namespace
}  // namespace qv2
