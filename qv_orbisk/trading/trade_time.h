// Time texts of the trade hub, and the display form of futures short names.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace trading {

// The time stamp of outgoing messages: "%Y%m%d %I:%M:%S.0000" of the given
// local time (the 12-hour clock without AM/PM, as the hub expects).
std::string format_trade_time(const std::tm& local);
// The same for the current local time; std::invalid_argument when the system
// cannot convert it to local time.
std::string format_trade_time();

// Seconds since 1970-01-01 00:00 UTC of a hub time: the first
// "dddddddd-dd:dd:dd?ddd" anywhere in the text, else the first eight digits
// (a date at midnight). The hub's clock runs 8 hours ahead of UTC. 0 when the
// text holds neither or the eight digits are no calendar date.
std::int64_t parse_trade_time(std::string_view text);

// "FCPO 0320" -> "FCPO Mar 20", "FCPO 0320-0620" -> "FCPO Mar 20-Jun 20"; the
// empty text for a name of another form or a month outside 01 to 12.
std::string parse_contract_month(std::string_view short_name);

}  // namespace trading
