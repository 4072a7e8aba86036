// The result text of parsing, loading and saving: a run of empty elements,
// one per event, whose attributes carry the details.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xml {

// Attribute choice bits of add_result_entry.
inline constexpr int result_count = 0x1;     // the number is "count"
inline constexpr int result_type = 0x2;      // the text is "type"
inline constexpr int result_n = 0x4;         // the number is "n"
inline constexpr int result_encoding = 0x8;  // the text is "encoding"
inline constexpr int result_length = 0x10;   // the number is "length"
inline constexpr int result_update = 0x20;   // update the first entry of the key instead of adding
inline constexpr int result_msg = 0x40;      // the text is "msg"

// Adds (or with result_update updates) one entry; nothing happens once the
// result text has 1000 characters or more. A text given without a choice bit
// is "tagname"; a number without one is "offset" (-1: none); offset2 -1: none.
void add_result_entry(std::string& result, std::string_view key, const std::string* text = nullptr,
                      int bits = 0, std::int64_t number = -1, std::int64_t offset2 = -1);

inline void add_result_entry(std::string& result, std::string_view key, std::string_view text,
                             int bits = 0, std::int64_t number = -1, std::int64_t offset2 = -1) {
  const std::string t(text);
  add_result_entry(result, key, &t, bits, number, offset2);
}

}  // namespace xml
