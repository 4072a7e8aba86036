/*
 * Turns a bar period into text and back, and maps dates to period numbers and those numbers to
 * start dates. Reader and writer share one word table indexed by unit code. PeriodIndex expresses
 * the time in units, divides by the count and cuts; PeriodStart multiplies back, so a change to
 * one needs the matching change in the other. Units of a month or longer go through the calendar
 * functions of ole_date, the shorter ones through plain arithmetic on days.
 */
#include "qv_orbisk/common/data_cycle.h"

#include <array>
#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <string>

#include "qv_orbisk/common/ole_date.h"

namespace {

// The order must match DataCycleUnit: the reader takes the index as the unit, and the writer uses
// the unit as the index.
constexpr std::array<std::string_view, 10> kUnitWords = {
    "TICK", "SECOND", "MINUTE", "HOUR", "DAY", "WEEK", "MONTH", "QUARTER", "HALFYEAR", "YEAR"};

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
// Compares ranges, so the locale has no say and the UTF-8 bytes of É are no letters.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A token is a period when it is optional digits followed by one or more letters,
// nothing else. A count too large for 32 bits makes it no period at all.
DataCycle parse_token(std::string_view token) {
  DataCycle result;
  std::size_t digits = 0;
  while (digits < token.size() && is_ascii_digit(token[digits])) ++digits;
  const std::string_view word = token.substr(digits);
  if (word.empty()) return result;
  for (char c : word) {
    if (!is_ascii_letter(c)) return result;
  }
  if (digits > 0) {
    std::int32_t count = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + digits, count);
    if (ec != std::errc() || end != token.data() + digits) return DataCycle{};
    result.count = count;
  }
  for (std::size_t code = 0; code < kUnitWords.size(); ++code) {
    const std::string_view name = kUnitWords[code];
    if (name.size() != word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = ascii_upper(word[i]) == name[i];
    if (same) {
      result.unit = static_cast<std::int32_t>(code);
      break;
    }
  }
  return result;
}

}  // namespace

std::string_view DataCycle::unit_word() const {
  // The test for negative codes comes before the cast, which would turn -1 into a huge index.
  if (unit < 0 || unit >= static_cast<std::int32_t>(kUnitWords.size())) return kUnitWords[DAY];
  return kUnitWords[static_cast<std::size_t>(unit)];
}

std::ostream& operator<<(std::ostream& os, const DataCycle& cycle) {
  return os << cycle.count << cycle.unit_word();
}

std::istream& operator>>(std::istream& is, DataCycle& cycle) {
  std::string token;
  is >> token;
  // Assigned even when nothing could be read: the empty token then replaces the old value by 1
  // DAY.
  cycle = parse_token(token);
  return is;
}

namespace {

// Values outside the range of int64 return 0 first, since casting them is undefined. The cast cuts
// towards zero, which suits OLE dates before day 0 under DAY: -1.25 is 06:00 of day -1.
std::int64_t truncated(double x) {
  if (!std::isfinite(x) || std::fabs(x) > 9.0e18) return 0;
  return static_cast<std::int64_t>(x + ole_date::kHalfSecond);
}

// Plain division cuts towards zero; this one rounds down, so the remainder is never negative for a
// positive b. Month -1 gives year -1 and remainder 11, a December.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

double first_of_month(std::int64_t year, std::int64_t month) {
  ole_date::Calendar c;
  c.year = static_cast<int>(year);
  c.month = static_cast<int>(month);
  c.day = 1;
  return ole_date::from_calendar(c);
}

}  // namespace

std::int64_t DataCycle::PeriodIndex(double time) const {
  const double n = count > 0 ? count : 1;
  switch (unit) {
    case SECOND: return truncated(time * 24 * 3600 / n);
    case MINUTE: return truncated(time * 24 * 60 / n);
    case HOUR: return truncated(time * 24 / n);
    case DAY: return truncated(time / n);
    case WEEK: return truncated((time / 7) / n);
    case MONTH:
    case QUARTER:
    case HALFYEAR:
    case YEAR: {
      ole_date::Calendar c;
      if (!ole_date::to_calendar(time, c)) return 0;
      // Months since year 0 with January as 0: March 2024 is 12 * 2024 + 2 = 24290, which is
      // quarter 8096 and half-year 4048.
      const double months = 12.0 * c.year + c.month - 1;
      if (unit == MONTH) return truncated(months / n);
      if (unit == QUARTER) return truncated((months / 3) / n);
      if (unit == HALFYEAR) return truncated((months / 6) / n);
      return truncated(c.year / n);
    }
    default: return 0;
  }
}

double DataCycle::PeriodStart(std::int64_t period) const {
  // The first unit of the period. The count has to be corrected exactly as in PeriodIndex, or a
  // start would fall in another period.
  const std::int64_t m = period * (count > 0 ? count : 1);
  switch (unit) {
    case SECOND: return static_cast<double>(m) / 86400;
    case MINUTE: return static_cast<double>(m) / 1440;
    case HOUR: return static_cast<double>(m) / 24;
    case DAY: return static_cast<double>(m);
    case WEEK: return static_cast<double>(m) * 7;
    case MONTH: return first_of_month(floor_div(m, 12), m - floor_div(m, 12) * 12 + 1);
    // The remainder 0 to 3 picks month 1, 4, 7 or 10: quarter 8098 is 4 * 2024 + 2, so July 2024.
    case QUARTER: return first_of_month(floor_div(m, 4), 3 * (m - floor_div(m, 4) * 4) + 1);
    case HALFYEAR: return first_of_month(floor_div(m, 2), 6 * (m - floor_div(m, 2) * 2) + 1);
    case YEAR: return first_of_month(m, 1);
    default: return 0;
  }
}
