/*
 * Decodes and encodes single characters in UTF-8 and UTF-16, and builds whole-text and code-page
 * conversions on these and on iconv. The strict conversions throw std::range_error at the first
 * broken sequence, while the iconv-based ones put a "?" in its place and go on. convert_code_page
 * makes two iconv passes through UTF-32; TextConverter codes its native UTF-32 pairs by hand and
 * gives other pairs to a single pass. Both rely on Iconv::run leaving its input at the byte that
 * stopped it, from where the caller steps over one unit and runs again.
 */
#include "qv_orbisk/common/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace {

[[noreturn]] void bad_conversion() { throw std::range_error("bad conversion"); }

bool is_unicode_scalar(std::uint32_t cp) { return cp <= 0x10FFFF && !is_surrogate(cp); }

void append_strict_utf8(std::string& out, std::uint32_t cp) {
  if (!is_unicode_scalar(cp)) bad_conversion();
  encode_utf8_char(cp, &out);
}

template <typename Append>
void decode_strict_utf8(std::string_view text, Append append) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::int32_t cp = decode_utf8_char(text, pos);
    if (cp < 0) bad_conversion();
    append(static_cast<std::uint32_t>(cp));
  }
}

// The one iconv descriptor wrapper; closes the descriptor however the
// conversion ends.
class Iconv {
 public:
  // Takes the target first, as iconv_open does. A pair iconv does not know leaves the descriptor
  // at -1, so callers test ok() before the first run.
  Iconv(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  // A copy would close the same descriptor twice.
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as it can, appending to `out`; returns 0 when all input was
  // taken (the shift state then flushed), else the errno that stopped it (EILSEQ
  // or EINVAL), with `in` moved to the byte that stopped it.
  int run(std::string_view& in, std::string& out) {
    // iconv takes a non-const pointer to its input but only moves the pointer; the bytes are not
    // written.
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    int result = 0;
    while (src_left > 0) {
      char buffer[1024];
      char* dst = buffer;
      std::size_t dst_left = sizeof buffer;
      const std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      // Appended before the error test, so that what was converted ahead of a bad byte is kept.
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      // E2BIG only means that the local buffer is full: the loop goes on from src with the buffer
      // emptied.
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
        result = errno;
        break;
      }
    }
    // A stateful encoding such as ISO-2022-JP may need closing bytes to return to its initial
    // state. They are written only once all input is taken, which includes a run on empty input.
    if (result == 0) {
      char buffer[64];
      char* dst = buffer;
      std::size_t dst_left = sizeof buffer;
      iconv(cd_, nullptr, nullptr, &dst, &dst_left);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
    }
    in = std::string_view(src, src_left);
    return result;
  }

 private:
  iconv_t cd_;
};

// The length is given because a string_view made from a plain pointer would end at the first zero
// byte.
constexpr std::string_view kQuestionMark32("?\0\0\0", 4);  // "?" in UTF-32LE

bool is_utf16_page(int cp) { return cp == 1200 || cp == 1201; }
bool is_utf32_page(int cp) { return cp == 12000 || cp == 12001 || cp == kUtf32NativeCodePage; }

// Bytes of one source unit to step over when a conversion meets a bad one.
std::size_t bad_unit_size(int cp, std::string_view rest, Utf8Check check) {
  if (is_utf16_page(cp)) return std::min<std::size_t>(2, rest.size());
  if (is_utf32_page(cp)) return std::min<std::size_t>(4, rest.size());
  // Steps over what the shape check takes, so one broken sequence gives one "?": for E2 82 28 the
  // decoder stops at index 2, and the 28 is read again as "(". A strict check steps over a single
  // byte instead.
  if (cp == kUtf8CodePage && check == Utf8Check::shape_only) {
    std::size_t i = 0;
    decode_utf8_char(rest, i, check);
    return std::max<std::size_t>(1, i);
  }
  return std::min<std::size_t>(1, rest.size());
}

// "?" in the unit form of a code page.
std::string_view replacement(int cp) {
  using namespace std::string_view_literals;
  // The mark must be a whole unit of the target, or every unit after it would be read out of step.
  // The sv suffix keeps the zero bytes in the length.
  switch (cp) {
    case 1200:
      return "?\0"sv;
    case 1201:
      return "\0?"sv;
    case 12000:
    case kUtf32NativeCodePage:
      return kQuestionMark32;
    case 12001:
      return "\0\0\0?"sv;
    default:
      return "?"sv;
  }
}

// Runs the whole input through `cd`; each unit it cannot take is stepped over
// and marked by `mark(out)`. Returns whether anything was replaced.
template <typename Mark>
bool convert_replacing(Iconv& cd, std::string_view in, std::string& out, int from, Utf8Check check,
                       Mark mark) {
  bool replaced = false;
  // A failed run leaves at least the offending byte in the input and at least one byte is then
  // removed, so the loop ends. The last run, even on empty input, succeeds and flushes the shift
  // state.
  while (cd.run(in, out) != 0) {
    mark(out);
    replaced = true;
    in.remove_prefix(bad_unit_size(from, in, check));
  }
  return replaced;
}

std::uint32_t unit32(std::string_view s, std::size_t i) {
  // Little-endian, and the caller makes sure that four bytes remain at i. Without the unsigned
  // char casts a byte of 0x80 or above would be sign-extended over the higher bits.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + 3])) << 24;
}

void append_unit16(std::string& out, std::uint32_t u) {
  out.push_back(static_cast<char>(u & 0xFF));
  out.push_back(static_cast<char>((u >> 8) & 0xFF));
}

void append_unit32(std::string& out, std::uint32_t u) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((u >> (8 * k)) & 0xFF));
}

}  // namespace

// ---------------------------------------------------------------- characters

std::int32_t decode_utf8_char(std::string_view s, std::size_t& pos, Utf8Check check) {
  // The caller ensures pos is inside the text. At least one byte is consumed even on failure, so
  // loops over a text always advance.
  const auto lead = static_cast<unsigned char>(s[pos++]);
  if (lead < 0x80) return lead;
  const bool strict = check == Utf8Check::strict;
  // A continuation byte cannot lead; the shape check reads it by its length bits.
  if (strict && lead < 0xC0) return -1;
  int extra = 0;
  std::uint32_t cp = 0;
  // The smallest code point that needs this length; a lower result is an overlong form. C0 AF
  // gives 0x2F, below 0x80, and is refused when strict.
  std::uint32_t min = 0;
  if (!(lead & 0x20)) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if (!(lead & 0x10)) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if (!(lead & 0x08)) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  const std::size_t after_lead = pos;
  for (int k = 0; k < extra; ++k) {
    const bool broken =
        pos >= s.size() || (strict ? (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80
                                   : static_cast<unsigned char>(s[pos]) < 0x80);
    if (broken) {
      // Going back to just after the lead lets the following bytes be read on their own: in C3 28
      // the "(" survives. The shape check stays at the byte that broke the sequence.
      if (strict) pos = after_lead;
      return -1;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[pos]) & 0x3F);
    ++pos;
  }
  if (strict && (cp < min || !is_unicode_scalar(cp))) {
    pos = after_lead;
    return -1;
  }
  return static_cast<std::int32_t>(cp);
}

// A null out only counts the bytes.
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
  if (out) out->append(buf, static_cast<std::size_t>(n));
  return n;
}

std::int32_t decode_utf16_char(std::u16string_view s, std::size_t& pos) {
  const std::uint32_t first = s[pos++];
  if (!is_surrogate(first)) return static_cast<std::int32_t>(first);
  if (pos >= s.size() || s[pos] == 0) return -1;
  const std::uint32_t second = s[pos++];
  // The mask keeps the low ten bits of the first unit, moved up by ten. D83D DCC8 gives 0xF400 |
  // 0xC8, plus 0x10000, which is 0x1F4C8.
  return static_cast<std::int32_t>((((first * 1024) & 0xFFFFF) | (second & 0x3FF)) + 0x10000);
}

int encode_utf16_char(std::uint32_t cp, std::u16string* out) {
  if (cp < 0x10000) {
    if (out) out->push_back(static_cast<char16_t>(cp));
    return 1;
  }
  if (out) {
    out->push_back(static_cast<char16_t>(0xD800 | (((cp - 0x10000) >> 10) & 0x3FF)));
    // The low ten bits need no subtraction, since 0x10000 has none of them set: 0x1F4C8 gives D83D
    // and DCC8.
    out->push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
  }
  return 2;
}

bool is_valid_utf8(std::string_view text, Utf8Check check, std::size_t* high_bytes) {
  std::size_t high = 0;
  bool valid = true;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t from = pos;
    if (decode_utf8_char(text, pos, check) < 0) {
      valid = false;
      break;
    }
    if (high_bytes) {
      for (std::size_t k = from; k < pos; ++k) high += static_cast<unsigned char>(text[k]) >= 0x80;
    }
  }
  if (high_bytes) *high_bytes = high;
  return valid;
}

// ---------------------------------------------------------------- whole texts

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  decode_strict_utf8(text, [&out](std::uint32_t cp) { encode_utf16_char(cp, &out); });
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) bad_conversion();
      // Takes the second half as well, so the loop's own step moves past the whole pair.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00u);
    }
    append_strict_utf8(out, cp);  // rejects a lone low half
  }
  return out;
}

std::wstring utf8_to_wide(std::string_view text) {
  static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on this platform");
  std::wstring out;
  out.reserve(text.size());
  decode_strict_utf8(text, [&out](std::uint32_t cp) { out.push_back(static_cast<wchar_t>(cp)); });
  return out;
}

std::string wide_to_utf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  // Each wide character is a whole code point here, so surrogates are refused even in pairs. A
  // negative wchar_t turns into a huge unsigned value and is refused too.
  for (wchar_t c : text) append_strict_utf8(out, static_cast<std::uint32_t>(c));
  return out;
}

// ---------------------------------------------------------------- conversions

std::string convert_code_page(std::string_view bytes, int from, int to, bool* lost) {
  if (lost) *lost = false;
  const std::string from_name = code_page_charset(from).value_or("UTF-8");
  const std::string to_name = code_page_charset(to).value_or("UTF-8");
  // Same charset, no check: even broken bytes come back as they are, with *lost false.
  if (from_name == to_name) return std::string(bytes);

  // Through UTF-32 in two steps, so that a broken source sequence and a character
  // the target lacks can be told apart and each replaced by "?".
  Iconv decode("UTF-32LE", from_name);
  Iconv encode(to_name, "UTF-32LE");
  if (!decode.ok() || !encode.ok()) return std::string(bytes);

  std::string wide;
  wide.reserve(bytes.size() * 4);
  std::string_view in = bytes;
  while (!in.empty()) {
    const int err = decode.run(in, wide);
    if (err == 0) break;
    // Written as a full UTF-32 unit, to keep the intermediate text aligned for the second pass.
    wide.append(kQuestionMark32);
    if (lost) *lost = true;
    if (err == EINVAL) break;  // a sequence cut at the end of the input
    // A wide source is skipped by whole units, so that the units after a broken
    // one are still read in step.
    in.remove_prefix(bad_unit_size(from, in, Utf8Check::strict));
  }

  std::string out;
  out.reserve(bytes.size());
  // The "?" goes through the encoder too, which ends any shift state first.
  const bool replaced = convert_replacing(encode, wide, out, kUtf32NativeCodePage,
                                          Utf8Check::strict, [&encode](std::string& o) {
                                            std::string_view mark = kQuestionMark32;
                                            encode.run(mark, o);
                                          });
  // Only ever sets the flag, as the decoding pass may already have set it.
  if (replaced && lost) *lost = true;
  return out;
}

// The empty name (0) and an unknown one (-1) both end as 65001, so convert can compare with
// kUtf8CodePage alone.
TextConverter::TextConverter(std::string_view target, std::string_view source) {
  target_ = encoding_code_page(target);
  source_ = encoding_code_page(source);
  // Unknown names count as the document's own encoding.
  if (target_ <= 0) target_ = kUtf8CodePage;
  if (source_ <= 0) source_ = kUtf8CodePage;
}

// Each call resets loss_, so loss() speaks of the latest conversion only; the member is mutable
// because convert is const.
std::string TextConverter::convert(std::string_view src) const {
  loss_ = false;
  std::string out;
  if (source_ == target_) return std::string(src);
  if (source_ == kUtf32NativeCodePage) {
    if (target_ != kUtf8CodePage && target_ != 1200) return out;
    for (std::size_t i = 0; i + 4 <= src.size(); i += 4) {
      const std::uint32_t u = unit32(src, i);
      if (target_ == kUtf8CodePage) {
        encode_utf8_char(u, &out);
      } else {
        std::u16string units;
        encode_utf16_char(u, &units);
        for (char16_t c : units) append_unit16(out, c);
      }
    }
    return out;
  }
  if (target_ == kUtf32NativeCodePage) {
    if (source_ == 1200) {
      std::u16string units;
      for (std::size_t i = 0; i + 2 <= src.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(src[i]) |
                                              static_cast<unsigned char>(src[i + 1]) << 8));
      }
      // The units are gathered first because a surrogate pair spans two of them. A surrogate at
      // the end, or before a zero unit, becomes "?".
      for (std::size_t i = 0; i < units.size();) {
        const std::int32_t cp = decode_utf16_char(units, i);
        append_unit32(out, cp < 0 ? '?' : static_cast<std::uint32_t>(cp));
      }
    } else if (source_ == kUtf8CodePage) {
      for (std::size_t i = 0; i < src.size();) {
        const std::int32_t cp = decode_utf8_char(src, i, Utf8Check::shape_only);
        append_unit32(out, cp < 0 ? '?' : static_cast<std::uint32_t>(cp));
      }
    }
    return out;
  }
  const std::optional<std::string> to = code_page_charset(target_);
  const std::optional<std::string> from = code_page_charset(source_);
  if (!to || !from) {
    // No converter for this pair: the bytes stay as they are.
    loss_ = true;
    return std::string(src);
  }
  Iconv cd(*to, *from);
  if (!cd.ok()) {
    loss_ = true;
    return std::string(src);
  }
  out.reserve(src.size() * 2 + 16);
  // The mark is appended directly in the target's form, since cd expects input in the source
  // encoding.
  const std::string_view mark = replacement(target_);
  const bool replaced = convert_replacing(cd, src, out, source_, Utf8Check::shape_only,
                                          [mark](std::string& o) { o.append(mark); });
  // For a page that cannot report loss the flag stays false even when a "?" was put in.
  loss_ = replaced && !cannot_report_loss(target_);
  return out;
}
