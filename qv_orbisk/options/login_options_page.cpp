/*
 * Fills the login controls from the shared login profile and auto-connect setting, and writes them
 * back when the sheet is applied. CanApply checks the user id first; OnApply then updates both in
 * memory, saves them into one settings section and flushes the store.
 */
#include "qv_orbisk/options/login_options_page.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/settings_store.h"
#include "kit/wx/message_box.h"
#include "qv_orbisk/session/connection/connection_endpoints.h"
#include "qv_orbisk/session/login_profile.h"

namespace qv2 {

CUserOptions::CUserOptions(COptionsPropShts& sheet, const OptionsPageContext& context)
    : COptionsPage(sheet, "Login", kLayout), no_keyring_(context.no_keyring) {
  user_ = dynamic_cast<wxTextCtrl*>(FindWindow(kUserId));
  password_ = dynamic_cast<wxTextCtrl*>(FindWindow(kPassword));
  save_password_ = dynamic_cast<wxCheckBox*>(FindWindow(kSavePassword));
  auto_connect_ = dynamic_cast<wxCheckBox*>(FindWindow(kAutoConnect));
  if (!user_ || !password_ || !save_password_ || !auto_connect_) return;
  const LoginProfile& profile = LoginProfile::instance();
  user_->SetValue(wxString::FromUTF8(profile.user_id));
  password_->SetValue(wxString::FromUTF8(profile.password));
  // A profile with auto_save 1 still shows an unticked box when no_keyring_ holds a text; OnApply
  // then leaves auto_save at 1.
  save_password_->SetValue(profile.auto_save == 1 && no_keyring_.empty());
  // Without a keyring the password is asked at every start.
  save_password_->Enable(no_keyring_.empty());
  if (auto* note = dynamic_cast<wxStaticText*>(FindWindow(kKeyringNote)))
    note->SetLabel(wxString::FromUTF8(no_keyring_));
  auto_connect_->SetValue(AutoConnectSetting::instance().value() != 0);
  auto changed = [this](wxCommandEvent& e) {
    e.Skip();
    SetModified();
  };
  // Bound only after the fields are filled, since SetValue on a text control itself sends
  // wxEVT_TEXT and would mark an untouched page modified.
  user_->Bind(wxEVT_TEXT, changed);
  password_->Bind(wxEVT_TEXT, changed);
  save_password_->Bind(wxEVT_CHECKBOX, changed);
  auto_connect_->Bind(wxEVT_CHECKBOX, changed);
}

bool CUserOptions::CanApply() {
  if (!user_ || !user_->GetValue().Strip(wxString::both).empty()) return true;
  kit::MessageBox("Please enter your user ID.", "Login", wxOK | wxICON_WARNING, this);
  user_->SetFocus();
  return false;
}

void CUserOptions::OnApply() {
  if (!user_) return;
  LoginProfile& profile = LoginProfile::instance();
  profile.user_id = user_->GetValue().Strip(wxString::both).utf8_string();
  // Unlike the id, the password keeps its leading and trailing blanks.
  profile.password = password_->GetValue().utf8_string();
  // Derived from the password just set, so it has to follow that line.
  profile.password_digest = LoginProfile::MakePasswordDigest(profile.password);
  if (no_keyring_.empty()) profile.auto_save = save_password_->GetValue() ? 1 : 0;
  AutoConnectSetting::instance().set_value(auto_connect_->GetValue() ? 1 : 0);
  kit::SettingsStore& store = kit::ApplicationSettings();
  {
    // The inner block ends the section's handle before the flush.
    auto px = store.OpenSection(LoginProfile::kSection, false);
    profile.Save(*px);
    AutoConnectSetting::instance().Save(*px);
  }
  // A failed flush only shows the message: the new login stays in the profile for this run.
  if (!store.Flush())
    kit::MessageBox("Your login could not be saved.", "Error", wxOK | wxICON_ERROR, this);
}

}  // namespace qv2
