#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "kit/keyring.h"

namespace kit {
class PropExchange;
}

// The saved login of the machine and the identity of the running session,
// kept in the settings section "Connection". The login name and the alternate
// user are stored scrambled (program_scrambler_key()). The password is never
// stored there: while auto_save is 1 it is kept in the desktop keyring, under
// the user and the server, and the section holds only the flag
// "PasswordSaved". A scrambled "pw" of an older file is still read, and moved
// into the keyring at the next login. Other parts of the program read the
// public fields as they stand.
class LoginProfile {
 public:
  static constexpr const char* kSection = "Connection";
  // Stored login values longer than this are cut when read.
  static constexpr std::size_t kMaxStoredLength = 50;
  // The keyring entries' kind.
  static constexpr const char* kKeyringKind = "login password";

  LoginProfile() = default;
  LoginProfile(const LoginProfile&) = delete;
  LoginProfile& operator=(const LoginProfile&) = delete;
  static LoginProfile& instance();

  // Reads "id", "usr" (a missing value leaves its field as it is), an old
  // file's "pw", "AutoSave" (default 1) and "PasswordSaved" (default 0), and
  // computes the digest. Always true.
  bool Load(kit::PropExchange& px);
  // Writes "AppDir", "Version", "AutoSave", "id" and "PasswordSaved", and an
  // empty "pw" once an old file's password has been dealt with at a login;
  // computes the digest. Always true.
  bool Save(kit::PropExchange& px);

  // Start-up, after Load: the saved password from the keyring, when the
  // settings say one is saved for this user at `server` (and no old file's
  // password was read).
  void RecallPassword(kit::Keyring& keyring, const std::string& server);
  // After a login: with auto_save 1 the password goes into the keyring (the
  // flag says whether it is there now; one the keyring gave is not stored
  // again), with 0 the keyring's copy goes. An old file's password is then
  // dealt with: the next Save empties "pw", whether or not a keyring took it.
  // True when the settings must be stored again for that.
  bool KeepPassword(kit::Keyring& keyring, const std::string& server);
  static kit::KeyringEntry KeyringEntryFor(const std::string& user_id, const std::string& server);

  // 32 lower-case hexadecimal digits: MD5 of the password with its ASCII
  // letters lower-cased, which is what the login sends instead of it.
  static std::string MakePasswordDigest(const std::string& password);

  // The user this session works for: the alternate user in a service-account
  // session, else empty.
  std::string GetAlternateUser() const;
  // Stores the name as "usr" for the next start; this session keeps the
  // alternate user it was started with.
  void SaveAlternateUser(kit::PropExchange& px, const std::string& name) const;

  // The web-service token is written by the start-up's web-service thread and
  // read by the web sessions, so it is reached through these under a lock.
  std::string GetWebToken() const;
  void SetWebToken(std::string token);

  std::string user_id;          // the login name as typed
  std::string password;         // as typed; only in memory in plain form
  std::string password_digest;  // see MakePasswordDigest
  int user_key = 0;             // the server's numeric user id, set by the login
  int master_key = 0;           // the account whose master watchlists are followed
  int auto_save = 1;            // 1: the password is to be saved
  int password_saved = 0;       // 1: the keyring holds the password
  std::string alternate_user;   // the user a service account works for

 private:
  // An old file's scrambled password was read and not yet moved.
  bool old_file_password_ = false;
  // The digest of the password the keyring holds, as far as this session
  // knows (empty: not known).
  std::string kept_digest_;
  mutable std::mutex web_token_mutex_;
  std::string web_token_;
};

// The login names of service accounts (exact, case-sensitive). A setting of
// the delivery; empty unless configured. Safe to call from any thread.
std::vector<std::string> service_account_names();
void set_service_account_names(std::vector<std::string> names);
bool is_service_account(const std::string& login_name);

// Loads or stores the service-account names as the list "ServiceAccounts"
// (items with "Name") of the given settings section.
void exchange_service_account_names(kit::PropExchange& px);
