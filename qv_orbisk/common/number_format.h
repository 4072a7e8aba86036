// The number helpers behind every price, volume and amount shown to the user.
// Shown numbers ignore the regional settings: "." is the decimal point and ","
// separates groups of three digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The system's test for a missing value and for equality of floating-point data:
// true strictly between -1e-8 and 1e-8 (a NaN is not zero).
bool is_zero(double value);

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

namespace kit {
class PropExchange;
}

// Keeps a double in the settings as its "%.8f" text (a stored 1.5 stands as
// 1.50000000); loading reads the text under `key`, or the default's text when
// there is none, back with the standard text-to-double conversion.
void px_double_as_text(kit::PropExchange& px, std::string_view key, double& value, double def);
