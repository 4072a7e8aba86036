// The login page of the options sheet: the user id, the password, whether
// the password is kept in the keyring and whether the program connects by
// itself at the next start.
#pragma once

#include <string>

#include "qv_orbisk/options/options_pages.h"

class wxCheckBox;
class wxTextCtrl;

namespace qv2 {

class CUserOptions : public COptionsPage {
 public:
  static constexpr int kLayout = 1290;
  static constexpr int kUserId = 2001;
  static constexpr int kPassword = 2108;
  static constexpr int kSavePassword = 2002;
  static constexpr int kAutoConnect = 2003;
  static constexpr int kKeyringNote = 2004;

  CUserOptions(COptionsPropShts& sheet, const OptionsPageContext& context);

  // An id of blanks alone is refused at its field.
  bool CanApply() override;
  // The trimmed id, the password, the keyring box and the auto-connect flag
  // into the login profile, stored at once. Until then the profile keeps what
  // the page found, so a cancelled sheet (and the save at exit after it)
  // leaves the login as it was.
  void OnApply() override;

 private:
  std::string no_keyring_;
  wxTextCtrl* user_ = nullptr;
  wxTextCtrl* password_ = nullptr;
  wxCheckBox* save_password_ = nullptr;
  wxCheckBox* auto_connect_ = nullptr;
};

}  // namespace qv2
