#pragma once
// The users the trade-hub stand-in accepts at logon, with their accounts.
//
// Users file: UTF-8 text, one user a line as three fields separated by blanks
// or tabs: the user id, the password and the user's account codes joined by
// commas. Blank lines and lines whose first non-blank character is '#' are
// skipped; a later line for the same id replaces the earlier one. Example:
//   # id     password  accounts
//   alice    s3cret    A123,B456

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace peers {

struct TradeHubUser {
  std::string password;
  std::vector<std::string> accounts;
};

class TradeHubUsers {
 public:
  // std::runtime_error naming the line of a malformed entry (never quoting
  // it: it holds a password) or an unreadable file.
  static TradeHubUsers load(const std::filesystem::path& file);
  static TradeHubUsers parse(std::string_view text, const std::string& origin = "users file");

  // std::invalid_argument for an empty id or password, no account, or a
  // blank, comma or "|" inside any of them.
  void add(std::string user_id, std::string password, std::vector<std::string> accounts);

  // The user when the id is known and the password matches (compared in a
  // time that does not depend on where they differ), else null.
  const TradeHubUser* check(std::string_view user_id, std::string_view password) const;
  bool set_password(std::string_view user_id, std::string password);
  const TradeHubUser* find(std::string_view user_id) const;

 private:
  std::map<std::string, TradeHubUser, std::less<>> users_;
};

}  // namespace peers
