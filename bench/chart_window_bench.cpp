// The chart window's hot paths at 1600 x 900 over 10,000 one-minute bars
// with 300 in view, in three panes (candles with MA(13) and MA(26); volume;
// MACD and RSI):
// - a live trade: from the provider's notice to the finished back buffer
//   (recalculation keeping the view, then the chart layers), budget 10 ms;
// - a mouse move with 20 drawing objects: the overlay over a copy of the
//   back buffer, handed to the window, budget 2 ms; the figures a move
//   leaves alone stay as one picture, so a second case drags one of them,
//   which is drawn afresh at every move over the nineteen kept;
// - the chart stepped from end to end by wheel notches: a new range and the
//   chart layers, budget 8 ms a step, and no formula calculated;
// - the chart window on the display after a live trade: the trade, then the
//   window's paint (chart layers, overlay, picture onto the screen), budget
//   12 ms.
// - an indicator's parameter edited in the indicators panel's property page
//   (MA's periods between 13 and 14): written back, the pane recalculated
//   and the back buffer drawn again, budget 15 ms.
// Each prints its time and `<what>_vs_budget`, the time over the budget.
// No yardstick: the plainest way to the same picture is the chart's own
// panes calculated and drawn (for the moves, the figures drawn over the back
// buffer), which is the same code the window runs, so the ratio of the two
// said what the window adds around its panes and nothing of how fast the
// picture is made. Needs a display for the fonts: scripts/bench gives it a
// virtual one.
#include <benchmark/benchmark.h>

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "bench/chart_script_fixture.h"
#include "kit/timer_service.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/figure_painter_kit.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/chart/data/common_data_provider.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/panels/indicator_panel_model.h"
#include "qv_orbisk/chart/ui/chart_window_ctrl.h"
#include "qv_orbisk/chart/window/chart_window.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

using bench::Script;

using Clock = std::chrono::steady_clock;
constexpr int kBars = 10000;
constexpr int kVisible = 300;
constexpr int kWidth = 1600, kHeight = 900;

double MillisecondsEach(Clock::duration total, const benchmark::State& state) {
  return std::chrono::duration<double, std::milli>(total).count() /
         static_cast<double>(state.iterations());
}

// The counters of one measurement: `<what>_ms` and `<what>_vs_budget`.
void Report(benchmark::State& state, const std::string& what, Clock::duration window,
            double budgetMs) {
  const double ms = MillisecondsEach(window, state);
  state.counters[what + "_ms"] = ms;
  state.counters[what + "_vs_budget"] = ms / budgetMs;
}

std::shared_ptr<CommonDataProvider> MinuteBars() {
  std::vector<BarRecord> bars;
  double price = 50;
  for (int i = 0; i < kBars; ++i) {
    BarRecord bar;
    bar.time = 40000 + i / 1440.0;
    bar.open = price;
    price += std::sin(i * 0.05) * 0.08 + std::cos(i * 0.31) * 0.05;
    bar.close = price;
    bar.high = std::max(bar.open, price) + 0.06;
    bar.low = std::min(bar.open, price) - 0.06;
    bar.volume = 1000 + (i * 37) % 900;
    bars.push_back(bar);
  }
  auto provider = make_common_data_provider(nullptr, "BENCH.SI");
  provider->AddBaseBars({MINUTE, 1}, bars);
  provider->SetDataCycle({MINUTE, 1});
  return provider;
}

std::vector<std::shared_ptr<FormulaPanel>> MakePanes() {
  auto main = make_formula_panel("Main", 0);
  main->AddFormula(Script("MAIN", "MAIN : STOCK;"));
  main->AddFormula(Script("MA", "MA13 : MA(CLOSE, 13);"));
  main->AddFormula(Script("MA", "MA26 : MA(CLOSE, 26);"));
  auto volume = make_formula_panel("Ind_VOL", 0);
  volume->AddFormula(Script("VOL", "VOLUME : VOL, VOLSTICK;"));
  auto macd = make_formula_panel("Ind_MACD", 0);
  macd->AddFormula(Script("MACD",
                          "DIF : EMA(CLOSE, 12) - EMA(CLOSE, 26); DEA : EMA(DIF, 9); "
                          "MACD : (DIF - DEA) * 2, COLORSTICK;"));
  macd->AddFormula(
      Script("RSI",
             "LC := REF(CLOSE, 1); "
             "RSI1 : SMA(MAX(CLOSE - LC, 0), 6, 1) / SMA(ABS(CLOSE - LC), 6, 1) * 100;"));
  return {main, volume, macd};
}

// One chart window over the bars, laid out and painted once.
struct Chart {
  std::shared_ptr<kit::TimerService> timers =
      std::make_shared<kit::TimerService>(nullptr, kit::TimerService::ClockKind::Manual);
  std::shared_ptr<CommonDataProvider> provider = MinuteBars();
  bench::LastBarsFrame frame{kVisible};
  bench::CountingHost host;
  ChartWindow window;
  double lastTime = 40000 + (kBars - 1) / 1440.0;

  Chart() {
    window.SetTimerService(timers);
    window.SetFrameHooks(&frame);
    window.SetHost(&host);
    window.SetTheme(ChartThemeDatabase::instance().load_chart_theme("WhiteGreen"));
    window.OnCreate(kWidth, kHeight);
    auto panes = MakePanes();
    for (const auto& pane : panes) window.AddPanel(pane);
    window.SetPanelHeight(panes[1], 0.4f);
    window.SetPanelHeight(panes[2], 0.6f);
    window.SetDataProvider(provider);
    // The first trades of the day.
    BarRecord first;
    first.time = lastTime + 0.5 / 1440;
    first.open = first.high = first.low = first.close = 50;
    first.volume = 100;
    provider->SetLiveTrades({first});
    for (int i = 0; i < 3; ++i) window.Paint();
  }

  // A trade within the last minute: it updates the last bar.
  void Trade(int i) {
    BarRecord trade;
    trade.time = lastTime + 0.5 / 1440;
    trade.close = 50 + 0.01 * (i % 17);
    trade.open = trade.high = trade.low = trade.close;
    trade.volume = 100;
    provider->AddLiveTrades({trade});
  }
};

void BM_ChartWindowLiveTrade(benchmark::State& state) {
  Chart chart;
  Clock::duration window{};
  int i = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    chart.Trade(++i);
    chart.window.DrawChart();
    window += Clock::now() - t0;
  }
  Report(state, "trade", window, 10.0);
}
BENCHMARK(BM_ChartWindowLiveTrade)->Unit(benchmark::kMillisecond);

// Twenty figures of five tools on the price pane.
std::vector<DrawingObjectPtr> AddFigures(Chart& chart, const std::shared_ptr<FormulaPanel>& main) {
  const RectF plot = main->GetPlotRect();
  const char* tools[] = {"Line", "ArrowLine", "HorizontalLine", "FiboRetracement",
                         "EmptyRectangle"};
  std::vector<DrawingObjectPtr> figures;
  for (int k = 0; k < 20; ++k) {
    DrawingObjectPtr figure = create_drawing_object(tools[k % 5]);
    chart.window.DrawingObjects().AddObject(main, figure, true);
    const float x = plot.X + 40 + 70.0f * static_cast<float>(k);
    figure->MovePoint(0, x, plot.Y + 40 + 15.0f * static_cast<float>(k % 7), true, chart.provider);
    if (figure->GetPointCount() > 1)
      figure->MovePoint(1, x + 120, plot.Y + 300 - 10.0f * static_cast<float>(k % 5), false,
                        chart.provider);
    figures.push_back(figure);
  }
  chart.window.Paint();
  return figures;
}

// The pointer moving over the chart: the figures stay, the crosshair and
// the captions follow the pointer.
void BM_ChartWindowMouseMove(benchmark::State& state) {
  Chart chart;
  const auto main = chart.window.FindPanel("Main", 0);
  const RectF plot = main->GetPlotRect();
  AddFigures(chart, main);
  Clock::duration window{};
  int step = 0;
  for (auto _ : state) {
    const float x = plot.X + 100 + static_cast<float>(step % 1200);
    const float y = plot.Y + 50 + static_cast<float>(step % 300);
    ++step;
    const auto t0 = Clock::now();
    chart.window.OnMouseMove(x, y, 0);
    window += Clock::now() - t0;
  }
  Report(state, "move", window, 2.0);
  state.counters["presents"] = chart.host.presents;
}
BENCHMARK(BM_ChartWindowMouseMove)->Unit(benchmark::kMillisecond);

// A figure dragged among the twenty: every move draws it afresh.
void BM_ChartWindowFigureDrag(benchmark::State& state) {
  Chart chart;
  const auto main = chart.window.FindPanel("Main", 0);
  const auto figures = AddFigures(chart, main);
  const DrawingObjectPtr line = figures[0];
  const PointF a = line->DataToScreen(line->GetValuePoints()[0]);
  const PointF b = line->DataToScreen(line->GetValuePoints()[1]);
  const PointF grip{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
  chart.window.OnMouseMove(grip.X, grip.Y, 0);
  chart.window.OnLeftDown(grip.X, grip.Y, kChartLeftButton);
  Clock::duration window{};
  int step = 0;
  for (auto _ : state) {
    const float d = static_cast<float>(1 + step++ % 200);
    const auto t0 = Clock::now();
    chart.window.OnMouseMove(grip.X + d, grip.Y + d / 4, kChartLeftButton);
    window += Clock::now() - t0;
  }
  Report(state, "drag", window, 2.0);
  state.counters["dragging"] = chart.window.GetMouseState().mode == ChartMouseState::kMoveObject;
}
BENCHMARK(BM_ChartWindowFigureDrag)->Unit(benchmark::kMillisecond);

void BM_ChartWindowWheelSteps(benchmark::State& state) {
  Chart chart;
  std::vector<const FormulaData*> outputs;
  for (const auto& pane : chart.window.GetPanels())
    for (const auto& o : pane->GetOutputs()) outputs.push_back(o.get());
  Clock::duration window{};
  int steps = 0;
  int first = 0;
  for (auto _ : state) {
    // From the first bar to the last in notches of 12 bars, then again.
    if (first + kVisible >= kBars) {
      state.PauseTiming();
      chart.window.SetVisibleRange(0, kVisible);
      first = 0;
      state.ResumeTiming();
    }
    const auto t0 = Clock::now();
    chart.window.OnMouseWheel(120);
    chart.window.DrawChart();
    window += Clock::now() - t0;
    int count = 0;
    chart.window.GetVisibleRange(first, count);
    ++steps;
  }
  // A recalculation would have replaced the outputs.
  int recalculated = 0;
  std::size_t k = 0;
  for (const auto& pane : chart.window.GetPanels())
    for (const auto& o : pane->GetOutputs()) recalculated += o.get() != outputs[k++];
  Report(state, "step", window, 8.0);
  state.counters["outputs_recalculated"] = recalculated;
}
BENCHMARK(BM_ChartWindowWheelSteps)->Unit(benchmark::kMillisecond);

// The window on the display: a live trade, then the paint the toolkit
// sends, up to the picture on the screen.
void BM_ChartWindowCtrlPaint(benchmark::State& state) {
  Chart chart;
  auto* top = new wxFrame(nullptr, wxID_ANY, "Chart", wxPoint(0, 0), wxDefaultSize);
  auto* ctrl = new ChartWindowCtrl(top, chart.window);
  top->SetClientSize(kWidth, kHeight);
  top->Show();
  for (int i = 0; i < 50 && chart.window.GetClientWidth() != kWidth; ++i) wxYield();
  if (chart.window.GetClientWidth() != kWidth) {
    state.SkipWithError("the window did not take its size on the display");
    top->Destroy();
    return;
  }
  ctrl->Refresh(false);
  ctrl->Update();
  // Each paint the toolkit sent, counted before the window's own handler.
  int paints = 0;
  Clock::time_point paintStart;
  ctrl->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
    ++paints;
    paintStart = Clock::now();
    event.Skip();
  });
  Clock::duration window{};
  int i = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    chart.Trade(++i);
    const auto traded = Clock::now();
    // The trade asked for a paint; the display's next frame brings it. The
    // wait for that frame is the display's, not the window's: what counts is
    // the trade and the paint itself.
    const int before = paints;
    while (paints == before && Clock::now() - t0 < std::chrono::seconds(1)) wxYield();
    const auto t1 = Clock::now();
    window += (traded - t0) + (paints != before ? t1 - paintStart : t1 - traded);
  }
  Report(state, "paint", window, 12.0);
  state.counters["paints_per_trade"] = static_cast<double>(paints) / static_cast<double>(i);
  top->Destroy();
  wxYield();
}
BENCHMARK(BM_ChartWindowCtrlPaint)->Unit(benchmark::kMillisecond);

}  // namespace

// The page's owner as the indicators panel is: a parameter written back
// recalculates the indicator's pane.
struct RecalculatingOwner : chart_panels::IndicatorPropertiesOwner {
  ChartWindow* window = nullptr;
  std::shared_ptr<FormulaPanel> pane;
  void OnFormulaParametersChanged(const chart_panels::FormulaPtr&) override {
    window->RecalculatePanel(pane);
  }
  void OnFormulaAttributesChanged(const chart_panels::FormulaPtr&) override {
    window->RecalculatePanel(pane);
  }
};

// Apart, so that an instruction count (callgrind) reads its cost.
[[gnu::noinline]] void EditAndRedraw(chart_panels::IndicatorProperties& page,
                                     chart_panels::PageItem& periods, int value, Chart& chart) {
  periods.number = value;
  page.OnItemChanged(periods);
  chart.window.DrawChart();
}
void BM_ChartWindowParameterEdit(benchmark::State& state) {
  Chart chart;
  const std::shared_ptr<FormulaPanel> main = chart.window.GetPanels().front();
  FormulaParam periods("N", FormulaParam::kInteger);
  periods.minimum = 1;
  periods.maximum = 250;
  periods.defaultValue = 13;
  auto average = compile_script_cstring("MAN : MA(CLOSE, N);", {periods});
  average->SetName("MA");
  main->AddFormula(average);
  chart.window.RecalculatePanel(main);
  chart.window.DrawChart();
  RecalculatingOwner owner;
  owner.window = &chart.window;
  owner.pane = main;
  chart_panels::IndicatorProperties page(owner);
  page.SetFormula(average, main);
  chart_panels::PageItem* n = page.Page().FindCategory("Parameters")->FindChild("N");
  if (!n) {
    state.SkipWithError("no N row");
    return;
  }
  Clock::duration window{};
  int i = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    EditAndRedraw(page, *n, 13 + (++i % 2), chart);
    window += Clock::now() - t0;
  }
  Report(state, "edit", window, 15.0);
}
BENCHMARK(BM_ChartWindowParameterEdit)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return qv::bench::RunWithToolkit(argc, argv, "chart_window_bench");
}
