/*
 * Converts between OLE dates, calendar fields and seconds since 1970 by integer day arithmetic,
 * without the machine's clock or time zone. days_from_civil and civil_from_days work on days from
 * 1 January 1970; to_calendar and from_calendar shift these by kUnixEpochDay and add the time of
 * day. No state is kept between calls.
 */
#include "qv_orbisk/common/ole_date.h"

#include <cmath>

namespace ole_date {

namespace {

constexpr double kFirstDay = -657434;  // 1 January 100
constexpr double kLastDay = 2958465;   // 31 December 9999

// Rounds down where C++ division rounds toward zero: -43200 / 86400 gives -1 instead of 0, so the
// remainder is never negative for a positive divisor.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from 1 March, so that the leap day falls at the end and does not shift any
  // month's start.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = floor_div(year, 400);
  const std::int64_t yoe = year - era * 400;
  const std::int64_t mp = (month + 9) % 12;
  // (153 * mp + 2) / 5 is the number of days before month mp, with March as 0: April gives 155 / 5
  // = 31.
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Calendar civil_from_days(std::int64_t days) {
  days += 719468;
  const std::int64_t era = floor_div(days, 146097);
  const std::int64_t doe = days - era * 146097;
  // Takes out the leap days before dividing. On the last day of a 400-year era, 146096, this is
  // 145999 / 365 = 399; without the final term it would give 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  Calendar c;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2 ? 1 : 0));
  return c;
}

bool to_calendar(double time, Calendar& out) {
  if (!std::isfinite(time)) return false;
  // The whole day and the time of day; before day 0 the fraction still counts
  // forward from midnight of the whole day (OLE dates are sign and magnitude).
  double whole = std::trunc(time);
  double fraction = std::fabs(time - whole);
  long long seconds = std::llround(fraction * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    whole += time < 0 ? -1 : 1;
  }
  if (!(whole >= kFirstDay && whole <= kLastDay)) return false;
  out = civil_from_days(static_cast<std::int64_t>(whole) - kUnixEpochDay);
  out.hour = static_cast<int>(seconds / 3600);
  out.minute = static_cast<int>(seconds / 60 % 60);
  out.second = static_cast<int>(seconds % 60);
  return true;
}

double from_calendar(const Calendar& c) {
  // Months outside 1 to 12 carry into the year.
  std::int64_t months = static_cast<std::int64_t>(c.year) * 12 + (c.month - 1);
  // Month 13 of 2023 gives 24288 months, hence January 2024.
  const std::int64_t year = floor_div(months, 12);
  const unsigned month = static_cast<unsigned>(months - year * 12 + 1);
  const double day = static_cast<double>(days_from_civil(year, month, 1) + kUnixEpochDay) +
                     (c.day - 1);
  const double fraction = (c.hour * 3600.0 + c.minute * 60.0 + c.second) / 86400.0;
  const double t = day + fraction;
  if (t >= 0 || fraction == 0) return t;
  // Before day 0 the fraction adds to the magnitude of the whole day.
  const double whole = std::floor(t);
  return whole - (t - whole);
}

int seconds_of_day(double time) {
  Calendar c;
  if (!to_calendar(time, c)) return -1;
  return c.hour * 3600 + c.minute * 60 + c.second;
}

double from_time_t_utc(std::int64_t seconds) {
  const std::int64_t days = floor_div(seconds, 86400);
  const std::int64_t rest = seconds - days * 86400;
  return from_calendar([&] {
    Calendar c = civil_from_days(days);
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest / 60 % 60);
    c.second = static_cast<int>(rest % 60);
    return c;
  }());
}

}  // namespace ole_date
