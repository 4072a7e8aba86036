#pragma once
// The demo user's portfolio "My Watchlist": ten counters of the generated
// market, nine Singapore stocks and one Malaysian stock (quoted in ringgit,
// so valued at the stand-in's MYR rate), with transactions of several kinds
// (buys through the default broker, a sale, a dividend, a bonus issue, a
// purchase in the "Long term" group; on the first counter also added shares,
// a split and a consolidation and a withdrawal) priced about each stock's
// previous close, and two counters without any.
#include <cstdint>
#include <string>
#include <vector>

#include "peers/data_server/market_generator.h"

namespace peers {

class DataServer;

inline constexpr long long kDemoPortfolioId = 903;
inline constexpr const char* kDemoPortfolioName = "My Watchlist";
inline constexpr long long kDemoPortfolioGroup = 4;   // "Long term"
inline constexpr long long kDemoDefaultBroker = 901;  // the Singapore default

// The folder's ten codes, in their order, from the generated instruments.
std::vector<std::string> demo_portfolio_codes(const std::vector<GeneratedInstrument>& instruments);

// Adds the folder (position 0, first in the user's list), its group and its
// transactions; `now` is the time the transactions lead up to.
void add_demo_portfolio(DataServer& server, long long user,
                        const std::vector<GeneratedInstrument>& instruments, std::int64_t now);

}  // namespace peers
