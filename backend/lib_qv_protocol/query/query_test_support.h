/*
 * Wraps the expression factories in one-letter functions and turns plain ints into a FieldID
 * vector, so that a test can write a whole condition as F(30) == S("ABC") on one line.
 */
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/query/query.h"

// Short builders for the tests of the query library.
namespace qv::testing {

inline Term F(int id) { return make_field_expr(id); }
inline Term L(long long v) { return make_int64_expr(v); }
inline Term D(double v) { return make_double_expr(v); }
inline Term S(const std::string& v) { return make_string_expr(v); }

inline std::vector<FieldID> fields(std::initializer_list<int> ids) {
  std::vector<FieldID> out;
  for (int id : ids) out.push_back(field_id_from_int(id));
  return out;
}

}  // namespace qv::testing
