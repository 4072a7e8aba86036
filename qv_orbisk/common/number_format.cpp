#include "qv_orbisk/common/number_format.h"

#include "kit/prop_exchange.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

#include <locale.h>

namespace {

// Numbers in texts are read in the C locale, so that "." is the decimal point
// whatever the user's locale says.
locale_t c_locale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

template <class T>
T extract_number(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  T value{};
  in >> value;
  return in.fail() ? T{} : value;
}

}  // namespace

std::string format_number(double value, int precision, bool plus_sign, bool grouping) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : (plus_sign ? "+inf" : "inf");

  // No double has more than 1074 decimals, so a larger precision adds only zeros;
  // the cap keeps a precision read from a file from asking for a huge buffer.
  if (precision <= 0 && std::fabs(value) < 1e15 && value == std::trunc(value)) {
    // A whole number shown without decimals (sizes, counts, levels: most of
    // what the lists show): its digits straight from the integer, as the
    // printing below would give them.
    char digits[24];
    const auto whole = static_cast<long long>(value);
    const char* end = std::to_chars(digits, digits + sizeof digits, whole < 0 ? -whole : whole).ptr;
    const auto count = static_cast<std::size_t>(end - digits);
    std::string out;
    out.reserve(count + count / 3 + 2);
    if (whole < 0) out.push_back('-');
    if (plus_sign && value > 0) out.push_back('+');
    for (std::size_t i = 0; i < count; ++i) {
      if (grouping && i > 0 && (count - i) % 3 == 0) out.push_back(',');
      out.push_back(digits[i]);
    }
    return out;
  }
  const int digits = precision >= 0 ? std::min(precision, 1074) : 3;
  // Printing rounds the stored value to the wanted decimals; grouping comes after,
  // so 999.9996 with 3 decimals groups as 1,000.000.
  // to_chars prints as "%.*f" does in the C locale, whatever the process locale is.
  std::string printed(320 + static_cast<std::size_t>(digits), '\0');
  const auto printed_end = std::to_chars(printed.data(), printed.data() + printed.size(), value,
                                         std::chars_format::fixed, digits)
                               .ptr;
  printed.resize(static_cast<std::size_t>(printed_end - printed.data()));

  const bool negative = printed.front() == '-';
  const std::size_t int_begin = negative ? 1 : 0;
  const std::size_t point = printed.find('.');
  const std::size_t int_end = point == std::string::npos ? printed.size() : point;
  const std::size_t int_digits = int_end - int_begin;

  std::string out;
  out.reserve(printed.size() + int_digits / 3 + 2);
  // A small value keeps its sign ("-0.00" says the value is below zero), but a
  // negative zero is zero and shows without one.
  if (negative && value != 0) out.push_back('-');
  if (plus_sign && value > 0) out.push_back('+');
  for (std::size_t i = 0; i < int_digits; ++i) {
    if (grouping && i > 0 && (int_digits - i) % 3 == 0) out.push_back(',');
    out.push_back(printed[int_begin + i]);
  }
  out.append(printed, int_end, std::string::npos);

  if (precision < 0 && point != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  return out;
}

std::string format_number(double value, int precision) {
  return format_number(value, precision, false, true);
}

std::string format_signed_number(double value, int precision) {
  return format_number(value, precision, true, true);
}

bool parse_number(std::string_view text, double& out) {
  std::string cleaned;
  cleaned.reserve(text.size());
  for (char c : text) {
    if (c != ',' && c != ' ') cleaned.push_back(c);
  }
  // Reads as a "%lf" scan does.
  char* stop = nullptr;
  const double value = strtod_l(cleaned.c_str(), &stop, c_locale());
  if (stop == cleaned.c_str()) return false;
  out = value;
  return true;
}

bool is_numeric_text(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-')) return false;
  }
  return true;
}

std::string ulong_to_cstring(std::uint32_t value) { return std::to_string(value); }

double cstring_to_double(const std::string& text) {
  return strtod_l(text.c_str(), nullptr, c_locale());
}

float cstring_stream_to_double(const std::string& text) { return extract_number<float>(text); }

int cstring_stream_to_int(const std::string& text) { return extract_number<int>(text); }

void px_double_as_text(kit::PropExchange& px, std::string_view key, double& value, double def) {
  auto as_text = [](double v) {
    char buffer[1100];  // "%.8f" of the largest double fits
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 8);
    return std::string(buffer, end.ptr);
  };
  std::string text = px.IsStoring() ? as_text(value) : std::string();
  px.Exchange(key, text, as_text(def));
  if (px.IsLoading()) value = cstring_to_double(text);  // 0 without a number
}
