#pragma once
// The text form in which a folder of instruments keeps its ordered items and
// an optional value per item: "<name>" entries, each optionally followed by
// "{value in Base64}". Text between entries is ignored when read.

#include <deque>
#include <map>
#include <string>

namespace data_module {

using FieldTemplateItems = std::deque<std::string>;
using FieldTemplateValues = std::map<std::string, std::string>;

// The item names in order (duplicates kept); `values` is cleared and gets
// each name's first value (decoded up to its first NUL byte).
FieldTemplateItems parse_field_template(const std::string& text, FieldTemplateValues& values);

// The template text of the items; a name without an entry in `values` gets
// one with an empty value. Names are written as they are: one holding ">"
// does not read back.
std::string expand_field_template(const FieldTemplateItems& items, FieldTemplateValues& values);

}  // namespace data_module
