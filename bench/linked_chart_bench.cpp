// One crosshair move in a linked chart going round a dynamic chart and its
// eight linked charts, each a chart window of 2,000 daily bars (candles with
// MA(13), and volume) at 800 x 450: the move reaches the owner, which places
// the crosshair in all nine, and each window draws its overlay over its back
// buffer off-screen and hands the picture on. Budget: all nine in 16 ms, one
// frame of the display. Yardstick: the same nine windows moved one after the
// other by a plain loop, without the links. `move_vs_budget` and
// `move_vs_loop` print the ratios. Needs a display for the fonts:
// scripts/bench gives it a virtual one.
#include <benchmark/benchmark.h>

#include <wx/bitmap.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "bench/chart_script_fixture.h"
#include "kit/timer_service.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/data/common_data_provider.h"
#include "qv_orbisk/chart/window/chart_window.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/panels/linked_charts.h"
#include "qv_orbisk/session/user_options.h"

namespace {

using bench::Script;

using Clock = std::chrono::steady_clock;
constexpr int kBars = 2000;
constexpr int kVisible = 200;
constexpr int kWidth = 800, kHeight = 450;
constexpr int kLinked = 8;
constexpr std::int64_t kFirstDay = 40000;

std::shared_ptr<CommonDataProvider> DailyBars() {
  std::vector<BarRecord> bars;
  double price = 50;
  for (int i = 0; i < kBars; ++i) {
    BarRecord bar;
    bar.time = static_cast<double>(kFirstDay + i);
    bar.open = price;
    price += std::sin(i * 0.05) * 0.8 + std::cos(i * 0.31) * 0.5;
    bar.close = price;
    bar.high = std::max(bar.open, price) + 0.6;
    bar.low = std::min(bar.open, price) - 0.6;
    bar.volume = 1000 + (i * 37) % 900;
    bars.push_back(bar);
  }
  auto provider = make_common_data_provider(nullptr, "BENCH.SI");
  provider->AddBaseBars({DAY, 1}, bars);
  provider->SetDataCycle({DAY, 1});
  return provider;
}

// A chart window and the links of its frame.
struct Chart : qv2::ChartFrameSlots {
  std::shared_ptr<kit::TimerService> timers =
      std::make_shared<kit::TimerService>(nullptr, kit::TimerService::ClockKind::Manual);
  bench::LastBarsFrame frame{kVisible};
  bench::CountingHost host;
  ChartWindow window;

  explicit Chart(const std::shared_ptr<CommonDataProvider>& provider) {
    window.SetTimerService(timers);
    window.SetFrameHooks(&frame);
    window.SetHost(&host);
    window.SetTheme(ChartThemeDatabase::instance().load_chart_theme("WhiteGreen"));
    window.OnCreate(kWidth, kHeight);
    auto main = make_formula_panel("Main", 0);
    main->AddFormula(Script("MAIN", "MAIN : STOCK;"));
    main->AddFormula(Script("MA", "MA13 : MA(CLOSE, 13);"));
    auto volume = make_formula_panel("Ind_VOL", 0);
    volume->AddFormula(Script("VOL", "VOLUME : VOL, VOLSTICK;"));
    window.AddPanel(main);
    window.AddPanel(volume);
    window.SetPanelHeight(volume, 0.3f);
    window.SetDataProvider(provider);
    for (int i = 0; i < 2; ++i) window.Paint();
  }
  void SetSymbol(const std::string&) override {}
  bool AcceptsCode(const std::string&) const override { return true; }
  void PlaceCrosshair(double time, double value) override {
    window.MoveCrosshairTo(time, value);
  }
};

// The point of step i: a day among the visible bars, a price in view.
double DayOf(int i) { return static_cast<double>(kFirstDay + kBars - kVisible + 10 + i % (kVisible - 20)); }
double ValueOf(int i) { return 40 + 0.25 * (i % 20); }

void BM_LinkedCrosshairMove(benchmark::State& state) {
  auto provider = DailyBars();
  std::vector<std::unique_ptr<Chart>> charts;
  for (int i = 0; i <= kLinked; ++i) charts.push_back(std::make_unique<Chart>(provider));
  qv2::DynamicChartLinks dynamic(*charts[0]);
  std::vector<std::unique_ptr<qv2::ChartFrameLinks>> linked;
  dynamic.set_linked_chart_maker([&](unsigned) {
    linked.push_back(std::make_unique<qv2::ChartFrameLinks>(*charts[linked.size() + 1]));
    return linked.back().get();
  });
  dynamic.ChangeSymbol("BENCH.SI");
  for (int i = 0; i < kLinked; ++i) dynamic.OpenLinkedChart();

  Clock::duration links{}, loop{};
  int step = 0;
  for (auto _ : state) {
    const int i = step++;
    const auto t0 = Clock::now();
    linked[static_cast<std::size_t>(i % kLinked)]->OnCrosshairMoved(DayOf(i), ValueOf(i));
    const auto t1 = Clock::now();
    for (auto& chart : charts) chart->PlaceCrosshair(DayOf(i + 7), ValueOf(i + 7));
    const auto t2 = Clock::now();
    links += t1 - t0;
    loop += t2 - t1;
  }
  const auto ms = [&](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
  };
  int presents = 0;
  for (auto& chart : charts) presents += chart->host.presents;
  state.counters["move_ms"] = ms(links);
  state.counters["loop_ms"] = ms(loop);
  state.counters["move_vs_loop"] = ms(links) / ms(loop);
  state.counters["move_vs_budget"] = ms(links) / 16.0;
  state.counters["pictures_per_move"] =
      static_cast<double>(presents) / static_cast<double>(2 * state.iterations());
}
BENCHMARK(BM_LinkedCrosshairMove)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return qv::bench::RunWithToolkit(argc, argv, "linked_chart_bench"); }
