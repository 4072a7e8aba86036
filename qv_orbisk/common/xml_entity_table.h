// Character references: the named ones understood when decoding XML text,
// and the escaping of text written into markup.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xml {

// Code point of a named reference (matched exactly, case counts), 0 when unknown.
std::uint32_t entity_code_point(std::string_view name);

// The text with "<", ">" and "&" written as references, and in an attribute
// value (`attribute`) the quotes too; with `keep_references` a "&" that
// already starts a reference ("&amp;", "&#38;") stays as it is.
std::string escape_markup(std::string_view text, bool attribute, bool keep_references);

}  // namespace xml
