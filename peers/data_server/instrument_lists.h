#pragma once
// Instrument tables for the stand-in: a repeatable set of named instruments
// per market in the instrument domain (0) and their details in the details
// domain (4), keyed by code, so the terminal's start-up load has lists to
// fetch. Codes are "<market code letters><number>.<market code>", e.g.
// "SI0007.SI".

#include <cstddef>
#include <string>
#include <vector>

namespace peers {

class DataServer;

struct InstrumentListSpec {
  std::string market_code;  // "SI", "MY", ...
  std::size_t count = 0;
  std::size_t indices = 0;  // the first `indices` instruments are of type "I"
};

// The code of the `n`th instrument of a market.
std::string generated_instrument_code(const std::string& market_code, std::size_t n);

// Defines domains 0 and 4 and fills them. Each instrument is named
// "<code> Name" in full and "<code>" short (an index only in full), of
// currency "CUR" and type "S" (or "I"); its details carry an EPS of n + 1,
// 1000000 issued shares and a sector of "Sector <n % 5>".
void add_instrument_lists(DataServer& server, const std::vector<InstrumentListSpec>& markets);

}  // namespace peers
