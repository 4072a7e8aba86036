// Writes a saved login, as the program itself keeps it after a login with
// "Save password" on: the password into the keyring, and into the settings
// the user (scrambled), the flag that the password is saved, the market-data
// server's address and automatic connection, and the web portal's address
// when one is given. The demo's and the start-up tests' settings are made
// with it.
#pragma once

#include <string>

namespace kit {
class Keyring;
class SettingsStore;
}

struct SavedLogin {
  std::string user_id;
  std::string password;
  std::string host = "127.0.0.1";
  int port = 0;
  int auto_connect = 1;
  // "Connection"/"SetUrlAddress": the portal and the user-data service the
  // program reaches; empty leaves the stored value as it is.
  std::string site_url;
  // False: no login is saved (no user, no password, no automatic
  // connection), only the server's address: the start asks for the login.
  bool saved = true;
};

// Stores the password and writes the "Connection" values and flushes the
// store. The empty text when done, else what failed (a keyring that does not
// answer, a store that could not be written).
std::string write_saved_login(kit::SettingsStore& store, kit::Keyring& keyring,
                              const SavedLogin& login);
