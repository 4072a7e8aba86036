// One instrument record into a Quick View: its seven labels given their
// values, the one-line test, the layout and the painting off-screen, as each
// record of a live instrument costs the view (the goal: 0.3 ms at most).
// The yardstick draws the same seven texts at fixed places straight on the
// kit's canvas: the least any view of these figures must do.
// Needs a display for the off-screen image: scripts/bench gives it a
// virtual one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/listviews/stock_summary_view.h"

namespace {

using Clock = std::chrono::steady_clock;

Instrument RecordOf(int i) {
  Instrument r;
  r.code = "D05.SI";
  r.last_price = 31.25 + i % 7 * 0.01;
  r.change = 0.35 - i % 5 * 0.1;
  r.volume = 1234567 + i;
  r.bid_price = 31.24;
  r.bid_size = 500 + i % 3;
  r.ask_price = 31.26;
  r.ask_size = 1200;
  r.pe = 11.5;
  r.price_to_nav = 1.75;
  return r;
}

void BM_RecordToQuickView(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  CStockSummaryQuickView view;
  kit::OffscreenImage image({width, 60}, *wxWHITE);
  const wxRect rect(0, 0, width, 60);
  const wxFont font = wxNORMAL_FONT->Bold();
  std::deque<Instrument> records{RecordOf(0)};
  Clock::duration viewed{}, plain{};
  int i = 0;
  for (auto _ : state) {
    records.front() = RecordOf(++i);
    image.Draw([&](kit::Canvas& canvas) {
      const auto t0 = Clock::now();
      view.on_records(records.begin(), records.end(), 0);
      view.Render(canvas, rect);
      const auto t1 = Clock::now();
      // The yardstick: the same figures as text at fixed places.
      const Instrument& r = records.front();
      canvas.FillRect(rect, *wxLIGHT_GREY);
      canvas.SetFont(font, *wxBLACK);
      const std::string texts[] = {"Price:" + format_number(r.last_price, 3),
                                   format_signed_number(r.change, 3),
                                   "Vol:" + format_number(r.volume, -1),
                                   "Buy:" + format_number(r.bid_price, 3) + " (" +
                                       format_number(r.bid_size, -1) + ")",
                                   "Sell:" + format_number(r.ask_price, 3) + " (" +
                                       format_number(r.ask_size, -1) + ")"};
      int x = 0;
      for (const std::string& text : texts) {
        canvas.Text(text, x, 2);
        x += width / 5;
      }
      const auto t2 = Clock::now();
      viewed += t1 - t0;
      plain += t2 - t1;
    });
    benchmark::DoNotOptimize(view.needed_height());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["view_ms"] = std::chrono::duration<double, std::milli>(viewed).count() / n;
  state.counters["plain_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
  state.counters["view_vs_plain"] =
      std::chrono::duration<double>(viewed).count() / std::chrono::duration<double>(plain).count();
}
// Wide: one justified line; narrow: the one-line test fails and two lines follow.
BENCHMARK(BM_RecordToQuickView)->Arg(900)->Arg(220)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return qv::bench::RunWithToolkit(argc, argv, "summary_view_bench");
}
