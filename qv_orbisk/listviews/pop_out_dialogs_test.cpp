/*
 * Runs the two market-activity pop-outs as real windows, opened through the same functions as the
 * main frame's commands. Records are handed straight to a window's grid, the filter box and radio
 * buttons are then worked through their events, and the row codes left in the model show what
 * passed. Subscription counts are read from the shared data mediator, so the tests compare them
 * with the count at their start. Windows are deleted some time after they are closed, so checks on
 * what a destructor does wait for that first.
 */
#include "qv_orbisk/listviews/pop_out_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/widgets/ui/csv_reader_fixture.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using data_module::BuyInOfferRecord;
using data_module::TimeSalesRecord;
using Codes = std::vector<std::string>;

// The tests tell deals apart by code, name and type; price, volume and time are the same for all.
TimeSalesRecord Deal(const std::string& code, const std::string& name, int type,
                     const std::string& remark = "") {
  TimeSalesRecord d;
  d.code = code;
  d.name = name;
  d.type = type;
  d.price = 2.5;
  d.volume = 100;
  d.time = 1'765'000'000;
  d.description = remark;
  return d;
}

// The two automatic volumes decide whether the list shows an offer and whether it survives the
// offers-only choice.
BuyInOfferRecord Offer(const std::string& code, const std::string& name, double auto_offer,
                       double auto_done) {
  BuyInOfferRecord o;
  o.code = code;
  o.name = name;
  o.price = 1.25;
  o.time = 1'765'000'000;
  o.auto_volume_offer = auto_offer;
  o.auto_volume_done = auto_done;
  return o;
}

Codes RowCodes(const widget::ReportDataModel& model) {
  Codes codes;
  // Column 0 holds the code in both lists, so one helper serves both models.
  for (std::size_t i = 0; i < model.row_count(); ++i)
    codes.push_back(widget::cell_value_as_text(model.get_row(i)[0]));
  return codes;
}

// Types into the filter box as the user does: one change a keystroke.
void Type(wxWindow& dialog, const std::string& text) {
  auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDealPopOutDialog::kFilterEdit));
  ASSERT_NE(edit, nullptr);
  // SetValue sends a text event, which ChangeValue would not, so the dialog's filter handler runs
  // before this returns.
  edit->SetValue(wxString::FromUTF8(text));
}

void Pick(wxWindow& dialog, int id) {
  auto* radio = dynamic_cast<wxRadioButton*>(dialog.FindWindow(id));
  ASSERT_NE(radio, nullptr);
  radio->SetValue(true);
  // Setting a radio button from code sends no event, so the click is made and processed by hand to
  // reach the dialog's handler.
  wxCommandEvent click(wxEVT_RADIOBUTTON, id);
  click.SetEventObject(radio);
  radio->GetEventHandler()->ProcessEvent(click);
}

class PopOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialogs load their layout from the current bundle; without one Create fails and the show
    // functions return null.
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
  }
  void TearDown() override {
    gui::Flush();
    kit::ResourceBundle::SetCurrent(nullptr);
  }
  static std::size_t DealSubscriptions() {
    return CDataMediator::instance().reference_engines().direct_deal.registration_count();
  }
  static std::size_t OfferSubscriptions() {
    return CDataMediator::instance().reference_engines().buy_in.registration_count();
  }
};

TEST_F(PopOutTest, EachCommandOpensOneMoreDirectDealWindowWithItsOwnSubscription) {
  const std::size_t before = DealSubscriptions();
  CDirectDealDlg* first = show_direct_deal_dialog(nullptr);
  CDirectDealDlg* second = show_direct_deal_dialog(nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(first->IsShown());
  EXPECT_EQ(first->GetParent(), nullptr);
  EXPECT_EQ(DealSubscriptions(), before + 2);
  EXPECT_EQ(first->Grid().code(), "ALL.MY");

  // The weak reference turns null when the window is deleted. Close only asks for the deletion, so
  // the subscription count is checked after the wait.
  wxWeakRef<CDirectDealDlg> closed(first);
  first->Close();
  ASSERT_TRUE(gui::RunUntil([&] { return !closed; }));
  EXPECT_EQ(DealSubscriptions(), before + 1);
  EXPECT_TRUE(second->IsShown());
  // The main frame going ends every pop-out at once, a closed one waiting
  // for its deletion too.
  ASSERT_NE(show_buying_in_dialog(nullptr), nullptr);
  second->Close();
  // One window is the buying-in dialog just opened, the other is the second deal window, closed
  // but not yet deleted because no events have run since.
  EXPECT_EQ(CPopOutDialog::OpenCount(), 2u);
  CPopOutDialog::DestroyAll();
  EXPECT_EQ(CPopOutDialog::OpenCount(), 0u);
  EXPECT_EQ(DealSubscriptions(), before);
  gui::Flush();
}

TEST_F(PopOutTest, DirectDealsFilterPerKeystrokeAndByType) {
  CDirectDealDlg* dialog = show_direct_deal_dialog(nullptr);
  ASSERT_NE(dialog, nullptr);
  // Choice 4 is the index of the last radio button, the one for all types.
  EXPECT_EQ(dialog->GetChoice(), 4);
  const std::deque<TimeSalesRecord> deals = {
      Deal("1155.MY", "MAYBANK", 10, "Crossing"), Deal("1023.MY", "CIMB", 11),
      Deal("5347.MY", "TENAGA", 12), Deal("6888.MY", "AXIATA", 13)};
  dialog->Grid().on_records(deals.begin(), deals.end(), data_module::kCompleteSet);
  const auto& model = dialog->Grid().GetModel();
  EXPECT_EQ(model.row_count(), 4u);  // every type at first
  ASSERT_TRUE(gui::ShowAndWait(*dialog));
  // The model already has its rows after on_records, but the control is given time to catch up
  // before the screenshot.
  ASSERT_TRUE(gui::RunUntil([&] { return dialog->Grid().GetControl()->GetRowCount() == 4; }));
  EXPECT_FALSE(gui::SaveScreenshot(*dialog, "direct_deals").empty());

  // "B" is found in MAYBANK and CIMB; "Ba" leaves only MAYBANK, which also shows that case is
  // ignored.
  Type(*dialog, "B");
  EXPECT_EQ(RowCodes(model), (Codes{"1155.MY", "1023.MY"}));
  Type(*dialog, "Ba");
  EXPECT_EQ(RowCodes(model), (Codes{"1155.MY"}));
  // The filter is emptied first so that the type choice alone decides the next result.
  Type(*dialog, "");
  Pick(*dialog, CDirectDealDlg::kChoiceIds[0]);
  EXPECT_EQ(RowCodes(model), (Codes{"1155.MY"}));  // type 10 alone
  Pick(*dialog, CDirectDealDlg::kChoiceIds[4]);
  EXPECT_EQ(model.row_count(), 4u);

  // The export proposes the title and writes what the grid shows.
  const std::filesystem::path folder = qv::testing::MakeTempFolder("direct-deal-export");
  std::string proposed;
  // The chooser holds references to this test's locals, so it must not be called after the test
  // ends; the dialog is destroyed below.
  dialog->SetFileChooser([&](const std::string& name) -> std::optional<std::string> {
    proposed = name;
    return (folder / "deals.csv").string();
  });
  gui::Flush();
  EXPECT_TRUE(dialog->OnExport());
  EXPECT_EQ(proposed, dialog->GetTitle().utf8_string());
  const auto rows = widget::testing::ReadCsvWithPython(folder / "deals.csv");
  std::filesystem::remove_all(folder);
  // The folder and the dialog are cleaned up before the skip, which returns from the test at once.
  dialog->Destroy();
  if (!rows) GTEST_SKIP() << "python3 is not available";
  // One header row and the four deals, since the filter is empty and all types are chosen again.
  ASSERT_EQ(rows->size(), 5u);
  const auto& header = (*rows)[0];
  EXPECT_NE(std::find(header.begin(), header.end(), "Stock Name"), header.end());
  EXPECT_NE(std::find(header.begin(), header.end(), "Remark"), header.end());
}

TEST_F(PopOutTest, BuyingInStartsWithAllOffersAndUnsubscribesWhenClosed) {
  const std::size_t before = OfferSubscriptions();
  CBuyingInDlg* dialog = show_buying_in_dialog(nullptr);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsSubscribed());
  EXPECT_EQ(OfferSubscriptions(), before + 1);
  EXPECT_EQ(dialog->GetChoice(), 1);
  // Alpha has only a done volume, Beta only an offered one, and Zero neither, so Zero is left out
  // even when all offers are shown.
  const std::deque<BuyInOfferRecord> offers = {Offer("A.MY", "Alpha", 0, 500),
                                                Offer("B.MY", "Beta", 200, 0),
                                                Offer("Z.MY", "Zero", 0, 0)};
  dialog->Grid().on_records(offers.begin(), offers.end(), data_module::kNewRecords);
  const auto& model = dialog->Grid().GetModel();
  EXPECT_EQ(RowCodes(model), (Codes{"A.MY", "B.MY"}));
  // Choice 0 keeps offers with an offered volume: Beta with 200 stays, Alpha with 0 goes.
  Pick(*dialog, CBuyingInDlg::kChoiceIds[0]);  // offers only
  EXPECT_EQ(RowCodes(model), (Codes{"B.MY"}));
  ASSERT_TRUE(gui::ShowAndWait(*dialog));
  ASSERT_TRUE(gui::RunUntil([&] { return dialog->Grid().GetControl()->GetRowCount() == 1; }));
  EXPECT_FALSE(gui::SaveScreenshot(*dialog, "buying_in_offers_only").empty());
  // Back to all offers first, as Alpha would otherwise stay hidden whatever the filter text.
  Pick(*dialog, CBuyingInDlg::kChoiceIds[1]);
  Type(*dialog, "ALP");
  EXPECT_EQ(RowCodes(model), (Codes{"A.MY"}));
  wxWeakRef<CBuyingInDlg> closed(dialog);
  dialog->Close();
  // The destructor is what unsubscribes, so the count returns to its start only once the window is
  // deleted.
  ASSERT_TRUE(gui::RunUntil([&] { return !closed; }));
  EXPECT_EQ(OfferSubscriptions(), before);
}

}  // namespace
}  // namespace qv2
