// The market-data groups' hot paths. Time and sales on a busy counter with
// 100,000 trades stored: corrections of recent trades (found through the
// group's index; yardstick: the trade found in a hash map of ids to places
// in a plain deque, given the correction's fields by a switch over their
// ids and handed to the monitor) and new trades. Market depth: one level changed
// per message on a 20-level book, the whole book to the monitor (yardstick:
// a plain loop changing the level and copying the book). Quote movements:
// corrections of recent entries of a day of 3,000 (kind 1: the entry found
// by its id, the fields merged onto it, the whole store to the monitor, as
// every correction's message ends; yardstick: the entry found in a hash map
// of ids to places in a plain deque, given the fields by a switch, and a copy
// of the deque handed to the monitor).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "qv_orbisk/datacache/market_depth_group.h"
#include "qv_orbisk/datacache/quote_movement_group.h"
#include "qv_orbisk/datacache/time_sales_group.h"

namespace {

using Clock = std::chrono::steady_clock;
using data_module::MarkeDepthMonitorGroup;
using data_module::MarketDepthRecord;
using data_module::TimeSalesMonitorGroup;
using data_module::TimeSalesRecord;
using data_module::TimeSalesSubscription;

constexpr int kStored = 100000;
constexpr int kMessages = 2000;
const std::string kCode = "BUSY.XX";  // a market that is not active: nothing is sent

// Stands in for a real subscriber of the monitor type `M` and just counts the records handed to
// it, so delivery costs little beyond the call itself. The third argument, which says what kind of
// delivery it is, is ignored.
template <class M>
struct CountingMonitor : M {
  void on_records(typename M::const_iterator first, typename M::const_iterator last, int) override {
    seen += static_cast<std::size_t>(last - first);
  }
  std::size_t seen = 0;
};

// The id must stay the first field: the yardstick reads it from `fields.front()` without looking
// at the field's number. The value types matter too, as `std::get` throws if 41 is not a double or
// 42 not a long long. The callers pass action 0 for new trades and 1 for corrections.
qv::Records::Record trade(long long id, double price, long long volume, int action) {
  return {{{qv::FieldID(20), id},
           {qv::FieldID(30), kCode},
           {qv::FieldID(41), price},
           {qv::FieldID(42), volume}},
          action};
}

// The records are held through a shared pointer and the result is passed on as const, so one
// prepared message can be replayed in each iteration without being rebuilt.
qv::AsyncQueryResult message(std::vector<qv::Records::Record> records) {
  auto list = std::make_shared<qv::Records>();
  for (auto& r : records) list->items.push_back(std::move(r));
  return qv::AsyncQueryResult(false, false, true, std::move(list));
}

// A group with the busy counter's history, its monitor attached.
struct BusyCounter {
  // The order counts: the monitor is registered and the engine refreshed before the group is
  // looked up, and the group is used straight away to take the history. All of this runs before
  // the timed loops.
  BusyCounter() {
    engine.register_monitor(key, monitor);
    engine.refresh();
    group = engine.find_group(key);
    std::vector<qv::Records::Record> history;
    // Ids run from 0 to 99,999, prices from 1.00 to 1.49 and volumes from 100 to 900. Trade 57,
    // for example, gets the price 1 + 7 * 0.01 = 1.07 and the volume 100 * (1 + 3) = 400.
    for (int i = 0; i < kStored; ++i)
      history.push_back(trade(i, 1 + (i % 50) * 0.01, 100 * (1 + i % 9), 0));
    group->on_query_result(message(std::move(history)));
  }
  TimeSalesSubscription key{kCode, {DAY, 1}, {}, {}};
  data_module::Engine<TimeSalesMonitorGroup> engine;
  CountingMonitor<TimeSalesMonitor> monitor;
  TimeSalesMonitorGroup* group = nullptr;
};

void BM_TimeSalesCorrections(benchmark::State& state) {
  BusyCounter counter;
  std::vector<qv::AsyncQueryResult> corrections;
  // The corrections go round the 100 highest ids, 99,999 down to 99,900, so a pass corrects each
  // of them 20 times. The price differs every time: trade 99,999 gets 1.50 at i = 0, 1.51 at i =
  // 100 and 1.69 at i = 1900, then 1.50 again in the next pass. A replayed message therefore still
  // changes the stored trade.
  for (int i = 0; i < kMessages; ++i) {
    corrections.push_back(message({trade(kStored - 1 - i % 100, 1.5 + i * 0.0001, 500, 1)}));
  }
  // Copied once the group has taken the history, so both sides start from the same records.
  std::deque<TimeSalesRecord> plain(counter.group->store().records().begin(),
                                    counter.group->store().records().end());
  // The places stay valid through the run because the loop below overwrites elements of `plain`
  // but never adds or removes one.
  std::unordered_map<long long, std::size_t> place;
  for (std::size_t i = 0; i < plain.size(); ++i) place.emplace(plain[i].id, i);
  // One slot reused for every message: it gives the monitor the deque iterators it expects without
  // an allocation per correction.
  std::deque<TimeSalesRecord> corrected(1);
  // Kept apart from the benchmark's own timer, which runs over the group and the yardstick
  // together and could not give their ratio.
  Clock::duration group_time{}, plain_time{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const auto& correction : corrections) counter.group->on_query_result(correction);
    const auto t1 = Clock::now();
    for (const auto& correction : corrections) {
      const auto& wire = correction.records->items.front();
      const auto it = place.find(std::get<long long>(wire.fields.front().second));
      if (it == place.end()) continue;
      TimeSalesRecord& r = corrected.front();
      const TimeSalesRecord& stored = plain[it->second];
      // Starting from the stored trade keeps whatever the message does not carry, such as the
      // running totals.
      r = stored;
      double raw = r.volume;  // the counter's lot is one share
      for (const auto& [id, value] : wire.fields) {
        switch (id) {
          case 41:
            r.price = std::get<double>(value);
            break;
          case 42:
            raw = static_cast<double>(std::get<long long>(value));
            break;
          default:
            break;
        }
      }
      // Volume and value are set after the switch because the value needs both the final price and
      // the final volume, whichever field came first.
      r.volume = raw;
      r.value = raw * r.price;
      // The day's running totals move by the difference, here and after.
      const double volume_change = r.volume - stored.volume;
      // Both differences must be taken before `r` is written back: `stored` refers into `plain`,
      // so afterwards they would be zero. A price going from 1.50 to 1.51 at volume 500 gives a
      // value change of 5 and a volume change of 0.
      const double value_change = r.value - stored.value;
      r.cumulative_volume += volume_change;
      r.cumulative_value += value_change;
      // With no volume so far the division is skipped and the average keeps its earlier value.
      if (r.cumulative_volume > 0) r.average_price = r.cumulative_value / r.cumulative_volume;
      plain[it->second] = r;
      // Every record after the corrected one is visited, so the cost grows with its distance from
      // the end. With the trades in id order, correcting 99,900 touches 99 later ones and
      // correcting 99,999 none.
      for (std::size_t j = it->second + 1; j < plain.size(); ++j) {
        TimeSalesRecord& later = plain[j];
        later.cumulative_volume += volume_change;
        later.cumulative_value += value_change;
        if (later.cumulative_volume > 0) {
          later.average_price = later.cumulative_value / later.cumulative_volume;
        }
      }
      // Just the corrected trade is delivered, not the later ones whose totals moved.
      counter.monitor.on_records(corrected.cbegin(), corrected.cend(), data_module::kRecordUpdated);
    }
    const auto t2 = Clock::now();
    group_time += t1 - t0;
    plain_time += t2 - t1;
  }
  const double updates = static_cast<double>(state.iterations()) * kMessages;
  state.counters["updates_per_s"] = updates / std::chrono::duration<double>(group_time).count();
  // Above 1 the group is slower than the yardstick, below 1 faster.
  state.counters["vs_plain"] = std::chrono::duration<double>(group_time).count() /
                               std::chrono::duration<double>(plain_time).count();
  state.counters["stored"] = static_cast<double>(counter.group->store().records().size());
  // The library divides this by its own measured time, yardstick included, so its items per second
  // come out lower than `updates_per_s`.
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_TimeSalesCorrections)->Unit(benchmark::kMillisecond);

void BM_TimeSalesNewTrades(benchmark::State& state) {
  BusyCounter counter;
  // Carries on from the history's last id and is never reset within a run, so no trade repeats an
  // id and the later iterations work on a longer history.
  long long next = kStored;
  Clock::duration group_time{};
  for (auto _ : state) {
    // Building the messages is kept out of the library's time. They are made afresh per iteration,
    // since replayed ones would carry ids already stored.
    state.PauseTiming();
    std::vector<qv::AsyncQueryResult> trades;
    for (int i = 0; i < kMessages; ++i) trades.push_back(message({trade(next++, 1.25, 300, 0)}));
    state.ResumeTiming();
    const auto t0 = Clock::now();
    for (const auto& t : trades) counter.group->on_query_result(t);
    group_time += Clock::now() - t0;
  }
  state.counters["trades_per_s"] = static_cast<double>(state.iterations()) * kMessages /
                                   std::chrono::duration<double>(group_time).count();
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_TimeSalesNewTrades)->Unit(benchmark::kMillisecond);

void BM_DepthUpdates(benchmark::State& state) {
  constexpr int kLevels = 20;
  data_module::Engine<MarkeDepthMonitorGroup> engine;
  CountingMonitor<MarketDepthMonitor> monitor;
  engine.register_monitor(kCode, monitor);
  engine.refresh();
  MarkeDepthMonitorGroup& group = *engine.find_group(kCode);
  std::vector<qv::Records::Record> book;
  // The two prices move apart with depth: level 0 has 1.00 and 1.01, level 3 has 0.97 and 1.04.
  for (int level = 0; level < kLevels; ++level) {
    book.push_back({{{qv::FieldID(15), static_cast<long long>(level)},
                     {qv::FieldID(74), 1.0 - level * 0.01},
                     {qv::FieldID(75), 1000LL},
                     {qv::FieldID(76), 1.01 + level * 0.01},
                     {qv::FieldID(77), 2000LL}},
                    0});
  }
  group.on_query_result(message(book));
  std::vector<qv::AsyncQueryResult> updates;
  // An update names its level and one new size, leaving the other fields out. Message 25 sets
  // level 5 to 1025. Each level is changed 100 times a pass, with a different size each time.
  for (int i = 0; i < kMessages; ++i) {
    updates.push_back(message({qv::Records::Record{
        {{qv::FieldID(15), static_cast<long long>(i % kLevels)}, {qv::FieldID(75), 1000LL + i}},
        1}}));
  }
  std::vector<MarketDepthRecord> plain(kLevels);
  Clock::duration group_time{}, loop{};
  std::size_t copied = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const auto& update : updates) group.on_query_result(update);
    const auto t1 = Clock::now();
    for (int i = 0; i < kMessages; ++i) {
      plain[static_cast<std::size_t>(i % kLevels)].bid_size = 1000.0 + i;
      // A fresh copy per message is the yardstick's counterpart to handing over the whole book.
      // Its size is summed into `copied`, which goes to `DoNotOptimize` so that the work has a
      // visible use.
      const std::deque<MarketDepthRecord> copy(plain.begin(), plain.end());
      copied += copy.size();
    }
    const auto t2 = Clock::now();
    group_time += t1 - t0;
    loop += t2 - t1;
    benchmark::DoNotOptimize(copied);
  }
  state.counters["updates_per_s"] = static_cast<double>(state.iterations()) * kMessages /
                                    std::chrono::duration<double>(group_time).count();
  state.counters["group_vs_plain_loop"] = std::chrono::duration<double>(group_time).count() /
                                          std::chrono::duration<double>(loop).count();
  state.counters["levels"] = static_cast<double>(group.store().records().size());
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_DepthUpdates);

void BM_QuoteMovementCorrections(benchmark::State& state) {
  constexpr int kDay = 3000;
  using data_module::QMMonitorGroup;
  using data_module::QuoteMovementRecord;
  data_module::Engine<QMMonitorGroup> engine;
  CountingMonitor<QuoteMovementMonitor> monitor;
  engine.register_monitor(kCode, monitor);
  engine.refresh();
  QMMonitorGroup& group = *engine.find_group(kCode);
  std::vector<qv::Records::Record> day;
  // The long long counter makes field 40 a long long as well, the type the corrections use for it.
  // Entry 10, for example, gets "9", the price 10.03 and the quantity 200.
  for (long long id = 0; id < kDay; ++id) {
    day.push_back({{{qv::FieldID(20), id},
                    {qv::FieldID(30), kCode},
                    {qv::FieldID(48), std::string(id % 3 == 0 ? "8" : id % 3 == 1 ? "9" : "2")},
                    {qv::FieldID(41), 10.0 + static_cast<double>(id % 7) * 0.01},
                    {qv::FieldID(40), 100 * (1 + id % 9)},
                    {qv::FieldID(18), std::string("20270111090000")}},
                   0});
  }
  group.on_query_result(message(std::move(day)));
  std::vector<qv::AsyncQueryResult> corrections;
  // As with the trades, the 100 highest ids are corrected in turn, here 2,999 down to 2,900, with
  // a price and quantity that change at each visit.
  for (int i = 0; i < kMessages; ++i) {
    corrections.push_back(message({qv::Records::Record{
        {{qv::FieldID(20), static_cast<long long>(kDay - 1 - i % 100)},
         {qv::FieldID(41), 10.5 + i * 0.0001},
         {qv::FieldID(40), 500LL + i}},
        1}}));
  }
  std::deque<QuoteMovementRecord> plain(group.store().records().begin(),
                                        group.store().records().end());
  std::unordered_map<long long, std::size_t> place;
  for (std::size_t i = 0; i < plain.size(); ++i) place.emplace(plain[i].id, i);
  Clock::duration group_time{}, plain_time{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const auto& correction : corrections) group.on_query_result(correction);
    const auto t1 = Clock::now();
    for (const auto& correction : corrections) {
      const auto& wire = correction.records->items.front();
      const auto it = place.find(std::get<long long>(wire.fields.front().second));
      if (it == place.end()) continue;
      QuoteMovementRecord r = plain[it->second];
      double raw = r.volume;  // the counter's lot is one share
      for (const auto& [id, value] : wire.fields) {
        switch (id) {
          case 41:
            r.price = std::get<double>(value);
            break;
          case 40:
            raw = static_cast<double>(std::get<long long>(value));
            break;
          default:
            break;
        }
      }
      r.value = raw * r.price;
      r.volume = raw;
      // Written back before the copy is made, so that the delivered set contains the correction.
      plain[it->second] = r;
      // This copy outweighs the rest of the yardstick: 3,000 records for each of 2,000 messages,
      // or 6 million record copies a pass.
      const auto whole = std::make_shared<const std::deque<QuoteMovementRecord>>(plain);
      monitor.on_records(whole->cbegin(), whole->cend(), data_module::kCompleteSet);
    }
    const auto t2 = Clock::now();
    group_time += t1 - t0;
    plain_time += t2 - t1;
  }
  const double updates = static_cast<double>(state.iterations()) * kMessages;
  state.counters["updates_per_s"] = updates / std::chrono::duration<double>(group_time).count();
  state.counters["vs_plain"] = std::chrono::duration<double>(group_time).count() /
                               std::chrono::duration<double>(plain_time).count();
  // Corrections should leave this at 3,000; a higher figure would mean that some were stored as
  // new entries.
  state.counters["stored"] = static_cast<double>(group.store().records().size());
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_QuoteMovementCorrections)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
