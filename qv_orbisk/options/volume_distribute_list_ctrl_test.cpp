// The volume-distribution page's grid: thresholds typed from the keyboard
// reach the row they were begun in, the ten built-in rows keep their
// currency whatever repopulates them, and the currency drop-down offers the
// currencies without a row as they are after each add, remove and pick.
#include "qv_orbisk/options/options_list_ctrl.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "testing/gui/gui_harness.h"

namespace widget {
namespace {

using Bands = qv2::VolumeDistributeOptionsModel;
namespace gui = qv::testing::gui;

struct VolumeDistributeListCtrlTest : ::testing::Test {
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Bands", wxDefaultPosition, wxSize(520, 360));
    ASSERT_TRUE(list.Create(frame, wxID_ANY, wxDefaultPosition, wxSize(500, 340)));
    list.on_outcome = [this](const Bands::Outcome& outcome) { outcomes.push_back(outcome); };
    model.Populate();
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    ASSERT_TRUE(gui::RunUntil([&] { return Control().GetRowCount() == 10; }));
  }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  kit::ReportControl& Control() { return *list.GetControl(); }
  std::string Shown(int row, int item) { return Control().GetRowRecord(row)->GetCaption(item); }
  // A threshold typed into a row from the keyboard: the row focused, the
  // column clicked last elsewhere, then F2 and Enter.
  void Type(int row, int item, const std::string& text) {
    Control().SetFocusedRow(row);
    ASSERT_TRUE(Control().EditCell(row, item));
    auto* box = dynamic_cast<wxTextCtrl*>(Control().GetEditor());
    ASSERT_NE(box, nullptr);
    box->SetValue(wxString::FromUTF8(text));
    Control().CommitEdit();
  }
  // The currency drop-down of a row, as the user opens it.
  wxChoice* OpenCurrency(int row) {
    if (!Control().EditCell(row, Bands::kCurrency)) return nullptr;
    return dynamic_cast<wxChoice*>(Control().GetEditor());
  }
  void Pick(wxChoice& choice, const std::string& code) {
    const int index = choice.FindString(code);
    ASSERT_NE(index, wxNOT_FOUND) << code;
    choice.SetSelection(index);
    wxCommandEvent picked(wxEVT_CHOICE, choice.GetId());
    picked.SetInt(index);
    picked.SetEventObject(&choice);
    choice.ProcessWindowEvent(picked);
  }

  // A first run's rows, before the page's model is made.
  static CVolumeDistributeManager& FirstRun(CVolumeDistributeManager& manager) {
    manager.SetItems(manager.DefaultItems());
    return manager;
  }

  CVolumeDistributeManager manager;
  Bands model{FirstRun(manager)};
  CVolumeDistributeListCtrl list{model};
  wxFrame* frame = nullptr;
  std::vector<Bands::Outcome> outcomes;
};

TEST_F(VolumeDistributeListCtrlTest, ThresholdsReachTheirRowAndRefusalsSayWhy) {
  Type(3, Bands::kValue3, "50000.5");  // IDR's 300,000,000 lowered past its Value2
  Type(1, Bands::kValue3, "50000.5");
  EXPECT_EQ(manager.GetItems()[1].Value3(), 50000.5);
  EXPECT_EQ(manager.GetItems()[3].Value3(), 300000000.0);
  Type(2, Bands::kValue1, "20,000");  // the shown text, edited
  EXPECT_EQ(manager.GetItems()[2].Value1(), 20000.0);
  Type(0, Bands::kValue1, "abc");
  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_EQ(outcomes[0].box, Bands::kValue3Order);
  EXPECT_TRUE(outcomes[1].changed);
  EXPECT_TRUE(outcomes[2].changed);
  EXPECT_EQ(outcomes[3].note, Bands::kValueNote);
  EXPECT_EQ(manager.GetItems()[0].Value1(), 15000.0);
  ASSERT_TRUE(gui::RunUntil([&] { return Shown(2, Bands::kValue1) == "20,000"; }));
  EXPECT_EQ(Shown(0, Bands::kValue1), "15,000");
  EXPECT_EQ(Control().GetFocusedRow(), 0);
}

TEST_F(VolumeDistributeListCtrlTest, BuiltInCurrenciesStayAndTheDropDownFollowsTheRows) {
  for (int row : {0, 9}) EXPECT_EQ(OpenCurrency(row), nullptr) << row;
  model.AddCurrency();  // CAD
  model.AddCurrency();  // DKK
  list.RefreshChoices();
  ASSERT_TRUE(gui::RunUntil([&] { return Control().GetRowCount() == 12; }));
  wxChoice* choice = OpenCurrency(10);
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->GetString(0), "FPF");
  EXPECT_EQ(choice->FindString("CAD"), wxNOT_FOUND);
  Pick(*choice, "NOK");
  EXPECT_EQ(manager.GetItems()[10].GetCurrency().second, "NOK");
  ASSERT_TRUE(gui::RunUntil([&] { return Shown(10, Bands::kCurrency) == "NOK"; }));
  // CAD is free again, offered last; NOK is taken.
  choice = OpenCurrency(11);
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->GetString(choice->GetCount() - 1), "CAD");
  EXPECT_EQ(choice->FindString("NOK"), wxNOT_FOUND);
  Control().CancelEdit();
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*frame, "volume_distribute_list_ctrl").empty());
  // Restored and repopulated, the built-in rows are still shut.
  model.RestoreDefaults();
  list.RefreshChoices();
  ASSERT_TRUE(gui::RunUntil([&] { return Control().GetRowCount() == 10; }));
  for (int row : {0, 5, 9}) EXPECT_EQ(OpenCurrency(row), nullptr) << row;
  EXPECT_TRUE(outcomes.size() == 1u && outcomes[0].changed);
}

}  // namespace
}  // namespace widget
