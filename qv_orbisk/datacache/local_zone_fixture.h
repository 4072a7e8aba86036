#pragma once
// Tests of local-time conversions run in a fixed zone, whatever the
// machine's: TZ is set for the test and put back afterwards.

#include <cstdint>
#include <ctime>

#include "testing/scoped_time_zone.h"

namespace data_module::testing {

using qv::testing::ScopedTimeZone;

// Seconds since the epoch of a UTC date and time.
inline std::int64_t utc(int year, int month, int day, int hour = 0, int minute = 0,
                        int second = 0) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return timegm(&parts);
}

}  // namespace data_module::testing
