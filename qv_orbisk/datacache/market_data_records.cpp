/*
 * Settles what a market-data group must know of its instrument before it builds a query.
 */
#include "qv_orbisk/datacache/market_data_records.h"

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/instrument_engine.h"

namespace data_module {

bool same_time_sales_record(const TimeSalesRecord& a, const TimeSalesRecord& b) {
  return a.id == b.id && a.code == b.code;
}

Instrument instrument_of(const InstrumentEngine* instruments, const std::string& code) {
  return instruments ? instruments->get_instrument(code) : InstrumentEngine::unknown_instrument();
}

std::int32_t usable_unit(std::int32_t unit) { return unit < 1 ? 1 : unit; }

QueriedInstrument queried_instrument(const InstrumentEngine* instruments, const std::string& code) {
  QueriedInstrument q;
  q.market = qv::market_of_instrument(code);
  q.active = MarketSettings::instance().is_market_active(q.market);
  // Returns before the cache is asked: unit 1 and no forex pricing are then mere defaults, so
  // callers look at `active` first.
  if (!q.active) return q;
  const Instrument cached = instrument_of(instruments, code);
  q.unit = usable_unit(cached.lot_unit);
  // Both conditions are needed: six decimals in another market do not select the forex price
  // fields.
  q.forex_priced = q.market == qv::MD && cached.uses_six_decimals();
  return q;
}

}  // namespace data_module
