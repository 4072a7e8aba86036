// The number helpers behind every price, volume and amount shown to the user.
// Shown numbers ignore the regional settings: "." is the decimal point and ","
// separates groups of three digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The system's test for a missing value and for equality of floating-point data:
// true strictly between -1e-8 and 1e-8 (a NaN is not zero).
inline bool is_zero(double value) { return value > -1e-8 && value < 1e-8; }

// Fixed-point text with `precision` decimals; a negative precision means up to 3
// decimals without trailing zeros. A "+" goes before values above zero when
// `plus_sign` is set. Infinities and NaN give "inf", "-inf" and "nan".
std::string format_number(double value, int precision, bool plus_sign, bool grouping);
std::string format_number(double value, int precision);         // no plus sign, grouped
std::string format_signed_number(double value, int precision);  // plus sign, grouped

// Reads a number after dropping every "," and space; leading white space is
// skipped and characters after the number are ignored ("12abc" is 12). `out` is
// written only on success.
bool parse_number(std::string_view text, double& out);

// True when every character is a digit, ".", "+" or "-" (so also for "").
bool is_numeric_text(std::string_view text);

std::string ulong_to_cstring(std::uint32_t value);

// Text-to-number conversions shared by settings, grid cells and formula
// parameters, all with "." as the decimal point whatever the locale. None of
// them throws; text that is not a number gives 0.

// The longest leading decimal number after leading blanks (the C library's
// conversion); 0.0 when the text does not begin with a number.
double cstring_to_double(const std::string& text);

// One single-precision number read by stream extraction; the result carries
// only float precision. 0 when no number can be read.
float cstring_stream_to_double(const std::string& text);

// One int read by stream extraction; 0 when the text does not start with a
// number.
int cstring_stream_to_int(const std::string& text);

namespace kit {
class PropExchange;
}

// Keeps a double in the settings as its "%.8f" text (a stored 1.5 stands as
// 1.50000000); loading reads the text under `key`, or the default's text when
// there is none, back with cstring_to_double. Both ways use "." whatever the
// locale, so settings written under one locale read back under any other.
void px_double_as_text(kit::PropExchange& px, std::string_view key, double& value, double def);
