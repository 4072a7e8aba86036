#include "qv_orbisk/datacache/quote_movement_group.h"

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/datacache/wire_fields.h"

namespace data_module {

namespace {
constexpr int kQuoteMovementDomain = 14;
}  // namespace

qv::Query QMMonitorGroup::make_query(const std::string& code) {
  const qv::Market market = qv::market_of_instrument(code);
  if (!MarketSettings::instance().is_market_active(market)) return qv::Query(qv::ALL_MARKETS);
  const Instrument cached = instrument(code);
  quantity_unit_ = usable_unit(cached.lot_unit);
  const bool forex_priced = market == qv::MD && cached.uses_six_decimals();
  qv::Query query(market);
  query
      .subscribe({qv::FieldID(wire::ObjectID), qv::FieldID(wire::QuoteMovementType),
                  qv::FieldID(forex_priced ? wire::ForexPrice : wire::TradePrice),
                  qv::FieldID(wire::Volume), qv::FieldID(wire::DateTime)})
      .domain(kQuoteMovementDomain)
      .where(qv::make_field_expr(wire::InstCode) == qv::make_code_expr(code));
  return query;
}

QuoteMovementRecord QMMonitorGroup::parse_record(const qv::Records::Record& wire) {
  QuoteMovementRecord r;
  r.code = key();
  for (const auto& [id, value] : wire.fields) {
    if (id == wire::ObjectID) r.id = qv::field_value_to_int64(value);
  }
  // A correction starts from the stored entry, as the other groups' do.
  bool merged = false;
  if (wire.kind == 1) {
    const auto it = store().find(r);
    if (store().holds(it)) {
      r = *it;
      merged = true;
    }
  }
  const qv::Market market = qv::market_of_instrument(r.code);
  bool volume_given = false;
  double raw_volume = 0;
  for (const auto& [id, value] : wire.fields) {
    switch (id) {
      case wire::QuoteMovementType:
        r.type = qv::field_value_to_int(value);
        break;
      case wire::TradePrice:
      case wire::ForexPrice:
        r.price = qv::field_value_to_double(value);
        break;
      case wire::Volume:
        raw_volume = static_cast<double>(qv::field_value_to_int64(value));
        volume_given = true;
        break;
      case wire::DateTime: {
        std::int64_t time = qv::field_value_to_time(value);
        r.time = shift_to_market_time(time, market);
        break;
      }
      default:
        break;
    }
  }
  // The stored volume is already in lots.
  if (!volume_given && merged) raw_volume = r.volume * quantity_unit_;
  r.value = raw_volume * r.price;
  r.volume = raw_volume / quantity_unit_;
  return r;
}

}  // namespace data_module
