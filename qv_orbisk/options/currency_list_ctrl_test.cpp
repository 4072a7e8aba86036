// The currency page's grid: rates typed into it from the keyboard reach the
// entry of the row the edit was begun in, a refused one shows the old rate
// again and is reported to the owner.
#include "qv_orbisk/options/options_list_ctrl.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/options/stored_rates_fixture.h"
#include "testing/gui/gui_harness.h"

namespace widget {
namespace {

using Model = qv2::CurrencyOptionsModel;
namespace gui = qv::testing::gui;

// A grid over USD and MYR rates in a frame, the owner's results recorded.
struct CurrencyListCtrlTest : ::testing::Test {
  void SetUp() override {
    qv2::options_testing::StoreRates(manager, qv2::options_testing::UsdSgdMyrRates());
    frame = new wxFrame(nullptr, wxID_ANY, "Rates", wxDefaultPosition, wxSize(420, 240));
    ASSERT_TRUE(list.Create(frame, wxID_ANY, wxDefaultPosition, wxSize(400, 200)));
    list.on_edit_result = [this](bool taken) { results.push_back(taken); };
    model.Populate();
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    ASSERT_TRUE(gui::RunUntil([&] { return Control().GetRowCount() == 2; }));
  }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  kit::ReportControl& Control() { return *list.GetControl(); }
  std::string Shown(int row) { return Control().GetRowRecord(row)->GetCaption(Model::kRate); }
  // Types `text` into the focused row's rate, as F2 then Enter would.
  void TypeRate(int row, const std::string& text) {
    Control().SetFocusedRow(row);
    wxKeyEvent f2(wxEVT_KEY_DOWN);
    f2.m_keyCode = WXK_F2;
    Control().GetBody()->ProcessWindowEvent(f2);
    auto* box = dynamic_cast<wxTextCtrl*>(Control().GetEditor());
    ASSERT_NE(box, nullptr);
    box->SetValue(wxString::FromUTF8(text));
    Control().CommitEdit();
  }

  CCurrencyManager manager;
  Model model{manager};
  CCurrencyListCtrl list{model};
  wxFrame* frame = nullptr;
  std::vector<bool> results;
};

TEST_F(CurrencyListCtrlTest, ATypedRateReachesItsEntryAndBadOnesShowTheOldRate) {
  EXPECT_EQ(Shown(1), "0.3000");
  TypeRate(1, "1.2345678");  // MYR, behind the hidden SGD entry
  EXPECT_DOUBLE_EQ(manager.GetStoredRates()[2].rate, 1.2345678);
  EXPECT_DOUBLE_EQ(manager.GetStoredRates()[0].rate, 1.35);
  ASSERT_TRUE(gui::RunUntil([&] { return Shown(1) == "1.2346"; }));
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*frame, "currency_list_ctrl").empty());
  for (const char* bad : {"0", "-1", "abc", "1e400"}) TypeRate(0, bad);
  EXPECT_DOUBLE_EQ(manager.GetStoredRates()[0].rate, 1.35);
  EXPECT_EQ(results, (std::vector<bool>{true, false, false, false, false}));
  EXPECT_EQ(Shown(0), "1.3500");
  EXPECT_EQ(Control().GetFocusedRow(), 0);
}

}  // namespace
}  // namespace widget
