#include "qv_orbisk/common/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace {

[[noreturn]] void bad_conversion() { throw std::range_error("bad conversion"); }

bool is_surrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Reads one code point at `pos` and moves past it; -1 for a broken sequence
// (leaving `pos` on the byte after the lead byte).
std::int32_t next_code_point(std::string_view s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  if (s.size() - pos < static_cast<std::size_t>(extra)) return -1;
  for (int i = 0; i < extra; ++i) {
    const auto c = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    if ((c & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || is_surrogate(cp)) return -1;
  pos += static_cast<std::size_t>(extra);
  return static_cast<std::int32_t>(cp);
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || is_surrogate(cp)) bad_conversion();
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

template <typename Append>
void decode_utf8(std::string_view text, Append append) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::int32_t cp = next_code_point(text, pos);
    if (cp < 0) bad_conversion();
    append(static_cast<char32_t>(cp));
  }
}

// Closes the descriptor however the conversion ends.
class Iconv {
 public:
  Iconv(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as it can, appending to `out`; returns 0 when all input was
  // taken, else the errno that stopped it (EILSEQ or EINVAL), with `in` moved to
  // the byte that stopped it.
  int run(std::string_view& in, std::string& out) {
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    int result = 0;
    while (src_left > 0) {
      char buffer[1024];
      char* dst = buffer;
      std::size_t dst_left = sizeof buffer;
      const std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
        result = errno;
        break;
      }
    }
    // Flush any shift state the target needs at the end of the text.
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

constexpr std::string_view kQuestionMark32("?\0\0\0", 4);  // "?" in UTF-32LE

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  decode_utf8(text, [&out](char32_t cp) {
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      out.push_back(static_cast<char16_t>(0xD800 | ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    }
  });
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) bad_conversion();
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    append_utf8(out, cp);  // rejects a lone low half
  }
  return out;
}

std::wstring utf8_to_wide(std::string_view text) {
  static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on this platform");
  std::wstring out;
  out.reserve(text.size());
  decode_utf8(text, [&out](char32_t cp) { out.push_back(static_cast<wchar_t>(cp)); });
  return out;
}

std::string wide_to_utf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) append_utf8(out, static_cast<char32_t>(c));
  return out;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (next_code_point(text, pos) < 0) return false;
  }
  return true;
}

std::optional<std::string> code_page_charset(int cp) {
  switch (cp) {
    case kAnsiCodePage:
    case kUtf8CodePage:
      return "UTF-8";
    case 1200:
      return "UTF-16LE";
    case 1201:
      return "UTF-16BE";
    case 12000:
      return "UTF-32LE";
    case 12001:
      return "UTF-32BE";
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 20932:
    case 51932:
      return "EUC-JP";
    case 51949:
      return "EUC-KR";
    case 50220:
    case 50221:
    case 50222:
      return "ISO-2022-JP";
    case 50225:
      return "ISO-2022-KR";
    case 54936:
      return "GB18030";
    case 10000:
      return "MACINTOSH";
    case 28603:
      return "ISO-8859-13";
    case 28605:
      return "ISO-8859-15";
    case 437:
    case 737:
    case 775:
    case 850:
    case 852:
    case 855:
    case 857:
    case 860:
    case 861:
    case 862:
    case 863:
    case 864:
    case 865:
    case 866:
    case 869:
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
      return "CP" + std::to_string(cp);
    default:
      break;
  }
  if (cp >= 28591 && cp <= 28599) return "ISO-8859-" + std::to_string(cp - 28590);
  return std::nullopt;
}

std::string convert_code_page(std::string_view bytes, int from, int to, bool* lost) {
  if (lost) *lost = false;
  const std::string from_name = code_page_charset(from).value_or("UTF-8");
  const std::string to_name = code_page_charset(to).value_or("UTF-8");
  if (from_name == to_name) return std::string(bytes);

  // Through UTF-32 in two steps, so that a broken source sequence and a character
  // the target lacks can be told apart and each replaced by "?".
  Iconv decode("UTF-32LE", from_name);
  Iconv encode(to_name, "UTF-32LE");
  if (!decode.ok() || !encode.ok()) return std::string(bytes);

  const std::size_t source_unit = from_name.starts_with("UTF-32")   ? 4
                                  : from_name.starts_with("UTF-16") ? 2
                                                                    : 1;
  std::string wide;
  wide.reserve(bytes.size() * 4);
  std::string_view in = bytes;
  while (!in.empty()) {
    const int err = decode.run(in, wide);
    if (err == 0) break;
    wide.append(kQuestionMark32);
    if (lost) *lost = true;
    if (err == EINVAL) break;  // a sequence cut at the end of the input
    // A wide source is skipped by whole units, so that the units after a broken
    // one are still read in step.
    in.remove_prefix(std::min(source_unit, in.size()));
  }

  std::string out;
  out.reserve(bytes.size());
  std::string_view units = wide;
  while (!units.empty()) {
    if (encode.run(units, out) == 0) break;
    std::string_view mark = kQuestionMark32;
    encode.run(mark, out);
    if (lost) *lost = true;
    units.remove_prefix(std::min<std::size_t>(4, units.size()));
  }
  return out;
}
