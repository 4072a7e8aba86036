/*
 * Asks for the user id and then the password in two modal pages, and writes to the caller's
 * variables once both are answered. The validator keeps the first page open while its field is
 * blank. Both the validator and the caller's copy strip blanks, so " alice " is accepted and
 * handed on as "alice".
 */
#include "qv_orbisk/session/ui/login_dialog.h"

#include <wx/textdlg.h>
#include <wx/valtext.h>

#include "kit/wx/message_box.h"
#include "qv_orbisk/session/ui/login_password_dlg.h"

namespace {

constexpr const char* kCaption = "Login";

// Refuses OK while the field holds no user id (blanks alone count as none).
class UserIdValidator : public wxTextValidator {
 public:
  UserIdValidator() : wxTextValidator(wxFILTER_NONE) {}
  // The text field keeps a clone of the validator it is given; without this override the clone
  // would be a plain `wxTextValidator` and lose the check below.
  wxObject* Clone() const override { return new UserIdValidator(*this); }
  bool Validate(wxWindow* parent) override {
    auto* field = dynamic_cast<wxTextCtrl*>(GetWindow());
    if (!field || !field->GetValue().Strip(wxString::both).empty()) return true;
    kit::MessageBox("Please enter your user ID.", kCaption, wxOK | wxICON_WARNING, parent);
    field->SetFocus();
    return false;
  }
};

}  // namespace

bool AskLoginEntries(std::string& user_id, std::string& password, bool& save_password,
                     const std::string& no_keyring, wxWindow* parent) {
  wxTextEntryDialog user(parent, "User ID:", kCaption, wxString::FromUTF8(user_id));
  user.SetTextValidator(UserIdValidator());
  if (user.ShowModal() != wxID_OK) return false;
  const std::string entered = user.GetValue().Strip(wxString::both).utf8_string();
  // `Validate` lets OK through when it finds no text field, so a blank id is stopped here as well.
  if (entered.empty()) return false;
  CLoginPasswordDlg secret(parent, save_password, no_keyring);
  if (secret.ShowModal() != wxID_OK) return false;
  user_id = entered;
  password = secret.GetPassword();
  if (no_keyring.empty()) save_password = secret.GetSavePassword();
  return true;
}
