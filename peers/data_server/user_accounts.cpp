/*
 * Holds the accounts in a map by number and turns them into the rows a session may read. set()
 * keeps the ids unique as well as the numbers, visible_to() looks the viewer up through find() and
 * gives one row or all of them, and account_row() lays out the fields without the digest.
 */
#include "peers/data_server/user_accounts.h"

#include <stdexcept>

namespace peers {

void AccountTable::set(UserAccount account) {
  if (account.id.empty() || account.password_digest.empty() || account.number == 0) {
    throw std::invalid_argument("An account needs an id, a password digest and a number");
  }
  // The map is unique by number only, so an entry of the same id under another number has to go
  // first, or one id would have two records.
  std::erase_if(accounts_, [&](const auto& entry) { return entry.second.id == account.id; });
  const std::int32_t number = account.number;
  // An account of another id that held this number is overwritten.
  accounts_[number] = std::move(account);
}

const UserAccount* AccountTable::find(std::int32_t number) const {
  const auto it = accounts_.find(number);
  return it == accounts_.end() ? nullptr : &it->second;
}

std::vector<DataRow> AccountTable::visible_to(std::int32_t viewer) const {
  std::vector<DataRow> rows;
  const UserAccount* self = find(viewer);
  // An unknown viewer reads nothing rather than raising an error.
  if (self == nullptr) return rows;
  if (!self->may_act_for_others) {
    rows.push_back(account_row(*self));
    return rows;
  }
  // The map is walked by ascending number, which fixes the order of the rows.
  for (const auto& [number, account] : accounts_) rows.push_back(account_row(account));
  return rows;
}

DataRow account_row(const UserAccount& account) {
  namespace f = account_field;
  return {{f::UserID, static_cast<long long>(account.number)},
          {f::ID, account.id},
          {f::Mem_Access, account.mem_access},
          {f::Company_Tag, account.company_tag},
          {f::Market_Access, account.market_access},
          {f::Userid_Changeable, account.userid_changeable},
          {f::Address_1, account.address_1},
          {f::KxServerAddress, account.kx_server_address}};
}

}  // namespace peers
