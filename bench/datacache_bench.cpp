// The data cache's hot paths: one instrument group fanning quote updates out
// to its monitors (yardstick: a plain loop reading each update's fields into
// a copy of the record by a switch over their ids, the derived figures
// worked out by the record's own function, and the copy handed to the same
// monitors), and copies of cached instruments by code (yardstick: a
// look-up and copy in a plain map of the same records), and records read
// from wire fields through their field table (yardstick: a hand-written
// switch over the same fields into the same record).
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/cache_records.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/instrument.h"
#include "qv_orbisk/datacache/instrument_engine.h"
#include "qv_orbisk/datacache/wire_fields.h"

namespace {

using Clock = std::chrono::steady_clock;
using data_module::InstrumentMonitorGroup;

// Stands at the receiving end of both paths, so the engine and the plain loop pay the same small
// cost per delivery: one field read and one addition.
struct CountingMonitor : InstrumentMonitor {
  void on_records(const_iterator first, const_iterator last, int) override {
    // The range may hold several records; the plain loop passes a range of one.
    for (auto it = first; it != last; ++it) sum += it->last_price;
  }
  double sum = 0;
};

// Messages sent in one benchmark iteration, so an iteration's time is that of 10,000 updates on
// both paths and not of a single one.
constexpr int kUpdates = 10000;

// The rate of the measured path and its time against the yardstick's.
void report(benchmark::State& state, double items, Clock::duration measured,
            Clock::duration yardstick, const char* rate, const char* ratio) {
  const double seconds = std::chrono::duration<double>(measured).count();
  // The durations are summed over all iterations, so the caller must pass items counted over all
  // iterations too.
  state.counters[rate] = items / seconds;
  // Below 1 the measured path is the faster one: 2 s against a yardstick of 4 s gives 0.5.
  state.counters[ratio] = seconds / std::chrono::duration<double>(yardstick).count();
}

void BM_QuoteFanOut(benchmark::State& state) {
  const auto monitors_count = static_cast<std::size_t>(state.range(0));
  data_module::Engine<InstrumentMonitorGroup> engine;
  // Sized once and not grown afterwards, because the plain loop keeps pointers to the elements and
  // a reallocation would leave them dangling.
  std::vector<CountingMonitor> monitors(monitors_count);
  for (auto& monitor : monitors) engine.register_monitor("ABC.XX", monitor);  // nothing is sent
  engine.refresh();
  // The group is dereferenced without a check, which relies on the registrations above having used
  // the same code.
  InstrumentMonitorGroup& group = *engine.find_group("ABC.XX");
  // The first snapshot, then one update message per quote.
  std::vector<qv::AsyncQueryResult> updates;
  auto first = std::make_shared<qv::Records>();
  first->items.push_back({{{qv::FieldID(41), 1.0}}, 0});
  group.on_query_result(qv::AsyncQueryResult(true, false, true, first));
  // The messages are built ahead of the timed loop, so their allocations count for neither path.
  // Prices run from 1.0 to 10.999 in steps of 0.001, so consecutive updates differ.
  for (int i = 0; i < kUpdates; ++i) {
    auto records = std::make_shared<qv::Records>();
    records->items.push_back({{{qv::FieldID(41), 1.0 + i * 0.001}, {qv::FieldID(81), 1000LL}}, 1});
    updates.emplace_back(false, false, true, std::move(records));
  }
  std::vector<InstrumentMonitor*> plain;
  for (auto& monitor : monitors) plain.push_back(&monitor);
  // Taken after the first snapshot, so the plain loop starts from the record the group holds at
  // that point.
  Instrument stored = group.record();
  // Monitors take a pair of iterators, so the single record has to sit in a container.
  std::deque<Instrument> one(1, stored);

  // Both paths run in the same iteration and are timed by hand; the framework's own time covers
  // the two together.
  Clock::duration cache{}, loop{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const auto& update : updates) group.on_query_result(update);
    const auto t1 = Clock::now();
    for (const auto& update : updates) {
      Instrument& r = one.front();
      // Works on a copy that is stored back below, so fields an update does not carry keep their
      // value from the update before.
      r = stored;
      // A lot unit of 0 counts as 1, which avoids dividing by zero: a volume of 1000 becomes 10
      // with a unit of 100 and stays 1000 with a unit of 0.
      const double lots = r.lot_unit == 0 ? 1 : r.lot_unit;
      for (const auto& [id, value] : update.records->items.front().fields) {
        switch (id) {
          case 41:
            // std::get throws if the value holds another type, so the messages above must carry a
            // double under 41 and a long long under 81.
            r.last_price = std::get<double>(value);
            break;
          case 81:
            r.volume = static_cast<double>(std::get<long long>(value)) / lots;
            break;
          default:
            break;
        }
      }
      // Runs after all fields are in and before the record is stored and handed out, so both
      // copies carry the derived figures.
      data_module::update_derived_values(r);
      stored = r;
      for (auto* monitor : plain) monitor->on_records(one.cbegin(), one.cend(), 1);
    }
    const auto t2 = Clock::now();
    cache += t1 - t0;
    loop += t2 - t1;
  }
  // One update reaches each monitor once: with 10 monitors an iteration makes 100,000 deliveries.
  const double deliveries =
      static_cast<double>(state.iterations()) * kUpdates * static_cast<double>(monitors_count);
  report(state, deliveries, cache, loop, "deliveries_per_s", "cache_vs_plain_loop");
  // The rate the framework derives from this uses the time of both paths; the cache's own rate is
  // the counter set above.
  state.SetItemsProcessed(state.iterations() * kUpdates);
}
BENCHMARK(BM_QuoteFanOut)->Arg(1)->Arg(10)->Arg(100);

void BM_GetInstrument(benchmark::State& state) {
  constexpr int kCodes = 10000;
  data_module::InstrumentEngine engine;
  auto records = std::make_shared<qv::Records>();
  std::map<std::string, Instrument> plain;
  std::vector<std::string> codes;
  for (int i = 0; i < kCodes; ++i) {
    // 7919 shares no factor with 100000, so the 10,000 codes are distinct and come in scattered
    // order: C0.SI, C7919.SI, C15838.SI, and for i = 13, C2947.SI.
    const std::string code = "C" + std::to_string(i * 7919 % 100000) + ".SI";
    records->items.push_back({{{qv::FieldID(30), code}, {qv::FieldID(150), 0.5}}, 0});
    codes.push_back(code);
  }
  engine.on_instrument_list(qv::AsyncQueryResult(true, true, true, records));
  // Filled from the engine's own answers, so both sides look up equal records.
  for (const auto& code : codes) plain.emplace(code, engine.get_instrument(code));
  Clock::duration cache{}, map{};
  double sum = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const auto& code : codes) sum += engine.get_instrument(code).eps;
    const auto t1 = Clock::now();
    for (const auto& code : codes) {
      // Not checked against end(), since the map was filled from these same codes.
      const auto it = plain.find(code);
      // A copy on purpose: with a reference the yardstick would time the look-up alone.
      const Instrument copy = it->second;
      sum += copy.eps;
    }
    const auto t2 = Clock::now();
    cache += t1 - t0;
    map += t2 - t1;
    benchmark::DoNotOptimize(sum);
  }
  report(state, static_cast<double>(state.iterations()) * kCodes, cache, map, "lookups_per_s",
         "cache_vs_plain_map");
  state.SetItemsProcessed(state.iterations() * kCodes);
}
BENCHMARK(BM_GetInstrument);

// The reader the tables stand in for: one case per field.
data_module::BrokerSettingRecord switch_read(const data_module::WireRecord& wire,
                                             data_module::BrokerSettingRecord r) {
  namespace w = data_module::wire;
  // Fields are applied in wire order, so a repeated id leaves its last value, and a field that is
  // absent keeps what the caller's record held.
  for (const auto& [id, value] : wire.fields) {
    switch (id) {
      case w::Id:
        r.id = qv::field_value_to_int64(value);
        break;
      case w::BrokerName:
        r.name = qv::field_value_to_cstring(value);
        break;
      case w::CommissionRate:
        r.commission_rate = qv::field_value_to_double(value);
        break;
      case w::ClearingRate:
        r.clearing_rate = qv::field_value_to_double(value);
        break;
      case w::SGXAccessFee:
        r.access_fee = qv::field_value_to_double(value);
        break;
      case w::GST:
        r.gst = qv::field_value_to_double(value);
        break;
      case w::MinCommission:
        r.min_commission = qv::field_value_to_double(value);
        break;
      case w::StampDuty:
        r.stamp_duty = qv::field_value_to_double(value);
        break;
      case w::MaxStampDuty:
        r.max_stamp_duty = qv::field_value_to_double(value);
        break;
      case w::MaxClearingCharge:
        r.max_clearing_charge = qv::field_value_to_double(value);
        break;
      case w::Country:
        r.country = qv::field_value_to_cstring(value);
        break;
      case w::DefaultBroker:
        r.default_broker = qv::field_value_to_int(value);
        break;
      // Unknown ids are passed over; in the benchmark's records these are Headline and 999.
      default:
        break;
    }
  }
  return r;
}

void BM_ReadRecord(benchmark::State& state) {
  namespace w = data_module::wire;
  using data_module::BrokerSettingRecord;
  constexpr int kRecords = 1000;
  std::vector<data_module::WireRecord> wires;
  for (int i = 0; i < kRecords; ++i) {
    // Every field once, two the record does not take, short texts (no allocation).
    wires.push_back({{{qv::FieldID(w::Id), static_cast<long long>(i)},
                      {qv::FieldID(w::BrokerName), std::string("Broker")},
                      {qv::FieldID(w::CommissionRate), 0.28},
                      {qv::FieldID(w::ClearingRate), 0.04},
                      {qv::FieldID(w::SGXAccessFee), 0.0075},
                      {qv::FieldID(w::GST), 7.0},
                      {qv::FieldID(w::MinCommission), 25.0},
                      {qv::FieldID(w::StampDuty), 0.2},
                      {qv::FieldID(w::MaxStampDuty), 200.0},
                      {qv::FieldID(w::MaxClearingCharge), 600.0},
                      {qv::FieldID(w::Country), std::string("SG")},
                      {qv::FieldID(w::DefaultBroker), 1LL},
                      {qv::FieldID(w::Headline), std::string("x")},
                      {qv::FieldID(999), 1LL}},
                     0});
  }
  Clock::duration table{}, plain{};
  double sum = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // Starts from a fresh record each time, as the switch does below, and adds one field to the
    // sum so that the result is used.
    for (const auto& wire : wires) sum += parse_record(wire, BrokerSettingRecord()).gst;
    const auto t1 = Clock::now();
    for (const auto& wire : wires) sum += switch_read(wire, BrokerSettingRecord()).gst;
    table += t1 - t0;
    plain += Clock::now() - t1;
    benchmark::DoNotOptimize(sum);
  }
  report(state, static_cast<double>(state.iterations()) * kRecords, table, plain, "records_per_s",
         "table_vs_switch");
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadRecord);

}  // namespace

BENCHMARK_MAIN();
