/*
 * Generates a repeatable set of instruments for each market and stores every one twice under the
 * same code, as a name row in domain 0 and as a details row in domain 4. All values derive from
 * the market code and the running number, so tests can predict them.
 */
#include "peers/data_server/instrument_lists.h"

#include <cstdio>

#include "peers/data_server/data_server.h"

namespace peers {

std::string generated_instrument_code(const std::string& market_code, std::size_t n) {
  char number[16];
  // Pads to at least four digits: 7 gives "0007", while 12345 keeps all five.
  std::snprintf(number, sizeof number, "%04zu", n);
  return market_code + number + "." + market_code;
}

void add_instrument_lists(DataServer& server, const std::vector<InstrumentListSpec>& markets) {
  constexpr int kInstruments = 0;
  constexpr int kDetails = 4;
  constexpr int kCode = 30;
  server.define_domain(kInstruments, kCode);
  server.define_domain(kDetails, kCode);
  for (const InstrumentListSpec& market : markets) {
    for (std::size_t n = 0; n < market.count; ++n) {
      const std::string code = generated_instrument_code(market.market_code, n);
      // With a count of 3 and indices of 1, number 0 is the index and 1 and 2 are stocks.
      const bool index = n < market.indices;
      server.upsert_record(kInstruments, {{kCode, code},
                                          {31, code + " Name"},
                                          {32, index ? std::string() : code},
                                          {34, std::string("CUR")},
                                          {36, std::string(index ? "I" : "S")}});
      server.upsert_record(kDetails, {{kCode, code},
                                      {37, "Sector " + std::to_string(n % 5)},
                                      {150, static_cast<double>(n + 1)},
                                      {157, static_cast<long long>(1000000)}});
    }
  }
}

}  // namespace peers
