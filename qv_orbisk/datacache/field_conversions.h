#pragma once
// The conversions of record field values into numbers, times and texts that
// the record parsers, the data source's error texts and the views share, and
// the small number and time texts that go with them. All are free functions
// without state. Texts are locale-independent ("." as decimal point).

#include <cstdint>
#include <string>
#include <string_view>

#include "lib_qv_protocol/wire/field_value.h"

namespace qv {

// Integer as decimal, double with three decimals ("%.3f"), text as it is.
std::string field_value_to_cstring(const FieldValue& value);

// Integer clamped to the 32-bit range (what reading it back through a text
// stream gives); double range-tested (boost::numeric::negative_overflow /
// positive_overflow at -2147483649.0 and 2147483648.0) and truncated toward
// zero; text read as a leading decimal integer, clamped, 0 when none.
int field_value_to_int(const FieldValue& value);

// Integer written and read back as unsigned; double written with six
// significant digits and read back (so 1234567.0 gives 1, from "1.23457e+06");
// text read as a leading integer. A negative value of any kind is a
// negative_overflow, an integer beyond 32 bits unsigned a positive_overflow.
unsigned int field_value_to_int_stream(const FieldValue& value);

// A text through data_module::parse_time_string; numbers give the empty
// time 0.
std::int64_t field_value_to_time(const FieldValue& value);

}  // namespace qv

namespace data_module {

std::string double_to_string(double value);        // "%.10g"
std::string int64_to_string(long long value);      // decimal
std::string double_to_cstring_3dp(double value);   // "%.3f"
std::string int64_to_cstring(long long value);     // decimal
std::string to_cstring(std::string_view text);     // a copy
double string_to_double(std::string_view text);    // leading number, 0 when none
long long string_to_int64(std::string_view text);  // leading integer, 0 when none
std::string int_to_text(int value);                // "%d"
int text_to_int(std::string_view text);            // leading integer, clamped; 0 when none

// The 14-digit time stamp ("%Y%m%d%H%M%S") that queries carry: a time in the
// home market's time less its eight hours, that is the UTC reading the server
// writes. std::invalid_argument when that time cannot be broken down.
std::string time_to_timestamp_string(std::int64_t time);
std::string time_to_timestamp_cstring(std::int64_t time);

// A wire time text, which the server writes in UTC, as seconds since the
// epoch, whatever the machine's zone: five or six characters are a time of
// day (H MM SS or HH MM SS) on today's UTC date; fourteen are a full time
// stamp, where one not after "19810101000000" is the empty time 0; any other
// length is 0. Parts out of range (month 1-12, day 1-31, hour 0-23, minute
// and second 0-59, year from 1970) throw std::invalid_argument naming the
// text.
std::int64_t parse_time_string(std::string_view text);

}  // namespace data_module
