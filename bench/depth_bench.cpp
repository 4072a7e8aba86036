// The market depth and quote movement lists on screen. Depth: a 20-level
// book of a moving counter rebuilt into the price ladder and applied to the
// grid's records (at most 0.5 ms), against the plain loop of formatting the
// same 40 sizes and prices into a vector of rows. Quote movements: a
// 50-record batch put on top of a list holding 3,000 rows and applied (at
// most 1 ms), against the plain loop of putting the same rows' texts on top
// of a deque. Needs a display: scripts/bench gives it a virtual one.
#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bench/grid_bench_loop.h"
#include "kit/wx/report_control.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/widgets/ui/market_depth_list_ctrl.h"
#include "qv_orbisk/widgets/ui/quote_movement_list_ctrl.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::Pump;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::deque<data_module::MarketDepthRecord> Book(int step) {
  std::deque<data_module::MarketDepthRecord> book;
  for (int level = 0; level < 20; ++level) {
    data_module::MarketDepthRecord r;
    r.level = level;
    r.bid_price = 10.00 - level * 0.01 - (step % 3) * 0.01;
    r.ask_price = 10.01 + level * 0.01 - (step % 3) * 0.01;
    r.bid_size = 100.0 * (1 + (level + step) % 17);
    r.ask_size = 100.0 * (1 + (level * 3 + step) % 13);
    r.bid_orders = 1 + level;
    r.ask_orders = 2 + level;
    book.push_back(r);
  }
  return book;
}

void BM_DepthBookToGrid(benchmark::State& state) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Depth bench", wxDefaultPosition, wxSize(420, 700));
  auto list = std::make_unique<widget::CMarketDepthListCtrl>();
  list->Create(frame, wxID_ANY);
  frame->Show();
  std::vector<std::deque<data_module::MarketDepthRecord>> books;
  for (int i = 0; i < 16; ++i) books.push_back(Book(i));
  std::vector<std::vector<std::string>> plain;
  Clock::duration grid_time{}, plain_time{};
  std::size_t k = 0;
  for (auto _ : state) {
    const auto& book = books[k++ % books.size()];
    const auto t0 = Clock::now();
    list->on_records(book.begin(), book.end(), 3);
    list->OnApplyDataChanges();
    grid_time += Clock::now() - t0;
    const auto t1 = Clock::now();
    plain.clear();
    for (const auto& r : book) {
      plain.push_back({format_number(r.bid_size, -1), format_number(r.bid_price, 2)});
      plain.push_back({format_number(r.ask_size, -1), format_number(r.ask_price, 2)});
    }
    plain_time += Clock::now() - t1;
    benchmark::DoNotOptimize(plain.data());
  }
  Pump([&] { return !list->GetControl()->IsRepaintPending(); });
  const double n = static_cast<double>(state.iterations());
  state.counters["book_us"] = Seconds(grid_time) / n * 1e6;
  state.counters["rows"] = list->GetControl()->GetRecordCount();
  state.counters["list_vs_plain_loop"] = Seconds(grid_time) / Seconds(plain_time);
  std::printf("market depth: a 20-level book takes %.1f us, %.1fx the plain loop\n",
              Seconds(grid_time) / n * 1e6, Seconds(grid_time) / Seconds(plain_time));
  list.reset();
  frame->Destroy();
  Pump([] { return true; });
}
BENCHMARK(BM_DepthBookToGrid)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_MovementBatchOnThreeThousandRows(benchmark::State& state) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Movement bench", wxDefaultPosition, wxSize(600, 700));
  auto list = std::make_unique<widget::CQuoteMovementListCtrl>();
  list->Create(frame, wxID_ANY);
  frame->Show();
  long long id = 0;
  auto batch = [&id](int count) {
    std::deque<data_module::QuoteMovementRecord> records;
    for (int i = 0; i < count; ++i, ++id) {
      data_module::QuoteMovementRecord r;
      r.id = id;
      r.type = id % 3 == 0 ? 8 : id % 3 == 1 ? 9 : 2;
      r.price = 10.0 + (id % 7) * 0.01;
      r.volume = 100.0 * (1 + id % 9);
      r.time = 1'800'000'000 + id;
      records.push_back(r);
    }
    return records;
  };
  const auto day = batch(3000);
  list->on_records(day.begin(), day.end(), 3);
  list->OnApplyDataChanges();
  std::vector<std::deque<data_module::QuoteMovementRecord>> batches;
  for (int i = 0; i < 64; ++i) batches.push_back(batch(50));
  std::deque<std::vector<std::string>> plain;
  Clock::duration grid_time{}, plain_time{};
  std::size_t k = 0;
  for (auto _ : state) {
    const auto& b = batches[k++ % batches.size()];
    const auto t0 = Clock::now();
    list->on_records(b.begin(), b.end(), 0);
    list->OnApplyDataChanges();
    grid_time += Clock::now() - t0;
    const auto t1 = Clock::now();
    for (const auto& r : b) {
      plain.push_front({std::to_string(r.time), format_number(r.price, 2),
                        format_number(r.volume, -1), std::to_string(r.type)});
    }
    plain_time += Clock::now() - t1;
    // Back to 3,000 rows between rounds, outside the timing.
    state.PauseTiming();
    list->on_records(day.begin(), day.end(), 3);
    list->OnApplyDataChanges();
    plain.resize(3000);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["batch_us"] = Seconds(grid_time) / n * 1e6;
  state.counters["list_vs_plain_loop"] = Seconds(grid_time) / Seconds(plain_time);
  std::printf("quote movement: a 50-record batch on 3,000 rows takes %.1f us, %.1fx the plain loop\n",
              Seconds(grid_time) / n * 1e6, Seconds(grid_time) / Seconds(plain_time));
  list.reset();
  frame->Destroy();
  Pump([] { return true; });
}
BENCHMARK(BM_MovementBatchOnThreeThousandRows)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunInEventLoop(argc, argv, "depth_bench", [] {});
}
