#pragma once
// The users the data-server stand-in accepts at login.
//
// Users file: UTF-8 text, one user a line as three fields separated by
// blanks or tabs: the user id, the password and the user's number (a decimal
// 32-bit integer other than 0, since 0 means "no user" to the client). Blank
// lines and lines whose first non-blank character is '#' are skipped. Ids and
// passwords cannot hold blanks. A later line for the same id replaces the
// earlier one. Example:
//   # id     password  number
//   alice    s3cret    1001

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace peers {

class UserTable {
 public:
  // Reads a users file; std::runtime_error naming the file's line for an
  // unreadable file or a malformed entry (the message never quotes the line,
  // which may hold a password).
  static UserTable load(const std::filesystem::path& file);
  // Reads the text of a users file; errors as load(), with `origin` in the message.
  static UserTable parse(std::string_view text, const std::string& origin = "users file");

  // std::invalid_argument for an empty id or password, one holding a blank,
  // or number 0.
  void add(std::string user_id, std::string password, std::int32_t number);

  // The user's number when the id is known and the password equals its
  // password, else 0. The password comparison takes the same time wherever
  // the first difference lies.
  std::int32_t check(std::string_view user_id, std::string_view password) const;

  std::size_t size() const noexcept { return users_.size(); }

 private:
  struct Entry {
    std::string password;
    std::int32_t number = 0;
  };
  std::unordered_map<std::string, Entry> users_;
};

// True when both texts are equal, in a time that depends only on their
// lengths, not on where they differ.
bool equal_in_constant_time(std::string_view a, std::string_view b) noexcept;

}  // namespace peers
