#pragma once
// The per-market domains of the stand-in: the running market summary (13),
// the direct deals (20), the buying-in offers (21) and the trades (7) keep
// the rows of every market in one table, and a row answers only queries
// addressed to its own market (or to every market, 2046), so that a trade
// filter (the market ticker's) sees one market's trades. A summary row names
// its market in field 9 (MarketID); a deal, offer or trade by the suffix of
// its code (field 30).

#include <optional>
#include <vector>

#include "peers/data_server/data_server.h"
#include "peers/data_server/domain_table.h"

namespace peers {

// The reference domains of the stand-in.
namespace reference_domain {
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
// The rows that a query addressed to `market` may see, in their order.
std::vector<const DataRow*> rows_in_market_scope(int domain, long long market,
                                                 std::vector<const DataRow*> rows);
// `filter` narrowed to the rows that a statement addressed to `market` may
// count: the rows of the per-market domains above, and for a limited list
// (a top list) or any list of the derivatives market of the instruments (0)
// or their details (4), which hold every market's instruments in one table,
// the instruments of that market, as each region's server holds only its own. Instruments whose code names
// no known market, and statements to every market or to none, count all.
RowFilter market_scope_filter(int domain, long long market, bool limited, RowFilter filter);
// True when a subscription addressed to `market` may hear of the change: the
// row as it was before it or as it is after it is in scope (a row that moves
// market is removed from the old market's lists and new to the other's).
bool change_in_market_scope(int domain, const DomainTable::Change& change, long long market);

}  // namespace peers
