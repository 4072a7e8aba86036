#include "qv_orbisk/formula/value_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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
  // The format text is a literal; only the precision varies.
  const int size = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
  }
  return text;
}

std::string format_value(double value, const std::string& format, int fallbackDecimals) {
  return format_fixed(value, value_format_decimals(format).value_or(fallbackDecimals));
}
