// The appearance page's water mark and switches, and what its Cancel puts
// back.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <string>

#include "kit/wx/colour_picker.h"
#include "kit/wx/message_box.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/options/options_pages.h"
#include "qv_orbisk/options/options_sheet_fixture.h"
#include "qv_orbisk/session/appearance_manager.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;

class AppearancePageTest : public options_testing::OptionsSheetTest {
 protected:
  void SetUp() override {
    OptionsSheetTest::SetUp();
    reset_theme_colors();
    CAppearanceManagerImpl& look = CAppearanceManagerImpl::instance();
    look.SetWaterMarkContent("Orbisk");
    look.SetWaterMarkTransparency(120);
    look.SetReportHorizontalLine(false);
    look.SetWaterMarkColor(CAppearanceManagerImpl::GetDefaultWaterMarkColor());
  }
  void TearDown() override {
    reset_theme_colors();
    OptionsSheetTest::TearDown();
  }
  static wxTextCtrl& Text(wxWindow& sheet, int id) { return Get<wxTextCtrl>(sheet, id); }
  static void Click(wxCheckBox& box, bool on) {
    box.SetValue(on);
    wxCommandEvent click(wxEVT_CHECKBOX, box.GetId());
    click.SetEventObject(&box);
    click.SetInt(on);
    box.GetEventHandler()->ProcessEvent(click);
  }
};

// Entries out of range are refused as they are typed and the previous value
// stays; the ones within it reach the look at OK.
TEST_F(AppearancePageTest, AThirtyFirstLetterAndTransparency256AreRefusedAsTyped) {
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  ASSERT_TRUE(RunSheet(options_page::kAppearance, [&](COptionsPropShts& sheet) {
    wxTextCtrl& text = Text(sheet, CAppearanceOptions::kWaterMarkText);
    wxTextCtrl& alpha = Text(sheet, CAppearanceOptions::kTransparency);
    EXPECT_EQ(text.GetValue(), "Orbisk");
    EXPECT_EQ(alpha.GetValue(), "120");
    const std::string thirty(30, 'w');
    text.SetValue(thirty);
    EXPECT_TRUE(boxes.Shown().empty());
    text.SetValue(thirty + "x");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "The content of water mark mores than the max number (30) of characters!");
    EXPECT_EQ(text.GetValue(), thirty);
    alpha.SetValue("200");
    alpha.SetValue("256");
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, "The number should be between 0 and 255");
    EXPECT_EQ(alpha.GetValue(), "200");
    alpha.SetValue("-1");
    EXPECT_EQ(boxes.Shown().size(), 3u);
    EXPECT_EQ(alpha.GetValue(), "200");
    // Until OK the look is as it was.
    EXPECT_EQ(CAppearanceManagerImpl::instance().GetWaterMarkTransparency(), 120);
    gui::Flush();
    EXPECT_FALSE(gui::SaveScreenshot(sheet, "options_appearance").empty());
    Press(sheet, wxID_OK);
  }));
  EXPECT_EQ(CAppearanceManagerImpl::instance().GetWaterMarkContent(), std::string(30, 'w'));
  EXPECT_EQ(CAppearanceManagerImpl::instance().GetWaterMarkTransparency(), 200);
}

// Cancel after a switch and a colour change brings the former look back;
// the water-mark colour, applied when chosen, stays.
TEST_F(AppearancePageTest, CancelPutsTheLookBackButKeepsTheWaterMarkColour) {
  const wxColour chosen(200, 10, 10);
  EXPECT_FALSE(RunSheet(options_page::kAppearance, [&](COptionsPropShts& sheet) {
    Click(Get<wxCheckBox>(sheet, CAppearanceOptions::kHorizontalLines), true);
    get_theme_color(5) = 0x123456;
    auto& picker = Get<kit::ColourPicker>(sheet, CAppearanceOptions::kWaterMarkColour);
    EXPECT_EQ(picker.GetDefaultColour(),
              colorref_to_colour(CAppearanceManagerImpl::GetDefaultWaterMarkColor()));
    picker.SetColour(chosen);
    if (picker.on_changed) picker.on_changed(chosen);
    Text(sheet, CAppearanceOptions::kWaterMarkText).SetValue("typed");
    Press(sheet, wxID_CANCEL);
  }));
  const CAppearanceManagerImpl& look = CAppearanceManagerImpl::instance();
  EXPECT_FALSE(look.IsReportHorizontalLine());
  EXPECT_EQ(get_theme_color(5), get_default_theme_color(5));
  EXPECT_EQ(look.GetWaterMarkContent(), "Orbisk");
  EXPECT_EQ(look.GetWaterMarkColor(), colour_to_colorref(chosen));

  ASSERT_TRUE(RunSheet(options_page::kAppearance, [&](COptionsPropShts& sheet) {
    Click(Get<wxCheckBox>(sheet, CAppearanceOptions::kHorizontalLines), true);
    Press(sheet, wxID_OK);
  }));
  EXPECT_TRUE(look.IsReportHorizontalLine());
}

}  // namespace
}  // namespace qv2
