#include "qv_orbisk/formula/number_text.h"

#include <clocale>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace {

template <class T>
T extract_number(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  T value{};
  in >> value;
  return in.fail() ? T{} : value;
}

// The C library's conversion in the classic locale, whatever locale the
// user interface has set: numbers in settings always use ".".
locale_t classic_c_locale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

}  // namespace

double cstring_to_double(const std::string& text) {
  return strtod_l(text.c_str(), nullptr, classic_c_locale());
}

float cstring_stream_to_double(const std::string& text) { return extract_number<float>(text); }

int cstring_stream_to_int(const std::string& text) { return extract_number<int>(text); }
