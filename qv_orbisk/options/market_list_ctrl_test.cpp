// The market page's grid: a tick and a typed unit size reach the market of
// the row they were made in; a refused size shows the old one again and is
// reported to the owner.
#include "qv_orbisk/options/options_list_ctrl.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "qv_orbisk/widgets/cell_value.h"
#include "testing/gui/gui_harness.h"

namespace widget {
namespace {

using Markets = qv2::MarketOptionsModel;

class MarketListCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = new wxFrame(nullptr, wxID_ANY, "Markets", wxDefaultPosition, wxSize(420, 320));
    ASSERT_TRUE(grid.Create(window, wxID_ANY, wxDefaultPosition, wxSize(400, 300)));
    grid.on_edit_result = [this](bool taken) { taken_.push_back(taken); };
    markets.Populate();
    ASSERT_TRUE(qv::testing::gui::ShowAndWait(*window));
    ASSERT_TRUE(qv::testing::gui::RunUntil(
        [&] { return View().GetRowCount() == static_cast<int>(markets.Rows().row_count()); }));
  }
  void TearDown() override {
    window->Destroy();
    qv::testing::gui::Flush();
  }
  kit::ReportControl& View() { return *grid.GetControl(); }
  // Begins an edit of the row's unit by typing, replaces the text, commits.
  void EnterUnit(int row, const std::string& text) {
    View().SetFocusedRow(row);
    wxKeyEvent typed(wxEVT_CHAR);
    typed.m_keyCode = typed.m_uniChar = '9';
    View().GetBody()->ProcessWindowEvent(typed);
    auto* editor = dynamic_cast<wxTextCtrl*>(View().GetEditor());
    ASSERT_NE(editor, nullptr);
    editor->SetValue(wxString::FromUTF8(text));
    View().CommitEdit();
  }
  int Unit(int row) const { return markets.Markets()[static_cast<std::size_t>(row)].get_unit(); }

  Markets markets{MarketSettings().get_default_markets()};
  CMarketListCtrl grid{markets};
  wxFrame* window = nullptr;
  std::vector<bool> taken_;
};

TEST_F(MarketListCtrlTest, TicksAndUnitSizesReachTheirMarketsAndBadSizesAreRefused) {
  const bool active = markets.Markets()[1].is_active() == 1;
  EXPECT_TRUE(View().ToggleCheck(1, Markets::kActive));
  EXPECT_EQ(markets.Markets()[1].is_active() == 1, !active);
  EnterUnit(2, "250x");
  EXPECT_EQ(Unit(2), 250);
  ASSERT_TRUE(qv::testing::gui::RunUntil(
      [&] { return View().GetRowRecord(2)->GetCaption(Markets::kUnit) == "250"; }));
  qv::testing::gui::Flush();
  EXPECT_FALSE(qv::testing::gui::SaveScreenshot(*window, "market_list_ctrl").empty());
  const int before = Unit(0);
  for (const char* bad : {"0", "abc", "1e400", "1000001"}) EnterUnit(0, bad);
  EXPECT_EQ(Unit(0), before);
  EXPECT_EQ(taken_, (std::vector<bool>{true, false, false, false, false}));
  ASSERT_TRUE(qv::testing::gui::RunUntil(
      [&] { return View().GetRowRecord(0)->GetCaption(Markets::kUnit) == std::to_string(before); }));
}

}  // namespace
}  // namespace widget
