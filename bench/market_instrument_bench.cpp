// Whole-market quote updates: 5,000 instruments of one market stored, each
// message one quote update (as the server pushes them, about 1,000 a second
// for a busy market), applied and delivered to 1, 10 and 100 monitors.
// Counter "updates_per_s": updates applied and delivered per second. The
// yardstick does the same by the plainest means: the instrument found in a
// hash map of codes to places in a plain deque, a copy of it given each
// wire field by a switch over the ids, written back and handed to the same
// monitors ("vs_plain": the group's time over the yardstick's).
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "qv_orbisk/datacache/engine.h"
#include "qv_orbisk/datacache/instrument_group_monitors.h"
#include "qv_orbisk/datacache/query_pump.h"

namespace {

using Clock = std::chrono::steady_clock;
using data_module::MarketInstrumentMonitorGroup;

constexpr int kInstruments = 5000;
constexpr int kMessages = 5000;

struct CountingMonitor : MarketInstrumentMonitor {
  void on_records(const_iterator first, const_iterator last, int) override {
    seen += static_cast<std::size_t>(last - first);
  }
  std::size_t seen = 0;
};

std::string code_of(int i) { return "C" + std::to_string(i) + ".SI"; }

qv::AsyncQueryResult message(std::vector<qv::Records::Record> records) {
  auto list = std::make_shared<qv::Records>();
  for (auto& r : records) list->items.push_back(std::move(r));
  return qv::AsyncQueryResult(false, false, true, std::move(list));
}

qv::Records::Record quote(int i, double price, long long volume, int action) {
  return {{{qv::FieldID(30), code_of(i)},
           {qv::FieldID(41), price},
           {qv::FieldID(42), 100LL},
           {qv::FieldID(70), price - 1},
           {qv::FieldID(71), (price - 1) * 100},
           {qv::FieldID(80), price * static_cast<double>(volume)},
           {qv::FieldID(81), volume}},
          action};
}

// A market group holding the instruments, `monitors` monitors attached.
struct Market {
  explicit Market(int monitors) : monitors(static_cast<std::size_t>(monitors)) {
    data_module::QueryPump::instance().set_error_log([](const std::string&) {});  // no server here
    for (auto& m : this->monitors) engine.register_monitor(qv::SI, m);
    engine.refresh();
    group = engine.find_group(qv::SI);
    std::vector<qv::Records::Record> snapshot;
    for (int i = 0; i < kInstruments; ++i) snapshot.push_back(quote(i, 1.0 + i % 7, 0, 0));
    group->on_query_result(message(std::move(snapshot)));
    for (int i = 0; i < kMessages; ++i) {
      updates.push_back(message({quote((i * 7919) % kInstruments, 1.5 + i * 0.001, 100LL * i, 1)}));
    }
  }
  std::deque<CountingMonitor> monitors;
  data_module::MarketInstrumentEngine engine;
  MarketInstrumentMonitorGroup* group = nullptr;
  std::vector<qv::AsyncQueryResult> updates;
};

// The yardstick: the same updates applied and delivered by hand.
double plain_seconds(Market& market) {
  std::deque<Instrument> plain(market.group->store().records().begin(),
                               market.group->store().records().end());
  std::unordered_map<std::string, std::size_t> place;
  for (std::size_t i = 0; i < plain.size(); ++i) place.emplace(plain[i].code, i);
  std::deque<Instrument> updated(1);
  const auto t0 = Clock::now();
  for (const auto& update : market.updates) {
    const auto& wire = update.records->items.front();
    const auto it = place.find(std::get<std::string>(wire.fields.front().second));
    if (it == place.end()) continue;
    Instrument& merged = updated.front();
    merged = plain[it->second];
    const double lots = merged.lot_unit == 0 ? 1 : merged.lot_unit;
    for (const auto& [id, value] : wire.fields) {
      switch (id) {
        case 41:
          merged.last_price = std::get<double>(value);
          break;
        case 42:
          merged.last_volume = static_cast<double>(std::get<long long>(value)) / lots;
          break;
        case 70:
          merged.change = std::get<double>(value);
          break;
        case 71:
          merged.change_percent = std::get<double>(value);
          break;
        case 80:
          merged.turnover = std::get<double>(value);
          break;
        case 81:
          merged.volume = static_cast<double>(std::get<long long>(value)) / lots;
          break;
        default:
          break;
      }
    }
    plain[it->second] = merged;
    for (CountingMonitor& monitor : market.monitors) {
      monitor.on_records(updated.cbegin(), updated.cend(), data_module::kRecordUpdated);
    }
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_MarketQuoteUpdates(benchmark::State& state) {
  Market market(static_cast<int>(state.range(0)));
  double group_seconds = 0, plain = 0;
  std::size_t applied = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const auto& update : market.updates) market.group->on_query_result(update);
    group_seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    applied += market.updates.size();
    state.PauseTiming();
    plain += plain_seconds(market);
    state.ResumeTiming();
  }
  if (market.monitors.front().seen < 2 * applied) state.SkipWithError("updates were not delivered");
  state.counters["updates_per_s"] = static_cast<double>(applied) / group_seconds;
  state.counters["deliveries_per_s"] =
      static_cast<double>(applied * market.monitors.size()) / group_seconds;
  state.counters["vs_plain"] = group_seconds / plain;
}
BENCHMARK(BM_MarketQuoteUpdates)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
