/*
 * Limits rows of guarded domains to their owner, found by a user field in the row or through the
 * folder the row names. Domains are registered first; scope then yields a filter that leaves out
 * other users' rows, and row_check a check that throws on them. Both try the user guard before the
 * folder guard and return an empty result when neither applies.
 */
#include "peers/data_server/owner_checks.h"

#include "lib_qv_protocol/wire/field_id.h"

namespace peers {
namespace {

// A missing or non-integer UserID counts as owned by nobody.
bool owned_by(const DataRow& row, std::int32_t user) {
  const qv::FieldValue* owner = find_field(row, qv::field::UserID);
  const auto* number = owner ? std::get_if<long long>(owner) : nullptr;
  return number != nullptr && *number == user;
}

}  // namespace

void OwnerChecks::guard_by_user(int domain) { by_user_.insert(domain); }

// A second call for the same domain replaces its guard.
void OwnerChecks::guard_by_folder(int domain, int folder_field, int folder_domain) {
  by_folder_[domain] = FolderGuard{folder_field, folder_domain};
}

// Without a lookup, a folder table or a matching folder row, the answer is false. The folder value
// itself forms the row key.
bool OwnerChecks::owns_folder(const qv::FieldValue& folder, std::int32_t user, int folder_domain,
                              const TableLookup& tables) {
  const DomainTable* folders = tables ? tables(folder_domain) : nullptr;
  if (folders == nullptr) return false;
  const auto it = folders->rows().find(RowKey(folder));
  return it != folders->rows().end() && owned_by(it->second, user);
}

RowFilter OwnerChecks::scope(int domain, std::int32_t user, const TableLookup& tables) const {
  if (user_checks_ && by_user_.count(domain) != 0) {
    return [user](const DataRow& row) { return owned_by(row, user); };
  }
  if (const auto guard = by_folder_.find(domain); folder_checks_ && guard != by_folder_.end()) {
    const FolderGuard g = guard->second;
    // The table is looked up for each row, so a folder's owner is read when the filter runs, not
    // when it is built.
    return [g, user, tables](const DataRow& row) {
      const qv::FieldValue* folder = find_field(row, g.folder_field);
      return folder != nullptr && owns_folder(*folder, user, g.folder_domain, tables);
    };
  }
  return {};
}

RowCheck OwnerChecks::row_check(int domain, std::int32_t user, const TableLookup& tables) const {
  if (user_checks_ && by_user_.count(domain) != 0) {
    return [user](DataRow& row) {
      // Fills in the user when the field is absent; a row naming someone else is refused, not
      // overwritten.
      if (find_field(row, qv::field::UserID) == nullptr) {
        set_field(row, qv::field::UserID, static_cast<long long>(user));
      }
      if (!owned_by(row, user)) throw StatementError("Not the user's record");
    };
  }
  if (const auto guard = by_folder_.find(domain); folder_checks_ && guard != by_folder_.end()) {
    const FolderGuard g = guard->second;
    return [g, user, tables](DataRow& row) {
      const qv::FieldValue* folder = find_field(row, g.folder_field);
      // Unlike the user field, an absent folder is not filled in but refused.
      if (folder == nullptr || !owns_folder(*folder, user, g.folder_domain, tables)) {
        throw StatementError("Not the user's folder");
      }
    };
  }
  return {};
}

}  // namespace peers
