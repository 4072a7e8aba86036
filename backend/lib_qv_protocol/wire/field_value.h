#pragma once
// The value of one message field and its conversions.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace qv {

// A 64-bit integer (index 0), a double (index 1) or a text (index 2).
using FieldValue = std::variant<long long, double, std::string>;

// Integer as decimal, double with ten significant digits ("%.10g"), text as
// it is. Always "." as decimal point, whatever the locale. Never fails.
std::string field_value_to_string(const FieldValue& value);

// The same text, appended to `out` without a temporary string.
void append_field_value_text(std::string& out, const FieldValue& value);

// Integer converted, double unchanged, text read as a leading decimal number
// (parse_double_prefix; 0 when it holds none).
double field_value_to_double(const FieldValue& value);

// Integer unchanged; double truncated toward zero, throwing
// boost::numeric::positive_overflow / negative_overflow beyond the 64-bit range
// (and boost::numeric::bad_numeric_cast for NaN); text read as a leading
// decimal integer (parse_int64_prefix; 0 when it holds none).
long long field_value_to_int64(const FieldValue& value);

// As a 32-bit signed integer: integers and doubles (truncated toward zero)
// with the same overflow errors for the 32-bit range; a text read as a
// leading decimal integer, clamped to the 32-bit range, 0 when it holds none.
std::int32_t field_value_to_long(const FieldValue& value);

// A double truncated toward zero into 64 bits with the overflow errors above.
long long double_to_int64_checked(double value);

// Reads a decimal integer at the start of `text` as a formatted scan does:
// leading white space skipped, optional sign, digits up to the first
// non-digit. 0 when there is no digit; values beyond the range clamp.
long long parse_int64_prefix(std::string_view text);

// Reads a number at the start of `text` as the standard ASCII-to-double
// conversion does in the "C" locale (leading white space, sign, decimal or
// exponent form, "inf", "nan"); 0.0 when there is none.
double parse_double_prefix(std::string_view text);

}  // namespace qv
