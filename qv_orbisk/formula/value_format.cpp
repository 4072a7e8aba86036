#include "qv_orbisk/formula/value_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

std::optional<int> value_format_decimals(const std::string& format) {
  if (format == "%f") {
    return 6;
  }
  // "%." followed by one or two digits and "f".
  if (format.size() < 4 || format.size() > 5 || format.compare(0, 2, "%.") != 0 ||
      format.back() != 'f') {
    return std::nullopt;
  }
  int decimals = 0;
  for (std::size_t i = 2; i + 1 < format.size(); ++i) {
    const char c = format[i];
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    decimals = decimals * 10 + (c - '0');
  }
  if (decimals > kMaxFormatDecimals) {
    return std::nullopt;
  }
  return decimals;
}

std::string format_fixed(double value, int decimals) {
  if (std::isnan(value)) {
    return {};
  }
  decimals = std::clamp(decimals, 0, kMaxFormatDecimals);
  // Written as "%.*f" writes in the C locale, whatever locale the toolkit set
  // from the environment: "." is the decimal point of every value shown.
  char buffer[16 + 309 + kMaxFormatDecimals];  // sign, the largest double's digits, decimals
  char* end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
  return std::string(buffer, end);
}

std::string format_value(double value, const std::string& format, int fallbackDecimals) {
  return format_fixed(value, value_format_decimals(format).value_or(fallbackDecimals));
}
