/*
 * Converts a FieldValue, which holds a 64-bit integer, a double or a text, into text, a double or
 * an integer of 64 or 32 bits. Each conversion visits the value with one lambda per alternative.
 * Numbers that do not fit the integer asked for raise Boost's numeric conversion exceptions,
 * whereas texts go through the prefix parsers, where integers saturate and a text without a number
 * gives 0.
 */
#include "lib_qv_protocol/wire/field_value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>
#include <boost/numeric/conversion/converter_policies.hpp>

namespace qv {
namespace {

// Inherits the call operator of each lambda, so that std::visit picks one by the type of the
// alternative held.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// A fixed set, independent of the locale; unlike isspace, it also takes a negative char without
// undefined behaviour.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Range check of a double before truncation into [-(2^k), 2^k): values at or
// beyond the bounds are overflows, as the numeric conversion reports them.
long long truncate_checked(double value, double lower_exclusive, double upper_exclusive) {
  // NaN has to be caught first: both comparisons below are false for it, and it would reach the
  // cast, whose result is then undefined.
  if (std::isnan(value)) {
    throw boost::numeric::bad_numeric_cast();
  }
  if (value <= lower_exclusive) {
    throw boost::numeric::negative_overflow();
  }
  if (value >= upper_exclusive) {
    throw boost::numeric::positive_overflow();
  }
  return static_cast<long long>(value);
}

// The "C" locale, so that reading a double never depends on the process locale.
locale_t c_locale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

}  // namespace

void append_field_value_text(std::string& out, const FieldValue& value) {
  // Large enough for both number forms, so the error code is not checked: the longest integer,
  // -9223372036854775808, takes 20 characters, and a double of ten significant digits takes fewer.
  // to_chars writes no terminator, hence the appends up to result.ptr.
  char buffer[40];
  std::visit(Overloaded{
                 [&](long long v) {
                   auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
                   out.append(buffer, result.ptr);
                 },
                 [&](double v) {
                   // Ten significant digits as with "%.10g", so the text can lose precision:
                   // 1234567890.12 becomes "1234567890", and 12345678901.0 becomes
                   // "1.23456789e+10".
                   auto result = std::to_chars(buffer, buffer + sizeof buffer, v,
                                               std::chars_format::general, 10);
                   out.append(buffer, result.ptr);
                 },
                 [&](const std::string& v) { out += v; },
             },
             value);
}

std::string field_value_to_string(const FieldValue& value) {
  std::string text;
  append_field_value_text(text, value);
  return text;
}

double field_value_to_double(const FieldValue& value) {
  return std::visit(Overloaded{
                        [](long long v) { return static_cast<double>(v); },
                        [](double v) { return v; },
                        [](const std::string& v) { return parse_double_prefix(v); },
                    },
                    value);
}

// The upper bound is 2^63 and excluded because 2^63 - 1 has no exact double; the nearest one is
// 2^63 itself.
long long double_to_int64_checked(double value) {
  // -2^63 itself is refused too, as the numeric conversion does.
  return truncate_checked(value, -9223372036854775808.0, 9223372036854775808.0);
}

long long field_value_to_int64(const FieldValue& value) {
  return std::visit(Overloaded{
                        [](long long v) { return v; },
                        [](double v) { return double_to_int64_checked(v); },
                        [](const std::string& v) { return parse_int64_prefix(v); },
                    },
                    value);
}

std::int32_t field_value_to_long(const FieldValue& value) {
  constexpr long long min32 = std::numeric_limits<std::int32_t>::min();
  constexpr long long max32 = std::numeric_limits<std::int32_t>::max();
  return std::visit(
      Overloaded{
          [](long long v) {
            if (v < min32) throw boost::numeric::negative_overflow();
            if (v > max32) throw boost::numeric::positive_overflow();
            return static_cast<std::int32_t>(v);
          },
          [](double v) {
            // The bounds lie one beyond the 32-bit range because truncation comes after the check:
            // -2147483648.9 is accepted and becomes -2147483648, while -2147483649.0 throws.
            return static_cast<std::int32_t>(truncate_checked(v, -2147483649.0, 2147483648.0));
          },
          [](const std::string& v) {
            // Text is clamped where numbers throw: "3000000000" gives 2147483647, but the integer
            // 3000000000 raises positive_overflow.
            long long n = parse_int64_prefix(v);
            return static_cast<std::int32_t>(n < min32 ? min32 : n > max32 ? max32 : n);
          },
      },
      value);
}

long long parse_int64_prefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate the magnitude, saturating at the limit of the sign.
  const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  unsigned long long magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    unsigned digit = static_cast<unsigned>(text[i] - '0');
    // Tests before multiplying, so the magnitude cannot wrap. For a positive number at
    // 922337203685477580, a next digit 7 still fits, while 8 lowers the quotient to
    // 922337203685477579 and saturates. Further digits then keep it at the limit.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  // Negating in unsigned arithmetic lets a magnitude of 2^63 become the smallest long long, which
  // a signed negation could not reach without overflow.
  return negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
}

double parse_double_prefix(std::string_view text) {
  // strtod needs a terminated text; short texts stay on the stack.
  char small[64];
  std::string large;
  const char* terminated;
  // Strictly less, to leave room for the terminator: 63 bytes fit the stack buffer, 64 go to the
  // string.
  if (text.size() < sizeof small) {
    text.copy(small, text.size());
    small[text.size()] = '\0';
    terminated = small;
  } else {
    large.assign(text);
    terminated = large.c_str();
  }
  // The fixed locale keeps '.' as the decimal point. Reading also ends at a zero byte inside the
  // text, since strtod sees a terminated string.
  return strtod_l(terminated, nullptr, c_locale());
}

}  // namespace qv
