#pragma once

#include <wx/dialog.h>

#include <string>

class wxCheckBox;
class wxTextCtrl;

// The login's password prompt with its "Save password" box. The password is
// saved only in the desktop keyring: where none answers the box is off and
// disabled, and a line under it says why.
class CLoginPasswordDlg : public wxDialog {
 public:
  // Control ids of the login page.
  enum : int { kPasswordId = 2108, kSavePasswordId = 2002, kNoKeyringTextId = 2109 };

  // `save_password`: the box's state where it is offered; `no_keyring`: why
  // no keyring answers, empty when one does.
  CLoginPasswordDlg(wxWindow* parent, bool save_password, const std::string& no_keyring);

  std::string GetPassword() const;
  // The box as the user left it (off where it is not offered).
  bool GetSavePassword() const;

 private:
  wxTextCtrl* password_ = nullptr;
  wxCheckBox* save_ = nullptr;
};
