// Small Unicode coders used by the XML file transfers and text decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace xml {

// Decodes the UTF-8 sequence at i and moves i past it; -1 for a broken one
// (i then moves past the lead byte). Only the shape of the sequence is checked.
std::int32_t decode_utf8_char(std::string_view s, std::size_t& i);

// Appends the UTF-8 form of a code point (1 to 4 bytes); returns the count.
int encode_utf8_char(std::uint32_t cp, std::string* out);

// Decodes the unit or surrogate pair at i and moves i past it; -1 when a
// surrogate has no nonzero unit after it.
std::int32_t decode_utf16_char(std::u16string_view s, std::size_t& i);

// Appends one unit or a surrogate pair; returns the count of units.
int encode_utf16_char(std::uint32_t cp, std::u16string* out);

// True when the bytes up to the end or a NUL byte are well-shaped UTF-8;
// counts the bytes of 0x80 and up seen on the way.
bool is_valid_utf8(std::string_view s, std::size_t* high_bytes = nullptr);

}  // namespace xml
