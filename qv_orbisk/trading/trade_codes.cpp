/*
 * Holds the tables that translate between hub codes and user texts, and the lookups over them.
 * Each table is a static inside its accessor, built on the first call and constant afterwards, so
 * the references and pointers handed out stay valid while the program runs. Lookups that return a
 * string give an empty one for an unknown key, while those that return a pointer give null.
 */
#include "qv_orbisk/trading/trade_codes.h"

#include <algorithm>

namespace trading {

namespace {

// The tables compare with std::less<>, so find takes the string_view directly and no temporary
// string is built for the key. The match is exact, case included.
std::string lookup(const TradeCodeTable& table, std::string_view key) {
  const auto it = table.find(key);
  return it == table.end() ? std::string() : it->second;
}

}  // namespace

const TradeCodeTable& trade_status_texts() {
  // Different codes may share a text: "2" and "F" both give "Filled", and "4" and "H" both give
  // "Cancelled". A text therefore does not lead back to one code.
  static const TradeCodeTable table = {
      {"0", "New"},
      {"1", "Partially Filled"},
      {"2", "Filled"},
      {"3", "Done for day"},
      {"4", "Cancelled"},
      {"5", "Replaced"},
      {"6", "Pending Cancel"},
      {"7", "Stopped"},
      {"8", "Rejected"},
      {"9", "Suspended"},
      {"A", "Pending New"},
      {"B", "Calculated"},
      {"C", "Expired"},
      {"E", "Pending Replace"},
      {"F", "Filled"},
      {"G", "Trade Corrected"},
      {"H", "Cancelled"},
      {"U", "Unknown"},
  };
  return table;
}

const TradeCodeTable& trade_time_in_force_codes() {
  // Keyed by the user's text, unlike the status and error tables. The map sorts by that text, so
  // the order of the entries here has no effect on iteration.
  static const TradeCodeTable table = {
      {"Day", "0"},
      {"Good Till Cancel (GTC)", "1"},
      {"Fill And Kill", "3"},
      {"Good Till Date (GTD)", "6"},
  };
  return table;
}

const TradeCodeTable& trade_error_texts() {
  static const TradeCodeTable table = {
      {"101", "Invalid STX"},
      {"102", "Invalid ETX"},
      {"103", "Invalid Data Delimiter"},
      {"104", "Invalid Check Sum"},
      {"105", "Invalid Message Type received"},
      {"106", "Invalid Fix, Fix is not ready"},
      {"107", "Invalid Order"},
      {"0", "Request fail"},
      {"KX1000", "Invalid User ID or Password"},
      {"KX11",
       "Account has been suspend, please contact system administrator to reset your account "
       "status"},
      {"KX12",
       "Account is dormant, please contact system administrator to reset your account status."},
      {"KX3", "First time login"},
      {"KX4", "Invalid User ID or Password specify"},
      {"KX7", "Fail to update login information"},
      {"KX100", "System encounter technical problem, please contact system administrator"},
      {"KX2", "Insufficient data to validate"},
      {"KX10", "Fail to logout from system"},
      {"KX8", "Fail to change PIN"},
  };
  return table;
}

const std::array<TradeOrderType, 5>& trade_order_types() {
  // Position matters here, since the order dialogs select by index: "K" must stay last, at index
  // 4. The array size is part of the return type, so a further type changes the declaration too.
  static constexpr std::array<TradeOrderType, 5> kTypes = {{
      {"1", "Market Order"},
      {"2", "Limit Order"},
      {"3", "Stop Order"},
      {"4", "Stop Limit"},
      {"K", "Market Limit"},
  }};
  return kTypes;
}

std::string trade_status_text(std::string_view code) { return lookup(trade_status_texts(), code); }

std::string trade_error_text(std::string_view code) { return lookup(trade_error_texts(), code); }

std::string trade_time_in_force_code(std::string_view text) {
  return lookup(trade_time_in_force_codes(), text);
}

// The table is keyed by text, so a code needs a walk over its values. "6" passes three entries
// before it reaches "Good Till Date (GTD)". The result points at the key inside the static table
// and must not be freed.
const std::string* trade_time_in_force_text(std::string_view code) {
  for (const auto& [text, entry_code] : trade_time_in_force_codes()) {
    if (entry_code == code) return &text;
  }
  return nullptr;
}

const TradeOrderType* trade_order_type_by_code(std::string_view code) {
  const auto& types = trade_order_types();
  const auto it = std::find_if(types.begin(), types.end(),
                               [code](const TradeOrderType& type) { return type.code == code; });
  return it == types.end() ? nullptr : &*it;
}

const char* trade_side_text(std::string_view code) {
  if (code == "1") return "Buy";
  if (code == "2") return "Sell";
  return nullptr;
}

// There is no result for an unknown text: "buy" in lower case gives "2", the code for a sale, so
// callers must pass the exact "Buy".
std::string_view trade_side_code(std::string_view text) { return text == "Buy" ? "1" : "2"; }

}  // namespace trading
