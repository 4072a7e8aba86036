// Times as OLE automation dates: days since 30 December 1899 00:00 as a
// double, the fraction being the time of day (also for days before day 0,
// where -1.25 is 29 December 1899 06:00). Bar times of charts and the data
// cycles' periods are counted in them.
#pragma once

#include <cstdint>

namespace ole_date {

// Day 0 (30 December 1899) counted from 1 January 1970.
inline constexpr std::int64_t kUnixEpochDay = 25569;
// Half a second in days: readings are moved by it so that a moment before
// midnight counts as the next day.
inline constexpr double kHalfSecond = 5.787037037037037e-6;

struct Calendar {
  int year = 1899;
  int month = 12;  // 1 to 12
  int day = 30;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Days since 1 January 1970 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
Calendar civil_from_days(std::int64_t days);

// The calendar reading of a time, to the nearest second; false for NaN,
// infinities and times outside the years 100 to 9999.
bool to_calendar(double time, Calendar& out);

// The time of a calendar reading (fields outside their ranges carry over).
double from_calendar(const Calendar& c);

// The time of day in seconds (0 to 86399) of a time, to the nearest second;
// -1 for a time to_calendar rejects.
int seconds_of_day(double time);

// A time in seconds since 1 January 1970 read with the UTC calendar: a UTC
// instant, or a market time (kept as the market's wall clock counted as if it
// were UTC), so the machine's zone plays no part.
double from_time_t_utc(std::int64_t seconds);

}  // namespace ole_date
