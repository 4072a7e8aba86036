#pragma once
// The field dictionary: the name and value kind of every known field id.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_qv_protocol/wire/field_value.h"

namespace qv {

enum class FieldKind { integer, real, text };

// Turns a field's value text into a FieldValue.
using FieldReader = FieldValue (*)(std::string_view text);

// Integer: a leading decimal number ("%lld" scan; 0 when none).
FieldValue read_integer_field(std::string_view text);
// Real: a leading number as the ASCII-to-double conversion reads it (0.0 when none).
FieldValue read_real_field(std::string_view text);
// Text: unchanged.
FieldValue read_text_field(std::string_view text);

struct FieldInfo {
  FieldReader reader;
  std::string name;
  FieldKind kind;
};

// (id, entry) pairs in ascending id order.
using FieldTable = std::vector<std::pair<int, FieldInfo>>;

// A new dictionary of the 185 known fields.
std::unique_ptr<FieldTable> build_field_table();

// The process-wide dictionary, built once on first use.
const FieldTable& field_table();

// The field's reader, name and kind. Throws std::runtime_error
// "Cannot find info for field<id>" for an unknown id.
const FieldInfo& field_info(int field);

}  // namespace qv
