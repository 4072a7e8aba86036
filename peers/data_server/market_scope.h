#pragma once
// The per-market domains of the stand-in: the instruments (0) and their
// details (4), the running market summary (13), the direct deals (20) and the
// buying-in offers (21) keep the rows of every market in one table, and a row
// answers only queries addressed to its own market (or to every market,
// 2046), as each region's server holds only its own markets. A summary row
// names its market in field 9 (MarketID); the others by the suffix of their
// code (field 30).

#include <optional>
#include <vector>

#include "peers/data_server/data_server.h"
#include "peers/data_server/domain_table.h"

namespace peers {

// The reference domains of the stand-in.
namespace reference_domain {
inline constexpr int Instruments = 0;
inline constexpr int InstrumentDetails = 4;
inline constexpr int MarketSummary = 13;
inline constexpr int DirectDeals = 20;
inline constexpr int BuyInMarket = 21;
inline constexpr int ExchangeRate = 52;
inline constexpr int MarketTimeStamp = 100;
inline constexpr int Announcement = 101;
}  // namespace reference_domain

// True for the domains whose rows belong to one market each.
bool is_market_scoped_domain(int domain);
// The market a row belongs to; nothing when the domain is not per market.
std::optional<long long> row_market(int domain, const DataRow& row);
// True when a query addressed to `market` may see the row.
bool row_in_market_scope(int domain, const DataRow& row, long long market);
// `filter` narrowed to the rows a query addressed to `market` may see, so
// that a ranked list's limit counts only the market's own rows.
RowFilter market_scope_filter(int domain, long long market, RowFilter filter);
// The rows that a query addressed to `market` may see, in their order.
std::vector<const DataRow*> rows_in_market_scope(int domain, long long market,
                                                 std::vector<const DataRow*> rows);
// True when a subscription addressed to `market` hears of the change: the
// row as it is after it (or, when it was removed, as it was) is in scope.
bool change_in_market_scope(int domain, const DomainTable::Change& change, long long market);

}  // namespace peers
