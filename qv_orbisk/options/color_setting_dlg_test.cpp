// The colour settings dialog over the shared colour table, alone and from
// the appearance page of the options sheet, with the settings file read
// again as at the next start.
#include "qv_orbisk/options/color_setting_dlg.h"

#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/clrpicker.h>
#include <wx/frame.h>

#include <array>
#include <memory>
#include <set>

#include "kit/settings_store.h"
#include "kit/wx/colour_picker.h"
#include "kit/wx/profile_store.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/ui/options_prop_shts.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/options/appearance_options_page.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using Table = std::array<ThemeColor, kThemeColorCount>;

Table CurrentTable() {
  Table t{};
  for (int n = 0; n < kThemeColorCount; ++n) t[static_cast<std::size_t>(n)] = get_theme_color(n);
  return t;
}

Table DefaultTable() {
  Table t{};
  for (int n = 0; n < kThemeColorCount; ++n)
    t[static_cast<std::size_t>(n)] = get_default_theme_color(n);
  return t;
}

void Press(wxWindow& window, int id) {
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(window.FindWindow(id));
  window.FindWindow(id)->GetEventHandler()->ProcessEvent(click);
}

class ColorSettingTest : public qv::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The appearance page's layout.
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    reset_theme_colors();
    // Every entry away from its built-in colour, each differently.
    for (int n = 1; n < kThemeColorCount; ++n) get_theme_color(n) = 0x010203u * static_cast<ThemeColor>(n);
    frame_ = new wxFrame(nullptr, wxID_ANY, "Owner");
    frame_->Show();
  }
  void TearDown() override {
    kit::SetApplicationSettings(nullptr);
    frame_->Destroy();
    gui::Flush();
    reset_theme_colors();
    kit::ResourceBundle::SetCurrent(nullptr);
    TempFolderTest::TearDown();
  }
  // Runs the dialog modally; `drive` works it and names the button that
  // ends it.
  int RunDialog(const std::function<int(CColorSettingDlg&)>& drive) {
    CColorSettingDlg dialog(frame_);
    return gui::RunModal([&] { return dialog.ShowModal(); },
                         [&] {
                           auto* shown = gui::WaitForModal<CColorSettingDlg>();
                           ASSERT_NE(shown, nullptr);
                           const int button = drive(*shown);
                           if (button) Press(*shown, button);
                         });
  }
  wxFrame* frame_ = nullptr;
};

TEST_F(ColorSettingTest, EachPickerShowsItsEntryAndOffersItsOwnBuiltInColour) {
  CColorSettingDlg dialog(frame_);
  ASSERT_TRUE(gui::ShowAndWait(dialog));
  std::set<int> entries;
  for (const CColorSettingDlg::Entry& e : CColorSettingDlg::Entries()) {
    SCOPED_TRACE(e.key);
    kit::ColourPicker* picker = dialog.Picker(e.control);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(colour_to_colorref(picker->GetColour()), get_theme_color(e.table_entry));
    EXPECT_EQ(colour_to_colorref(picker->GetDefaultColour()), get_default_theme_color(e.table_entry));
    entries.insert(e.table_entry);
  }
  // Entries 1 to 21, each once.
  EXPECT_EQ(entries.size(), 21u);
  EXPECT_EQ(*entries.begin(), 1);
  EXPECT_EQ(*entries.rbegin(), 21);
  EXPECT_TRUE(dialog.FindWindow(CColorSettingDlg::kListLabel)->GetFont().GetWeight() ==
              wxFONTWEIGHT_BOLD);
  EXPECT_FALSE(gui::SaveScreenshot(dialog, "color_settings").empty());
}

TEST_F(ColorSettingTest, OkWritesThePickersAndCancelAfterResetKeepsTheDefaults) {
  struct Case {
    const char* name;
    bool reset;
    int button;
  } cases[] = {{"ok unchanged", false, wxID_OK}, {"reset then cancel", true, wxID_CANCEL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int n = 1; n < kThemeColorCount; ++n) get_theme_color(n) = 0x010203u * static_cast<ThemeColor>(n);
    const Table before = CurrentTable();
    EXPECT_EQ(RunDialog([&](CColorSettingDlg& dialog) {
                if (c.reset) {
                  Press(dialog, CColorSettingDlg::kResetButton);
                  // At once, and the pickers with it.
                  EXPECT_EQ(CurrentTable(), DefaultTable());
                  EXPECT_EQ(colour_to_colorref(dialog.Picker(2181)->GetColour()),
                            get_default_theme_color(5));
                }
                return c.button;
              }),
              c.button);
    EXPECT_EQ(CurrentTable(), c.reset ? DefaultTable() : before);
  }
  // A picker's change reaches its entry only with OK; its default entry
  // gives the built-in colour.
  for (int n = 1; n < kThemeColorCount; ++n) get_theme_color(n) = 0x010203u * static_cast<ThemeColor>(n);
  RunDialog([](CColorSettingDlg& dialog) {
    dialog.Picker(2182)->SetColour(wxColour(1, 2, 3));
    dialog.Picker(2241)->ChooseDefault();
    return wxID_CANCEL;
  });
  EXPECT_EQ(get_theme_color(6), 0x010203u * 6);
  RunDialog([](CColorSettingDlg& dialog) {
    dialog.Picker(2182)->SetColour(wxColour(1, 2, 3));
    dialog.Picker(2241)->ChooseDefault();
    return wxID_OK;
  });
  EXPECT_EQ(get_theme_color(6), colour_to_colorref(wxColour(1, 2, 3)));
  EXPECT_EQ(get_theme_color(19), get_default_theme_color(19));
  EXPECT_EQ(get_theme_color(22), 0x010203u * 22);  // not one of the dialog's
}

// From the appearance page: a colour confirmed with OK of both is kept in
// the settings file and back after a restart; Cancel of the sheet undoes it.
TEST_F(ColorSettingTest, AColourSetThroughTheSheetIsBackAfterARestart) {
  const auto file = Folder() / "settings.ini";
  const wxColour chosen(10, 20, 30);
  for (int sheet_button : {wxID_CANCEL, wxID_OK}) {
    SCOPED_TRACE(sheet_button == wxID_OK ? "ok" : "cancel");
    reset_theme_colors();
    auto store = std::make_unique<kit::ProfileStore>(file);
    kit::SetApplicationSettings(store.get());
    gui::RunModal(
        [&] { return ShowOptionsDialog(options_page::kAppearance, true, frame_) ? 1 : 0; },
        [&] {
          auto* sheet = gui::WaitForModal<COptionsPropShts>();
          ASSERT_NE(sheet, nullptr);
          auto* page = sheet->GetBookCtrl()->GetPage(0);
          // The colour dialog opens over the sheet, both modal.
          wxTheApp->CallAfter([&] {
            auto* dialog = gui::WaitForModal<CColorSettingDlg>();
            ASSERT_NE(dialog, nullptr);
            dialog->Picker(2181)->SetColour(chosen);
            Press(*dialog, wxID_OK);
          });
          Press(*page, CAppearanceOptions::kColorsButton);
          EXPECT_EQ(get_theme_color(5), colour_to_colorref(chosen));
          EXPECT_TRUE(sheet->FindWindow(wxID_APPLY)->IsEnabled());
          sheet->EndModal(sheet_button);
        });
    kit::SetApplicationSettings(nullptr);
    store.reset();
    // The next start: the table from the file.
    reset_theme_colors();
    kit::ProfileStore again(file);
    kit::SetApplicationSettings(&again);
    CAppearanceManagerImpl::instance().Load();
    kit::SetApplicationSettings(nullptr);
    EXPECT_EQ(get_theme_color(5), sheet_button == wxID_OK ? colour_to_colorref(chosen)
                                                          : get_default_theme_color(5));
  }
}

}  // namespace
}  // namespace qv2
