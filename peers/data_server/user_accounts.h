#pragma once
// The account records of the stand-in's users' domain: what the terminal
// reads after the login (privileges, profile state, trade-hub address), kept
// per user. Passwords are kept only as the digest the client sends.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "peers/data_server/data_server.h"

namespace peers {

struct UserAccount {
  std::string id;               // login name
  std::string password_digest;  // what the client sends as the password
  std::int32_t number = 0;      // the user's key, not 0
  std::string mem_access;       // feature privileges
  std::string market_access;    // data privileges
  std::string userid_changeable;
  std::string address_1;
  std::string company_tag;
  std::string kx_server_address;
  // Staff accounts may read other users' records (acting for them); every
  // other account sees its own record only.
  bool may_act_for_others = false;
};

// Field ids of the users' domain.
namespace account_field {
inline constexpr int UserID = 209;
inline constexpr int ID = 210;
inline constexpr int Password = 211;
inline constexpr int Mem_Access = 212;
inline constexpr int Company_Tag = 215;
inline constexpr int Market_Access = 217;
inline constexpr int Userid_Changeable = 219;
inline constexpr int Address_1 = 220;
inline constexpr int KxServerAddress = 221;
}  // namespace account_field

class AccountTable {
 public:
  // Adds or replaces the account of that id; std::invalid_argument for an
  // empty id or digest or number 0.
  void set(UserAccount account);
  const UserAccount* find(std::int32_t number) const;

  // The records a session logged in as `viewer` may read: its own, or every
  // one for a staff account. The digest never leaves the table.
  std::vector<DataRow> visible_to(std::int32_t viewer) const;

 private:
  std::map<std::int32_t, UserAccount> accounts_;
};

// The record of the account as the users' domain answers it.
DataRow account_row(const UserAccount& account);

}  // namespace peers
