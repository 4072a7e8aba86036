#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace kit {
class PropExchange;
}

// The saved login of the machine and the identity of the running session,
// kept in the settings section "Connection". The login name, the password and
// the alternate user are stored scrambled (program_scrambler_key()); the
// password is stored only while auto_save is 1. Other parts of the program read
// the public fields as they stand.
class LoginProfile {
 public:
  static constexpr const char* kSection = "Connection";
  // Stored login values longer than this are cut when read.
  static constexpr std::size_t kMaxStoredLength = 50;

  LoginProfile() = default;
  LoginProfile(const LoginProfile&) = delete;
  LoginProfile& operator=(const LoginProfile&) = delete;
  static LoginProfile& instance();

  // Reads "id", "pw", "usr" (a missing value leaves its field as it is) and
  // "AutoSave" (default 1), and computes the digest. Always true.
  bool Load(kit::PropExchange& px);
  // Writes "AppDir", "Version", "AutoSave", "id" and "pw" (empty unless
  // auto_save is 1), and computes the digest. Always true.
  bool Save(kit::PropExchange& px);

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
  int auto_save = 1;            // 1: the password is stored
  std::string alternate_user;   // the user a service account works for

 private:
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
