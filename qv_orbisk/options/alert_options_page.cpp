/*
 * Connects the alert page's controls to the stored alert settings. The constructor finds the
 * controls, loads the settings into them and then attaches the change handlers; if a control it
 * requires is missing it stops early and ready_ stays false. CanApply checks the trigger ranges,
 * and OnApply collects the controls into a fresh settings object and writes it. Both do nothing on
 * a page that is not ready.
 */
#include "qv_orbisk/options/alert_options_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/timectrl.h>

#include "kit/settings_store.h"
#include "kit/wx/message_box.h"
#include "kit/wx/sound.h"

namespace qv2 {

std::optional<std::string> CAlertOptions::TriggerRange::Digits() const {
  const std::optional<std::string> start = from.GetDigits();
  const std::optional<std::string> end = to.GetDigits();
  if (!start || !end) return std::nullopt;
  // "0930" and "1145" become "09301145". The parser may still refuse the joined digits, so a
  // result is also missing when both pickers hold a time.
  return ParseTriggerRange(*start + *end);
}

CAlertOptions::CAlertOptions(COptionsPropShts& sheet) : COptionsPage(sheet, "Alert", kLayout) {
  enable_ = dynamic_cast<wxCheckBox*>(FindWindow(kEnableAlert));
  sound_ = dynamic_cast<wxCheckBox*>(FindWindow(kPlaySound));
  front_ = dynamic_cast<wxCheckBox*>(FindWindow(kBringToFront));
  file_ = kit::FileEdit(dynamic_cast<wxFilePickerCtrl*>(FindWindow(kSoundFile)));
  const int ids[] = {kTriggerTime1, kTriggerTime2};
  for (std::size_t n = 0; n < ranges_.size(); ++n) {
    ranges_[n].from = kit::TimeEdit(dynamic_cast<wxTimePickerCtrl*>(FindWindow(ids[n])));
    ranges_[n].to = kit::TimeEdit(
        dynamic_cast<wxTimePickerCtrl*>(FindWindow(wxString(std::to_string(ids[n]) + "_to"))));
    // A missing control, or one of another class, gives null from the cast. Returning here leaves
    // ready_ false, so later calls never touch null pointers.
    if (!ranges_[n].from.Picker() || !ranges_[n].to.Picker()) return;
  }
  if (!enable_ || !sound_ || !front_ || !file_.Picker()) return;
  ready_ = true;
  AlertSettings settings;
  try {
    auto px = kit::ApplicationSettings().OpenSection(AlertSettings::kSection, true);
    settings.Load(*px);
  } catch (const std::exception&) {
    // Unreadable settings: the page shows the defaults.
  }
  enable_->SetValue(settings.enable_alert);
  sound_->SetValue(settings.play_sound);
  front_->SetValue(settings.bring_to_front);
  file_.SetFile(settings.sound_file);
  // The stored digits were checked when read: from HHMM, to HHMM.
  const std::string stored[] = {settings.trigger_time1, settings.trigger_time2};
  for (std::size_t n = 0; n < ranges_.size(); ++n) {
    // Both substr calls need eight digits; a value of another length is shown as midnight to
    // midnight.
    const std::string& digits = stored[n].size() == 8 ? stored[n] : std::string("00000000");
    ranges_[n].from.SetDigits(std::string_view(digits).substr(0, 4));
    ranges_[n].to.SetDigits(std::string_view(digits).substr(4, 4));
    // Attached after the digits are set, so that loading the page does not mark it as modified.
    // The sound file's handler below follows the same order.
    ranges_[n].from.OnChanged([this] { SetModified(); });
    ranges_[n].to.OnChanged([this] { SetModified(); });
  }
  UpdateEnabling();
  for (wxCheckBox* box : {enable_, sound_, front_}) {
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
      e.Skip();
      UpdateEnabling();
      SetModified();
    });
  }
  file_.OnChanged([this] { SetModified(); });
  // Button clicks travel up from the child to the page, so they are bound here by id.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    file_.SetFile(AlertSettings::DefaultSoundFile());
    SetModified();
  }, kDefaultSoundButton);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PlayTest(); }, kTestButton);
}

void CAlertOptions::UpdateEnabling() {
  const bool on = enable_->GetValue();
  // Playing depends on both boxes. With alerts off, the sound box keeps its tick but is disabled,
  // and so are the file and its two buttons.
  const bool sound = on && sound_->GetValue();
  sound_->Enable(on);
  front_->Enable(on);
  file_.Picker()->Enable(sound);
  // The constructor does not require the two buttons, so each is looked up and tested for null.
  if (wxWindow* reset = FindWindow(kDefaultSoundButton)) reset->Enable(sound);
  if (wxWindow* test = FindWindow(kTestButton)) test->Enable(sound);
}

void CAlertOptions::PlayTest() {
  // Only ever played as a sound file: nothing is run.
  kit::Sound::PlayAsync(file_.GetFile());
}

bool CAlertOptions::CanApply() {
  if (!ready_) return true;
  for (TriggerRange& range : ranges_) {
    if (range.Digits()) continue;
    kit::MessageBox(std::string(range.name) + " is not a time range of the day from 00:00 to 23:59.",
                    kit::kWarningCaption, wxOK | wxICON_WARNING, this);
    // The first bad range ends the check, with the focus on its start time, so the user sees one
    // message at a time.
    range.from.Picker()->SetFocus();
    return false;
  }
  return true;
}

void CAlertOptions::OnApply() {
  if (!ready_) return;
  AlertSettings settings;
  settings.enable_alert = enable_->GetValue();
  settings.play_sound = sound_->GetValue();
  settings.bring_to_front = front_->GetValue();
  settings.sound_file = file_.GetFile();
  // CanApply refuses a missing range beforehand; the fallback keeps the stored value at eight
  // digits if OnApply is reached without that check.
  settings.trigger_time1 = ranges_[0].Digits().value_or("00000000");
  settings.trigger_time2 = ranges_[1].Digits().value_or("00000000");
  kit::SettingsStore& store = kit::ApplicationSettings();
  bool written = false;
  try {
    {
      // The inner block releases the section before Flush writes the store.
      auto px = store.OpenSection(AlertSettings::kSection, false);
      settings.Save(*px);
    }
    // An exception and a false result from Flush both end in the same error box.
    written = store.Flush();
  } catch (const std::exception&) {
    written = false;
  }
  if (!written)
    kit::MessageBox("The alert settings could not be saved.", kit::kErrorCaption,
                    wxOK | wxICON_ERROR, this);
}

}  // namespace qv2
