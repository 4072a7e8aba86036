// Whole-market quote updates: 5,000 instruments of one market stored, each
// message one quote update (as the server pushes them, about 1,000 a second
// for a busy market), applied and delivered to 1, 10 and 100 monitors.
// Counter "updates_per_s": updates applied and delivered per second. The
// yardstick is the linear search of a plain deque that a store without the
// code index would do for each update ("linear_search_ratio": its time over
// the group's at one monitor).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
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

// The linear search of a plain store, with the same copy-merge-write-back.
double linear_seconds(const Market& market) {
  std::deque<Instrument> plain(market.group->store().records().begin(),
                               market.group->store().records().end());
  const auto t0 = Clock::now();
  double sum = 0;
  for (const auto& update : market.updates) {
    const auto& wire = update.records->items.front();
    const std::string& code = std::get<std::string>(wire.fields.front().second);
    auto it = std::find_if(plain.begin(), plain.end(),
                           [&](const Instrument& r) { return r.code == code; });
    Instrument merged = *it;
    data_module::apply_market_instrument_fields(wire, merged);
    *it = merged;
    sum += it->last_price;
  }
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_MarketQuoteUpdates(benchmark::State& state) {
  Market market(static_cast<int>(state.range(0)));
  double group_seconds = 0, linear = 0;
  std::size_t applied = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const auto& update : market.updates) market.group->on_query_result(update);
    group_seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    applied += market.updates.size();
    state.PauseTiming();
    linear += linear_seconds(market);
    state.ResumeTiming();
  }
  if (market.monitors.front().seen < applied) state.SkipWithError("updates were not delivered");
  state.counters["updates_per_s"] = static_cast<double>(applied) / group_seconds;
  state.counters["deliveries_per_s"] =
      static_cast<double>(applied * market.monitors.size()) / group_seconds;
  state.counters["linear_search_ratio"] = linear / group_seconds;
}
BENCHMARK(BM_MarketQuoteUpdates)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
