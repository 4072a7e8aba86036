/*
 * Decides which rows a query, list or subscription addressed to one market gets. row_market
 * derives a row's market and row_in_market_scope compares it; the list, the change check and the
 * filter for per-market domains build on that pair. Instruments take a separate, more lenient test
 * inside the filter.
 */
#include "peers/data_server/market_scope.h"

#include <string>
#include <variant>

#include "lib_qv_protocol/base/market.h"

namespace peers {
namespace {

constexpr int kMarketIdField = 9;
constexpr int kCodeField = 30;
constexpr int kInstruments = 0;
constexpr int kInstrumentDetails = 4;
constexpr int kTimeSales = 7;

// A missing code, a code that is not text or an unknown market keeps the row, the reverse of
// row_market, whose UNKNOWN_MARKET matches no known market.
bool instrument_in_market(const DataRow& row, long long market) {
  const qv::FieldValue* code = find_field(row, kCodeField);
  if (!code || !std::holds_alternative<std::string>(*code)) return true;
  const long long own = qv::market_of_instrument(std::get<std::string>(*code));
  return own == qv::UNKNOWN_MARKET || own == market;
}

}  // namespace

bool is_market_scoped_domain(int domain) {
  return domain == reference_domain::MarketSummary || domain == reference_domain::DirectDeals ||
         domain == reference_domain::BuyInMarket || domain == kTimeSales;
}

// No value and UNKNOWN_MARKET differ: the first puts the row in scope for any query, the second
// hides it from queries to a known market.
std::optional<long long> row_market(int domain, const DataRow& row) {
  if (!is_market_scoped_domain(domain)) return std::nullopt;
  if (domain == reference_domain::MarketSummary) {
    const qv::FieldValue* market = find_field(row, kMarketIdField);
    if (market && std::holds_alternative<long long>(*market)) return std::get<long long>(*market);
    return qv::UNKNOWN_MARKET;
  }
  const qv::FieldValue* code = find_field(row, kCodeField);
  if (!code || !std::holds_alternative<std::string>(*code)) return qv::UNKNOWN_MARKET;
  return qv::market_of_instrument(std::get<std::string>(*code));
}

bool row_in_market_scope(int domain, const DataRow& row, long long market) {
  const std::optional<long long> own = row_market(domain, row);
  return !own || market == qv::ALL_MARKETS || *own == market;
}

RowFilter market_scope_filter(int domain, long long market, bool limited, RowFilter filter) {
  // An unknown market lifts the narrowing here, while rows_in_market_scope keeps the per-market
  // rows whose own market is unknown too. The result may be empty, so callers test it before
  // calling.
  if (market == qv::ALL_MARKETS || market == qv::UNKNOWN_MARKET) return filter;
  const bool instruments = domain == kInstruments || domain == kInstrumentDetails;
  // The derivatives market's lists select by instrument type and family,
  // which the world market's futures and currencies share: its server
  // answers with its own contracts only, limited or not.
  const bool own_instruments = instruments && (limited || market == qv::MD);
  if (!is_market_scoped_domain(domain) && !own_instruments) return filter;
  return [domain, market, instruments, filter = std::move(filter)](const DataRow& row) {
    const bool in_scope =
        instruments ? instrument_in_market(row, market) : row_in_market_scope(domain, row, market);
    // Scope comes first, so the caller's filter is not run on a row of another market; an empty
    // one adds no condition.
    return in_scope && (!filter || filter(row));
  };
}

std::vector<const DataRow*> rows_in_market_scope(int domain, long long market,
                                                 std::vector<const DataRow*> rows) {
  if (!is_market_scoped_domain(domain) || market == qv::ALL_MARKETS) return rows;
  std::erase_if(rows,
                [&](const DataRow* row) { return !row_in_market_scope(domain, *row, market); });
  return rows;
}

bool change_in_market_scope(int domain, const DomainTable::Change& change, long long market) {
  if (!is_market_scoped_domain(domain)) return true;
  // Either side is enough: a deal whose code moves from market 0 to market 1 is heard by both.
  // With neither side present the answer is false.
  return (change.before && row_in_market_scope(domain, *change.before, market)) ||
         (change.after && row_in_market_scope(domain, *change.after, market));
}

}  // namespace peers
