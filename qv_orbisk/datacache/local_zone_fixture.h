#pragma once
// Tests of local-time conversions run in a fixed zone, whatever the
// machine's: TZ is set for the test and put back afterwards.

#include <chrono>
#include <cstdint>

#include "testing/scoped_time_zone.h"

namespace data_module::testing {

using qv::testing::ScopedTimeZone;

// Seconds since the epoch of a UTC date and time.
inline std::int64_t utc(int year, int month, int day, int hour = 0, int minute = 0,
                        int second = 0) {
  namespace c = std::chrono;
  const c::sys_days date = c::year_month_day(c::year(year), c::month(static_cast<unsigned>(month)),
                                             c::day(static_cast<unsigned>(day)));
  const auto at = date + c::hours(hour) + c::minutes(minute) + c::seconds(second);
  return at.time_since_epoch().count();
}

}  // namespace data_module::testing
