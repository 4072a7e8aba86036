// The trade hub's vocabulary: the code tables that turn hub codes into the
// texts users see and back. Built once, read-only, safe from any thread.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace trading {

// The subsystem's name: its folder and its template group.
inline constexpr std::string_view trade_system_name = "TradeSystem";

// Result code of a successful reply (tag "3").
inline constexpr std::string_view kTradeResultOk = "1";

using TradeCodeTable = std::map<std::string, std::string, std::less<>>;

// Order status (tag "39") and execution type (tag "150"): code -> text.
const TradeCodeTable& trade_status_texts();
// Time in force: text -> code of tag "59", iterated in text order.
const TradeCodeTable& trade_time_in_force_codes();
// Results and errors of tag "3": code -> text.
const TradeCodeTable& trade_error_texts();

// Order types in the order of the order dialogs' choice (index 0 to 4).
struct TradeOrderType {
  std::string_view code;  // tag "40"
  std::string_view text;
};
const std::array<TradeOrderType, 5>& trade_order_types();

// Lookups; each gives the empty text for a code or text the table lacks.
std::string trade_status_text(std::string_view code);
std::string trade_error_text(std::string_view code);
std::string trade_time_in_force_code(std::string_view text);
// Code -> text by a walk in the table's order; nullptr when no entry has the code.
const std::string* trade_time_in_force_text(std::string_view code);
const TradeOrderType* trade_order_type_by_code(std::string_view code);

// Side (tag "54"): "1" "Buy", "2" "Sell"; nullptr for another code. A side text
// "Buy" gives "1", any other text "2".
const char* trade_side_text(std::string_view code);
std::string_view trade_side_code(std::string_view text);

inline constexpr std::string_view kTimeInForceFillAndKill = "Fill And Kill";
inline constexpr std::string_view kTimeInForceGoodTillDate = "Good Till Date (GTD)";

}  // namespace trading
