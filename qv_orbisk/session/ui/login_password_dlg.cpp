/*
 * Builds the password prompt from a masked field, the save box and, without a keyring, a line with
 * the reason. The controls are children of the dialog, which destroys them, so the getters may be
 * called after `ShowModal` returns but not after the dialog is gone.
 */
#include "qv_orbisk/session/ui/login_password_dlg.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CLoginPasswordDlg::CLoginPasswordDlg(wxWindow* parent, bool save_password,
                                     const std::string& no_keyring)
    : wxDialog(parent, wxID_ANY, "Login") {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, "Password:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  password_ = new wxTextCtrl(this, kPasswordId, wxString(), wxDefaultPosition,
                             FromDIP(wxSize(260, -1)), wxTE_PASSWORD);
  column->Add(password_, 0, wxEXPAND | wxALL, 10);
  save_ = new wxCheckBox(this, kSavePasswordId, "Save password");
  column->Add(save_, 0, wxLEFT | wxRIGHT, 10);
  if (no_keyring.empty()) {
    save_->SetValue(save_password);
  } else {
    save_->SetValue(false);
    save_->Disable();
    auto* why = new wxStaticText(this, kNoKeyringTextId, wxString::FromUTF8(no_keyring));
    // Wrapping puts line breaks into the label; it comes before `SetSizerAndFit` so that the
    // dialog is sized for the wrapped text.
    why->Wrap(FromDIP(300));
    column->Add(why, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  }
  column->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(column);
  password_->SetFocus();
}

std::string CLoginPasswordDlg::GetPassword() const { return password_->GetValue().utf8_string(); }

// A disabled box counts as off whatever its value.
bool CLoginPasswordDlg::GetSavePassword() const { return save_->IsEnabled() && save_->GetValue(); }
