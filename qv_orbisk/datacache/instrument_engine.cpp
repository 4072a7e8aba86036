#include "qv_orbisk/datacache/instrument_engine.h"

#include <algorithm>
#include <exception>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/session/user_privileges.h"

namespace data_module {

namespace {

constexpr int kInstrumentDomain = 0;
constexpr int kDetailsDomain = 4;
constexpr int kAllMarkets = qv::ALL_MARKETS;

qv::Query names_query(int market, const qv::ExprPtr& where) {
  qv::Query query(static_cast<qv::Market>(market));
  query
      .select({qv::FieldID(30), qv::FieldID(31), qv::FieldID(32), qv::FieldID(34), qv::FieldID(36)})
      .domain(kInstrumentDomain);
  if (where) query.where(where);
  return query;
}

// Names, currency and type of the fields present; the empty name of the two
// takes the other.
void apply_names(Instrument& r, const qv::Records::Record& wire) {
  for (const auto& [id, value] : wire.fields) {
    switch (static_cast<int>(id)) {
      case 30:
        r.code = qv::field_value_to_cstring(value);
        break;
      case 31:
        r.full_name = qv::field_value_to_cstring(value);
        break;
      case 32:
        r.short_name = qv::field_value_to_cstring(value);
        break;
      case 34:
        r.currency = qv::field_value_to_cstring(value);
        break;
      case 36:
        r.type = qv::field_value_to_cstring(value);
        break;
      default:
        break;
    }
  }
  if (r.short_name.empty()) r.short_name = r.full_name;
  if (r.full_name.empty()) r.full_name = r.short_name;
}

std::string code_of(const qv::Records::Record& wire) {
  if (wire.fields.empty()) return {};
  return qv::field_value_to_cstring(wire.fields.front().second);
}

bool in_market(const Instrument& r, int market) {
  return market == kAllMarkets || qv::market_of_instrument(r.code) == market;
}

}  // namespace

const Instrument& InstrumentEngine::unknown_instrument() {
  static const Instrument unknown("UN");
  return unknown;
}

Instrument InstrumentEngine::get_instrument(const std::string& code) const {
  const InstrumentMonitorGroup* group = find_group(code);
  return group ? group->record() : unknown_instrument();
}

bool InstrumentEngine::has_instrument(const std::string& code) const {
  const InstrumentMonitorGroup* group = find_group(code);
  return group && group->record().type != "UN" && !group->record().short_name.empty();
}

bool InstrumentEngine::load_all_markets() {
  try {
    const UserPrivileges& rights = UserPrivileges::instance();
    std::vector<int> details;
    std::vector<int> deferred;
    for (const MarketInfo& info : MarketSettings::instance().get_active_markets()) {
      const int m = info.get_id();
      if (!rights.HasMarketDataAccess(m)) continue;
      if (!rights.HasMarketBit0(m)) {
        deferred.push_back(m);
        continue;
      }
      // Details of a market whose names did not come would only make
      // nameless entries.
      if (load_market_names(m) && rights.CanViewMarket(m) && m != qv::WLD) details.push_back(m);
    }
    for (auto it = details.rbegin(); it != details.rend(); ++it) load_market(*it, *it == qv::MD);
    for (auto it = deferred.rbegin(); it != deferred.rend(); ++it) load_market_types(*it);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool InstrumentEngine::load_market_names(int market, const qv::ExprPtr& where) {
  std::string error;
  const qv::RecordsPtr records =
      QueryPump::instance().pump_sync_run(names_query(market, where), &error);
  // A failed query is not an empty list: the market stays not loaded, so
  // nothing takes it for a market without instruments.
  if (!error.empty() || !records) return false;
  for (const auto& wire : *records) {
    Instrument r("S");
    apply_names(r, wire);
    if (r.code.empty()) continue;
    // The unit of the code's own market: a reply that lists another
    // market's codes gives them their own unit.
    if (r.type != "I") {
      r.lot_unit =
          MarketSettings::instance().find_market(qv::market_of_instrument(r.code)).get_unit();
    }
    bool created = false;
    InstrumentMonitorGroup& group = find_or_create_group(r.code, &created);
    group.record() = r;
  }
  MarketSettings::instance().mark_market_loaded(market);
  return true;
}

void InstrumentEngine::load_market_types(int market, const qv::ExprPtr& where) {
  QueryPump::instance().pump_async_run_back(
      names_query(market, where), [this](qv::AsyncQueryResult result) { on_market_names(result); });
}

void InstrumentEngine::load_market(int market, bool contract) {
  std::vector<qv::FieldID> fields;
  const std::initializer_list<int> contract_fields = {30, 59, 52, 39, 38, 37, 28, 50};
  const std::initializer_list<int> fundamental_fields = {30,  150, 152, 153, 157, 84,  85,
                                                         158, 159, 160, 161, 162, 166, 165,
                                                         164, 168, 170, 169, 54,  50,  52};
  for (const int id : contract ? contract_fields : fundamental_fields) {
    fields.push_back(qv::FieldID(id));
  }
  qv::Query query(static_cast<qv::Market>(market));
  query.select(fields).domain(kDetailsDomain);
  QueryPump::instance().pump_async_run_back(
      query, [this](qv::AsyncQueryResult result) { on_instrument_list(result); });
}

void InstrumentEngine::on_market_names(const qv::AsyncQueryResult& result) {
  if (!result.success || !result.records) return;
  int market = -1;
  int unit = 1;
  for (const auto& wire : *result.records) {
    const std::string code = code_of(wire);
    if (code.empty()) continue;
    InstrumentMonitorGroup& group = find_or_create_group(code);
    Instrument& r = group.record();
    apply_names(r, wire);
    if (r.type != "I") {
      if (market < 0) {
        const MarketInfo info =
            MarketSettings::instance().find_market(qv::market_of_instrument(code));
        market = info.get_id();
        unit = info.get_unit();
      }
      r.lot_unit = unit;
    }
    apply_connection_rule(group);
  }
  if (market < 0) return;
  MarketSettings::instance().mark_market_loaded(market);
  notify_listeners(market);
  if (MarketSettings::instance().all_active_markets_loaded()) {
    notify_listeners(kAllMarkets);
    unlink_all();
  }
  if (UserPrivileges::instance().CanViewMarket(market)) load_market(market, market == qv::MD);
}

void InstrumentEngine::on_instrument_list(const qv::AsyncQueryResult& result) {
  if (!result.success || !result.records) return;
  for (const auto& wire : *result.records) {
    const std::string code = code_of(wire);
    if (code.empty()) continue;
    InstrumentMonitorGroup& group = find_or_create_group(code);
    Instrument r = group.record();  // a value that cannot be read changes nothing
    for (const auto& [id, value] : wire.fields) {
      const int field = static_cast<int>(id);
      switch (field) {
        case 37:
          r.sector = qv::field_value_to_cstring(value);
          break;
        case 38:
          r.board = qv::field_value_to_cstring(value);
          break;
        case 39:
          r.family = qv::field_value_to_cstring(value);
          break;
        case 28: {
          const std::string strategy = qv::field_value_to_cstring(value);
          if (!strategy.empty()) r.family += " " + strategy;
          break;
        }
        case 52:
          r.expiry_date = qv::field_value_to_time(value);
          break;
        case 59:
          r.contract_month = qv::field_value_to_time(value);
          break;
        case 157:
          r.issued_shares = qv::field_value_to_int64(value);
          break;
        default: {
          double* number = nullptr;
          switch (field) {
            case 50:
              number = &r.exercise_price;
              break;
            case 54:
              number = &r.gearing;
              break;
            case 84:
              number = &r.week52_high;
              break;
            case 85:
              number = &r.week52_low;
              break;
            case 150:
              number = &r.eps;
              break;
            case 152:
              number = &r.nav;
              break;
            case 153:
              number = &r.dividend;
              break;
            case 158:
              number = &r.revenue_growth;
              break;
            case 159:
              number = &r.net_earning_margin;
              break;
            case 160:
              number = &r.net_earning_growth;
              break;
            case 161:
              number = &r.roa;
              break;
            case 162:
              number = &r.roe;
              break;
            case 164:
              number = &r.current_ratio;
              break;
            case 165:
              number = &r.revenue_per_share;
              break;
            case 166:
              number = &r.rolling_eps;
              break;
            case 168:
              number = &r.cash_value;
              break;
            case 169:
              number = &r.beta_75d;
              break;
            case 170:
              number = &r.beta_500d;
              break;
            default:
              break;
          }
          if (number) *number = qv::field_value_to_double(value);
          break;
        }
      }
    }
    group.record() = r;
    apply_connection_rule(group);
  }
}

void InstrumentEngine::apply_connection_rule(InstrumentMonitorGroup& group) {
  if (connected() && !group.online()) {
    if (group.has_monitors()) {
      group.restart();
    } else {
      group.set_awaiting_first_snapshot(true);
    }
  }
  group.set_online(connected());
}

void InstrumentEngine::notify_listeners(int market) {
  for_each([market](InstrumentListener* listener) { listener->on_instruments_loaded(market); });
}

std::vector<InstrumentEntry> InstrumentEngine::get_instruments_of_market(int market) const {
  std::vector<InstrumentEntry> entries;
  for (const auto& [code, group] : groups()) {
    if (!group) continue;
    const Instrument& r = group->record();
    if (in_market(r, market) && !r.short_name.empty()) {
      entries.push_back({r.short_name, r.code, r.full_name});
    }
  }
  std::sort(entries.begin(), entries.end(), [](const InstrumentEntry& a, const InstrumentEntry& b) {
    return a.short_name < b.short_name;
  });
  return entries;
}

std::deque<std::string> InstrumentEngine::get_codes_of_market(int market,
                                                              const std::string& type) const {
  std::deque<std::string> codes;
  for (const auto& [code, group] : groups()) {
    if (!group) continue;
    const Instrument& r = group->record();
    if (!in_market(r, market) || r.short_name.empty()) continue;
    if (type == "UN" || r.type == type) codes.push_back(r.code);
  }
  std::sort(codes.begin(), codes.end());
  return codes;
}

}  // namespace data_module
