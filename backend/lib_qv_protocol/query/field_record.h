#pragma once

#include <utility>
#include <vector>

#include "lib_qv_protocol/query/expr_value.h"

namespace qv {

// A ready-made evaluation context: field values in ascending field-id order,
// each field at most once. The first value set for a field stays.
class FieldRecord : public EvalContext {
 public:
  ExprValue field_value(FieldID field) const override;
  void set_field(FieldID field, const ExprValue& value);

 private:
  std::vector<std::pair<FieldID, ExprValue>>::const_iterator find(FieldID field) const;

  std::vector<std::pair<FieldID, ExprValue>> fields_;
};

}  // namespace qv
