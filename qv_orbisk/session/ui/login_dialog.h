#pragma once
// The login page: the user id and the password the program logs in with.

#include <string>

class wxWindow;

// Asks for the user id (starting from `user_id`) and then the password with
// its "Save password" box (`CLoginPasswordDlg`; `no_keyring` says why no
// keyring answers, empty when one does). An empty user id is refused at its
// field with a message, and the page stays for the user to fill it in or
// cancel. False when the user cancels; the entries are changed only when both
// pages were answered, and `save_password` only where a keyring answers.
bool AskLoginEntries(std::string& user_id, std::string& password, bool& save_password,
                     const std::string& no_keyring, wxWindow* parent = nullptr);
