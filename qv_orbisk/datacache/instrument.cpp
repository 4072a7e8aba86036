#include "qv_orbisk/datacache/instrument.h"

#include <boost/algorithm/string/trim.hpp>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/session/user_privileges.h"

double price_scale(const Instrument& instrument) {
  if (instrument.uses_six_decimals()) return 1000000;
  // The one market whose prices carry four decimals; every other one three.
  return qv::market_of_instrument(instrument.code) == qv::MD ? 10000 : 1000;
}

namespace data_module {

namespace {

double per_lot(long long quantity, std::int32_t lot_unit) {
  return static_cast<double>(quantity) / (lot_unit == 0 ? 1 : lot_unit);
}

void add(std::vector<qv::FieldID>& fields, std::initializer_list<int> ids) {
  for (const int id : ids) fields.push_back(qv::FieldID(id));
}

}  // namespace

void update_derived_values(Instrument& r) {
  const double p = r.last_price;
  r.market_cap = static_cast<double>(r.issued_shares) * p / 1000000;
  if (r.eps > 0) r.pe = p / r.eps;
  if (r.rolling_eps > 0) r.rolling_pe = p / r.rolling_eps;
  if (r.nav > 0) {
    r.price_to_nav = p / r.nav;
    r.cash_to_nav = r.cash_value / r.nav;
  }
  if (!is_zero(p)) r.dividend_yield = r.dividend / p * 100;
  if (r.revenue_per_share > 0) r.price_to_sales = p / r.revenue_per_share;
  if (r.cash_value > 0) r.price_to_cash = p / r.cash_value;
  if (r.week52_high != 0 && r.high_price != 0)
    r.week52_high = std::max(r.week52_high, r.high_price);
  if (r.week52_low != 0 && r.low_price != 0) r.week52_low = std::min(r.week52_low, r.low_price);
}

InstrumentMonitorGroup::InstrumentMonitorGroup(const std::string& code)
    : MonitorGroup(code, InMemorySingleRecordStorePolicy<Instrument>(Instrument("S"))) {}

qv::Query InstrumentMonitorGroup::make_query(const std::string& code) {
  const qv::Market market = qv::market_of_instrument(code);
  if (!MarketSettings::instance().is_market_active(market)) return qv::Query(qv::ALL_MARKETS);
  const bool forex = market == qv::MD && record().uses_six_decimals();
  std::vector<qv::FieldID> fields;
  add(fields, {33, 26, 71, 35, 81});
  if (forex) {
    add(fields, {171, 172, 173, 178, 179, 180, 187});
  } else {
    add(fields, {41, 44, 47, 70, 82, 83, 80});
  }
  const UserPrivileges& rights = UserPrivileges::instance();
  if (rights.HasMarketBit0(market) || rights.HasMarketBit1(market)) {
    add(fields, {75, 77});
    if (forex) {
      add(fields, {176, 177});
    } else {
      add(fields, {74, 76});
    }
  }
  if (market == qv::MD) {
    add(fields, {95, forex ? 175 : 96});
  } else if (market == qv::MY) {
    add(fields, {188, 189});
  }
  if (rights.HasBasicMarketAccess(market)) add(fields, {91, forex ? 174 : 90});
  qv::Query query(market);
  query.subscribe(fields).domain(0).where(qv::make_field_expr(30) == qv::Term(code));
  return query;
}

Instrument InstrumentMonitorGroup::parse_record(const qv::Records::Record& wire) {
  // Parsed onto a copy, so a value that cannot be converted leaves the
  // stored record as it was.
  Instrument r = record();
  for (const auto& [id, value] : wire.fields) {
    switch (static_cast<int>(id)) {
      case 26:
        r.board_lot = static_cast<std::int32_t>(qv::field_value_to_int64(value));
        break;
      case 33: {
        std::string status = boost::algorithm::trim_copy(qv::field_value_to_cstring(value));
        if (status != "NULL") r.status = std::move(status);
        break;
      }
      case 35: {
        std::int64_t time = qv::field_value_to_time(value);
        r.updated_time = shift_to_market_time(time, qv::market_of_instrument(r.code));
        break;
      }
      case 41:
      case 171:
        r.last_price = qv::field_value_to_double(value);
        break;
      case 44:
      case 172:
        r.open_price = qv::field_value_to_double(value);
        break;
      case 47:
      case 173:
        r.prev_close = qv::field_value_to_double(value);
        break;
      case 70:
      case 178:
        r.change = qv::field_value_to_double(value);
        break;
      case 71:
        r.change_percent = qv::field_value_to_double(value);
        break;
      case 74:
      case 176:
        r.bid_price = qv::field_value_to_double(value);
        break;
      case 76:
      case 177:
        r.ask_price = qv::field_value_to_double(value);
        break;
      case 80:
      case 187:
        r.turnover = qv::field_value_to_double(value);
        break;
      case 82:
      case 179:
        r.high_price = qv::field_value_to_double(value);
        break;
      case 83:
      case 180:
        r.low_price = qv::field_value_to_double(value);
        break;
      case 90:
      case 174:
        r.pre_session_price = qv::field_value_to_double(value);
        break;
      case 96:
      case 175:
        r.settlement_price = qv::field_value_to_double(value);
        break;
      case 188:
        r.short_sell_volume = qv::field_value_to_double(value);
        break;
      case 189:
        r.short_sell_value = qv::field_value_to_double(value);
        break;
      case 75:
        r.bid_size = per_lot(qv::field_value_to_int64(value), r.lot_unit);
        break;
      case 77:
        r.ask_size = per_lot(qv::field_value_to_int64(value), r.lot_unit);
        break;
      case 81:
        r.volume = per_lot(qv::field_value_to_int64(value), r.lot_unit);
        break;
      case 91:
        r.pre_session_volume = per_lot(qv::field_value_to_int64(value), r.lot_unit);
        break;
      case 95:
        r.open_interest = static_cast<double>(qv::field_value_to_int64(value));
        break;
      default:
        break;
    }
  }
  update_derived_values(r);
  record() = r;
  return r;
}

}  // namespace data_module
