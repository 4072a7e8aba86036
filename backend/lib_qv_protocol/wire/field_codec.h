#pragma once
// The wire texts of field values: base-100 numbers, masked and escaped texts,
// 14-digit time stamps. Every byte these produce is a value byte of the frame
// (never 0x01..0x06), so frames can be cut at their markers.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qv {

// The one-byte mask every text byte is XORed with, the same both ways. The
// peer uses the same constant.
inline constexpr unsigned char text_mask = 0x10;

// The sign byte of a negative number; also starts an escape in a text.
inline constexpr unsigned char number_sign_byte = 0x0B;
// A base-100 digit d travels as the byte d + digit_offset (0x0C..0x6F).
inline constexpr unsigned char digit_offset = 0x0C;

// The room write_number_text needs at `to`: it stores this many bytes at
// once, of which the number (at most the sign and 10 base-100 digits of 64
// bits) takes the first.
inline constexpr std::size_t number_text_room = 16;

// 10^0 .. 10^6, each exact: the scales of the numeric fields' precisions.
inline constexpr double powers_of_ten[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0};

// True for a byte that may stand in a field value: any byte but the frame's
// markers 0x01..0x06.
constexpr bool is_value_byte(unsigned char byte) noexcept { return byte < 0x01 || byte > 0x06; }

// Eight bytes at a time: `word` holds eight bytes of a text.
namespace word_bytes {
inline constexpr std::uint64_t ones = 0x0101010101010101ULL;
inline constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

inline std::uint64_t load(const char* at) noexcept {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// True when one of the eight bytes is a marker (0x01..0x06): exact, no
// byte's result carries into another's.
constexpr bool has_marker(std::uint64_t word) noexcept {
  const std::uint64_t low7 = word & ~high_bits;
  return (((ones * 134 - low7) & ~word & (low7 + ones * 127)) & high_bits) != 0;
}

// True when one of the eight bytes is `byte`.
constexpr bool has_byte(std::uint64_t word, unsigned char byte) noexcept {
  const std::uint64_t x = word ^ (ones * byte);
  return ((x - ones) & ~x & high_bits) != 0;
}
}  // namespace word_bytes

// The length of the value at the start of `rest`: up to its first marker.
inline std::size_t value_length(std::string_view rest) noexcept {
  std::size_t length = 0;
  while (length + 8 <= rest.size() &&
         !word_bytes::has_marker(word_bytes::load(rest.data() + length))) {
    length += 8;
  }
  while (length < rest.size() && is_value_byte(static_cast<unsigned char>(rest[length]))) ++length;
  return length;
}

// Base-100 digits of |value|, most significant first, with 0x0B in front of
// a negative number, written at `to` (with number_text_room bytes of room);
// returns the end of the number. Zero is the single byte 0x0C.
// Inline: every numeric field of a frame is written through it.
inline char* write_number_text(char* to, long long value) {
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // Written from the least significant digit backwards, two base-100
  // digits for each division (half the chain of dependent divisions), then
  // copied as one block of fixed size (no call, no loop over the count).
  char digits[11 + number_text_room];
  char* const last = digits + 11;
  char* first = last;
  while (magnitude >= 10000) {
    const auto pair = static_cast<std::uint32_t>(magnitude % 10000);
    magnitude /= 10000;
    *--first = static_cast<char>(pair % 100 + digit_offset);
    *--first = static_cast<char>(pair / 100 + digit_offset);
  }
  const auto rest = static_cast<std::uint32_t>(magnitude);  // below 10000
  if (rest >= 100) {
    *--first = static_cast<char>(rest % 100 + digit_offset);
    *--first = static_cast<char>(rest / 100 + digit_offset);
  } else {
    *--first = static_cast<char>(rest + digit_offset);
  }
  if (value < 0) *--first = static_cast<char>(number_sign_byte);
  std::memcpy(to, first, number_text_room);
  return to + (last - first);
}

// The same digits appended to `out`.
inline void append_number_text(std::string& out, long long value) {
  char bytes[number_text_room];
  out.append(bytes, static_cast<std::size_t>(write_number_text(bytes, value) - bytes));
}
std::string encode_number_text(long long value);

// The number back; empty text or a lone sign byte read as 0. Digit count is
// not checked: excess digits wrap in 64-bit arithmetic.
// Inline: every numeric field of a parsed frame is read through it.
inline long long decode_number_text(std::string_view text) {
  const bool negative = !text.empty() && static_cast<unsigned char>(text[0]) == number_sign_byte;
  if (negative) text.remove_prefix(1);
  std::uint64_t accumulator = 0;
  for (char c : text) {
    accumulator =
        accumulator * 100 + static_cast<std::uint8_t>(static_cast<unsigned char>(c) - digit_offset);
  }
  if (negative) accumulator = 0 - accumulator;
  return static_cast<long long>(accumulator);
}

// decode_number_text of the value at the start of `rest` (up to its first
// marker), read in the same pass that finds its end; `length` tells how many
// bytes it took. Inline: what the parser reads every numeric field with.
inline long long read_number_text(std::string_view rest, std::size_t& length) noexcept {
  const bool negative = !rest.empty() && static_cast<unsigned char>(rest[0]) == number_sign_byte;
  std::size_t i = negative ? 1 : 0;
  std::uint64_t accumulator = 0;
  for (; i < rest.size(); ++i) {
    const auto byte = static_cast<unsigned char>(rest[i]);
    if (!is_value_byte(byte)) break;
    accumulator = accumulator * 100 + static_cast<std::uint8_t>(byte - digit_offset);
  }
  length = i;
  if (negative) accumulator = 0 - accumulator;
  return static_cast<long long>(accumulator);
}

// Each byte XORed with text_mask; a masked byte of 12 or less travels as the
// two bytes 0x0B, (masked | 0xC0).
void append_masked_text(std::string& out, std::string_view text);
// The same bytes written at `to`, which has room for 2 * text.size() bytes
// (every byte escaped); returns the end.
char* write_masked_text(char* to, std::string_view text);
std::string mask_text(std::string_view text);
// The plain text back. A trailing lone 0x0B is unmasked as it is.
std::string unmask_text(std::string_view text);
// The plain text of `text` written at `to` (room for text.size() bytes);
// returns its end. What unmask_text gives, without making a string.
char* write_unmasked_text(char* to, std::string_view text) noexcept;

// A time text as 14 digits (YYYYMMDDhhmmss): 14 digits unchanged,
// "Y-M-D h:m:s" (one- or two-digit parts after a four-digit year) padded,
// anything else "00000000000000".
std::string normalize_time_stamp(std::string_view text);

}  // namespace qv
