// A chart's news and transaction markers over 2,000 daily bars: 7 news
// sources and 5 transaction kinds, an item on about every third bar of each.
// Budgets: the rebuild after a recalculation (both refreshes) at most 2 ms;
// drawing both over 300 visible bars into an off-screen picture at most
// 1 ms; one mouse move's hit test of both at most 20 µs. Yardsticks: the
// provider's own hand-over of the same buckets (the copy every refresh
// starts from), a plain loop filling the same rectangles one by one, and a
// plain loop over the same rectangles. `*_vs_budget` and `*_vs_yardstick`
// print the ratios. Needs a display for the fonts: scripts/bench gives it a
// virtual one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "bench/chart_script_fixture.h"
#include "kit/timer_service.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/chart/data/chart_news_item.h"
#include "qv_orbisk/chart/data/common_data_provider.h"
#include "qv_orbisk/chart/marks/chart_markers.h"
#include "qv_orbisk/chart/window/chart_window.h"
#include "qv_orbisk/datacache/account_records.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBars = 2000;
constexpr int kVisible = 300;
constexpr int kWidth = 1200, kHeight = 500;
constexpr std::int64_t kFirstDay = 40000;
// Seconds since 1970 of an OLE day at 10:00.
std::int64_t SecondsOf(std::int64_t day) { return (day - 25569) * 86400 + 36000; }

std::shared_ptr<CommonDataProvider> MarkedBars() {
  std::vector<BarRecord> bars;
  double price = 50;
  for (int i = 0; i < kBars; ++i) {
    BarRecord bar;
    bar.time = static_cast<double>(kFirstDay + i);
    bar.open = price;
    price += std::sin(i * 0.05) * 0.8;
    bar.close = price;
    bar.high = std::max(bar.open, price) + 0.6;
    bar.low = std::min(bar.open, price) - 0.6;
    bar.volume = 1000;
    bars.push_back(bar);
  }
  auto provider = make_common_data_provider(nullptr, "BENCH.SI");
  provider->AddBaseBars({DAY, 1}, bars);
  provider->SetDataCycle({DAY, 1});
  const char* sources[] = {"Company News",  "QV Express", "Insider Trades", "Market Talk",
                           "Announcements", "Research",   "Press"};
  DataProvider::NewsItems news;
  for (int s = 0; s < 7; ++s)
    for (int i = s; i < kBars; i += 3)
      news[sources[s]].push_back(std::make_shared<ChartNewsItem>(
          ChartNewsItem{sources[s], SecondsOf(kFirstDay + i),
                        i % 2 ? "Purchase by director" : "Sold 10", "r", ""}));
  provider->SetNews(std::move(news));
  DataProvider::TransactionItems trades;
  for (int kind = 0; kind < 5; ++kind)
    for (int i = kind; i < kBars; i += 3) {
      auto t = std::make_shared<data_module::Transaction>("BENCH.SI", kind, 903,
                                                          SecondsOf(kFirstDay + i));
      t->shares = 1000;
      t->price = 1.23;
      trades[kind].push_back(std::move(t));
    }
  provider->SetTransactions(std::move(trades));
  return provider;
}

struct Marked {
  std::shared_ptr<kit::TimerService> timers =
      std::make_shared<kit::TimerService>(nullptr, kit::TimerService::ClockKind::Manual);
  bench::LastBarsFrame frame{kVisible};
  bench::CountingHost host;
  ChartWindow window;
  std::shared_ptr<CommonDataProvider> provider = MarkedBars();
  std::shared_ptr<ChartTheme> theme;
  ChartNewsMarkers news{window};
  ChartTransactionMarkers trades{window, [](std::int64_t) { return std::string("My Watchlist"); }};
  std::shared_ptr<FormulaPanel> main;

  Marked() {
    window.SetTimerService(timers);
    window.SetFrameHooks(&frame);
    window.SetHost(&host);
    theme = ChartThemeDatabase::instance().load_chart_theme("WhiteGreen");
    window.SetTheme(theme);
    window.OnCreate(kWidth, kHeight);
    main = make_formula_panel("Main", 0);
    main->AddFormula(bench::Script("MAIN", "MAIN : STOCK;"));
    window.AddPanel(main);
    window.SetDataProvider(provider);
    window.Paint();
  }
  void Refresh() {
    news.Refresh(provider, *theme);
    trades.Refresh(provider, *theme);
  }
  void Draw(kit::Canvas& canvas) {
    PanePainter painter(canvas, theme);
    news.DrawMarkers(*main, painter, *theme);
    trades.DrawMarkers(*main, painter, *theme);
  }
};

double Per(Clock::duration d, benchmark::State& state, double unit) {
  return std::chrono::duration<double>(d).count() * unit / static_cast<double>(state.iterations());
}

void BM_MarkersRefresh(benchmark::State& state) {
  Marked m;
  // The provider files its items by bar once per change of its data; every
  // refresh after a recalculation then starts from the filed copy.
  m.provider->GetNews();
  m.provider->GetTransactions();
  Clock::duration refresh{}, copy{};
  std::size_t kept = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    m.Refresh();
    const auto t1 = Clock::now();
    auto n = m.provider->GetNews();
    auto t = m.provider->GetTransactions();
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(t);
    const auto t2 = Clock::now();
    refresh += t1 - t0;
    copy += t2 - t1;
    kept = m.news.Bands().size() + m.trades.Bands().size();
  }
  if (kept != 12) state.SkipWithError("the markers did not take 7 sources and 5 kinds");
  const double ms = Per(refresh, state, 1e3), yardstick = Per(copy, state, 1e3);
  state.counters["refresh_ms"] = ms;
  state.counters["copy_ms"] = yardstick;
  state.counters["refresh_vs_budget"] = ms / 2.0;
  state.counters["refresh_vs_yardstick"] = ms / yardstick;
}
BENCHMARK(BM_MarkersRefresh)->Unit(benchmark::kMillisecond);

void BM_MarkersDraw(benchmark::State& state) {
  Marked m;
  m.Refresh();
  kit::OffscreenImage image(wxSize(kWidth, kHeight), *wxWHITE);
  Clock::duration draw{}, loop{};
  std::vector<wxRect> rects;
  for (auto _ : state) {
    image.Draw([&](kit::Canvas& canvas) {
      const auto t0 = Clock::now();
      m.Draw(canvas);
      const auto t1 = Clock::now();
      if (rects.empty()) {
        for (const auto& placed : m.news.Drawn()) rects.push_back(to_pixel(placed.rect));
        for (const auto& placed : m.trades.Drawn()) rects.push_back(to_pixel(placed.rect));
      }
      for (const wxRect& r : rects) canvas.FillRect(r, *wxBLUE);
      const auto t2 = Clock::now();
      draw += t1 - t0;
      loop += t2 - t1;
    });
  }
  const double ms = Per(draw, state, 1e3), yardstick = Per(loop, state, 1e3);
  state.counters["markers"] = static_cast<double>(rects.size());
  state.counters["draw_ms"] = ms;
  state.counters["fill_loop_ms"] = yardstick;
  state.counters["draw_vs_budget"] = ms / 1.0;
  state.counters["draw_vs_yardstick"] = ms / yardstick;
}
BENCHMARK(BM_MarkersDraw)->Unit(benchmark::kMillisecond);

void BM_MarkersHitTest(benchmark::State& state) {
  Marked m;
  m.Refresh();
  kit::OffscreenImage image(wxSize(kWidth, kHeight), *wxWHITE);
  image.Draw([&](kit::Canvas& canvas) { m.Draw(canvas); });
  std::vector<RectF> rects;
  for (const auto& placed : m.news.Drawn()) rects.push_back(placed.rect);
  for (const auto& placed : m.trades.Drawn()) rects.push_back(placed.rect);
  // Points along the bands and below them, as the pointer crosses the chart.
  std::vector<PointF> points;
  for (int i = 0; i < 64; ++i)
    points.push_back({static_cast<float>(40 + (i * 37) % (kWidth - 100)),
                      static_cast<float>(10 + (i * 13) % 120)});
  bench::TimeHitTest(
      state, points, rects,
      [&m](PointF p) { return m.news.HitTest(p).size() + m.trades.HitTest(p).size(); }, 20.0);
}
BENCHMARK(BM_MarkersHitTest)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return qv::bench::RunWithToolkit(argc, argv, "chart_markers_bench");
}
