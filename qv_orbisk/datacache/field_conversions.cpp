/*
 * Turns record field values, which hold an integer, a double or a text at variant index 0, 1 and
 * 2, into texts, ints and times. The range helpers at the top either clamp or throw, and each
 * conversion picks between them by the kind of value. Time texts go through parse_time_string,
 * which cuts them into parts by length and has make_utc_time check and add them up. The short
 * functions in data_module are mostly thin wrappers over the same parsing and formatting.
 */
#include "qv_orbisk/datacache/field_conversions.h"

#include <algorithm>
#include <boost/numeric/conversion/converter_policies.hpp>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

namespace qv {
namespace {

std::string fixed3(double value) {
  // Room for the longest result: the largest double has 309 digits before the point, and sign,
  // point and three decimals bring it to 314.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  if (result.ec != std::errc()) return {};
  return std::string(buffer, result.ptr);
}

int clamp_to_int(long long value) {
  if (value < INT_MIN) return INT_MIN;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

int double_to_int_checked(double value) {
  // NaN is refused first, because both comparisons below are false for it and casting it to int is
  // undefined.
  if (value != value) throw boost::numeric::bad_numeric_cast();
  // The limits lie one beyond the negative end and at the first value past the positive end
  // because the cast truncates: -2147483648.5 still gives -2147483648, and 2147483647.5 gives
  // 2147483647.
  if (value <= -2147483649.0) throw boost::numeric::negative_overflow();
  if (value >= 2147483648.0) throw boost::numeric::positive_overflow();
  return static_cast<int>(value);
}

unsigned int to_unsigned_checked(long long value) {
  if (value < 0) throw boost::numeric::negative_overflow();
  if (value > static_cast<long long>(UINT_MAX)) throw boost::numeric::positive_overflow();
  return static_cast<unsigned int>(value);
}

}  // namespace

std::string field_value_to_cstring(const FieldValue& value) {
  switch (value.index()) {
    case 0:
      return std::to_string(std::get<0>(value));
    case 1:
      return fixed3(std::get<1>(value));
    default:
      return std::get<2>(value);
  }
}

int field_value_to_int(const FieldValue& value) {
  switch (value.index()) {
    case 0:
      return clamp_to_int(std::get<0>(value));
    case 1:
      return double_to_int_checked(std::get<1>(value));
    default:
      return clamp_to_int(parse_int64_prefix(std::get<2>(value)));
  }
}

unsigned int field_value_to_int_stream(const FieldValue& value) {
  switch (value.index()) {
    case 0:
      return to_unsigned_checked(std::get<0>(value));
    case 1: {
      const double d = std::get<1>(value);
      if (d != d) throw boost::numeric::bad_numeric_cast();
      // What a text stream's default formatting writes: six significant digits.
      char buffer[64];
      // Reading back stops at the point or the exponent, so at most six digits count: 123456.0
      // stays 123456, while 3000000000.0 becomes "3e+09" and gives 3.
      std::snprintf(buffer, sizeof buffer, "%g", d);
      return to_unsigned_checked(parse_int64_prefix(buffer));
    }
    default:
      // A text is clamped to int before the unsigned test, so "3000000000" gives 2147483647,
      // whereas the integer 3000000000 passes unchanged. A negative text still throws.
      return to_unsigned_checked(clamp_to_int(parse_int64_prefix(std::get<2>(value))));
  }
}

std::int64_t field_value_to_time(const FieldValue& value) {
  if (value.index() != 2) return 0;
  return data_module::parse_time_string(std::get<2>(value));
}

}  // namespace qv

namespace data_module {
namespace {

// Callers check the text's length first, since substr throws when `from` lies past the end. A part
// without a leading number reads as 0, so a month of "x1" is refused by make_utc_time.
int digits(std::string_view text, std::size_t from, std::size_t count) {
  return static_cast<int>(qv::parse_int64_prefix(text.substr(from, count)));
}

// The seconds since the epoch of a UTC calendar reading; a day past the
// month's end runs on into the next month.
std::int64_t make_utc_time(std::string_view text, int year, int month, int day, int hour,
                           int minute, int second) {
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59) {
    throw std::invalid_argument("Invalid time text \"" + std::string(text) + "\"");
  }
  namespace c = std::chrono;
  // Starts from the first of the month and adds days, so the date itself need not exist: 31
  // February 2026 is 1 February plus 30 days, 3 March.
  const c::sys_days first = c::year(year) / c::month(static_cast<unsigned>(month)) / 1;
  return (first.time_since_epoch() + c::days(day - 1)) / c::seconds(1) + hour * 3600 +
         minute * 60 + second;
}

}  // namespace

std::string double_to_string(double value) { return qv::field_value_to_string(value); }
std::string int64_to_string(long long value) { return std::to_string(value); }
std::string double_to_cstring_3dp(double value) { return qv::field_value_to_cstring(value); }
std::string int64_to_cstring(long long value) { return std::to_string(value); }
std::string to_cstring(std::string_view text) { return std::string(text); }
double string_to_double(std::string_view text) { return qv::parse_double_prefix(text); }
long long string_to_int64(std::string_view text) { return qv::parse_int64_prefix(text); }
std::string int_to_text(int value) { return std::to_string(value); }
int text_to_int(std::string_view text) {
  // Naming long long gives std::clamp one type for its three arguments; the clamped result then
  // always fits the cast.
  return static_cast<int>(std::clamp<long long>(qv::parse_int64_prefix(text), INT_MIN, INT_MAX));
}

std::string time_to_timestamp_string(std::int64_t time) {
  // 28800 seconds are the eight hours, so a time of 28800 is written as "19700101000000".
  const std::time_t shifted = static_cast<std::time_t>(time - 28800);
  std::tm parts{};
  if (!gmtime_r(&shifted, &parts)) {
    throw std::invalid_argument("Time " + std::to_string(time) + " cannot be broken down");
  }
  char buffer[128];
  const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y%m%d%H%M%S", &parts);
  return std::string(buffer, n);
}

std::string time_to_timestamp_cstring(std::int64_t time) { return time_to_timestamp_string(time); }

std::int64_t parse_time_string(std::string_view text) {
  if (text.size() == 5 || text.size() == 6) {
    // The last four characters are minutes and seconds, and the hour takes what is left: "93005"
    // splits into 9, 30 and 05.
    const std::size_t hour_digits = text.size() - 4;
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    gmtime_r(&now, &today);
    return make_utc_time(text, today.tm_year + 1900, today.tm_mon + 1, today.tm_mday,
                           digits(text, 0, hour_digits), digits(text, hour_digits, 2),
                           digits(text, hour_digits + 2, std::string_view::npos));
  }
  if (text.size() == 14) {
    // With equal lengths, comparing characters orders digit texts by time. It runs before the
    // parts are checked, so an all-zero stamp gives 0 instead of throwing for month 0.
    if (!(text > std::string_view("19810101000000"))) return 0;
    return make_utc_time(text, digits(text, 0, 4), digits(text, 4, 2), digits(text, 6, 2),
                           digits(text, 8, 2), digits(text, 10, 2), digits(text, 12, 2));
  }
  return 0;
}

}  // namespace data_module
