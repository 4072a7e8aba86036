#pragma once
// The login page: the user id and the password the program logs in with.

#include <string>

class wxWindow;

// Asks for the user id (starting from `user_id`) and then the password. An
// empty user id is refused at its field with a message, and the page stays
// for the user to fill it in or cancel. False when the user cancels; the
// two are changed only when both were given.
bool AskLoginEntries(std::string& user_id, std::string& password, wxWindow* parent = nullptr);
