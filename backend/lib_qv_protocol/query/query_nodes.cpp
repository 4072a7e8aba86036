/*
 * Tests coverage by a linear search for each requested field; an empty request counts as covered.
 */
#include "lib_qv_protocol/query/query_nodes.h"

#include <algorithm>

namespace qv::detail {

bool SubscribeNode::covers(const SubscribeNode& other) const {
  return std::all_of(other.fields.begin(), other.fields.end(), [this](FieldID field) {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
  });
}

}  // namespace qv::detail
