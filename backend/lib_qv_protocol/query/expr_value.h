#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "lib_qv_protocol/wire/field_id.h"

namespace qv {

// Three-valued truth of a condition, as in SQL: Unknown is the truth of a
// comparison with a field the record does not hold.
enum class Logic : std::int32_t {
  False = -1,
  Unknown = 0,
  True = 1,
};

// The value of an expression node. The order of the alternatives is the kind
// index the evaluation rules dispatch on: logic, bool, int, long long, double,
// string.
using ExprValue = std::variant<Logic, bool, std::int32_t, long long, double, std::string>;

// Logic as it is, bool as True or False; any other kind throws InvalidExpr
// "Require a bool type in expression".
Logic to_logic(const ExprValue& value);

// The source of field values an expression is evaluated against. A context
// answers Logic::Unknown for a field it does not hold.
class EvalContext {
 public:
  virtual ~EvalContext() = default;
  virtual ExprValue field_value(FieldID field) const = 0;
};

}  // namespace qv
