/*
 * Encodes and decodes percent escapes byte by byte, and checks whether a string is an http or
 * https address. A 256-entry table built at compile time sorts each byte value into kept, escaped
 * or escaped on request, so the encoder makes one lookup per byte. Decoding works from the digits
 * alone and shares no state with the encoder.
 */
#include "qv_orbisk/common/url_escape.h"

#include <array>
#include <cstdint>

namespace {

enum : std::uint8_t { kKeep = 0, kEscape = 1, kEscapeIfReserved = 2 };

// Entries start at zero, which is kKeep, so letters and digits stay unescaped without being set
// here.
constexpr std::array<std::uint8_t, 256> make_escape_table() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned c = 0; c < 32; ++c) t[c] = kEscape;
  for (unsigned c = 127; c < 256; ++c) t[c] = kEscape;
  t['%'] = kEscape;
  for (char c : url_unsafe_characters) t[static_cast<unsigned char>(c)] = kEscape;
  for (char c : url_reserved_characters) t[static_cast<unsigned char>(c)] = kEscapeIfReserved;
  return t;
}

constexpr std::array<std::uint8_t, 256> kEscapeTable = make_escape_table();
constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string url_escape(std::string_view text, bool escape_reserved) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char ch : text) {
    // A negative char would index before the table, so the byte is made unsigned first; 0xC3 then
    // gives digits 12 and 3, written "%C3".
    const auto c = static_cast<unsigned char>(ch);
    const std::uint8_t kind = kEscapeTable[c];
    if (kind == kEscape || (kind == kEscapeIfReserved && escape_reserved)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

std::string url_unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The size test comes first, so a "%" with fewer than two characters after it is copied and
    // nothing past the end is read.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

namespace {

bool starts_with_no_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    // Only `text` is lowered, so `prefix` must be given in lower case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool is_web_address(const std::string& url) {
  std::size_t host = 0;
  if (starts_with_no_case(url, "https://"))
    host = 8;
  else if (starts_with_no_case(url, "http://"))
    host = 7;
  else
    return false;
  if (url.size() <= host || url[host] == '/') return false;
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}
