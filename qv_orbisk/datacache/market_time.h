#pragma once
// Times of trades and quotes are kept in the market's own wall-clock time.
// Wire times arrive as the program's local reading of the exchange's UTC
// time; these helpers move them into the market's zone.

#include <cstdint>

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

// `time` plus the computer's standard (not daylight-saving) offset from UTC
// at that instant: +8 h on a computer in a UTC+8 zone, +10 h in Sydney all
// year round.
std::int64_t shift_by_local_utc_offset(std::int64_t time);

}  // namespace data_module
