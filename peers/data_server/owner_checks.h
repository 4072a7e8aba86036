#pragma once
// Who may reach which rows of the user's own domains. A domain whose rows
// carry their owner's number in UserID (209) is guarded by it: an insert
// for another user is refused (one that names no user is stamped with the
// session's), and selects, subscriptions, updates and deletes reach only the
// session's rows. A domain without an owner field can be guarded through a
// folder instead: a row belongs to the user whose folder (a row of the
// folder domain, found by the row's folder field) it names. Each kind of
// check can be switched off, so that tests see what a client's own
// statements select.

#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "peers/data_server/domain_table.h"

namespace peers {

// The table of a domain, or null.
using TableLookup = std::function<const DomainTable*(int domain)>;

class OwnerChecks {
 public:
  // Rows of `domain` carry their owner in UserID.
  void guard_by_user(int domain);
  // Rows of `domain` belong to the owner of the folder named by `folder_field`.
  void guard_by_folder(int domain, int folder_field, int folder_domain);

  void set_user_checks(bool on) noexcept { user_checks_ = on; }
  void set_folder_checks(bool on) noexcept { folder_checks_ = on; }

  // The rows of `domain` that `user` may reach; empty when the domain is not
  // guarded (or its kind of check is off). The lookup must outlive it.
  RowFilter scope(int domain, std::int32_t user, const TableLookup& tables) const;
  // The check of each row an insert or update would store: StatementError
  // "Not the user's record" when it would belong to someone else.
  RowCheck row_check(int domain, std::int32_t user, const TableLookup& tables) const;

 private:
  struct FolderGuard {
    int folder_field;
    int folder_domain;
  };

  // Whether `user` owns the folder row with key `folder`.
  static bool owns_folder(const qv::FieldValue& folder, std::int32_t user, int folder_domain,
                          const TableLookup& tables);

  std::set<int> by_user_;
  std::map<int, FolderGuard> by_folder_;
  bool user_checks_ = true;
  bool folder_checks_ = true;
};

}  // namespace peers
