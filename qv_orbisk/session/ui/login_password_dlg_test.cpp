/*
 * Builds the password dialog without showing it and checks its controls and getters, with a
 * keyring and without one. `Controls` looks the children up by their ids, so the tests need no
 * access to private members.
 */
#include "qv_orbisk/session/ui/login_password_dlg.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>

namespace {

struct Controls {
  // A control that is missing gives a null pointer. For `why` that is the expected result when a
  // keyring answers, as the dialog then creates no such line.
  explicit Controls(wxWindow& dlg)
      : password(wxDynamicCast(dlg.FindWindow(CLoginPasswordDlg::kPasswordId), wxTextCtrl)),
        save(wxDynamicCast(dlg.FindWindow(CLoginPasswordDlg::kSavePasswordId), wxCheckBox)),
        why(wxDynamicCast(dlg.FindWindow(CLoginPasswordDlg::kNoKeyringTextId), wxStaticText)) {}
  wxTextCtrl* password;
  wxCheckBox* save;
  wxStaticText* why;
};

TEST(LoginPasswordDlgTest, SavePasswordIsOfferedWhereAKeyringAnswers) {
  for (const bool saved : {true, false}) {
    SCOPED_TRACE(saved);
    CLoginPasswordDlg dlg(nullptr, saved, "");
    const Controls c(dlg);
    ASSERT_NE(c.password, nullptr);
    ASSERT_NE(c.save, nullptr);
    EXPECT_EQ(c.save->GetLabel().utf8_string(), "Save password");
    EXPECT_TRUE(c.save->IsEnabled());
    EXPECT_EQ(c.why, nullptr);
    EXPECT_EQ(dlg.GetSavePassword(), saved);
    c.save->SetValue(!saved);
    EXPECT_EQ(dlg.GetSavePassword(), !saved);
    // "\xc3\xa4" is one letter, a with two dots, in two UTF-8 bytes; it shows that the password
    // comes back as UTF-8 with its blank kept.
    c.password->ChangeValue(wxString::FromUTF8("p\xc3\xa4ss word"));
    EXPECT_EQ(dlg.GetPassword(), "p\xc3\xa4ss word");
  }
}

TEST(LoginPasswordDlgTest, WithoutAKeyringTheBoxIsOffDisabledAndSaysWhy) {
  const std::string reason = "No desktop keyring answers (there is no session bus)";
  // Passes true for the saved state, so the box being off must come from the reason and not from
  // the argument.
  CLoginPasswordDlg dlg(nullptr, true, reason);
  const Controls c(dlg);
  ASSERT_NE(c.save, nullptr);
  EXPECT_FALSE(c.save->IsEnabled());
  EXPECT_FALSE(c.save->GetValue());
  ASSERT_NE(c.why, nullptr);
  // The line is wrapped to the dialog's width.
  std::string shown = c.why->GetLabel().utf8_string();
  // Wrapping replaced some blanks with line breaks; turning them back allows a comparison with the
  // whole reason.
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  EXPECT_EQ(shown, reason);
  EXPECT_FALSE(dlg.GetSavePassword());
}

}  // namespace
