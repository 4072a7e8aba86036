#include "qv_orbisk/common/text_case.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

#include "qv_orbisk/common/text_encoding.h"

namespace qv2 {
namespace {

// The C library's UTF-8 locale, made once; null where the system has none,
// and then only ASCII letters fold.
locale_t utf8_locale() {
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!made) made = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
    return made;
  }();
  return locale;
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

void fold_case_utf8_append(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (static_cast<unsigned char>(c) < 0x80) {
      out.push_back(lower_ascii(c));
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    const std::int32_t cp = decode_utf8_char(text, pos);
    locale_t locale = utf8_locale();
    if (cp < 0 || !locale) {
      out.append(text.substr(start, pos - start));
      continue;
    }
    const auto lowered = static_cast<std::uint32_t>(towlower_l(static_cast<wint_t>(cp), locale));
    // A mapping into a surrogate or past the code space would be a broken
    // table: the character stays as it was.
    if (lowered == static_cast<std::uint32_t>(cp) || is_surrogate(lowered) || lowered > 0x10FFFF)
      out.append(text.substr(start, pos - start));
    else
      encode_utf8_char(lowered, &out);
  }
}

std::string fold_case_utf8(std::string_view text) {
  std::string out;
  fold_case_utf8_append(text, out);
  return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // The common case, two ASCII texts, compares without building copies.
  bool ascii = true;
  for (std::string_view t : {a, b}) {
    for (char c : t) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  }
  if (ascii) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    }
    return true;
  }
  return fold_case_utf8(a) == fold_case_utf8(b);
}

std::string_view trim_blanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

}  // namespace qv2
