#include "qv_orbisk/datacache/instrument.h"

#include <boost/algorithm/string/trim.hpp>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/record_table.h"
#include "qv_orbisk/session/user_privileges.h"

double price_scale(const Instrument& instrument) {
  if (instrument.uses_six_decimals()) return 1000000;
  return market_price_scale(qv::market_of_instrument(instrument.code));
}

double market_price_scale(int market) {
  // The one market whose prices carry four decimals; every other one three.
  return market == qv::MD ? 10000 : 1000;
}

namespace data_module {

namespace {

// "NULL" is no status: the one held stays.
void read_live_status(Instrument& r, const qv::FieldValue& value, NoContext&) {
  std::string status = boost::algorithm::trim_copy(qv::field_value_to_cstring(value));
  if (status != "NULL") r.status = std::move(status);
}

// The live fields of one instrument; the forex ids carry the same values
// with six decimals.
using I = Instrument;
constexpr auto kLiveFields = record_table<I>(
    field<&I::board_lot, &qv::field_value_to_int64>(26), computed<read_live_status>(33),
    field<&I::updated_time, kMarketTime>(35), field<&I::last_price>(41), field<&I::last_price>(171),
    field<&I::open_price>(44), field<&I::open_price>(172), field<&I::prev_close>(47),
    field<&I::prev_close>(173), field<&I::change>(70), field<&I::change>(178),
    field<&I::change_percent>(71), field<&I::bid_price>(74), field<&I::bid_price>(176),
    field<&I::ask_price>(76), field<&I::ask_price>(177), field<&I::turnover>(80),
    field<&I::turnover>(187), field<&I::high_price>(82), field<&I::high_price>(179),
    field<&I::low_price>(83), field<&I::low_price>(180), field<&I::pre_session_price>(90),
    field<&I::pre_session_price>(174), field<&I::settlement_price>(96),
    field<&I::settlement_price>(175), field<&I::short_sell_volume>(188),
    field<&I::short_sell_value>(189), field<&I::bid_size, kOwnLots>(75),
    field<&I::ask_size, kOwnLots>(77), field<&I::volume, kOwnLots>(81),
    field<&I::pre_session_volume, kOwnLots>(91),
    field<&I::open_interest, &qv::field_value_to_int64>(95));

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
    : MonitorGroup(code, InMemorySingleRecordStorePolicy<Instrument>(Instrument("S"))),
      market_(qv::market_of_instrument(code)) {}

namespace {

// What decides an instrument subscription's fields: its market, forex
// prices, and the user's rights in the market.
struct FieldShape {
  qv::Market market;
  bool forex;
  bool quotes;  // bid and ask
  bool basic;   // pre-session price and volume
  bool operator==(const FieldShape&) const = default;
};

std::vector<qv::FieldID> fields_of(const FieldShape& shape) {
  std::vector<qv::FieldID> fields;
  add(fields, {33, 26, 71, 35, 81});
  if (shape.forex) {
    add(fields, {171, 172, 173, 178, 179, 180, 187});
  } else {
    add(fields, {41, 44, 47, 70, 82, 83, 80});
  }
  if (shape.quotes) {
    add(fields, {75, 77});
    if (shape.forex) {
      add(fields, {176, 177});
    } else {
      add(fields, {74, 76});
    }
  }
  if (shape.market == qv::MD) {
    add(fields, {95, shape.forex ? 175 : 96});
  } else if (shape.market == qv::MY) {
    add(fields, {188, 189});
  }
  if (shape.basic) add(fields, {91, shape.forex ? 174 : 90});
  return fields;
}

// The subscription of a shape (its fields, domain 0), built once: a list
// subscribes its codes by the thousand, nearly all of one shape, and their
// queries share the nodes. Kept by the thread that subscribes.
const qv::Query::SubscriptionHead& shared_head_of(const FieldShape& shape) {
  thread_local std::vector<std::pair<FieldShape, qv::Query::SubscriptionHead>> built;
  for (const auto& [known, head] : built) {
    if (known == shape) return head;
  }
  return built.emplace_back(shape, qv::Query::SubscriptionHead(fields_of(shape), 0)).second;
}

}  // namespace

qv::Query InstrumentMonitorGroup::make_query(const std::string& code) {
  qv::Query query(qv::ALL_MARKETS);
  fill_query(code, query);
  return query;
}

void InstrumentMonitorGroup::fill_query(const std::string& code, qv::Query& query) {
  const bool own = code == key();
  const qv::Market market = own ? market_ : qv::market_of_instrument(code);
  if (!MarketSettings::instance().is_market_active(market)) {
    query.set_market(qv::ALL_MARKETS).reset();
    return;
  }
  const UserPrivileges& rights = UserPrivileges::instance();
  const FieldShape shape{market, market == qv::MD && record().uses_six_decimals(),
                         rights.HasMarketBit0(market) || rights.HasMarketBit1(market),
                         rights.HasBasicMarketAccess(market)};
  // The code's field, shared as the head is.
  thread_local const qv::Term code_field = qv::make_field_expr(30);
  query.set_market(market).subscribe(shared_head_of(shape));
  if (!own) {
    query.where(code_field == qv::Term(code));
    return;
  }
  if (!condition_) condition_.emplace(code_field == qv::Term(code));
  query.where(*condition_);
}

Instrument InstrumentMonitorGroup::parse_record(const qv::Records::Record& wire) {
  // Parsed onto a copy, so a value that cannot be converted leaves the
  // stored record as it was.
  Instrument r = read_record(kLiveFields, wire, record());
  update_derived_values(r);
  record() = r;
  return r;
}

}  // namespace data_module

namespace data_module {

template class MonitorGroup<InstrumentMonitor, InMemorySingleRecordStorePolicy<Instrument>, SaparateNotificationPolicy, 0>;

}  // namespace data_module
