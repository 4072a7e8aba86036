#include "peers/data_server/market_scope.h"

#include <string>
#include <variant>

#include "lib_qv_protocol/base/market.h"

namespace peers {
namespace {

constexpr int kMarketIdField = 9;
constexpr int kCodeField = 30;

}  // namespace

bool is_market_scoped_domain(int domain) {
  return domain == reference_domain::Instruments || domain == reference_domain::InstrumentDetails ||
         domain == reference_domain::MarketSummary || domain == reference_domain::DirectDeals ||
         domain == reference_domain::BuyInMarket;
}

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
  if (!own || market == qv::ALL_MARKETS) return true;
  // An instrument of no known market, or a query addressed to none, is not
  // held to a region.
  if (domain == reference_domain::Instruments || domain == reference_domain::InstrumentDetails) {
    if (*own == qv::UNKNOWN_MARKET || market == qv::UNKNOWN_MARKET) return true;
  }
  return *own == market;
}

RowFilter market_scope_filter(int domain, long long market, RowFilter filter) {
  if (!is_market_scoped_domain(domain) || market == qv::ALL_MARKETS) return filter;
  if (!filter) return [domain, market](const DataRow& row) { return row_in_market_scope(domain, row, market); };
  return [domain, market, filter = std::move(filter)](const DataRow& row) {
    return row_in_market_scope(domain, row, market) && (!filter || filter(row));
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
  const std::optional<DataRow>& side = change.after ? change.after : change.before;
  return side && row_in_market_scope(domain, *side, market);
}

}  // namespace peers
