#include "qv_orbisk/datacache/market_depth_group.h"

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/session/user_privileges.h"

namespace data_module {

namespace {
constexpr int kMarketDepthDomain = 3;
}  // namespace

qv::Query MarkeDepthMonitorGroup::make_query(const std::string& code) {
  const qv::Market market = qv::market_of_instrument(code);
  if (!MarketSettings::instance().is_market_active(market)) return qv::Query(qv::ALL_MARKETS);
  const Instrument cached = instrument(code);
  quantity_unit_ = usable_unit(cached.lot_unit);
  const bool forex_priced = market == qv::MD && cached.uses_six_decimals();
  std::vector<qv::FieldID> fields{qv::FieldID(wire::Rank), qv::FieldID(wire::BidSize),
                                  qv::FieldID(wire::AskSize), qv::FieldID(wire::AskOrderNum),
                                  qv::FieldID(wire::BidOrderNum)};
  if (forex_priced) {
    fields.push_back(qv::FieldID(wire::ForexBidPrice));
    fields.push_back(qv::FieldID(wire::ForexAskPrice));
  } else {
    fields.push_back(qv::FieldID(wire::BidPrice));
    fields.push_back(qv::FieldID(wire::AskPrice));
  }
  max_levels_ = UserPrivileges::instance().GetMaxDepthLevels(market);
  qv::Query query(market);
  query.subscribe(fields)
      .domain(kMarketDepthDomain)
      .where(qv::make_field_expr(wire::InstCode) == qv::make_code_expr(code) &&
             qv::make_field_expr(wire::Rank) < qv::make_int64_expr(max_levels_));
  return query;
}

void MarkeDepthMonitorGroup::on_record(const qv::Records::Record& wire) {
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
  for (const auto& [id, value] : wire.fields) {
    if (id == wire::Rank) r.level = static_cast<std::int32_t>(qv::field_value_to_int_stream(value));
  }
  r = stored_or_seed(store(), wire, std::move(r));
  for (const auto& [id, value] : wire.fields) {
    switch (id) {
      case wire::BidSize:
        r.bid_size = static_cast<double>(qv::field_value_to_int64(value)) / quantity_unit_;
        break;
      case wire::AskSize:
        r.ask_size = static_cast<double>(qv::field_value_to_int64(value)) / quantity_unit_;
        break;
      case wire::BidPrice:
      case wire::ForexBidPrice:
        r.bid_price = qv::field_value_to_double(value);
        break;
      case wire::AskPrice:
      case wire::ForexAskPrice:
        r.ask_price = qv::field_value_to_double(value);
        break;
      case wire::BidOrderNum:
        r.bid_orders = qv::field_value_to_int(value);
        break;
      case wire::AskOrderNum:
        r.ask_orders = qv::field_value_to_int(value);
        break;
      default:
        break;
    }
  }
  return r;
}

}  // namespace data_module
