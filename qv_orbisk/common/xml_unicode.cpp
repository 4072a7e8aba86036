/*
 * Decodes and encodes single code points in UTF-8 and UTF-16. The decoders take an index by
 * reference and move it forward, so callers can loop over a text without knowing sequence lengths,
 * and the check for valid UTF-8 is such a loop. They read the first unit unchecked, so the index
 * must be inside the text on entry.
 */
#include "qv_orbisk/common/xml_unicode.h"

namespace xml {

std::int32_t decode_utf8_char(std::string_view s, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i++]);
  if (lead < 0x80) return lead;
  int more = 0;
  std::uint32_t cp = 0;
  if (!(lead & 0x20)) {
    more = 1;
    cp = lead & 0x1F;
  } else if (!(lead & 0x10)) {
    more = 2;
    cp = lead & 0x0F;
  } else if (!(lead & 0x08)) {
    more = 3;
    cp = lead & 0x07;
  } else {
    return -1;
  }
  for (int k = 0; k < more; ++k) {
    // On failure i stays at the byte that did not fit, so a following ASCII character is not
    // swallowed.
    if (i >= s.size()) return -1;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return -1;
    cp = (cp << 6) | (c & 0x3F);
    ++i;
  }
  return static_cast<std::int32_t>(cp);
}

int encode_utf8_char(std::uint32_t cp, std::string* out) {
  char buf[4];
  int n = 0;
  if (cp < 0x80) {
    buf[n++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    buf[n++] = static_cast<char>(0xC0 | (cp >> 6));
    buf[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp <= 0xFFFF) {
    buf[n++] = static_cast<char>(0xE0 | (cp >> 12));
    buf[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buf[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    buf[n++] = static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
    buf[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    buf[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buf[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  // A null out is allowed and gives just the length.
  if (out) out->append(buf, static_cast<std::size_t>(n));
  return n;
}

std::int32_t decode_utf16_char(std::u16string_view s, std::size_t& i) {
  const std::uint32_t first = s[i++];
  if (first < 0xD800 || first > 0xDFFF) return static_cast<std::int32_t>(first);
  if (i >= s.size() || s[i] == 0) return -1;
  const std::uint32_t second = s[i++];
  // Masking keeps the low ten bits of the first unit: D83D DE00 gives 0xF400 | 0x200, plus
  // 0x10000, which is 0x1F600.
  return static_cast<std::int32_t>((((first * 1024) & 0xFFFFF) | (second & 0x3FF)) + 0x10000);
}

int encode_utf16_char(std::uint32_t cp, std::u16string* out) {
  if (cp < 0x10000) {
    if (out) out->push_back(static_cast<char16_t>(cp));
    return 1;
  }
  if (out) {
    out->push_back(static_cast<char16_t>(0xD800 | (((cp - 0x10000) >> 10) & 0x3FF)));
    // No subtraction is needed here, because 0x10000 has no bits among the lowest ten.
    out->push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
  }
  return 2;
}

bool is_valid_utf8(std::string_view s, std::size_t* high_bytes) {
  std::size_t high = 0;
  std::size_t i = 0;
  bool valid = true;
  while (i < s.size() && s[i] != '\0') {
    const std::size_t from = i;
    if (decode_utf8_char(s, i) < 0) {
      valid = false;
      break;
    }
    // Runs after the check, so the bytes of a broken sequence are not counted.
    for (std::size_t k = from; k < i; ++k) high += static_cast<unsigned char>(s[k]) >= 0x80;
  }
  if (high_bytes) *high_bytes = high;
  return valid;
}

}  // namespace xml
