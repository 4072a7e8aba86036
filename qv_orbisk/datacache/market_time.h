#pragma once
// Times of trades, quotes, news and the market clock are kept in the market's
// own wall-clock time, counted as if that wall clock were UTC: the server
// writes its time texts in UTC, the record parsers add the market's offset,
// and every view reads the result with the UTC calendar. The machine's zone
// takes part nowhere, so a time shows the same on every machine.

#include <cstdint>
#include <ctime>
#include <string>

namespace data_module {

// Shifts `time` in place into the market's time and returns it: +7 h for
// Thailand and Indonesia (7, 8), Sydney's offset at that instant for
// Australia (9: +11 h in daylight saving, else +10 h), +8 h for every other
// market id (2047 included).
std::int64_t shift_to_market_time(std::int64_t& time, int market);

// True when Sydney keeps daylight saving at the instant `time` (read as UTC),
// by the IANA rules of the system's zone database: since 2008 from the first
// Sunday of October to the first Sunday of April. Without a zone database
// the rules of 2008 on are applied to every year.
bool is_australian_summer_time(std::int64_t time);

// The machine's clock now in the home market's time (Singapore, +8 h), for
// what a user enters now (a new transaction) and what is reckoned against it.
std::int64_t home_market_now();

// The date and time of day of a market time (its UTC calendar reading);
// false when the time cannot be broken down.
bool market_calendar(std::int64_t time, std::tm& parts);

// A market time written with a strftime format ("%H:%M:%S"); empty when it
// cannot be broken down.
std::string format_market_time(std::int64_t time, const char* format);

}  // namespace data_module
