/*
 * Looks fields up by binary search in a vector sorted by numeric field id, and inserts at the
 * position the search yields, which keeps the order.
 */
#include "lib_qv_protocol/query/field_record.h"

#include <algorithm>

namespace qv {

std::vector<std::pair<FieldID, ExprValue>>::const_iterator FieldRecord::find(FieldID field) const {
  return std::lower_bound(fields_.begin(), fields_.end(), field, [](const auto& entry, FieldID id) {
    return static_cast<int>(entry.first) < static_cast<int>(id);
  });
}

ExprValue FieldRecord::field_value(FieldID field) const {
  const auto it = find(field);
  // With ids 3 and 7 stored, a search for 5 stops at 7, so the id must be compared too.
  if (it != fields_.end() && it->first == field) return it->second;
  return Logic::Unknown;
}

void FieldRecord::set_field(FieldID field, const ExprValue& value) {
  const auto it = find(field);
  if (it != fields_.end() && it->first == field) return;
  fields_.emplace(it, field, value);
}

}  // namespace qv
