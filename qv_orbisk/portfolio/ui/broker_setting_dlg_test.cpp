/*
 * Checks the broker settings dialog on real windows built from the resource bundle. One test
 * builds it for three broker kinds, unlocked and locked, and compares the controls with the form.
 * The other opens it through ShowSettingDialog and drives it from a second callback while the
 * modal loop runs. The fixture sets the current bundle before each test, because Create fails
 * without one, and clears it afterwards.
 */
#include "qv_orbisk/portfolio/ui/broker_setting_dlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/textctrl.h>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/portfolio/broker_base.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using F = BrokerSettingForm;

class BrokerSettingDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
  }
  void TearDown() override {
    // The installed function outlives a test, so it is cleared here; pending window work is
    // flushed before the bundle goes.
    SetBrokerSettingDialog({});
    gui::Flush();
    kit::ResourceBundle::SetCurrent(nullptr);
  }
  static wxTextCtrl* Edit(wxWindow& dialog, int id) {
    return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
  }
};

TEST_F(BrokerSettingDlgTest, EachKindsLayoutShowsItsFieldsTheButtonAndTheLock) {
  struct Case {
    std::shared_ptr<CBrokerBase> broker;
    int lock;
    std::vector<int> absent;
  };
  // Each kind comes with the flag that locks its name and the controls its layout must not have.
  // The locking flag differs: kNameLocked for Bursa, kFeatured for the other two.
  const std::vector<Case> cases = {
      {std::make_shared<SGXBrokerBase>(), broker_flags::kFeatured, {F::kStampDutyRate}},
      {std::make_shared<BursaBrokerBase>(), broker_flags::kNameLocked, {F::kAccessFeeRate}},
      {std::make_shared<OverseasBrokerBase>(),
       broker_flags::kFeatured,
       {F::kGstRate, F::kClearingFeeRate}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.broker->GetCountry());
    for (const bool locked : {false, true}) {
      // The flags must be set before Create, which asks the form once whether to disable the name.
      c.broker->SetFlags(locked ? c.lock : broker_flags::kDefault);
      CBrokerSettingDlg dialog(*c.broker);
      ASSERT_TRUE(dialog.Create(nullptr));
      for (const F::Field& field : dialog.form().Fields()) {
        wxTextCtrl* edit = Edit(dialog, field.control);
        ASSERT_NE(edit, nullptr) << field.control;
        EXPECT_EQ(edit->GetValue().utf8_string(), dialog.form().Text(field.control));
      }
      for (int id : c.absent) EXPECT_EQ(dialog.FindWindow(id), nullptr) << id;
      EXPECT_EQ(Edit(dialog, F::kName)->IsEnabled(), !locked);
      wxWindow* button = dialog.FindWindow(CBrokerSettingDlg::kInfoButtonId);
      ASSERT_NE(button, nullptr);
      // The button is a child of the placeholder and does not replace it, so both ids can be
      // found.
      EXPECT_EQ(button->GetParent(), dialog.FindWindow(F::kInfoButton));
      EXPECT_TRUE(dialog.info_button().tooltip.HasWindow());
      EXPECT_TRUE(dialog.info_button().GetBitmap().IsOk());
    }
  }
}

// The broker's own "Settings..." runs the dialog modally: a rate that is no
// number is named in the "Error" box and leaves the broker and the dialog as
// they were; once it is a number, OK stores it as a fraction.
TEST_F(BrokerSettingDlgTest, OkRefusesTextInARateAndStoresOnlyAWholeValidForm) {
  InstallBrokerSettingDialog();
  SGXBrokerBase broker("Lion City");
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  bool still_open = false, unchanged = false;
  const int result = gui::RunModal(
      [&] { return broker.ShowSettingDialog() ? wxID_OK : wxID_CANCEL; },
      [&] {
        auto* dialog = gui::WaitForModal<CBrokerSettingDlg>();
        ASSERT_NE(dialog, nullptr);
        // The stored fraction appears in percent: 0.00275 * 100 = 0.275.
        EXPECT_EQ(Edit(*dialog, F::kCommissionRate)->GetValue(), "0.275");
        Edit(*dialog, F::kCommissionRate)->SetValue("0.3");
        // Name and commission are valid while GST is not, so storing field by field would show up
        // in the unchanged check.
        Edit(*dialog, F::kName)->SetValue("Renamed");
        Edit(*dialog, F::kGstRate)->SetValue("abc");
        ASSERT_TRUE(gui::PressButton(*dialog, wxID_OK));
        // Taken between the two presses, because the second one closes the dialog and changes the
        // broker.
        still_open = dialog->IsShown() && dialog->IsModal();
        unchanged = broker.GetName() == "Lion City" && broker.commission_rate == 0.00275;
        Edit(*dialog, F::kGstRate)->SetValue("8");
        ASSERT_TRUE(gui::PressButton(*dialog, wxID_OK));
      });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_TRUE(still_open);
  EXPECT_TRUE(unchanged);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, F::kNotANumberText);
  EXPECT_EQ(boxes.Shown()[0].caption, "Error");
  EXPECT_EQ(broker.GetName(), "Renamed");
  // Percent goes back to a fraction: 0.3 becomes 0.003 and 8 becomes 0.08.
  EXPECT_DOUBLE_EQ(broker.commission_rate, 0.003);
  EXPECT_DOUBLE_EQ(broker.gst_rate, 0.08);

  // Cancel: nothing changes.
  const int cancelled =
      gui::RunModal([&] { return broker.ShowSettingDialog() ? wxID_OK : wxID_CANCEL; },
                    [&] {
                      auto* dialog = gui::WaitForModal<CBrokerSettingDlg>();
                      ASSERT_NE(dialog, nullptr);
                      // The entry is valid, so an unchanged rate proves that Cancel applied
                      // nothing.
                      Edit(*dialog, F::kCommissionRate)->SetValue("1");
                      ASSERT_TRUE(gui::PressButton(*dialog, wxID_CANCEL));
                    });
  EXPECT_EQ(cancelled, wxID_CANCEL);
  EXPECT_DOUBLE_EQ(broker.commission_rate, 0.003);
}

}  // namespace
}  // namespace qv2
