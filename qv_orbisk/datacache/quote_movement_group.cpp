/*
 * Turns the server's quote movements for one instrument into records for its store. make_query
 * names the fields wanted for the code, and parse_record builds each record in two passes: the
 * first reads the id, the second reads the other fields onto a new record or the stored entry.
 * Value and lots are worked out only after both passes.
 */
#include "qv_orbisk/datacache/quote_movement_group.h"

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/record_table.h"
#include "qv_orbisk/datacache/wire_fields.h"

namespace data_module {

namespace {

using Movement = QuoteMovementRecord;
// The id finds the stored entry; the other fields are read onto it.
constexpr auto kMovementId = record_table<Movement>(field<&Movement::id>(wire::ObjectID));
constexpr auto kMovementFields = record_table<Movement, RawVolume>(
    field<&Movement::type>(wire::QuoteMovementType), field<&Movement::price>(wire::TradePrice),
    field<&Movement::price>(wire::ForexPrice), computed<read_raw_volume<Movement>>(wire::Volume),
    field<&Movement::time, kMarketTime>(wire::DateTime));
}  // namespace

qv::Query QMMonitorGroup::make_query(const std::string& code) {
  const QueriedInstrument queried_code = settle_query(code);
  // For a code that is not active the query carries no fields, domain or condition.
  if (!queried_code.active) return qv::Query(qv::ALL_MARKETS);
  qv::Query query(static_cast<qv::Market>(queried_code.market));
  query
      .subscribe({qv::FieldID(wire::ObjectID), qv::FieldID(wire::QuoteMovementType),
                  qv::FieldID(queried_code.forex_priced ? wire::ForexPrice : wire::TradePrice),
                  qv::FieldID(wire::Volume), qv::FieldID(wire::DateTime)})
      .domain(domain::QuoteMovement)
      .where(qv::make_field_expr(wire::InstCode) == qv::make_code_expr(code));
  return query;
}

QuoteMovementRecord QMMonitorGroup::parse_record(const qv::Records::Record& wire) {
  QuoteMovementRecord r;
  // The code must be set before the second pass, because kMarketTime takes the market from it to
  // shift the time.
  r.code = key();
  r = read_record(kMovementId, wire, std::move(r));
  // A correction starts from the stored entry, as the other groups' do.
  bool merged = false;
  if (wire.kind == 1) {
    const auto it = store().find(r);
    if (store().holds(it)) {
      r = *it;
      merged = true;
    }
  }
  RawVolume volume;
  r = read_record(kMovementFields, wire, std::move(r), volume);
  // The stored volume is already in lots.
  if (!volume.given && merged) volume.raw = r.volume * quantity_unit();
  r.value = volume.raw * r.price;
  r.volume = volume.raw / quantity_unit();
  return r;
}

}  // namespace data_module

namespace data_module {

template class MonitorGroup<QuoteMovementMonitor, KeyIndexedStorePolicy<QuoteMovementRecord, &QuoteMovementRecord::id>, BatchNotificationPolicy, 0>;
template class Engine<QMMonitorGroup>;
template class MarketDataEngine<QMMonitorGroup>;

}  // namespace data_module
