/*
 * Converts between market values, their codes and letters, and the suffixes of instrument codes.
 * One constant table serves the lookups in both directions, each a linear scan that ends in the
 * unknown market when no row fits. The instrument functions split at the last dot, and
 * market_of_instrument passes the split-off suffix to the code lookup.
 */
#include "lib_qv_protocol/base/market.h"

#include <array>

namespace qv {
namespace {

struct MarketEntry {
  Market market;
  std::string_view code;
  std::string_view letter;
};

// The unknown row must stay last, because entry_of falls back to the back of the table. Letters
// repeat (MY and MD share "M"), so a letter does not identify a market.
constexpr std::array<MarketEntry, 15> kMarkets{{
    {SI, "SI", "S"},
    {MY, "MY", "M"},
    {HK, "HK", "H"},
    {WLD, "WLD", ""},
    {WLD_INDX, "WLD_INDX", ""},
    {MD, "MD", "M"},
    {SD, "SD", "S"},
    {BK, "BK", "B"},
    {JK, "JK", "R"},
    {AX, "AX", "A"},
    {NQ, "NQ", "U"},
    {NY, "NY", "U"},
    {NM, "NM", "U"},
    {ALL_MARKETS, "ALL", ""},
    {UNKNOWN_MARKET, "Unknown", ""},
}};

const MarketEntry& entry_of(Market market) {
  for (const auto& entry : kMarkets) {
    if (entry.market == market) return entry;
  }
  return kMarkets.back();
}

// Position of the dot that starts the market suffix, npos when there is none.
std::string_view::size_type suffix_dot(std::string_view code) { return code.rfind('.'); }

}  // namespace

std::string market_code(Market market) { return std::string(entry_of(market).code); }

Market market_from_code(std::string_view code) {
  for (const auto& entry : kMarkets) {
    if (entry.code == code) return entry.market;
  }
  return UNKNOWN_MARKET;
}

std::string market_letter(Market market) { return std::string(entry_of(market).letter); }

Market market_of_instrument(std::string_view instrument_code) {
  if (suffix_dot(instrument_code) == std::string_view::npos) return UNKNOWN_MARKET;
  return market_from_code(market_suffix_of(instrument_code));
}

std::string market_suffix_of(std::string_view instrument_code) {
  const auto dot = suffix_dot(instrument_code);
  if (dot == std::string_view::npos) return {};
  return std::string(instrument_code.substr(dot + 1));
}

std::string strip_market_suffix(std::string_view instrument_code) {
  // Without a dot the position is npos and substr keeps the whole text: "STI" stays "STI", while
  // "A.SI.HK" becomes "A.SI".
  return std::string(instrument_code.substr(0, suffix_dot(instrument_code)));
}

std::string instrument_code_with_market(Market market, std::string_view code) {
  std::string result(code);
  result += '.';
  result += market_code(market);
  return result;
}

}  // namespace qv
