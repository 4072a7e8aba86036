/*
 * Turns a bar time into calendar fields and prints those that matter for the cycle's unit, with
 * more context in the long form.
 */
#include "qv_orbisk/common/axis_time_label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "qv_orbisk/common/ole_date.h"

namespace {

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

template <class... Args>
std::string Format(const char* format, Args... args) {
  // A longer text is cut to 63 characters, not written past the end.
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

std::string format_axis_time_label(double time, const DataCycle& cycle, bool longForm) {
  ole_date::Calendar c;
  // On failure c holds no usable date, so nothing below may read it.
  if (std::isnan(time) || !ole_date::to_calendar(time, c)) return {};
  const char* month = kMonthNames[std::clamp(c.month, 1, 12) - 1];
  switch (cycle.unit) {
    case SECOND:
      return longForm ? Format("%d %s %02d:%02d:%02d", c.day, month, c.hour, c.minute, c.second)
                      : Format("%02d:%02d:%02d", c.hour, c.minute, c.second);
    case MINUTE:
    case HOUR:
      return longForm ? Format("%d %s %02d:%02d", c.day, month, c.hour, c.minute)
                      : Format("%02d:%02d", c.hour, c.minute);
    case DAY:
      return longForm ? Format("%d %s %d", c.day, month, c.year) : Format("%d", c.day);
    case WEEK: {
      if (!longForm) return Format("%d", c.day);
      const auto dayOfYear = ole_date::days_from_civil(c.year, c.month, c.day) -
                             ole_date::days_from_civil(c.year, 1, 1) + 1;
      // Rounds to the nearest week, so weeks do not start on a fixed weekday: days 1 to 3 of the
      // year give 1, days 4 to 10 give 2 (4 / 7 + 0.5 = 1.07, cut to 1, plus 1), and day 365 gives
      // 53.
      const int week = static_cast<int>(static_cast<double>(dayOfYear) / 7.0 + 0.5) + 1;
      return Format("w%d %s %d", week, month, c.year);
    }
    case MONTH:
      return longForm ? Format("%s %d", month, c.year) : std::string(month);
    default:
      return Format("%d", c.year);
  }
}
