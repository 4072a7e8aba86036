#pragma once

#include <optional>
#include <string>

// The value format of a series (the FORMAT attribute, the data names'
// formats) is never handed to printf: only the fixed-point forms "%f" and
// "%.Nf" (N from 0 to 15) are accepted, and the number is written by a
// fixed conversion with that many decimals.

inline constexpr int kMaxFormatDecimals = 15;

// The decimals a value format asks for; none when it is not one of the
// accepted forms.
std::optional<int> value_format_decimals(const std::string& format);

// The value written in its format; a format that is not accepted writes
// `fallbackDecimals` decimals. A missing value gives the empty text.
std::string format_value(double value, const std::string& format, int fallbackDecimals = 3);

// The value with a fixed number of decimals (0 to 15).
std::string format_fixed(double value, int decimals);
