/*
 * Queries one code's order book and turns the wire records into price levels. `make_query` has to
 * run first, as it settles the unit and the level limit that the later steps use. `on_record` then
 * drops new levels outside the limit and passes the rest to the base group, and `parse_record`
 * reads each record onto the level already stored.
 */
#include "qv_orbisk/datacache/market_depth_group.h"

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/record_table.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/session/user_privileges.h"

namespace data_module {

namespace {

using Depth = MarketDepthRecord;
// The level finds the stored record; the other fields are read onto it.
constexpr auto kDepthLevel =
    record_table<Depth>(field<&Depth::level, &qv::field_value_to_int_stream>(wire::Rank));
// The ordinary and the forex price ids fill the same members; the query asks for just one of the
// two pairs.
constexpr auto kDepthFields = record_table<Depth, UnitContext>(
    field<&Depth::bid_size, kLots>(wire::BidSize), field<&Depth::ask_size, kLots>(wire::AskSize),
    field<&Depth::bid_price>(wire::BidPrice), field<&Depth::bid_price>(wire::ForexBidPrice),
    field<&Depth::ask_price>(wire::AskPrice), field<&Depth::ask_price>(wire::ForexAskPrice),
    field<&Depth::bid_orders>(wire::BidOrderNum), field<&Depth::ask_orders>(wire::AskOrderNum));
}  // namespace

qv::Query MarkeDepthMonitorGroup::make_query(const std::string& code) {
  const QueriedInstrument queried_code = settle_query(code);
  // An unserved market gives a query without fields or domain, and the unit and level limit stay
  // as they were.
  if (!queried_code.active) return qv::Query(qv::ALL_MARKETS);
  const auto market = static_cast<qv::Market>(queried_code.market);
  std::vector<qv::FieldID> fields{qv::FieldID(wire::Rank), qv::FieldID(wire::BidSize),
                                  qv::FieldID(wire::AskSize), qv::FieldID(wire::AskOrderNum),
                                  qv::FieldID(wire::BidOrderNum)};
  if (queried_code.forex_priced) {
    fields.push_back(qv::FieldID(wire::ForexBidPrice));
    fields.push_back(qv::FieldID(wire::ForexAskPrice));
  } else {
    fields.push_back(qv::FieldID(wire::BidPrice));
    fields.push_back(qv::FieldID(wire::AskPrice));
  }
  // Kept for `on_record`, so the server's condition and the local check use one limit.
  max_levels_ = UserPrivileges::instance().GetMaxDepthLevels(market);
  qv::Query query(market);
  query.subscribe(fields)
      .domain(domain::MarketDepth)
      .where(qv::make_field_expr(wire::InstCode) == qv::make_code_expr(code) &&
             qv::make_field_expr(wire::Rank) < qv::make_int64_expr(max_levels_));
  return query;
}

void MarkeDepthMonitorGroup::on_record(const qv::Records::Record& wire) {
  // Only inserts are checked. With a limit of 5, levels 0 to 4 pass while -1 and 5 are dropped; an
  // insert without a rank passes on.
  if (wire.kind == 0) {
    for (const auto& [id, value] : wire.fields) {
      if (id != wire::Rank) continue;
      const std::int64_t level = qv::field_value_to_int64(value);
      if (level < 0 || level >= max_levels_) return;
    }
  }
  MarketDataGroup::on_record(wire);
}

MarketDepthRecord MarkeDepthMonitorGroup::parse_record(const qv::Records::Record& wire) {
  MarketDepthRecord r;
  r.code = key();
  // Code and level make up the identity, so both must be set before the stored level is looked up.
  r = read_record(kDepthLevel, wire, std::move(r));
  UnitContext context{static_cast<double>(quantity_unit())};
  return read_record(kDepthFields, wire, stored_or_seed(store(), wire, std::move(r)), context);
}

}  // namespace data_module

namespace data_module {

template class MonitorGroup<MarketDepthMonitor, InMemoryStorePolicy<MarketDepthRecord>, FullSnapShotNotificationPolicy, 0>;
template class Engine<MarkeDepthMonitorGroup>;
template class MarketDataEngine<MarkeDepthMonitorGroup>;

}  // namespace data_module
