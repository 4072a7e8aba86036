#include "qv_orbisk/datacache/instrument_group_monitors.h"

#include <boost/algorithm/string/trim.hpp>

#include "qv_orbisk/datacache/account_monitors.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/instrument_group_statements.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/session/login_profile.h"

namespace data_module {
namespace {

const std::string* code_of(const qv::Records::Record& wire) {
  for (const auto& [id, value] : wire.fields) {
    if (id == wire::InstCode) {
      if (const auto* text = std::get_if<std::string>(&value)) return text;
    }
  }
  return nullptr;
}

std::string code_text_of(const qv::Records::Record& wire) {
  for (const auto& [id, value] : wire.fields) {
    if (id == wire::InstCode) return qv::field_value_to_cstring(value);
  }
  return {};
}

double per_unit(const qv::FieldValue& value, std::int32_t unit) {
  return static_cast<double>(qv::field_value_to_int64(value)) / (unit == 0 ? 1 : unit);
}

}  // namespace

// ---- The store of a whole market ------------------------------------------------

CodeIndexedStorePolicy::Container::iterator CodeIndexedStorePolicy::find_code(
    const std::string& code) {
  const auto it = first_of_code_.find(code);
  if (it == first_of_code_.end()) return records_.end();
  return records_.begin() + static_cast<std::ptrdiff_t>(it->second);
}

void CodeIndexedStorePolicy::append(const Instrument& record) {
  first_of_code_.try_emplace(record.code, records_.size());
  records_.push_back(record);
}

void CodeIndexedStorePolicy::erase(Container::iterator it) {
  records_.erase(it);
  first_of_code_.clear();
  for (std::size_t i = 0; i < records_.size(); ++i) first_of_code_.try_emplace(records_[i].code, i);
}

void CodeIndexedStorePolicy::clear() {
  records_.clear();
  first_of_code_.clear();
}

// ---- Whole markets ------------------------------------------------------------

void apply_market_instrument_fields(const qv::Records::Record& wire, Instrument& r) {
  for (const auto& [id, value] : wire.fields) {
    switch (static_cast<int>(id)) {
      case 32:
        r.short_name = qv::field_value_to_cstring(value);
        break;
      case 31:
        r.full_name = qv::field_value_to_cstring(value);
        break;
      case 36:
        r.type = qv::field_value_to_cstring(value);
        break;
      case 34:
        r.currency = qv::field_value_to_cstring(value);
        break;
      case 33:
        r.status = boost::algorithm::trim_copy(qv::field_value_to_cstring(value));
        break;
      case 35: {
        std::int64_t time = qv::field_value_to_time(value);
        r.updated_time = shift_to_market_time(time, qv::market_of_instrument(r.code));
        break;
      }
      case 41:
        r.last_price = qv::field_value_to_double(value);
        break;
      case 42:
        r.last_volume = per_unit(value, r.lot_unit);
        break;
      case 44:
        r.open_price = qv::field_value_to_double(value);
        break;
      case 47:
        r.prev_close = qv::field_value_to_double(value);
        break;
      case 70:
        r.change = qv::field_value_to_double(value);
        break;
      case 71:
        r.change_percent = qv::field_value_to_double(value);
        break;
      case 74:
        r.bid_price = qv::field_value_to_double(value);
        break;
      case 75:
        r.bid_size = per_unit(value, r.lot_unit);
        break;
      case 76:
        r.ask_price = qv::field_value_to_double(value);
        break;
      case 77:
        r.ask_size = per_unit(value, r.lot_unit);
        break;
      case 80:
        r.turnover = qv::field_value_to_double(value);
        break;
      case 81:
        r.volume = per_unit(value, r.lot_unit);
        break;
      case 82:
        r.high_price = qv::field_value_to_double(value);
        break;
      case 83:
        r.low_price = qv::field_value_to_double(value);
        break;
      case 90:
        r.pre_session_price = qv::field_value_to_double(value);
        break;
      case 91:
        r.pre_session_volume = per_unit(value, r.lot_unit);
        break;
      case 95:
        r.open_interest = static_cast<double>(qv::field_value_to_int64(value));
        break;
      case 96:
        r.settlement_price = qv::field_value_to_double(value);
        break;
      default:
        break;
    }
  }
}

MarketInstrumentMonitorGroup::MarketInstrumentMonitorGroup(qv::Market market)
    : MonitorGroup(market), updated_(1, Instrument("S")) {}

qv::Query MarketInstrumentMonitorGroup::make_query(const qv::Market& market) {
  return market_instrument_subscription(market, market_field_rights(market));
}

Instrument MarketInstrumentMonitorGroup::parse_record(const qv::Records::Record& wire) {
  Instrument r("S");
  r.code = code_text_of(wire);
  r = stored_or_seed(store(), wire, std::move(r));
  apply_market_instrument_fields(wire, r);
  return r;
}

void MarketInstrumentMonitorGroup::on_record(const qv::Records::Record& wire) {
  if (wire.kind != 1) {
    MonitorGroup::on_record(wire);
    return;
  }
  // The code as it travels (a text), without a copy; another type converts.
  const std::string* code = code_of(wire);
  const std::string converted = code ? std::string() : code_text_of(wire);
  const auto it = store().find_code(code ? *code : converted);
  if (!store().holds(it)) return;
  // Parsed onto the reused range first, so a value that does not convert
  // leaves the stored record as it was.
  Instrument& merged = updated_.front();
  merged = *it;
  apply_market_instrument_fields(wire, merged);
  *it = merged;
  notify_monitors(attached_monitors(), updated_, kRecordUpdated);
}

// ---- Instrument groups ------------------------------------------------------------

InstrumetGroupMonitorGroup::InstrumetGroupMonitorGroup(const InstrumentGroupSubscription& key)
    : MonitorGroup(key) {}

qv::Query InstrumetGroupMonitorGroup::make_query(const InstrumentGroupSubscription& key) {
  return instrument_group_subscription(key, current_user_key(), LoginProfile::instance().master_key);
}

InstrumentGroupRecord InstrumetGroupMonitorGroup::parse_record(const qv::Records::Record& wire) {
  return data_module::parse_record(
      wire, stored_or_keyed(store(), wire, wire::ObjectID, InstrumentGroupRecord()));
}

void InstrumentGroupEngine::insert_folder(std::string name, std::string report_currency,
                                          std::string email_portfolio, std::int64_t sequence) {
  QueryPump::instance().pump_async_write(
      insert_folder_statement(name, report_currency, email_portfolio, sequence, current_user_key()),
      "The new watchlist \"" + name + "\"");
}

void InstrumentGroupEngine::update_folder(std::int64_t id, int field, qv::ExprPtr value) {
  QueryPump::instance().pump_async_write(
      update_folder_statement(id, field, value, current_user_key()), "A change of a watchlist");
}

void InstrumentGroupEngine::delete_folder(std::int64_t id) {
  QueryPump::instance().pump_async_write(delete_folder_statement(id, current_user_key()),
                                         "The deletion of a watchlist");
}

// ---- Broker settings ----------------------------------------------------------------

BrokerSettingMonitorGroup::BrokerSettingMonitorGroup(const SingletonSubscription& key)
    : MonitorGroup(key) {}

qv::Query BrokerSettingMonitorGroup::make_query(const SingletonSubscription&) {
  return broker_setting_subscription(current_user_key());
}

BrokerSettingRecord BrokerSettingMonitorGroup::parse_record(const qv::Records::Record& wire) {
  return data_module::parse_record(
      wire, stored_or_keyed(store(), wire, wire::Id, BrokerSettingRecord()));
}

void BrokerSettingEngine::insert_broker_setting(qv::ExprList assignments) {
  write(insert_broker_setting_statement(std::move(assignments)), "The new broker setting");
}

void BrokerSettingEngine::update_broker_setting(qv::ExprList assignments, std::int64_t id) {
  write(update_broker_setting_statement(std::move(assignments), id, current_user_key()),
        "A change of a broker setting");
}

void BrokerSettingEngine::delete_broker_setting(std::int64_t id) {
  write(delete_broker_setting_statement(id, current_user_key()),
        "The deletion of a broker setting");
}

}  // namespace data_module
