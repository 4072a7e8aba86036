// The MIDAS curve on 50,000 daily bars while the last bar's volume grows at
// every tick, as a live chart sees it: each tick rebuilds the running sums
// and draws the curve with two bands off-screen on a real pane (limit 5 ms a
// tick; "tick_vs_budget"). No yardstick: most of a tick is drawing the
// curve and its bands through the chart's pane, and the plainest way to the
// same picture is that drawing; a plain loop of the anchored volume-weighted
// price alone is a small part of it (a tenth at 50,000 bars on view), so its
// ratio said nothing. Needs a display for the toolkit: scripts/bench gives
// it a virtual one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/figure_painter_kit.h"
#include "qv_orbisk/chart/canvas/pane_geometry.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/midas_object.h"
#include "qv_orbisk/formula/data_provider.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBars = 50000;
constexpr int kAnchor = 1000;

// Bars kept as vectors, read in place as the chart's providers keep them.
class Bars : public DataProvider {
 public:
  Bars() {
    std::mt19937 random(49);
    std::uniform_real_distribution<double> step(-0.5, 0.5), share(0, 1);
    double close = 50;
    for (int i = 0; i < kBars; ++i) {
      close = std::max(10.0, close + step(random));
      series[kClose].push_back(close);
      series[kOpen].push_back(close - step(random));
      series[kHigh].push_back(close + share(random));
      series[kLow].push_back(close - share(random));
      series[kVolume].push_back(1000 + 9000 * share(random));
    }
    series[kBarTime] = qv::bench::DailyBars(kBars);
  }
  std::vector<double> GetSeries(int field) override { return series[field]; }
  const std::vector<double>* FindSeries(int field) override {
    return field >= 0 && field <= kBarTime ? &series[field] : nullptr;
  }
  std::string GetText(int) override { return {}; }

  std::vector<double> series[kBarTime + 1];
};

// One tick: the last bar's volume grows, the curve is rebuilt and drawn on
// a pane showing `visible` bars up to the last one.
void BM_MidasTick(benchmark::State& state) {
  const int visible = static_cast<int>(state.range(0));
  auto bars = std::make_shared<Bars>();
  auto theme = std::make_shared<ChartTheme>();
  auto pane = std::make_shared<PaneGeometry>(theme);
  pane->AxisX().SetData(bars->series[DataProvider::kBarTime], {DAY, 1});
  pane->SetRect(0, 0, 1260, 600);
  pane->SetOutputs({}, kBars);
  pane->SetVisibleRange(kBars - visible, visible);
  pane->AxisY().SetRange(0, 120);
  const RectF plot = pane->GetPlotRect();

  auto midas = std::dynamic_pointer_cast<MidasObject>(create_drawing_object("Midas"));
  midas->SetScreenTranslator(pane);
  midas->MovePoint(0, midas->BarToScreenX(kAnchor), 0, true, bars);
  midas->SetProperty("Ratios (%)", std::vector<RatioLevel>{{0x00FFFFFF, 5}, {0x00FFFFFF, -5}});

  kit::OffscreenImage image({1260, 600}, *wxWHITE);
  Clock::duration ticks{};
  for (auto _ : state) {
    bars->series[DataProvider::kVolume].back() += 1;
    image.Draw([&](kit::Canvas& canvas) {
      const auto t0 = Clock::now();
      KitFigurePainter painter(canvas);
      midas->Draw(painter, plot, false, bars, kBars - visible, visible);
      ticks += Clock::now() - t0;
    });
  }
  const double iterations = static_cast<double>(state.iterations());
  const double ms = std::chrono::duration<double, std::milli>(ticks).count() / iterations;
  state.counters["tick_ms"] = ms;
  state.counters["tick_vs_budget"] = ms / 5.0;
}
// A usual view of the last 250 bars, and every bar on view.
BENCHMARK(BM_MidasTick)->Arg(250)->Arg(kBars)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return qv::bench::RunWithToolkit(argc, argv, "midas_bench"); }
