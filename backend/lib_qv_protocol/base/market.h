#pragma once

#include <string>
#include <string_view>

namespace qv {

// The market of a query, a subscription key or an instrument. Values 10 to 14
// are not markets.
enum Market : int {
  SI = 0,
  MY = 1,
  HK = 2,
  WLD = 3,
  WLD_INDX = 4,
  MD = 5,
  SD = 6,
  BK = 7,
  JK = 8,
  AX = 9,
  NQ = 15,
  NY = 16,
  NM = 17,
  ALL_MARKETS = 2046,  // queries addressed to every market, such as the login
  UNKNOWN_MARKET = 2047,
};

// The short code of a market ("SI", "MY", ...); "ALL" for every market and
// "Unknown" for any value that is not a market.
std::string market_code(Market market);

// The market whose code equals `code` exactly (case matters); "ALL" gives
// ALL_MARKETS, anything else UNKNOWN_MARKET.
Market market_from_code(std::string_view code);

// The one-letter form of a market; empty for markets that have none.
std::string market_letter(Market market);

// An instrument code carries its market after its last dot: "STI.SI".
Market market_of_instrument(std::string_view instrument_code);
std::string market_suffix_of(std::string_view instrument_code);
std::string strip_market_suffix(std::string_view instrument_code);
std::string instrument_code_with_market(Market market, std::string_view code);

}  // namespace qv
