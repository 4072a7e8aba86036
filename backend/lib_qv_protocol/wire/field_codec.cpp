/*
 * Converts texts to and from their masked wire form, and brings time texts to 14 digits. The write
 * functions do the masking on raw buffers whose room the caller provides; the string functions
 * size a buffer for the worst case, call them and cut it at the returned end. Nothing is kept
 * between calls.
 */
#include "lib_qv_protocol/wire/field_codec.h"

#include <cstdint>
#include <cstring>

namespace qv {
namespace {

constexpr unsigned char escape_flag = 0xC0;
// Has to cover the markers and 0x0B itself, so that a 0x0B in masked text can only start an
// escape, and has to stay below 16 because unmasking keeps four bits.
constexpr unsigned char highest_escaped = 12;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads 1 or 2 digits at `pos` into `out` (zero-padded to two characters).
bool take_short_number(std::string_view text, std::size_t& pos, std::string& out) {
  // Stops after two digits, so a third one is left for the next separator check to reject.
  std::size_t start = pos;
  while (pos < text.size() && pos - start < 2 && is_digit(text[pos])) ++pos;
  if (pos == start) return false;
  if (pos - start == 1) out += '0';
  out.append(text.substr(start, pos - start));
  return true;
}

bool take_char(std::string_view text, std::size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

}  // namespace

std::string encode_number_text(long long value) {
  std::string text;
  append_number_text(text, value);
  return text;
}

char* write_masked_text(char* to, std::string_view text) {
  for (char c : text) {
    // 'A' (0x41) becomes the single byte 0x51; 0x1B becomes 0x0B, which is escaped as 0x0B 0xCB.
    const auto masked = static_cast<unsigned char>(static_cast<unsigned char>(c) ^ text_mask);
    if (masked <= highest_escaped) {
      *to++ = static_cast<char>(number_sign_byte);
      *to++ = static_cast<char>(masked | escape_flag);
    } else {
      *to++ = static_cast<char>(masked);
    }
  }
  return to;
}

void append_masked_text(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  // `text` must not view `out`, since growing may move the buffer.
  out.resize(start + 2 * text.size());
  out.resize(static_cast<std::size_t>(write_masked_text(out.data() + start, text) - out.data()));
}

std::string mask_text(std::string_view text) {
  std::string wire;
  wire.reserve(text.size());
  append_masked_text(wire, text);
  return wire;
}

char* write_unmasked_text(char* to, std::string_view text) noexcept {
  // Eight escape-free bytes at a time, then byte by byte from the first
  // word with an escape.
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = word_bytes::load(text.data() + i);
    if (word_bytes::has_byte(word, number_sign_byte)) break;
    word ^= word_bytes::ones * text_mask;
    std::memcpy(to, &word, sizeof word);
    to += sizeof word;
  }
  for (; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    // 0x0B 0xCB gives 0x0B and then 0x1B. The bound keeps a final 0x0B from reading past the end.
    if (byte == number_sign_byte && i + 1 < text.size()) {
      byte = static_cast<unsigned char>(text[++i]) & 0x0F;
    }
    *to++ = static_cast<char>(byte ^ text_mask);
  }
  return to;
}

std::string unmask_text(std::string_view text) {
  // Unmasking never lengthens a text, so its own size is enough room.
  std::string plain(text.size(), '\0');
  plain.resize(static_cast<std::size_t>(write_unmasked_text(plain.data(), text) - plain.data()));
  return plain;
}

std::string normalize_time_stamp(std::string_view text) {
  if (text.size() == 14) {
    bool all_digits = true;
    for (char c : text) all_digits = all_digits && is_digit(c);
    if (all_digits) return std::string(text);
  }
  // "YYYY-M-D h:m:s", each part after the year one or two digits.
  std::string stamp;
  stamp.reserve(14);
  std::size_t pos = 0;
  bool year = text.size() >= 4 && is_digit(text[0]) && is_digit(text[1]) && is_digit(text[2]) &&
              is_digit(text[3]);
  if (year) {
    stamp.append(text.substr(0, 4));
    pos = 4;
    // "2024-3-7 9:05:1" gives "20240307090501". The chain ends at the first mismatch, and the
    // partial stamp is then dropped.
    bool ok = take_char(text, pos, '-') && take_short_number(text, pos, stamp) &&
              take_char(text, pos, '-') && take_short_number(text, pos, stamp) &&
              take_char(text, pos, ' ') && take_short_number(text, pos, stamp) &&
              take_char(text, pos, ':') && take_short_number(text, pos, stamp) &&
              take_char(text, pos, ':') && take_short_number(text, pos, stamp);
    // Rejects trailing text, such as fractions of a second.
    if (ok && pos == text.size()) return stamp;
  }
  return std::string(14, '0');
}

}  // namespace qv
