/*
 * Writes the time stamps of outgoing messages, reads the times in the hub's messages and turns
 * contract names into display text. Reading works by position: a fixed pattern of digits is looked
 * for at each offset, the date is checked against the calendar, and the result is counted in
 * seconds and moved from the hub's clock to UTC. The number helpers do not check their input, so a
 * digit test must come before them. Bad input gives 0 or an empty text, not an exception.
 */
#include "qv_orbisk/trading/trade_time.h"

#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace trading {

namespace {

constexpr std::int64_t kHubUtcOffset = 8 * 3600;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool digits_at(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!is_digit(text[i])) return false;
  }
  return true;
}

// The caller must have tested the range with digits_at; neither the bounds nor the characters are
// checked here.
int number_at(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(int year, int month, int day) {
  // The year is counted from March, which puts the leap day at its end. For 2024-03-15 the era is
  // 5, the year of era 24 and the day of year 14, so the day of era is 8780 and the result 5 *
  // 146097 + 8780 - 719468 = 19797.
  year -= month <= 2 ? 1 : 0;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int year_of_era = year - era * 400;
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return static_cast<std::int64_t>(era) * 146097 + day_of_era - 719468;
}

// The days of the eight digits at `at`, when they are a calendar date of the
// range the hub's dates live in.
std::optional<std::int64_t> date_at(std::string_view text, std::size_t at) {
  const int year = number_at(text, at, 4);
  const int month = number_at(text, at + 4, 2);
  const int day = number_at(text, at + 6, 2);
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // February passes with 29 days here, and the leap test below settles the 29th. The month is
  // tested before it is used as an index into kDays.
  if (year < 1400 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) {
    return std::nullopt;
  }
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return std::nullopt;
  return days_from_civil(year, month, day);
}

// "dddddddd-dd:dd:dd" followed by any character and three digits.
bool date_time_at(std::string_view text, std::size_t at) {
  // The pattern is 21 characters long: 8 for the date, a dash, 8 for the time, one of any kind and
  // 3 digits. The size test must come before the single characters are read.
  return digits_at(text, at, 8) && at + 21 <= text.size() && text[at + 8] == '-' &&
         digits_at(text, at + 9, 2) && text[at + 11] == ':' && digits_at(text, at + 12, 2) &&
         text[at + 14] == ':' && digits_at(text, at + 15, 2) && digits_at(text, at + 18, 3);
}

const char* month_name(int month) {
  static constexpr std::array<const char*, 12> kNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return month >= 1 && month <= 12 ? kNames[month - 1] : nullptr;
}

bool four_capitals(std::string_view text) {
  if (text.size() < 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (text[i] < 'A' || text[i] > 'Z') return false;
  }
  return true;
}

}  // namespace

std::string format_trade_time(const std::tm& local) {
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d %I:%M:%S.0000", &local);
  return std::string(text, length);
}

std::string format_trade_time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    throw std::invalid_argument("the current time has no local time");
  }
  return format_trade_time(local);
}

std::int64_t parse_trade_time(std::string_view text) {
  std::optional<std::int64_t> seconds;
  // "20240315-09:30:15.123" is day 19797, so 1710460800 + 34215 seconds, less 28800 for the hub's
  // clock: 1710466215.
  for (std::size_t at = 0; at + 21 <= text.size() && !seconds; ++at) {
    if (!date_time_at(text, at)) continue;
    const auto days = date_at(text, at);
    // A full date and time with an impossible date ends the search; the date-only loop is not
    // tried.
    if (!days) return 0;
    seconds = *days * 86400 + number_at(text, at + 9, 2) * 3600 + number_at(text, at + 12, 2) * 60 +
              number_at(text, at + 15, 2);
  }
  for (std::size_t at = 0; at + 8 <= text.size() && !seconds; ++at) {
    if (!digits_at(text, at, 8)) continue;
    const auto days = date_at(text, at);
    if (!days) return 0;
    seconds = *days * 86400;
  }
  return seconds ? *seconds - kHubUtcOffset : 0;
}

std::string parse_contract_month(std::string_view name) {
  // The size test comes before name[4] and the digits are read.
  if (!four_capitals(name) || name.size() < 9 || name[4] != ' ' || !digits_at(name, 5, 4)) {
    return {};
  }
  const char* first = month_name(number_at(name, 5, 2));
  if (first == nullptr) return {};
  std::string text(name.substr(0, 4));
  text += ' ';
  text += first;
  text += ' ';
  text += name.substr(7, 2);
  // Nine characters are a single month. Otherwise the name must have exactly 14, so even a
  // trailing space gives the empty text.
  if (name.size() == 9) return text;
  if (name.size() != 14 || name[9] != '-' || !digits_at(name, 10, 4)) return {};
  const char* second = month_name(number_at(name, 10, 2));
  // A bad second month discards the first one too, so no half of a spread is returned.
  if (second == nullptr) return {};
  text += '-';
  text += second;
  text += ' ';
  text += name.substr(12, 2);
  return text;
}

}  // namespace trading
