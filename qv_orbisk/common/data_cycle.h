// The period of one bar of a price series: a unit and a count of units, so that
// five minutes or one day is one value. Stored in settings and shown as text such
// as "5MINUTE" or "1DAY".
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string_view>

enum DataCycleUnit : std::int32_t {
  TICK = 0,
  SECOND = 1,
  MINUTE = 2,
  HOUR = 3,
  DAY = 4,
  WEEK = 5,
  MONTH = 6,
  QUARTER = 7,
  HALFYEAR = 8,
  YEAR = 9,
};

struct DataCycle {
  std::int32_t unit = DAY;
  std::int32_t count = 1;

  // The upper-case word of the unit; "DAY" for a code outside the table.
  std::string_view unit_word() const;

  // The number of the period that an OLE automation date (days since 30
  // December 1899) falls in: later periods have larger numbers, and two times
  // of one period the same. Seconds, minutes, hours, days and weeks count from
  // day 0 (a Saturday, so weeks run Saturday to Friday); months, quarters,
  // half-years and years from the calendar. The quotient gets 5.787e-6 (half a
  // second of a day) before it is cut, against rounding noise.
  // A count of 0 or less counts as 1; TICK, an unknown unit and a time that is
  // no date give 0.
  std::int64_t PeriodIndex(double time) const;
  // The OLE date of the start of a period (midnight of its first day for the
  // calendar units); 0 for TICK or an unknown unit.
  double PeriodStart(std::int64_t period) const;
  // Whether the cycle orders below 1 DAY.
  bool intraday() const { return unit < DAY; }

  // Ordered by unit, then by count.
  friend auto operator<=>(const DataCycle&, const DataCycle&) = default;
};

// Writes the count with the stream's settings followed by the unit word: 5MINUTE.
std::ostream& operator<<(std::ostream& os, const DataCycle& cycle);

// Reads one white-space-delimited token. Text that is not a period gives the
// default (1 DAY); a word not in the table keeps the count and takes DAY. Only
// reading the token itself can change the stream's state.
std::istream& operator>>(std::istream& is, DataCycle& cycle);
