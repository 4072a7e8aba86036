#pragma once
// Short names for the terms the data cache's statements are built from, so
// that a statement reads close to the text it becomes.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/query/query.h"
#include "qv_orbisk/datacache/wire_fields.h"

namespace data_module::terms {

inline qv::Term field(int id) { return qv::make_field_expr(id); }
inline qv::Term int64(std::int64_t value) { return qv::make_int64_expr(value); }
inline qv::Term text(const std::string& value) { return qv::make_string_expr(value); }
inline qv::Term set(int id, qv::Term value) { return qv::assign(field(id), std::move(value)); }
// The owner term every write on the user's own rows carries: UserID == key.
inline qv::Term is_user(std::int64_t user_key) { return field(wire::UserID) == int64(user_key); }

inline std::vector<qv::FieldID> fields(std::initializer_list<int> ids) {
  std::vector<qv::FieldID> out;
  out.reserve(ids.size());
  for (int id : ids) out.push_back(qv::FieldID(id));
  return out;
}

inline qv::Query all_markets() { return qv::Query(qv::ALL_MARKETS); }

// Writes that touch only the user's own row: the row's id term and the user's.
inline qv::Query update_own_row(qv::ExprList assignments, int domain_id, const qv::Term& row,
                                std::int64_t user_key) {
  qv::Query query = all_markets();
  query.update(std::move(assignments)).domain(domain_id).where(row && is_user(user_key));
  return query;
}
inline qv::Query delete_own_row(int domain_id, const qv::Term& row, std::int64_t user_key) {
  qv::Query query = all_markets();
  query.delete_from().domain(domain_id).where(row && is_user(user_key));
  return query;
}

}  // namespace data_module::terms
