/*
 * Fills the instrument cache from two queries per market and answers look-ups from it. The names
 * query gives code, names, currency and type; the details query adds contract data or fundamentals
 * to the same record. A market with full rights has its names waited for at start-up, the others
 * get them later through on_market_names(), and details follow names in both cases. The loaded
 * marks live in MarketSettings, and listeners hear only of markets whose names came later.
 * Look-ups and lists read the group map and treat a record without a short name as not listed.
 */
#include "qv_orbisk/datacache/instrument_engine.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/datacache/record_table.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/session/user_privileges.h"

namespace data_module {

namespace {

constexpr int kAllMarkets = qv::ALL_MARKETS;

// Field 30, the code, stands first because code_of() takes the first field of a reply record as
// the code. Without a where clause the query asks for the market's whole list.
qv::Query names_query(int market, const qv::ExprPtr& where) {
  qv::Query query(static_cast<qv::Market>(market));
  query
      .select({qv::FieldID(30), qv::FieldID(31), qv::FieldID(32), qv::FieldID(34), qv::FieldID(36)})
      .domain(domain::Instrument);
  if (where) query.where(where);
  return query;
}

using I = Instrument;
constexpr auto kNameFields =
    record_table<I>(field<&I::code>(30), field<&I::full_name>(31), field<&I::short_name>(32),
                    field<&I::currency>(34), field<&I::type>(36));

// A strategy adds to the family.
void read_strategy(Instrument& r, const qv::FieldValue& value, NoContext&) {
  // The strategy is appended to what family holds, so field 39 has to be read before 28: "A" and
  // "B" give "A B". An empty strategy adds no trailing blank.
  const std::string strategy = qv::field_value_to_cstring(value);
  if (!strategy.empty()) r.family += " " + strategy;
}

// Contracts and fundamentals of a market's instruments.
constexpr auto kDetailFields = record_table<I>(
    field<&I::sector>(37), field<&I::board>(38), field<&I::family>(39), computed<read_strategy>(28),
    field<&I::expiry_date, &qv::field_value_to_time>(52),
    field<&I::contract_month, &qv::field_value_to_time>(59), field<&I::issued_shares>(157),
    field<&I::exercise_price>(50), field<&I::gearing>(54), field<&I::week52_high>(84),
    field<&I::week52_low>(85), field<&I::eps>(150), field<&I::nav>(152), field<&I::dividend>(153),
    field<&I::revenue_growth>(158), field<&I::net_earning_margin>(159),
    field<&I::net_earning_growth>(160), field<&I::roa>(161), field<&I::roe>(162),
    field<&I::current_ratio>(164), field<&I::revenue_per_share>(165), field<&I::rolling_eps>(166),
    field<&I::cash_value>(168), field<&I::beta_75d>(169), field<&I::beta_500d>(170));

// Names, currency and type of the fields present; the empty name of the two
// takes the other.
void apply_names(Instrument& r, const qv::Records::Record& wire) {
  // Works on the record passed in and leaves its other fields alone, so on_market_names() can use
  // it on a cached one. With both names empty they stay empty, and the lists leave the instrument
  // out.
  NoContext none;
  kNameFields.read_fields(wire, r, none);
  if (r.short_name.empty()) r.short_name = r.full_name;
  if (r.full_name.empty()) r.full_name = r.short_name;
}

// Goes by position and not by field number. A record without fields gives an empty code, which the
// callers skip.
std::string code_of(const qv::Records::Record& wire) {
  if (wire.fields.empty()) return {};
  return qv::field_value_to_cstring(wire.fields.front().second);
}

bool in_market(const Instrument& r, int market) {
  return market == kAllMarkets || qv::market_of_instrument(r.code) == market;
}

}  // namespace

const Instrument& InstrumentEngine::unknown_instrument() {
  // One constant object, built on the first call and kept to the end of the program, so references
  // to it stay valid.
  static const Instrument unknown("UN");
  return unknown;
}

Instrument InstrumentEngine::get_instrument(const std::string& code) const {
  return find_instrument(code);
}

const Instrument& InstrumentEngine::find_instrument(const std::string& code) const {
  const InstrumentMonitorGroup* group = find_group(code);
  return group ? group->record() : unknown_instrument();
}

bool InstrumentEngine::has_instrument(const std::string& code) const {
  const InstrumentMonitorGroup* group = find_group(code);
  // Being in the map is not enough: on_instrument_list() also creates a group for a code whose
  // names never came, and that one has no short name.
  return group && group->record().type != "UN" && !group->record().short_name.empty();
}

// Sorts the active markets three ways: no access is skipped, access without bit 0 is put off, and
// the rest have their names loaded here, one market after the other. The queries that are not
// waited for start only after that loop.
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
    // Both lists are worked from the back: with SI and MY noted in that order, MY is asked first.
    // MD gets contract data, any other market fundamentals.
    for (auto it = details.rbegin(); it != details.rend(); ++it) load_market(*it, *it == qv::MD);
    for (auto it = deferred.rbegin(); it != deferred.rend(); ++it) load_market_types(*it);
  } catch (const std::exception&) {
    // Markets loaded before the error keep their records and their loaded marks.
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
    // Each record starts fresh, as type "S" when the reply has none, and replaces the whole cached
    // one below. Details loaded earlier would be lost, so names have to come first.
    Instrument r("S");
    apply_names(r, wire);
    if (r.code.empty()) continue;
    // The unit of the code's own market: a reply that lists another
    // market's codes gives them their own unit.
    if (r.type != "I") {
      // An index skips this and keeps a lot unit of 1.
      r.lot_unit =
          MarketSettings::instance().find_market(qv::market_of_instrument(r.code)).get_unit();
    }
    bool created = false;
    InstrumentMonitorGroup& group = find_or_create_group(r.code, &created);
    group.record() = r;
  }
  // Reached also when the list is empty: a market that answered with no instruments counts as
  // loaded, unlike one whose query failed.
  MarketSettings::instance().mark_market_loaded(market);
  return true;
}

void InstrumentEngine::load_market_types(int market, const qv::ExprPtr& where) {
  // Returns at once. The callback holds a plain pointer to this engine, which must still exist
  // when the answer arrives.
  QueryPump::instance().pump_async_run_back(
      names_query(market, where), [this](qv::AsyncQueryResult result) { on_market_names(result); });
}

void InstrumentEngine::load_market(int market, bool contract) {
  std::vector<qv::FieldID> fields;
  // Both lists begin with 30, as on_instrument_list() finds the code through code_of(). A field
  // added here also needs its entry in kDetailFields to reach the record.
  const std::initializer_list<int> contract_fields = {30, 59, 52, 39, 38, 37, 28, 50};
  const std::initializer_list<int> fundamental_fields = {30,  150, 152, 153, 157, 84,  85,
                                                         158, 159, 160, 161, 162, 166, 165,
                                                         164, 168, 170, 169, 54,  50,  52};
  for (const int id : contract ? contract_fields : fundamental_fields) {
    fields.push_back(qv::FieldID(id));
  }
  qv::Query query(static_cast<qv::Market>(market));
  query.select(fields).domain(domain::InstrumentDetails);
  QueryPump::instance().pump_async_run_back(
      query, [this](qv::AsyncQueryResult result) { on_instrument_list(result); });
}

void InstrumentEngine::on_market_names(const qv::AsyncQueryResult& result) {
  if (!result.success || !result.records) return;
  // Stays -1 until an instrument other than an index is met. That one's market and unit then serve
  // the whole reply, so the table is searched once.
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
  // A reply with no codes, or with indices only, names no market: nothing is marked and nobody is
  // told.
  if (market < 0) return;
  // The mark comes before the notices, so listeners find the market loaded and the check for all
  // markets counts it. The listeners are unlinked only after they have heard the final notice.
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
    // The present record is the base of the read, so names and quotes stay and only the detail
    // fields in the reply change.
    InstrumentMonitorGroup& group = find_or_create_group(code);
    // A value that cannot be read changes nothing.
    group.record() = read_record(kDetailFields, wire, group.record());
    apply_connection_rule(group);
  }
}

void InstrumentEngine::apply_connection_rule(InstrumentMonitorGroup& group) {
  // Acts only on the change from offline to online, which is why the group's old state is read
  // before set_online() below. A group with monitors subscribes again; one without is only marked
  // as waiting for its first snapshot.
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
  // Equal short names (a name listed in several markets) follow the market
  // table, the home market first, so a search's first match is the user's
  // own market's; markets the table lacks come after, by code.
  const std::vector<MarketInfo> table = MarketSettings::instance().get_markets();
  const auto rank = [&table](const std::string& code) {
    const int market = static_cast<int>(qv::market_of_instrument(code));
    const auto at = std::find_if(table.begin(), table.end(),
                                 [market](const MarketInfo& m) { return m.get_id() == market; });
    // A market not in the table gets the table's size, one more than the last position, and so
    // sorts behind all the listed ones.
    return static_cast<std::size_t>(at - table.begin());
  };
  std::vector<std::pair<std::size_t, InstrumentEntry>> ranked;
  ranked.reserve(entries.size());
  // The rank is worked out once per entry and not in each comparison. Reading e.code beside the
  // move is sound, as the entry is moved only inside emplace_back(), after rank() has returned.
  for (InstrumentEntry& e : entries) ranked.emplace_back(rank(e.code), std::move(e));
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.second.short_name != b.second.short_name) return a.second.short_name < b.second.short_name;
    if (a.first != b.first) return a.first < b.first;
    return a.second.code < b.second.code;
  });
  entries.clear();
  for (auto& [market_rank, e] : ranked) entries.push_back(std::move(e));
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
  // Plain string order, so the result does not depend on the order of the group map.
  std::sort(codes.begin(), codes.end());
  return codes;
}

}  // namespace data_module

namespace data_module {

// Supplies the code that the extern template declaration in the header keeps other sources from
// generating.
template class Engine<InstrumentMonitorGroup>;

}  // namespace data_module
