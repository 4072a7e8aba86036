#include "qv_orbisk/options/alert_options_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/textctrl.h>

#include "kit/settings_store.h"
#include "kit/wx/message_box.h"
#include "kit/wx/sound.h"

namespace qv2 {

CAlertOptions::CAlertOptions(COptionsPropShts& sheet) : COptionsPage(sheet, "Alert", kLayout) {
  enable_ = dynamic_cast<wxCheckBox*>(FindWindow(kEnableAlert));
  sound_ = dynamic_cast<wxCheckBox*>(FindWindow(kPlaySound));
  front_ = dynamic_cast<wxCheckBox*>(FindWindow(kBringToFront));
  file_ = dynamic_cast<wxFilePickerCtrl*>(FindWindow(kSoundFile));
  time1_ = dynamic_cast<wxTextCtrl*>(FindWindow(kTriggerTime1));
  time2_ = dynamic_cast<wxTextCtrl*>(FindWindow(kTriggerTime2));
  if (!enable_ || !sound_ || !front_ || !file_ || !time1_ || !time2_) return;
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
  file_->SetPath(wxString::FromUTF8(settings.sound_file));
  time1_->ChangeValue(FormatTriggerRange(settings.trigger_time1));
  time2_->ChangeValue(FormatTriggerRange(settings.trigger_time2));
  UpdateEnabling();
  auto changed = [this](wxCommandEvent& e) {
    e.Skip();
    SetModified();
  };
  for (wxCheckBox* box : {enable_, sound_, front_}) {
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
      e.Skip();
      UpdateEnabling();
      SetModified();
    });
  }
  file_->Bind(wxEVT_FILEPICKER_CHANGED, [this](wxFileDirPickerEvent& e) {
    e.Skip();
    SetModified();
  });
  time1_->Bind(wxEVT_TEXT, changed);
  time2_->Bind(wxEVT_TEXT, changed);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    file_->SetPath(wxString::FromUTF8(AlertSettings::DefaultSoundFile()));
    SetModified();
  }, kDefaultSoundButton);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PlayTest(); }, kTestButton);
}

void CAlertOptions::UpdateEnabling() {
  const bool on = enable_->GetValue();
  const bool sound = on && sound_->GetValue();
  sound_->Enable(on);
  front_->Enable(on);
  file_->Enable(sound);
  if (wxWindow* reset = FindWindow(kDefaultSoundButton)) reset->Enable(sound);
  if (wxWindow* test = FindWindow(kTestButton)) test->Enable(sound);
}

void CAlertOptions::PlayTest() {
  // Only ever played as a sound file: nothing is run.
  kit::Sound::PlayAsync(file_->GetPath().utf8_string());
}

bool CAlertOptions::CanApply() {
  if (!time1_) return true;
  const std::pair<wxTextCtrl*, const char*> fields[] = {{time1_, "Trigger time 1"},
                                                        {time2_, "Trigger time 2"}};
  for (const auto& [field, name] : fields) {
    if (ParseTriggerRange(field->GetValue().utf8_string())) continue;
    kit::MessageBox(std::string(name) + " is not a time range of the day from 00:00 to 23:59 (HH:MM - HH:MM).",
                    kit::kWarningCaption, wxOK | wxICON_WARNING, this);
    field->SetFocus();
    return false;
  }
  return true;
}

void CAlertOptions::OnApply() {
  if (!time1_) return;
  AlertSettings settings;
  settings.enable_alert = enable_->GetValue();
  settings.play_sound = sound_->GetValue();
  settings.bring_to_front = front_->GetValue();
  settings.sound_file = file_->GetPath().utf8_string();
  settings.trigger_time1 = ParseTriggerRange(time1_->GetValue().utf8_string()).value_or("00000000");
  settings.trigger_time2 = ParseTriggerRange(time2_->GetValue().utf8_string()).value_or("00000000");
  kit::SettingsStore& store = kit::ApplicationSettings();
  bool written = false;
  try {
    {
      auto px = store.OpenSection(AlertSettings::kSection, false);
      settings.Save(*px);
    }
    written = store.Flush();
  } catch (const std::exception&) {
    written = false;
  }
  if (!written)
    kit::MessageBox("The alert settings could not be saved.", kit::kErrorCaption,
                    wxOK | wxICON_ERROR, this);
}

}  // namespace qv2
