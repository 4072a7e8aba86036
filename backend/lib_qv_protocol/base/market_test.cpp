/*
 * Checks the market conversions with tables of cases, covering real markets, values in the gaps
 * between them and malformed instrument codes. The expected values are written out here rather
 * than taken from the table under test, so a changed code, letter or number shows up as a failure.
 */
#include "lib_qv_protocol/base/market.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

struct InstrumentCase {
  std::string code;
  Market market;
  std::string suffix;
  std::string stem;
};

// Ordinary codes and the odd ones the suffix rules must cope with: no dot, a
// trailing dot, only a suffix, two dots, small letters, the all-markets code.
TEST(MarketCodes, InstrumentCodeSplitsAtItsLastDot) {
  const std::vector<InstrumentCase> cases = {
      {"STI.SI", SI, "SI", "STI"},
      {"HSI.HK", HK, "HK", "HSI"},
      {"XJO.AX", AX, "AX", "XJO"},
      {"1111.MY", MY, "MY", "1111"},
      {"AAPL.NQ", NQ, "NQ", "AAPL"},
      {"BBRI.JK", JK, "JK", "BBRI"},
      {"STI", UNKNOWN_MARKET, "", "STI"},
      {"STI.", UNKNOWN_MARKET, "", "STI"},
      {".SI", SI, "SI", ""},
      {"", UNKNOWN_MARKET, "", ""},
      {".", UNKNOWN_MARKET, "", ""},
      {"X.ALL", ALL_MARKETS, "ALL", "X"},
      {"ALL.MY", MY, "MY", "ALL"},
      {"STI.si", UNKNOWN_MARKET, "si", "STI"},
      {"A.SI.HK", HK, "HK", "A.SI"},
      {"STI.SI ", UNKNOWN_MARKET, "SI ", "STI"},
      {"D05.XYZ", UNKNOWN_MARKET, "XYZ", "D05"},
      {"X.Unknown", UNKNOWN_MARKET, "Unknown", "X"},
  };
  // The three functions are checked on the same input because they must agree on the dot: for
  // "A.SI.HK" the suffix is "HK", the stem keeps the inner dot as "A.SI", and the market is HK.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(market_of_instrument(c.code), c.market);
    EXPECT_EQ(market_suffix_of(c.code), c.suffix);
    EXPECT_EQ(strip_market_suffix(c.code), c.stem);
  }
}

struct MarketCase {
  int value;
  std::string code;
  std::string letter;
};

// Besides every market this tries values next to the valid ranges: 10 and 14 bound the gap before
// NQ, 18 follows NM, and 2045 precedes ALL_MARKETS. The casts are well defined because the enum
// has int as its fixed underlying type.
TEST(MarketCodes, CodeAndLetterOfEveryValue) {
  const std::vector<MarketCase> cases = {
      {0, "SI", "S"},      {1, "MY", "M"},      {2, "HK", "H"},        {3, "WLD", ""},
      {4, "WLD_INDX", ""}, {5, "MD", "M"},      {6, "SD", "S"},        {7, "BK", "B"},
      {8, "JK", "R"},      {9, "AX", "A"},      {15, "NQ", "U"},       {16, "NY", "U"},
      {17, "NM", "U"},     {2046, "ALL", ""},   {2047, "Unknown", ""}, {10, "Unknown", ""},
      {14, "Unknown", ""}, {18, "Unknown", ""}, {-1, "Unknown", ""},   {2045, "Unknown", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto market = static_cast<Market>(c.value);
    EXPECT_EQ(market_code(market), c.code);
    EXPECT_EQ(market_letter(market), c.letter);
  }
}

TEST(MarketCodes, CodeConversionsAreInverseOnMarkets) {
  for (int value : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 2046, 2047}) {
    const auto market = static_cast<Market>(value);
    EXPECT_EQ(market_from_code(market_code(market)), market) << value;
  }
  // Near misses must not match: "S" is a letter rather than a code, and case or a stray space
  // counts. "Unknown" differs from the rest, as it matches a row of its own.
  for (const char* text : {"", "si", "S", "SIX", " SI", "all", "WLD_INDX ", "Unknown"}) {
    EXPECT_EQ(market_from_code(text), UNKNOWN_MARKET) << '"' << text << '"';
  }
}

TEST(MarketCodes, CodeWithMarketAppendsTheMarketCode) {
  EXPECT_EQ(instrument_code_with_market(SI, "STI"), "STI.SI");
  EXPECT_EQ(instrument_code_with_market(ALL_MARKETS, "STI"), "STI.ALL");
  // 12 has no row, so the fallback row supplies the suffix.
  EXPECT_EQ(instrument_code_with_market(static_cast<Market>(12), "STI"), "STI.Unknown");
  EXPECT_EQ(instrument_code_with_market(HK, ""), ".HK");
}

}  // namespace
}  // namespace qv
