// The appearance page's water mark and switches, and what its Cancel puts
// back.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/fontdata.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/wx/colour_picker.h"
#include "kit/wx/message_box.h"
#include "kit/wx/screen_picture.h"
#include "qv_orbisk/common/ui/auto_font.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/options/appearance_options_page.h"
#include "qv_orbisk/options/color_setting_dlg.h"
#include "qv_orbisk/options/options_sheet_fixture.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/session/ui/appearance_refresh.h"
#include "qv_orbisk/widgets/ui/counter_list.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"
#include "testing/temp_folder.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;

class AppearancePageTest : public options_testing::OptionsSheetTest {
 protected:
  void SetUp() override {
    OptionsSheetTest::SetUp();
    home_.emplace();
    // As the program does at start: built-in looks from the bundle, and a
    // change of look reaches every window.
    InstallBundleTemplateResources();
    InstallAppearanceRefresher();
    reset_theme_colors();
    CAppearanceManagerImpl& look = CAppearanceManagerImpl::instance();
    look.SetWaterMarkContent("Orbisk");
    look.SetWaterMarkTransparency(120);
    look.SetReportHorizontalLine(false);
    look.SetWaterMarkColor(CAppearanceManagerImpl::GetDefaultWaterMarkColor());
  }
  void TearDown() override {
    for (wxFrame* frame : watched_) frame->Destroy();
    gui::Flush();
    CAppearanceManagerImpl::SetWindowRefresher({});
    SetTemplateResourceReader({});
    SetTemplateDialogHooks({});
    SetFontChooser({});
    reset_theme_colors();
    CAppearanceManagerImpl::instance().SetCustomFont(CAppearanceManagerImpl::kDefaultCustomFont);
    ApplyCustomReportFont();
    home_.reset();
    OptionsSheetTest::TearDown();
  }
  // A stock list in a window of its own at the right of the screen, clear of
  // the sheet, drawn in the colours of the table.
  widget::CCounterList& Watch(int slot) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Stock Listings", wxPoint(1300, 40 + 380 * slot),
                              wxSize(260, 340));
    auto* list = new widget::CCounterList();
    EXPECT_TRUE(list->Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(240, 320)));
    watched_.push_back(frame);
    EXPECT_TRUE(gui::ShowAndWait(*frame));
    return *list;
  }
  // The colour the display shows low in the list's empty body.
  static wxColour Pixel(widget::CCounterList& list) {
    wxWindow* body = list.GetReport().GetControl()->GetBody();
    const wxRect r = body->GetScreenRect();
    const wxImage image =
        kit::ReadScreenArea(wxRect(r.x + r.width / 2, r.y + r.height * 3 / 4, 1, 1));
    if (!image.IsOk()) return wxNullColour;
    return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
  }
  // Waits until the list shows the colour of the table's entry.
  static bool Shows(widget::CCounterList& list, ThemeColor colour) {
    return gui::RunUntil([&] { return Pixel(list) == colorref_to_colour(colour); });
  }
  static void ChooseInList(wxWindow& sheet, const std::string& name) {
    auto& list = Get<wxListBox>(sheet, CAppearanceOptions::kTemplateList);
    const int index = list.FindString(wxString::FromUTF8(name), true);
    ASSERT_NE(index, wxNOT_FOUND) << name;
    // A click on the look, then the selection it makes.
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(&list);
    list.GetEventHandler()->ProcessEvent(click);
    list.SetSelection(index);
    wxCommandEvent pick(wxEVT_LISTBOX, list.GetId());
    pick.SetEventObject(&list);
    pick.SetInt(index);
    list.GetEventHandler()->ProcessEvent(pick);
  }
  static std::vector<std::string> Listed(wxWindow& sheet) {
    std::vector<std::string> names;
    auto& list = Get<wxListBox>(sheet, CAppearanceOptions::kTemplateList);
    for (unsigned i = 0; i < list.GetCount(); ++i) names.push_back(list.GetString(i).utf8_string());
    return names;
  }
  // The Black look's odd-row background, which the empty body shows.
  static constexpr ThemeColor kBlackOddRows = 0x000000;
  std::optional<qv::testing::ScopedTempHome> home_;
  std::vector<wxFrame*> watched_;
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

// Cancel after a switch and a colour change brings the former look back,
// the water-mark colour shown when chosen among it.
TEST_F(AppearancePageTest, CancelPutsTheLookBackWithTheWaterMarkColour) {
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
  EXPECT_EQ(look.GetWaterMarkColor(), CAppearanceManagerImpl::GetDefaultWaterMarkColor());

  ASSERT_TRUE(RunSheet(options_page::kAppearance, [&](COptionsPropShts& sheet) {
    Click(Get<wxCheckBox>(sheet, CAppearanceOptions::kHorizontalLines), true);
    Press(sheet, wxID_OK);
  }));
  EXPECT_TRUE(look.IsReportHorizontalLine());
}

// The list holds the built-in looks in their order, then the user's own;
// each built-in one can be read, the first being the program's defaults.
TEST_F(AppearancePageTest, TheBuiltInLooksComeFirstAndEachOneLoads) {
  std::vector<std::string> expected;
  for (const auto& t : CAppearanceOptions::BuiltInTemplates()) expected.push_back(t.name);
  EXPECT_EQ(expected.front(), "Default [no skin]");
  EXPECT_EQ(expected.size(), 7u);
  EXPECT_FALSE(RunSheet(options_page::kAppearance, [&](COptionsPropShts& sheet) {
    EXPECT_EQ(Listed(sheet), expected);
    auto* page = dynamic_cast<CAppearanceOptions*>(sheet.GetPages().front());
    ASSERT_NE(page, nullptr);
    for (int i = static_cast<int>(expected.size()) - 1; i >= 0; --i) {
      SCOPED_TRACE(expected[static_cast<std::size_t>(i)]);
      EXPECT_TRUE(page->ChooseTemplate(i));
      EXPECT_FALSE(page->Templates().items[static_cast<std::size_t>(i)]->HasPermission(
          CTemplateItem::kSave));
      bool defaults = true;
      for (int n = 1; n <= 21; ++n) defaults = defaults && get_theme_color(n) == get_default_theme_color(n);
      EXPECT_EQ(defaults, i == 0);
    }
    for (int n = 1; n <= 21; ++n) EXPECT_EQ(get_theme_color(n), get_default_theme_color(n)) << n;
    EXPECT_FALSE(page->ChooseTemplate(99));
    Press(sheet, wxID_CANCEL);
  }));
}

// A look chosen in the list shows in every window at once; Cancel brings
// the former colours back, as the windows show them.
TEST_F(AppearancePageTest, CancelAfterATemplateChoiceRestoresTheColours) {
  widget::CCounterList& list = Watch(0);
  ASSERT_TRUE(Shows(list, get_default_theme_color(4)));
  get_theme_color(5) = 0x123456;  // a colour of the user's own, as found
  EXPECT_FALSE(RunSheet(options_page::kAppearance, [&](COptionsPropShts& sheet) {
    Click(Get<wxCheckBox>(sheet, CAppearanceOptions::kVerticalLines), false);
    ChooseInList(sheet, "Black Theme");
    EXPECT_EQ(get_theme_color(4), kBlackOddRows);
    EXPECT_TRUE(Shows(list, kBlackOddRows));
    // The switches show the look's values.
    EXPECT_TRUE(Get<wxCheckBox>(sheet, CAppearanceOptions::kVerticalLines).GetValue());
    EXPECT_TRUE(sheet.FindWindow(wxID_APPLY)->IsEnabled());
    gui::SaveScreenshot(*watched_.front(), "options_appearance_black_look");
    Press(sheet, wxID_CANCEL);
  }));
  EXPECT_EQ(get_theme_color(4), get_default_theme_color(4));
  EXPECT_EQ(get_theme_color(5), 0x123456u);
  EXPECT_TRUE(Shows(list, get_default_theme_color(4)));

  // With OK the look stays, in the windows and in the settings file.
  ASSERT_TRUE(RunSheet(options_page::kAppearance, [&](COptionsPropShts& sheet) {
    ChooseInList(sheet, "Black Theme");
    Press(sheet, wxID_OK);
  }));
  EXPECT_TRUE(Shows(list, kBlackOddRows));
  EXPECT_NE(FileText().find("bk_color_odd=0"), std::string::npos);
}

// The colour settings' OK reaches every window, not just the one the sheet
// was opened from.
TEST_F(AppearancePageTest, TheColourSettingsOkRefreshesAllWindows) {
  widget::CCounterList& first = Watch(0);
  widget::CCounterList& second = Watch(1);
  const wxColour chosen(30, 60, 90);
  ASSERT_TRUE(RunSheet(options_page::kAppearance, [&](COptionsPropShts& sheet) {
    wxTheApp->CallAfter([&] {
      auto* dialog = gui::WaitForModal<CColorSettingDlg>();
      ASSERT_NE(dialog, nullptr);
      dialog->Picker(2178)->SetColour(chosen);  // odd rows
      Press(*dialog, wxID_OK);
    });
    Press(sheet, CAppearanceOptions::kColorsButton);
    EXPECT_TRUE(Shows(first, colour_to_colorref(chosen)));
    EXPECT_TRUE(Shows(second, colour_to_colorref(chosen)));
    Press(sheet, wxID_OK);
  }));
  EXPECT_EQ(get_theme_color(4), colour_to_colorref(chosen));
}

// "Save As..." keeps the look as the user's template: listed after the
// built-in ones, there again the next time, and a choice of it brings the
// look back.
TEST_F(AppearancePageTest, ALookSavedAsATemplateIsListedAgainAndBringsItBack) {
  int asked = 0;
  TemplateDialogHooks hooks;
  hooks.save_as = [&](TemplateList& list) -> std::optional<std::string> {
    ++asked;
    EXPECT_EQ(list.GetKind(), "Appearance");
    return std::string("  Night desk ");
  };
  SetTemplateDialogHooks(hooks);
  EXPECT_FALSE(RunSheet(options_page::kAppearance, [&](COptionsPropShts& sheet) {
    ChooseInList(sheet, "Black Theme");
    Click(Get<wxCheckBox>(sheet, CAppearanceOptions::kHorizontalLines), false);
    Press(sheet, CAppearanceOptions::kSaveAsButton);
    EXPECT_EQ(Listed(sheet).back(), "Night desk");
    EXPECT_EQ(Listed(sheet).size(), 8u);
    Press(sheet, wxID_CANCEL);
  }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(get_theme_color(4), get_default_theme_color(4));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(CTemplateGroupHelper::GetRootFolder()) /
                                      "Appearance" / "Night desk.xml"));
  ASSERT_TRUE(RunSheet(options_page::kAppearance, [&](COptionsPropShts& sheet) {
    EXPECT_EQ(Listed(sheet).back(), "Night desk");
    ChooseInList(sheet, "Night desk");
    EXPECT_FALSE(Get<wxCheckBox>(sheet, CAppearanceOptions::kHorizontalLines).GetValue());
    Press(sheet, wxID_OK);
  }));
  EXPECT_EQ(get_theme_color(4), kBlackOddRows);
  EXPECT_FALSE(CAppearanceManagerImpl::instance().IsReportHorizontalLine());
}

// The lists' font and the water mark's are the look's: shown at once, and
// Cancel takes them back.
TEST_F(AppearancePageTest, TheListsFontAndTheWaterMarkFontGoBackWithCancel) {
  CAppearanceManagerImpl& look = CAppearanceManagerImpl::instance();
  const wxFont before = widget::ReportCtrl::GetReportFont();
  wxFont big(wxFontInfo(17).Family(wxFONTFAMILY_SWISS).Bold());
  int dialogs = 0;
  SetFontChooser([&](wxWindow*, const wxFontData& from) -> std::optional<wxFontData> {
    ++dialogs;
    EXPECT_TRUE(from.GetInitialFont().IsOk());
    wxFontData data(from);
    data.SetChosenFont(big);
    return data;
  });
  std::string water_mark, mark_before;
  look.GetWaterMarkFont(mark_before);
  EXPECT_FALSE(RunSheet(options_page::kAppearance, [&](COptionsPropShts& sheet) {
    Press(sheet, CAppearanceOptions::kFontButton);
    EXPECT_EQ(widget::ReportCtrl::GetReportFont().GetPointSize(), 17);
    EXPECT_TRUE(widget::ReportCtrl::GetReportFont().GetWeight() >= wxFONTWEIGHT_BOLD);
    EXPECT_TRUE(sheet.FindWindow(wxID_APPLY)->IsEnabled());
    Press(sheet, CAppearanceOptions::kWaterMarkFontButton);
    look.GetWaterMarkFont(water_mark);
    Press(sheet, wxID_CANCEL);
  }));
  EXPECT_EQ(dialogs, 2);
  std::string custom;
  look.GetCustomFont(custom);
  EXPECT_EQ(custom, CAppearanceManagerImpl::kDefaultCustomFont);
  EXPECT_EQ(widget::ReportCtrl::GetReportFont(), before);
  std::string kept;
  look.GetWaterMarkFont(kept);
  EXPECT_NE(water_mark, mark_before);
  EXPECT_EQ(kept, mark_before);

  // A font dialog cancelled changes nothing.
  SetFontChooser([](wxWindow*, const wxFontData&) -> std::optional<wxFontData> { return {}; });
  ASSERT_TRUE(RunSheet(options_page::kAppearance, [&](COptionsPropShts& sheet) {
    Press(sheet, CAppearanceOptions::kFontButton);
    EXPECT_FALSE(sheet.FindWindow(wxID_APPLY)->IsEnabled());
    Press(sheet, wxID_OK);
  }));
  look.GetCustomFont(custom);
  EXPECT_EQ(custom, CAppearanceManagerImpl::kDefaultCustomFont);
}

}  // namespace
}  // namespace qv2
