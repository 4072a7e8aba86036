/*
 * Turns the rows of three subscriptions into typed records and sends the writes for folders and
 * broker settings. For each subscription a monitor group builds the query and offers parse_record,
 * which starts from a matching stored record where there is one and lays the row's fields over it.
 * Quote rows of kind 1 take a shorter path through on_record, which relies on the code index kept
 * beside the market's records. The engine methods build a statement and hand it on without
 * touching a store.
 */
#include "qv_orbisk/datacache/instrument_group_monitors.h"

#include <boost/algorithm/string/trim.hpp>

#include "qv_orbisk/datacache/account_monitors.h"
#include "qv_orbisk/datacache/instrument_group_statements.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/datacache/record_table.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/session/login_profile.h"

namespace data_module {
namespace {

// The pointer leads into `wire` and lives no longer than it. Null means that no code field holds a
// text, so the caller must convert instead.
const std::string* code_of(const qv::Records::Record& wire) {
  for (const auto& [id, value] : wire.fields) {
    if (id == wire::InstCode) {
      if (const auto* text = std::get_if<std::string>(&value)) return text;
    }
  }
  return nullptr;
}

// Takes the first code field whatever its type; a row without one gives an empty string.
std::string code_text_of(const qv::Records::Record& wire) {
  for (const auto& [id, value] : wire.fields) {
    if (id == wire::InstCode) return qv::field_value_to_cstring(value);
  }
  return {};
}

void read_market_status(Instrument& r, const qv::FieldValue& value, NoContext&) {
  r.status = boost::algorithm::trim_copy(qv::field_value_to_cstring(value));
}

// The fields of the instruments of a whole market.
using I = Instrument;
// The code has no entry here, so it must be set on the record before the table is read: the update
// time depends on it.
constexpr auto kMarketInstrumentFields = record_table<I>(
    field<&I::short_name>(32), field<&I::full_name>(31), field<&I::type>(36),
    field<&I::currency>(34), computed<read_market_status>(33),
    field<&I::updated_time, kMarketTime>(35), field<&I::last_price>(41),
    field<&I::last_volume, kOwnLots>(42), field<&I::open_price>(44), field<&I::prev_close>(47),
    field<&I::change>(70), field<&I::change_percent>(71), field<&I::bid_price>(74),
    field<&I::bid_size, kOwnLots>(75), field<&I::ask_price>(76), field<&I::ask_size, kOwnLots>(77),
    field<&I::turnover>(80), field<&I::volume, kOwnLots>(81), field<&I::high_price>(82),
    field<&I::low_price>(83), field<&I::pre_session_price>(90),
    field<&I::pre_session_volume, kOwnLots>(91),
    field<&I::open_interest, &qv::field_value_to_int64>(95), field<&I::settlement_price>(96));

}  // namespace

// ---- The store of a whole market ------------------------------------------------

CodeIndexedStorePolicy::Container::iterator CodeIndexedStorePolicy::find_code(
    const std::string& code) {
  // A miss returns end(), which holds() tests for. The stored positions are valid only while every
  // change of records_ keeps the index in step.
  const auto it = first_of_code_.find(code);
  if (it == first_of_code_.end()) return records_.end();
  return records_.begin() + static_cast<std::ptrdiff_t>(it->second);
}

void CodeIndexedStorePolicy::append(const Instrument& record) {
  // Must come before push_back, while size() is still the new record's position. With A at 0 and B
  // at 1, a second A leaves the entry for A at 0.
  first_of_code_.try_emplace(record.code, records_.size());
  records_.push_back(record);
}

// `it` must point at a record, not at end(). Later records move down one place, so all positions
// are rebuilt: erasing the first of A, B, A leaves B at 0 and A at 1, and the former duplicate is
// now the one found.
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
  NoContext none;
  kMarketInstrumentFields.read_fields(wire, r, none);
}

// The single element exists from the start, so on_record can call front() without a check.
MarketInstrumentMonitorGroup::MarketInstrumentMonitorGroup(qv::Market market)
    : MonitorGroup(market), updated_(1, Instrument("S")) {}

qv::Query MarketInstrumentMonitorGroup::make_query(const qv::Market& market) {
  return market_instrument_subscription(market, market_field_rights(market));
}

Instrument MarketInstrumentMonitorGroup::parse_record(const qv::Records::Record& wire) {
  Instrument r("S");
  // Set before the look-up, because the store finds a record by its code; the row's fields come
  // last so that they win over stored values.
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
  // Named so that it outlives the look-up, which takes a reference; it stays empty when the row's
  // own text is used.
  const std::string converted = code ? std::string() : code_text_of(wire);
  const auto it = store().find_code(code ? *code : converted);
  // An update for a code that is not stored is dropped: nothing is added and no monitor is told.
  if (!store().holds(it)) return;
  // Parsed onto the reused range first, so a value that does not convert
  // leaves the stored record as it was.
  Instrument& merged = updated_.front();
  merged = *it;
  apply_market_instrument_fields(wire, merged);
  *it = merged;
  // The store already holds the new values when monitors are told. The next update overwrites this
  // same range.
  notify_monitors(attached_monitors(), updated_, kRecordUpdated);
}

// ---- Instrument groups ------------------------------------------------------------

InstrumetGroupMonitorGroup::InstrumetGroupMonitorGroup(const InstrumentGroupSubscription& key)
    : MonitorGroup(key) {}

qv::Query InstrumetGroupMonitorGroup::make_query(const InstrumentGroupSubscription& key) {
  return instrument_group_subscription(key, current_user_key(), LoginProfile::instance().master_key);
}

InstrumentGroupRecord InstrumetGroupMonitorGroup::parse_record(const qv::Records::Record& wire) {
  // The qualification is needed: a plain parse_record would find this member and hide the free
  // function.
  return data_module::parse_record(
      wire, stored_or_keyed(store(), wire, wire::ObjectID, InstrumentGroupRecord()));
}

void InstrumentGroupEngine::insert_folder(std::string name, std::string report_currency,
                                          std::string email_portfolio, std::int64_t sequence) {
  // `name` is copied, not moved, because the description needs it too and the order of argument
  // evaluation is not fixed. A refusal is reported with that description, as in: The new watchlist
  // "Refused" was not saved: No more folders.
  QueryPump::instance().pump_async_write(
      insert_folder_statement(name, report_currency, email_portfolio, sequence, current_user_key()),
      "The new watchlist \"" + name + "\"");
}

// The statement carries the user key beside the id, so an id belonging to another user changes
// nothing; delete_folder does the same.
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
  // The statement is built before write is entered, so an error from the builder reaches the
  // caller with nothing sent. No user key is added here, unlike in the update and the deletion.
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

namespace data_module {

// These must match the extern declarations in the header argument for argument. Those stop other
// sources from instantiating the templates implicitly, so a line missing here would show up as
// unresolved symbols at link time.
template class MonitorGroup<MarketInstrumentMonitor, CodeIndexedStorePolicy, SaparateNotificationPolicy, 0>;
template class Engine<MarketInstrumentMonitorGroup>;
template class MonitorGroup<InstrumentGroupMonitor, InMemoryStorePolicy<InstrumentGroupRecord>, SaparateNotificationPolicy, 0>;
template class Engine<InstrumetGroupMonitorGroup>;
template class MonitorGroup<BrokerSettingMonitor, InMemoryStorePolicy<BrokerSettingRecord>, SaparateNotificationPolicy, 0>;
template class Engine<BrokerSettingMonitorGroup>;

}  // namespace data_module
