// The quote service with a full market: 3,000 instruments, 75,000 items
// (instrument and field) in one topic.
//   BM_FirstDelivery: a market's first delivery makes its items and writes
//     every value; "ms_per_market" is the time for the whole market.
//   BM_UpdateBurst: a burst of quote updates (each trade changes price,
//     volumes, change, turnover and time) against a market whose every item
//     is advised to one client; "updates_per_s" records applied and
//     "advises_per_s" changed values handed to the client's conversation
//     (the socket write itself is not measured: the conversation has no
//     client). The yardstick is a plain loop that only formats the changed
//     numbers of each update as text, the least any text service must do
//     ("plain_format_ratio": the service's time over the loop's).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wx/init.h>

#include "bench/quote_market_fixture.h"

namespace {

using namespace bench_quote;
using Clock = std::chrono::steady_clock;
constexpr int kBurst = 30000;

// The trade `n` of the burst, on its instrument's record.
void Trade(Instrument& r, int n) {
  r.last_price = r.prev_close + 0.01 * (n % 9);
  r.last_volume = 100 * (1 + n % 5);
  r.volume += r.last_volume;
  r.turnover += r.last_volume * r.last_price;
  r.change = r.last_price - r.prev_close;
  r.updated_time += 1;
}


void BM_FirstDelivery(benchmark::State& state) {
  const auto records = MarketRecords();
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto service = std::make_unique<Service>();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    WriteAll(service->server.item_table(), records);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    state.PauseTiming();
    service.reset();
    state.ResumeTiming();
  }
  state.counters["ms_per_market"] = seconds * 1000 / static_cast<double>(state.iterations());
  state.counters["items"] = kInstruments * static_cast<double>(kDdeFieldCount);
}

// The yardstick: each update's changed numbers formatted, nothing else.
double PlainFormatSeconds(std::vector<Instrument> records) {
  char buffer[64];
  std::size_t total = 0;
  const auto t0 = Clock::now();
  for (int n = 0; n < kBurst; ++n) {
    Instrument& r = records[static_cast<std::size_t>((n * 7919) % kInstruments)];
    Trade(r, n);
    for (const double v : {r.last_price, r.last_volume, r.volume, r.turnover, r.change,
                           r.change / r.prev_close * 100}) {
      total += static_cast<std::size_t>(std::snprintf(buffer, sizeof(buffer), "%.4f", v));
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  benchmark::DoNotOptimize(total);
  return seconds;
}

void BM_UpdateBurst(benchmark::State& state) {
  Service service;
  auto records = MarketRecords();
  DdeItemTable& table = service.server.item_table();
  WriteAll(table, records);
  // One client advising every item of the market.
  kit::CDDEConv conversation(service.server, "SI");
  for (const auto& r : records) {
    const std::string name = qv::strip_market_suffix(r.code);
    for (const auto& field : table.fields()) {
      service.server.AdviseStart(kit::kDdeTextFormat, "SI", Joined({name, ";", field.key}),
                                 conversation);
    }
  }
  const double plain = PlainFormatSeconds(records);
  double seconds = 0;
  std::uint64_t advised = 0;
  int n = 0;
  for (auto _ : state) {
    const std::uint64_t before = service.server.AdvisesSent();
    const auto t0 = Clock::now();
    for (int i = 0; i < kBurst; ++i, ++n) {
      Instrument& r = records[static_cast<std::size_t>((n * 7919) % kInstruments)];
      Trade(r, n);
      table.update_item(r);
    }
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    advised += service.server.AdvisesSent() - before;
  }
  const double updates = static_cast<double>(state.iterations()) * kBurst;
  state.counters["updates_per_s"] = updates / seconds;
  state.counters["advises_per_s"] = static_cast<double>(advised) / seconds;
  state.counters["plain_format_ratio"] = (seconds / static_cast<double>(state.iterations())) / plain;
}

BENCHMARK(BM_FirstDelivery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateBurst)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  wxInitializer wx;  // the server's sockets and timers need the toolkit
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
