// Writes a saved login into the settings, as the program itself keeps it
// after a login with "save password" on: the user and password (scrambled),
// the market-data server's address, and automatic connection. The demo's
// and the start-up tests' settings are made with it.
#pragma once

#include <string>

namespace kit {
class SettingsStore;
}

struct SavedLogin {
  std::string user_id;
  std::string password;
  std::string host = "127.0.0.1";
  int port = 0;
  int auto_connect = 1;
};

// Writes the "Connection" values and flushes the store; false when the store
// could not be written.
bool write_saved_login(kit::SettingsStore& store, const SavedLogin& login);
