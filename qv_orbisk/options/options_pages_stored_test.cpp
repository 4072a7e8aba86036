// Each page of the sheet shows what is stored: every control of the pages of
// plain controls is changed as the user changes it, OK, the program ends and
// starts again over the same settings file, and the sheet opened then shows
// each control as it was left. Cancel keeps nothing that was picked.
#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/dateevt.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>
#include <string>

#include "kit/prop_exchange.h"
#include "kit/wx/colour_picker.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/options/alert_options_page.h"
#include "qv_orbisk/options/appearance_options_page.h"
#include "qv_orbisk/options/general_options_page.h"
#include "qv_orbisk/options/options_sheet_fixture.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/ui/appearance_refresh.h"
#include "qv_orbisk/session/user_options.h"
#include "testing/temp_folder.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;

// What the controls of a page show, by the control's name in the page's
// layout ("2185", "2124_to"): ticks, texts, choices, times, files and colours.
using Shown = std::map<std::string, std::string>;

std::string TimeOf(const wxTimePickerCtrl& picker) {
  int h = 0, m = 0, s = 0;
  picker.GetTime(&h, &m, &s);
  return std::to_string(h) + ":" + std::to_string(m);
}

void Collect(wxWindow& window, Shown& shown, std::set<std::string>* off) {
  for (wxWindow* child : window.GetChildren()) {
    const std::string id = child->GetName().utf8_string();
    if (off && !child->IsEnabled()) off->insert(id);
    if (auto* box = dynamic_cast<wxCheckBox*>(child)) {
      shown[id] = box->GetValue() ? "on" : "off";
    } else if (auto* choice = dynamic_cast<wxChoice*>(child)) {
      shown[id] = std::to_string(choice->GetSelection());
    } else if (auto* time = dynamic_cast<wxTimePickerCtrl*>(child)) {
      shown[id] = TimeOf(*time);
      continue;
    } else if (auto* file = dynamic_cast<wxFilePickerCtrl*>(child)) {
      shown[id] = file->GetPath().utf8_string();
      continue;  // its own text box is the path
    } else if (auto* colour = dynamic_cast<kit::ColourPicker*>(child)) {
      shown[id] = colour->GetColour().GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
      continue;
    } else if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
      shown[id] = text->GetValue().utf8_string();
    }
    Collect(*child, shown, off);
  }
}

// What the sheet's one page shows; `off` gets the controls switched off.
Shown ShownOn(COptionsPropShts& sheet, std::set<std::string>* off = nullptr) {
  Shown shown;
  for (COptionsPropPage* page : sheet.GetPages()) Collect(*page, shown, off);
  return shown;
}

// The texts typed into a page's edits, by id: each other than what the page
// starts with, and in the form the page shows it.
const std::map<int, std::string>& Typed() {
  static const std::map<int, std::string> typed{
      {COptionsGeneral::kSignificantValue, "12,345"},
      {COptionsGeneral::kSignificantVolume, "1,234.5"},
      {COptionsGeneral::kSignificantPrice, "1.234"},
      {COptionsGeneral::kSignificantMaxPrice, "99.500"},
      {CAppearanceOptions::kWaterMarkText, "Desk 3"},
      {CAppearanceOptions::kTransparency, "77"},
  };
  return typed;
}

// Every control changed as the user changes it: a box clicked, another
// choice, a typed text, a time, a file, a colour. A control the table above
// lacks fails the test, so that no new control escapes it.
void ChangeAll(wxWindow& window, const std::string& sound) {
  for (wxWindow* child : window.GetChildren()) {
    if (auto* box = dynamic_cast<wxCheckBox*>(child)) {
      if (!box->IsEnabled()) continue;
      box->SetValue(!box->GetValue());
      wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
      click.SetEventObject(box);
      click.SetInt(box->GetValue());
      box->GetEventHandler()->ProcessEvent(click);
    } else if (auto* choice = dynamic_cast<wxChoice*>(child)) {
      if (choice->GetCount() < 2) continue;
      choice->SetSelection((std::max(choice->GetSelection(), 0) + 1) %
                           static_cast<int>(choice->GetCount()));
      wxCommandEvent pick(wxEVT_CHOICE, choice->GetId());
      pick.SetEventObject(choice);
      pick.SetInt(choice->GetSelection());
      choice->GetEventHandler()->ProcessEvent(pick);
    } else if (auto* time = dynamic_cast<wxTimePickerCtrl*>(child)) {
      int h = 0, m = 0, s = 0;
      time->GetTime(&h, &m, &s);
      time->SetTime((h + 3) % 24, (m + 17) % 60, 0);
      wxDateEvent changed(time, time->GetValue(), wxEVT_TIME_CHANGED);
      time->GetEventHandler()->ProcessEvent(changed);
      continue;
    } else if (auto* file = dynamic_cast<wxFilePickerCtrl*>(child)) {
      if (!file->IsEnabled()) continue;
      file->SetPath(wxString::FromUTF8(sound));
      wxFileDirPickerEvent changed(wxEVT_FILEPICKER_CHANGED, file, file->GetId(), file->GetPath());
      file->GetEventHandler()->ProcessEvent(changed);
      continue;
    } else if (auto* colour = dynamic_cast<kit::ColourPicker*>(child)) {
      const wxColour chosen(12, 140, 200);
      colour->SetColour(chosen);
      if (colour->on_changed) colour->on_changed(chosen);
      continue;
    } else if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
      const auto typed = Typed().find(text->GetId());
      if (typed == Typed().end()) {
        ADD_FAILURE() << "an edit the table lacks: " << text->GetId();
        continue;
      }
      text->SetValue(wxString::FromUTF8(typed->second));
    }
    ChangeAll(*child, sound);
  }
}

// A page's settings as the program keeps them: what it writes when it ends,
// and what a fresh start reads (the managers put back to their defaults
// first, as a new process has them).
struct PageRow {
  unsigned bit;
  const char* name;
  void (*end)();
  void (*start)();
};

void ResetLook() {
  kit::MemoryPropExchange defaults(std::make_shared<kit::PropNode>(), true);
  CAppearanceManagerImpl::instance().DoPropExchange(defaults);
}

void ResetOptions() {
  kit::MemoryPropExchange defaults(std::make_shared<kit::PropNode>(), true);
  OptionManagerImpl::instance().Load(defaults);
}

const PageRow kPages[] = {
    {options_page::kAlert, "alert", [] {}, [] {}},
    {options_page::kAppearance, "appearance", [] { CAppearanceManagerImpl::instance().Save(); },
     [] {
       ResetLook();
       CAppearanceManagerImpl::instance().Load();
     }},
    {options_page::kGeneral, "general",
     [] {
       auto px = kit::ApplicationSettings().OpenSection(OptionManagerImpl::kSection, false);
       OptionManagerImpl::instance().Save(*px);
       px.reset();
       kit::ApplicationSettings().Flush();
     },
     [] {
       ResetOptions();
       auto px = kit::ApplicationSettings().OpenSection(OptionManagerImpl::kSection, true);
       OptionManagerImpl::instance().Load(*px);
     }},
};

class StoredOptionsTest : public options_testing::OptionsSheetTest {
 protected:
  void SetUp() override {
    OptionsSheetTest::SetUp();
    home_.emplace();
    // As the program does at start: the built-in looks from the bundle.
    InstallBundleTemplateResources();
    reset_theme_colors();
    ResetLook();
    ResetOptions();
    sound_ = (Folder() / "bell.wav").string();
  }
  void TearDown() override {
    SetTemplateResourceReader({});
    ResetLook();
    ResetOptions();
    reset_theme_colors();
    home_.reset();
    OptionsSheetTest::TearDown();
  }
  // The page's `end` and `start` over the settings file, as a restart runs them.
  void Restart(const PageRow& row) {
    kit::ProfileStore store(File());
    kit::SetApplicationSettings(&store);
    row.end();
    store.Flush();
    row.start();
    kit::SetApplicationSettings(nullptr);
  }
  std::optional<qv::testing::ScopedTempHome> home_;
  std::string sound_;
};

TEST_F(StoredOptionsTest, EveryControlShowsWhatWasStoredAfterARestart) {
  for (const PageRow& row : kPages) {
    SCOPED_TRACE(row.name);
    Shown first, changed;
    std::set<std::string> off;
    ASSERT_TRUE(RunSheet(row.bit, [&](COptionsPropShts& sheet) {
      first = ShownOn(sheet);
      for (COptionsPropPage* page : sheet.GetPages()) ChangeAll(*page, sound_);
      changed = ShownOn(sheet, &off);
      Press(sheet, wxID_OK);
    }));
    // Each control was changed, but those the page switched off meanwhile
    // (the sound's, once alerts are off).
    for (const auto& [id, value] : changed) {
      if (off.count(id)) continue;
      EXPECT_NE(first[id], value) << "control " << id << " left as it was";
    }
    Restart(row);
    Shown again;
    EXPECT_FALSE(RunSheet(row.bit, [&](COptionsPropShts& sheet) {
      again = ShownOn(sheet);
      Press(sheet, wxID_CANCEL);
    }));
    for (const auto& [id, value] : changed) EXPECT_EQ(again[id], value) << "control " << id;
  }
}

TEST_F(StoredOptionsTest, CancelKeepsNothingThatWasPicked) {
  for (const PageRow& row : kPages) {
    SCOPED_TRACE(row.name);
    Shown first;
    EXPECT_FALSE(RunSheet(row.bit, [&](COptionsPropShts& sheet) {
      first = ShownOn(sheet);
      for (COptionsPropPage* page : sheet.GetPages()) ChangeAll(*page, sound_);
      Press(sheet, wxID_CANCEL);
    }));
    Shown now;
    EXPECT_FALSE(RunSheet(row.bit, [&](COptionsPropShts& sheet) {
      now = ShownOn(sheet);
      Press(sheet, wxID_CANCEL);
    }));
    for (const auto& [id, value] : first) EXPECT_EQ(now[id], value) << "control " << id;
    Restart(row);
    EXPECT_FALSE(RunSheet(row.bit, [&](COptionsPropShts& sheet) {
      now = ShownOn(sheet);
      Press(sheet, wxID_CANCEL);
    }));
    for (const auto& [id, value] : first) EXPECT_EQ(now[id], value) << "after a restart, " << id;
  }
}

// The page's controls that take the focus, depth first.
std::vector<wxWindow*> Controls(wxWindow& window) {
  std::vector<wxWindow*> out;
  for (wxWindow* child : window.GetChildren()) {
    if (child->AcceptsFocus() && child->IsShown()) out.push_back(child);
    for (wxWindow* inner : Controls(*child)) out.push_back(inner);
  }
  return out;
}

// Looking at a page is no change: each page of the plain controls shown in
// turn, as its tab is clicked, leaves Apply off and the look as stored (the
// appearance page's list of looks once picked its first look when it took
// the focus, switching the stored grid lines back on).
TEST_F(StoredOptionsTest, ShowingAPageChangesNothing) {
  CAppearanceManagerImpl::instance().SetReportVerticalLine(false);
  ASSERT_TRUE(RunSheet(options_page::kGeneral | options_page::kAlert | options_page::kAppearance,
                       [&](COptionsPropShts& sheet) {
    const Shown first = ShownOn(sheet);
    wxBookCtrlBase* book = sheet.GetBookCtrl();
    for (std::size_t page = 0; page < book->GetPageCount(); ++page) {
      SCOPED_TRACE(page);
      book->SetSelection(page);
      // Each control of the page takes the focus, as the Tab key gives it.
      for (wxWindow* control : Controls(*book->GetPage(page))) {
        control->SetFocus();
        gui::Flush();
      }
      EXPECT_FALSE(sheet.FindWindow(wxID_APPLY)->IsEnabled());
    }
    EXPECT_EQ(ShownOn(sheet), first);
    Press(sheet, wxID_OK);
  }));
  EXPECT_FALSE(CAppearanceManagerImpl::instance().IsReportVerticalLine());
}

}  // namespace
}  // namespace qv2
