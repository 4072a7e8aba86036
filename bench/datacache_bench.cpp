// The data cache's hot paths: one instrument group fanning quote updates out
// to its monitors (yardstick: a plain loop handing the same record to the
// same monitors), and copies of cached instruments by code (yardstick: a
// look-up and copy in a plain map of the same records).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/instrument_engine.h"

namespace {

using Clock = std::chrono::steady_clock;
using data_module::InstrumentMonitorGroup;

struct CountingMonitor : InstrumentMonitor {
  void on_records(const_iterator first, const_iterator last, int) override {
    for (auto it = first; it != last; ++it) sum += it->last_price;
  }
  double sum = 0;
};

constexpr int kUpdates = 10000;

void BM_QuoteFanOut(benchmark::State& state) {
  const auto monitors_count = static_cast<std::size_t>(state.range(0));
  data_module::Engine<InstrumentMonitorGroup> engine;
  std::vector<CountingMonitor> monitors(monitors_count);
  for (auto& monitor : monitors) engine.register_monitor("ABC.XX", monitor);  // nothing is sent
  engine.refresh();
  InstrumentMonitorGroup& group = *engine.find_group("ABC.XX");
  // The first snapshot, then one update message per quote.
  std::vector<qv::AsyncQueryResult> updates;
  auto first = std::make_shared<qv::Records>();
  first->items.push_back({{{qv::FieldID(41), 1.0}}, 0});
  group.on_query_result(qv::AsyncQueryResult(true, false, true, first));
  for (int i = 0; i < kUpdates; ++i) {
    auto records = std::make_shared<qv::Records>();
    records->items.push_back({{{qv::FieldID(41), 1.0 + i * 0.001}, {qv::FieldID(81), 1000LL}}, 1});
    updates.emplace_back(false, false, true, std::move(records));
  }
  std::vector<InstrumentMonitor*> plain;
  for (auto& monitor : monitors) plain.push_back(&monitor);
  const std::deque<Instrument> one(1, group.record());

  Clock::duration cache{}, loop{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const auto& update : updates) group.on_query_result(update);
    const auto t1 = Clock::now();
    for (int i = 0; i < kUpdates; ++i) {
      for (auto* monitor : plain) monitor->on_records(one.begin(), one.end(), 1);
    }
    const auto t2 = Clock::now();
    cache += t1 - t0;
    loop += t2 - t1;
  }
  const double deliveries =
      static_cast<double>(state.iterations()) * kUpdates * static_cast<double>(monitors_count);
  state.counters["deliveries_per_s"] = deliveries / std::chrono::duration<double>(cache).count();
  state.counters["cache_vs_plain_loop"] =
      std::chrono::duration<double>(cache).count() / std::chrono::duration<double>(loop).count();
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
    const std::string code = "C" + std::to_string(i * 7919 % 100000) + ".SI";
    records->items.push_back({{{qv::FieldID(30), code}, {qv::FieldID(150), 0.5}}, 0});
    codes.push_back(code);
  }
  engine.on_instrument_list(qv::AsyncQueryResult(true, true, true, records));
  for (const auto& code : codes) plain.emplace(code, engine.get_instrument(code));
  Clock::duration cache{}, map{};
  double sum = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const auto& code : codes) sum += engine.get_instrument(code).eps;
    const auto t1 = Clock::now();
    for (const auto& code : codes) {
      const auto it = plain.find(code);
      const Instrument copy = it->second;
      sum += copy.eps;
    }
    const auto t2 = Clock::now();
    cache += t1 - t0;
    map += t2 - t1;
    benchmark::DoNotOptimize(sum);
  }
  const double lookups = static_cast<double>(state.iterations()) * kCodes;
  state.counters["lookups_per_s"] = lookups / std::chrono::duration<double>(cache).count();
  state.counters["cache_vs_plain_map"] =
      std::chrono::duration<double>(cache).count() / std::chrono::duration<double>(map).count();
  state.SetItemsProcessed(state.iterations() * kCodes);
}
BENCHMARK(BM_GetInstrument);

}  // namespace

BENCHMARK_MAIN();
