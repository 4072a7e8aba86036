// The chart page as a user works it: a theme's colour chosen in its picker
// reaches the open charts at once and Cancel puts the theme folder back as
// it was; the options reach the user options only at OK or Apply and come
// back after a restart; the reset button, the font and the rights.
#include "qv_orbisk/options/chart_options_page.h"

#include <gtest/gtest.h>

#include <wx/clrpicker.h>
#include <wx/fontdata.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/wx/colour_picker.h"
#include "kit/wx/profile_store.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/common/ui/auto_font.h"
#include "qv_orbisk/options/options_sheet_fixture.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/temp_folder.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using options_testing::OptionsSheetTest;

// What the open charts heard: each saved theme's name and background.
struct HeardThemes : CChartThemeListener {
  void OnThemeChanged(const std::string& name, std::shared_ptr<ChartTheme> theme) override {
    heard.emplace_back(name, theme ? theme->BackgroundColor : 0u);
  }
  std::vector<std::pair<std::string, ArgbColor>> heard;
};

class ChartPageTest : public OptionsSheetTest {
 protected:
  void SetUp() override {
    OptionsSheetTest::SetUp();
    home_.emplace();
    saved_ = {OptionManagerImpl::instance().GetChartStudiesOption(),
              OptionManagerImpl::instance().GetMktSummaryIndexOption()};
    ChartThemeDatabase::instance().attach(&heard_);
  }
  void TearDown() override {
    ChartThemeDatabase::instance().detach(&heard_);
    kit::SetColourChooser({});
    SetFontChooser({});
    UserPrivileges::instance().SetPrivileges("", "", "");
    OptionManagerImpl::instance().SetChartStudiesOption(saved_.first);
    OptionManagerImpl::instance().SetMktSummaryIndexOption(saved_.second);
    home_.reset();
    OptionsSheetTest::TearDown();
  }
  // The files of the theme folder, by name and content.
  static std::set<std::pair<std::string, std::string>> ThemeFiles() {
    std::set<std::pair<std::string, std::string>> files;
    const std::filesystem::path folder =
        std::filesystem::path(CTemplateGroupHelper::GetRootFolder()) / ChartThemeDatabase::kTemplateKind;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      // The last good copy every save keeps beside a theme is not one of the
      // folder's themes.
      if (entry.path().extension() == ".bak") continue;
      std::ifstream in(entry.path());
      files.emplace(entry.path().filename().string(),
                    std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    return files;
  }
  static CChartOptions& Page(COptionsPropShts& sheet) {
    auto* page = dynamic_cast<CChartOptions*>(sheet.GetPages().front());
    EXPECT_NE(page, nullptr);
    return *page;
  }
  static void Pick(wxWindow& sheet, const std::string& name) {
    auto& list = Get<wxListBox>(sheet, CChartOptions::kThemeList);
    const int index = list.FindString(wxString::FromUTF8(name), true);
    ASSERT_NE(index, wxNOT_FOUND) << name;
    list.SetSelection(index);
    wxCommandEvent pick(wxEVT_LISTBOX, list.GetId());
    pick.SetEventObject(&list);
    pick.SetInt(index);
    list.GetEventHandler()->ProcessEvent(pick);
  }
  // A colour chosen in a picker as the user chooses it.
  static void Choose(wxWindow& sheet, int id, const wxColour& colour) {
    auto& picker = Get<kit::ColourPicker>(sheet, id);
    picker.GetPickerCtrl()->SetColour(colour);
    wxColourPickerEvent event(picker.GetPickerCtrl(), picker.GetPickerCtrl()->GetId(), colour);
    picker.GetPickerCtrl()->ProcessWindowEvent(event);
  }
  static void Click(wxWindow& sheet, int id) {
    wxWindow& control = Get<wxWindow>(sheet, id);
    if (auto* radio = dynamic_cast<wxRadioButton*>(&control)) {
      radio->SetValue(true);
      wxCommandEvent click(wxEVT_RADIOBUTTON, id);
      click.SetEventObject(radio);
      click.SetInt(1);
      radio->GetEventHandler()->ProcessEvent(click);
      return;
    }
    auto& box = dynamic_cast<wxCheckBox&>(control);
    box.SetValue(!box.GetValue());
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetEventObject(&box);
    click.SetInt(box.GetValue());
    box.GetEventHandler()->ProcessEvent(click);
  }

  HeardThemes heard_;
  std::optional<qv::testing::ScopedTempHome> home_;
  std::pair<int, int> saved_;
};

// "BlackWhite" has no file of its own: a new background is heard once as
// edited and once as built in, and after Cancel the folder holds exactly
// what it held. A saved theme ("BlackGreen") is saved back as it was.
TEST_F(ChartPageTest, AnEditIsHeardAtOnceAndCancelLeavesTheThemeFolderAsItWas) {
  auto stored = ChartThemeDatabase::instance().load_chart_theme("BlackGreen");
  stored->BackgroundColor = 0xFF203040;
  ASSERT_TRUE(ChartThemeDatabase::instance().SaveTheme("BlackGreen", stored));
  const auto files_before = ThemeFiles();
  heard_.heard.clear();

  EXPECT_FALSE(RunSheet(options_page::kChart, [&](COptionsPropShts& sheet) {
    CChartOptions& page = Page(sheet);
    // Nothing saved by opening the page.
    EXPECT_TRUE(heard_.heard.empty());
    EXPECT_EQ(ThemeFiles(), files_before);
    Pick(sheet, "BlackWhite");
    // Shown without alpha, red in its place.
    EXPECT_EQ(Get<kit::ColourPicker>(sheet, CChartOptions::kLabel).GetColour(), *wxWHITE);
    // Red 0x11, green 0x22, blue 0x33.
    Choose(sheet, CChartOptions::kBackground, wxColour(0x11, 0x22, 0x33));
    ASSERT_EQ(heard_.heard.size(), 1u);
    EXPECT_EQ(heard_.heard[0], std::make_pair(std::string("BlackWhite"), ArgbColor{0xFF112233}));
    ASSERT_NE(page.ChangedTheme("BlackWhite"), nullptr);
    // Any edit makes the grid colour opaque (the loaded one has alpha 0x78).
    EXPECT_EQ(page.ChangedTheme("BlackWhite")->GridColor, 0xFF646464u);
    EXPECT_TRUE(ChartThemeDatabase::instance().HasSavedTheme("BlackWhite"));

    Pick(sheet, "BlackGreen");
    Choose(sheet, CChartOptions::kAxis, wxColour(0x00, 0x00, 0xFF));
    EXPECT_EQ(ChartThemeDatabase::instance().load_chart_theme("BlackGreen")->AxisColor, 0xFF0000FFu);
    // Back on the edited theme: its edited copy is shown, not the loaded one.
    Pick(sheet, "BlackWhite");
    EXPECT_EQ(Get<kit::ColourPicker>(sheet, CChartOptions::kBackground).GetColour(),
              wxColour(0x11, 0x22, 0x33));
    heard_.heard.clear();
    Press(sheet, wxID_CANCEL);
  }));
  // Each edited theme heard once more, as it is now stored.
  using Heard = std::vector<std::pair<std::string, ArgbColor>>;
  EXPECT_EQ(heard_.heard, (Heard{{"BlackGreen", 0xFF203040}, {"BlackWhite", 0xFF000000}}));
  EXPECT_EQ(ThemeFiles(), files_before);
  EXPECT_FALSE(ChartThemeDatabase::instance().HasSavedTheme("BlackWhite"));
}

TEST_F(ChartPageTest, ResetBringsBackTheReferenceColoursWithTheLoadedFontAndSwitches) {
  auto stored = ChartThemeDatabase::instance().load_chart_theme("Custom");
  stored->RefThemeName = "BlackRed";
  stored->BackgroundColor = 0xFF123456;
  stored->HideLabel = 1;
  kit::FontRecord font = stored->GetLogFont();
  font.height = -19;
  stored->SetLogFont(font);
  ASSERT_TRUE(ChartThemeDatabase::instance().SaveTheme("Custom", stored));
  const kit::FontRecord loaded_font = ChartThemeDatabase::instance().load_chart_theme("Custom")->GetLogFont();
  wxFont big(wxFontInfo(23).Family(wxFONTFAMILY_SWISS));
  SetFontChooser([&](wxWindow*, const wxFontData& from) -> std::optional<wxFontData> {
    wxFontData data(from);
    data.SetChosenFont(big);
    return data;
  });
  ASSERT_TRUE(RunSheet(options_page::kChart, [&](COptionsPropShts& sheet) {
    CChartOptions& page = Page(sheet);
    Pick(sheet, "Custom");
    EXPECT_TRUE(Get<wxCheckBox>(sheet, CChartOptions::kHideLabel).GetValue());
    Press(sheet, CChartOptions::kFontButton);
    ASSERT_NE(page.ChangedTheme("Custom"), nullptr);
    EXPECT_NE(page.ChangedTheme("Custom")->GetLogFont(), loaded_font);
    Press(sheet, CChartOptions::kResetButton);
    const auto reset = ChartThemeDatabase::instance().load_chart_theme("Custom");
    EXPECT_EQ(reset->BackgroundColor, 0xFF000000u);
    EXPECT_EQ(reset->AxisColor, 0xFFFF0000u);
    EXPECT_EQ(reset->CrosshairColor, 0xFFFF0000u);
    EXPECT_EQ(reset->HideLabel, 1);
    EXPECT_EQ(reset->GetLogFont(), loaded_font);
    EXPECT_EQ(Get<kit::ColourPicker>(sheet, CChartOptions::kAxis).GetColour(), *wxRED);
    EXPECT_FALSE(gui::SaveScreenshot(sheet, "options_chart").empty());
    Press(sheet, wxID_OK);
  }));
  // OK keeps what was saved.
  EXPECT_EQ(ChartThemeDatabase::instance().load_chart_theme("Custom")->AxisColor, 0xFFFF0000u);
}

// Studies option 1 and index 3 (none chosen) as stored; a user without the
// script right or market 8 sees them shut or hidden and gets them back
// unchanged; a user with them writes a change only at Apply, and the
// options come back from the settings after a restart.
TEST_F(ChartPageTest, OptionsAreWrittenOnlyAtOkOrApplyAndOutliveARestart) {
  OptionManagerImpl& options = OptionManagerImpl::instance();
  options.SetChartStudiesOption(1);
  options.SetMktSummaryIndexOption(OptionManagerImpl::kIndexNotChosen);
  options.SetEnableSyncCrosshair(0);
  options.SetEnableIndexDynamicChart(0);
  ASSERT_TRUE(RunSheet(options_page::kChart, [&](COptionsPropShts& sheet) {
    EXPECT_FALSE(Get<wxRadioButton>(sheet, CChartOptions::kStudies[0]).IsEnabled());
    EXPECT_TRUE(Get<wxRadioButton>(sheet, CChartOptions::kStudies[1]).GetValue());
    EXPECT_FALSE(Get<wxWindow>(sheet, CChartOptions::kPromptTimer).IsEnabled());
    EXPECT_FALSE(Get<wxWindow>(sheet, CChartOptions::kPromptSeconds).IsEnabled());
    EXPECT_FALSE(Get<wxWindow>(sheet, CChartOptions::kIndex[2]).IsShown());
    for (const int id : CChartOptions::kIndex) EXPECT_FALSE(Get<wxRadioButton>(sheet, id).GetValue()) << id;
    Press(sheet, wxID_OK);
  }));
  EXPECT_EQ(options.GetChartStudiesOption(), 1);
  EXPECT_EQ(options.GetMktSummaryIndexOption(), OptionManagerImpl::kIndexNotChosen);

  // The script right (feature 10) and market 8's data.
  UserPrivileges::instance().SetPrivileges(std::string(10, '0') + "1", std::string(64, '1'), "");
  options.SetChartStudiesOption(0);
  EXPECT_FALSE(RunSheet(options_page::kChart, [&](COptionsPropShts& sheet) {
    EXPECT_TRUE(Get<wxRadioButton>(sheet, CChartOptions::kStudies[0]).IsEnabled());
    EXPECT_TRUE(Get<wxWindow>(sheet, CChartOptions::kPromptTimer).IsEnabled());
    Click(sheet, CChartOptions::kStudies[2]);
    EXPECT_FALSE(Get<wxWindow>(sheet, CChartOptions::kPromptTimer).IsEnabled());
    Click(sheet, CChartOptions::kIndex[1]);
    Click(sheet, CChartOptions::kSyncCrosshair);
    Get<wxTextCtrl>(sheet, CChartOptions::kPromptSeconds).SetValue("25");
    EXPECT_EQ(options.GetChartStudiesOption(), 0);  // not before Apply
    EXPECT_FALSE(options.IsEnableSyncCrosshair());
    Press(sheet, wxID_APPLY);
    EXPECT_EQ(options.GetChartStudiesOption(), 2);
    EXPECT_EQ(options.GetMktSummaryIndexOption(), OptionManagerImpl::kIndexKLCI);
    EXPECT_TRUE(options.IsEnableSyncCrosshair());
    EXPECT_EQ(options.GetChartPromptTimer(), 25);
    Press(sheet, wxID_CANCEL);
  }));
  // A restart reads what was written.
  {
    kit::ProfileStore store(File());
    auto px = store.OpenSection(OptionManagerImpl::kSection, false);
    options.Save(*px);
    store.Flush();
  }
  options.SetChartStudiesOption(0);
  options.SetEnableSyncCrosshair(0);
  {
    kit::ProfileStore store(File());
    OptionManagerImpl reloaded;
    auto px = store.OpenSection(OptionManagerImpl::kSection, true);
    reloaded.Load(*px);
    EXPECT_EQ(reloaded.GetChartStudiesOption(), 2);
    EXPECT_EQ(reloaded.GetMktSummaryIndexOption(), OptionManagerImpl::kIndexKLCI);
    EXPECT_TRUE(reloaded.IsEnableSyncCrosshair());
    EXPECT_EQ(reloaded.GetChartPromptTimer(), 25);
  }
}

}  // namespace
}  // namespace qv2
