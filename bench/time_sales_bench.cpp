// Time and sales on screen: trades of a busy counter go as server messages
// through the data cache's time-and-sales group to the list, which puts them
// on top of the 5,000 or 50,000 trades it holds, and the next paint tick
// paints what changed. The figures: trades a second, the time of a 50-trade
// batch with 50,000 trades held against 5,000 held (it must stay within
// twice), paints per paint tick while trades keep coming, and the batch's
// time over its budget of 1 ms ("batch_vs_budget"). The trade summary
// matrix: a 100-trade batch on 500 price levels folded into the levels and
// applied to the grid, budget 1 ms ("batch_vs_budget"). Neither has a
// yardstick: most of the path is the grid's (its records, the cells that
// look different, their paint), and the plainest way to the same cells on
// the screen is such a grid; loops that only made the rows' texts, or
// added the trades to a map of levels, did a small part of it. Needs a
// display: scripts/bench gives it a virtual one.
#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/grid_bench_loop.h"
#include "kit/wx/report_control.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/time_sales_group.h"
#include "qv_orbisk/widgets/ui/mini_chart.h"
#include "qv_orbisk/widgets/ui/time_sales_list_ctrl.h"
#include "qv_orbisk/widgets/ui/tsm_list_ctrl.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::Pump;
using data_module::TimeSalesMonitorGroup;
using data_module::TimeSalesSubscription;

constexpr int kBatch = 50;            // trades in one server message
constexpr int kBatches = 100;         // messages timed per iteration
const std::string kCode = "BUSY.XX";  // a market that is not active: nothing is sent
constexpr std::int64_t kDay = 1'800'000'000;

qv::Records::Record Trade(long long id, double price, long long volume, int type, bool parts) {
  qv::Records::Record r{{{qv::FieldID(20), id},
                         {qv::FieldID(30), kCode},
                         {qv::FieldID(41), price},
                         {qv::FieldID(42), volume},
                         {qv::FieldID(43), static_cast<long long>(type)}},
                        0};
  if (parts) {
    r.fields.emplace_back(qv::FieldID(49),
                          std::to_string(volume / 2) + "," + std::to_string(volume - volume / 2));
  }
  return r;
}

qv::AsyncQueryResult Message(long long& next, int count, double base) {
  auto list = std::make_shared<qv::Records>();
  for (int i = 0; i < count; ++i, ++next) {
    list->items.push_back(Trade(next, base + (next % 40) * 0.005, 100 * (1 + next % 9),
                                1 + static_cast<int>(next % 3), next % 4 == 0));
  }
  return qv::AsyncQueryResult(false, false, true, std::move(list));
}

// A list on screen fed by its own group, holding `held` trades.
struct Screen {
  explicit Screen(int held) {
    frame =
        new wxFrame(nullptr, wxID_ANY, "Time and sales bench", wxDefaultPosition, wxSize(420, 700));
    list = std::make_unique<widget::CTimeSalesListCtrl>();
    list->Create(frame, wxID_ANY);
    list->SetNow([](int) { return kDay; });
    list->book().SetInstrument(0, 1, 3, -1);
    frame->Show();
    engine.register_monitor(key, list->monitor());
    engine.refresh();
    group = engine.find_group(key);
    while (next < held) group->on_query_result(Message(next, 1000, 1.0));
    Pump([&] { return !list->GetControl()->IsRepaintPending(); });
  }
  ~Screen() {
    engine.unsubscribe(list->monitor());
    list.reset();
    frame->Destroy();
    Pump([] { return true; });
  }
  // The time of one timed round of batches.
  Clock::duration Round() {
    std::vector<qv::AsyncQueryResult> messages;
    for (int i = 0; i < kBatches; ++i) messages.push_back(Message(next, kBatch, 1.0));
    const auto t0 = Clock::now();
    for (const auto& m : messages) group->on_query_result(m);
    return Clock::now() - t0;
  }

  TimeSalesSubscription key{kCode, {TICK, 1}, {}, {}};
  data_module::Engine<TimeSalesMonitorGroup> engine;
  TimeSalesMonitorGroup* group = nullptr;
  wxFrame* frame = nullptr;
  std::unique_ptr<widget::CTimeSalesListCtrl> list;
  long long next = 0;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_TimeSalesTradesToPaintedCells(benchmark::State& state) {
  kit::ReportControl::SetPaintTick(std::chrono::milliseconds(10));
  Screen small(5000);
  Screen large(50000);
  Clock::duration small_time{}, large_time{};
  for (auto _ : state) {
    small_time += small.Round();
    large_time += large.Round();
    Pump([&] { return !large.list->GetControl()->IsRepaintPending(); });
    Pump([&] { return !small.list->GetControl()->IsRepaintPending(); });
  }
  const double batches = static_cast<double>(state.iterations()) * kBatches;
  const double trades = batches * kBatch;
  state.counters["trades_per_s_at_50k"] = trades / Seconds(large_time);
  state.counters["batch_us_at_5k"] = Seconds(small_time) / batches * 1e6;
  state.counters["batch_us_at_50k"] = Seconds(large_time) / batches * 1e6;
  state.counters["batch_50k_vs_5k"] = Seconds(large_time) / Seconds(small_time);
  state.counters["held"] = large.list->GetControl()->GetRecordCount();
  state.counters["batch_vs_budget"] = Seconds(large_time) / batches / 1e-3;

  // Trades keep coming for half a second: at most one body paint per tick.
  kit::ReportControl& control = *large.list->GetControl();
  const auto before = control.GetPaintCounters();
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(500)) {
    large.group->on_query_result(Message(large.next, 5, 1.0));
    Pump([&, t = Clock::now()] { return Clock::now() - t > std::chrono::milliseconds(2); });
  }
  const auto after = control.GetPaintCounters();
  const double ticks = Seconds(Clock::now() - start) / 0.010;
  state.counters["paints_per_tick"] =
      static_cast<double>((after.paints - before.paints) -
                          (after.expose_paints - before.expose_paints)) /
      ticks;
  state.SetItemsProcessed(static_cast<std::int64_t>(trades));
  std::printf(
      "time and sales: a batch at 50,000 held takes %.2fx the batch at 5,000, %.0f us "
      "(budget 1,000)\n",
      Seconds(large_time) / Seconds(small_time), Seconds(large_time) / batches * 1e6);
}
BENCHMARK(BM_TimeSalesTradesToPaintedCells)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MatrixBatchOnFiveHundredLevels(benchmark::State& state) {
  constexpr int kLevels = 500;
  constexpr int kTrades = 100;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Matrix bench", wxDefaultPosition, wxSize(900, 600));
  auto list = std::make_unique<widget::CTSMListCtrl>();
  list->Create(frame, wxID_ANY);
  frame->Show();
  data_module::TimeSalesRecord trade;
  trade.volume = 100;
  std::deque<data_module::TimeSalesRecord> day;
  for (int i = 0; i < kLevels; ++i) {
    trade.price = 1.0 + i * 0.001;
    trade.type = 1 + i % 3;
    day.push_back(trade);
  }
  list->on_records(day.begin(), day.end(), 3);
  list->OnApplyDataChanges();
  std::vector<std::deque<data_module::TimeSalesRecord>> batches;
  long long n = 0;
  for (int b = 0; b < 64; ++b) {
    std::deque<data_module::TimeSalesRecord> batch;
    for (int i = 0; i < kTrades; ++i, ++n) {
      trade.price = 1.0 + (n * 37 % kLevels) * 0.001;
      trade.type = 1 + static_cast<int>(n % 6);
      batch.push_back(trade);
    }
    batches.push_back(std::move(batch));
  }
  Clock::duration grid_time{};
  std::size_t k = 0;
  for (auto _ : state) {
    const auto& batch = batches[k++ % batches.size()];
    const auto t0 = Clock::now();
    list->on_records(batch.begin(), batch.end(), 0);
    list->OnApplyDataChanges();
    grid_time += Clock::now() - t0;
  }
  const double ms = Seconds(grid_time) / static_cast<double>(state.iterations()) * 1e3;
  state.counters["batch_ms"] = ms;
  state.counters["levels"] = static_cast<double>(list->model().row_count());
  state.counters["batch_vs_budget"] = ms / 1.0;
  std::printf("trade summary matrix: a 100-trade batch on 500 levels takes %.3f ms (budget 1)\n",
              ms);
  list.reset();
  frame->Destroy();
  Pump([] { return true; });
}
BENCHMARK(BM_MatrixBatchOnFiveHundredLevels)->Unit(benchmark::kMicrosecond);

// The feed's window moving on, as the stand-in sends a market index's
// trades: each message brings a new trade and the removal of the oldest of
// the 1,000 held, one a second, and so ends with the whole store for the
// index chart. Yardstick: the plainest way to the same bars, the same group
// with a chart that is handed each message's new trade alone (both charts'
// bars are compared at the end).
class NewTradeChart : public TimeSalesMonitor {
 public:
  void on_records(const_iterator first, const_iterator last, int kind) override {
    // After the first set, each of the bench's messages adds one trade.
    if (kind == data_module::kCompleteSet && started && first != last) first = last - 1;
    started = true;
    chart.on_records(first, last, data_module::kNewRecords);
  }
  widget::CMiniChartCtrl chart;
  bool started = false;
};

qv::Records::Record TimedTrade(long long id) {
  qv::Records::Record r = Trade(id, 1.0 + (id % 40) * 0.005, 100 * (1 + id % 9), 1, false);
  const long long second = 9 * 3600 + id;
  char time[32];
  std::snprintf(time, sizeof time, "20261217%02lld%02lld%02lld", second / 3600 % 24, second / 60 % 60,
                second % 60);
  r.fields.emplace_back(qv::FieldID(18), std::string(time));
  return r;
}

void BM_IndexChartWindowMovingOn(benchmark::State& state) {
  constexpr int kHeld = 1000;
  constexpr int kMessages = 1000;
  const TimeSalesSubscription key{kCode, {TICK, 1}, {}, {}};
  data_module::Engine<TimeSalesMonitorGroup> engine, plain_engine;
  widget::CMiniChartCtrl chart;
  NewTradeChart plain;
  engine.register_monitor(key, chart);
  plain_engine.register_monitor(key, plain);
  engine.refresh();
  plain_engine.refresh();
  TimeSalesMonitorGroup* group = engine.find_group(key);
  TimeSalesMonitorGroup* plain_group = plain_engine.find_group(key);
  auto held = std::make_shared<qv::Records>();
  for (long long id = 0; id < kHeld; ++id) held->items.push_back(TimedTrade(id));
  const qv::AsyncQueryResult first(false, false, true, held);
  group->on_query_result(first);
  plain_group->on_query_result(first);
  long long next = kHeld;
  Clock::duration path{}, yardstick{};
  for (auto _ : state) {
    std::vector<qv::AsyncQueryResult> messages;
    for (int i = 0; i < kMessages; ++i, ++next) {
      auto list = std::make_shared<qv::Records>();
      list->items.push_back(TimedTrade(next));
      list->items.push_back(
          qv::Records::Record{{{qv::FieldID(20), next - kHeld}, {qv::FieldID(30), kCode}}, 2});
      messages.emplace_back(false, false, true, std::move(list));
    }
    auto t0 = Clock::now();
    for (const auto& m : messages) group->on_query_result(m);
    path += Clock::now() - t0;
    t0 = Clock::now();
    for (const auto& m : messages) plain_group->on_query_result(m);
    yardstick += Clock::now() - t0;
  }
  const auto& a = chart.series();
  const auto& b = plain.chart.series();
  bool same = a.bar_count() == b.bar_count() && a.tick_count() == b.tick_count();
  for (std::size_t i = 0; same && i < a.bar_count(); ++i) {
    same = a.bar_at(i).time == b.bar_at(i).time && a.bar_at(i).open == b.bar_at(i).open &&
           a.bar_at(i).high == b.bar_at(i).high && a.bar_at(i).low == b.bar_at(i).low &&
           a.bar_at(i).close == b.bar_at(i).close && a.bar_at(i).volume == b.bar_at(i).volume;
  }
  if (!same) state.SkipWithError("the chart's bars differ from those of every trade");
  const double messages = static_cast<double>(state.iterations()) * kMessages;
  const double us = Seconds(path) / messages * 1e6;
  const double yardstick_us = Seconds(yardstick) / messages * 1e6;
  state.counters["message_us"] = us;
  state.counters["yardstick_us"] = yardstick_us;
  state.counters["vs_yardstick"] = us / yardstick_us;
  std::printf(
      "index chart, window moving on at 1,000 held: %.2f us a message, %.2f us given the new trade "
      "(ratio %.3f)\n",
      us, yardstick_us, us / yardstick_us);
  engine.unsubscribe(chart);
  plain_engine.unsubscribe(plain);
}
BENCHMARK(BM_IndexChartWindowMovingOn)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunInEventLoop(argc, argv, "time_sales_bench", [] {});
}
