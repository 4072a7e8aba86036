// One chart frame as the chart window paints it: 2,000, 10,000 and 100,000
// daily bars in three panes (price bars with two averages, volume sticks
// with their average, MACD) drawn off-screen with the overlay of each pane
// (caption, crosshair and marks). The frame's budget is 6 ms up to 10,000
// bars, so that a loaded machine stays inside a frame, and 16 ms at
// 100,000; frame_vs_budget prints the frame against it.
// Past about 1,300 bars several bars share a pixel column, and the frame
// draws each column once (every_bar_ms: the frame with every bar drawn).
// The yardstick draws the least the frame must: the same wicks, bodies,
// sticks and smoothed lines straight onto the canvas from precomputed
// pixels, one canvas call per shape; beside it the same shapes through the
// canvas's batch calls, and the smoothed lines alone, which no batching
// makes cheaper. Needs a display for the fonts: scripts/bench gives it a
// virtual one.
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/chart_script_fixture.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/chart/canvas/pane_draw.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/chart/data/common_data_provider.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

using bench::Script;

using Clock = std::chrono::steady_clock;

constexpr int kBars = 2000;  // the frame of the parts and the saved picture
const wxSize kFrame{1260, 720};

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// The milliseconds a duration summed over the benchmark's iterations took
// in each.
double MillisecondsEach(Clock::duration total, const benchmark::State& state) {
  return std::chrono::duration<double, std::milli>(total).count() /
         static_cast<double>(state.iterations());
}

// The processor time this thread has used: on a shared machine the frame's
// wall time also counts the time other programs held the processor.
std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Daily bars of a swinging price, Monday to Friday, in the chart's provider.
std::shared_ptr<DataProvider> Bars(int count) {
  std::vector<BarRecord> bars;
  double price = 50;
  for (double day = 40000; static_cast<int>(bars.size()) < count; day += 1) {
    const int weekday = static_cast<int>(std::fmod(day, 7));  // 0 Saturday
    if (weekday == 0 || weekday == 1) continue;
    const int i = static_cast<int>(bars.size());
    const double open = price;
    price += std::sin(i * 0.07) * 0.8 + std::cos(i * 0.31) * 0.5;
    BarRecord bar;
    bar.time = day;
    bar.open = open;
    bar.close = price;
    bar.high = std::max(open, price) + 0.6;
    bar.low = std::min(open, price) - 0.6;
    bar.volume = 1000 + (i * 37) % 900;
    bars.push_back(bar);
  }
  auto provider = make_common_data_provider(nullptr, "BENCH.SI");
  provider->AddBaseBars({DAY, 1}, bars);
  provider->SetDataCycle({DAY, 1});
  return provider;
}

struct Frame {
  int bars;
  std::shared_ptr<ChartTheme> theme = std::make_shared<ChartTheme>();
  std::shared_ptr<DataProvider> provider = Bars(bars);
  std::vector<std::shared_ptr<FormulaPanel>> panes;
  FormulaPanel::ExternalCounts counts;

  explicit Frame(int count = kBars) : bars(count) {
    theme->InitFromName("WhiteGreen");
    auto pane = [&](const char* name, float top, float height,
                    std::vector<std::shared_ptr<Formula>> formulas) {
      auto p = std::make_shared<FormulaPanel>(name, 0, theme);
      for (auto& f : formulas) p->AddFormula(f);
      p->Calculate(provider, counts);
      p->SetTimeLabels(top + height >= static_cast<float>(kFrame.y));
      p->SetRect(0, top, static_cast<float>(kFrame.x), height);
      p->SetVisibleRange(0, bars);
      panes.push_back(p);
    };
    pane("Main", 0, 420,
         {Script("MAIN", "MAIN : STOCK;"), Script("MA", "MA1 : MA(CLOSE, 10);"),
          Script("MA", "MA2 : MA(CLOSE, 50);")});
    pane("Ind_VOL", 420, 140, {Script("VOL", "VOLUME : VOL, VOLSTICK; MAVOL : MA(VOL, 10);")});
    pane("Ind_MACD", 560, 160,
         {Script("MACD",
                 "DIF : EMA(CLOSE, 12) - EMA(CLOSE, 26); DEA : EMA(DIF, 9); "
                 "MACD : (DIF - DEA) * 2, COLORSTICK;")});
  }

  // With `every_bar` each bar is drawn even where many share a pixel column.
  void Draw(kit::Canvas& canvas, bool every_bar = false) {
    PanePainter painter(canvas, theme);
    painter.SetDrawEveryBar(every_bar);
    for (auto& p : panes) p->Draw(painter);
    const float x = panes[0]->IndexToX(bars / 2);
    for (auto& p : panes)
      p->DrawOverlay(painter, {x, p->GetPlotRect().Y + 40}, kInvalidScreenPoint, 0);
  }
};

// The candles, sticks and lines of the frame as bare canvas calls.
struct Yardstick {
  std::vector<wxRect> bodies;
  std::vector<kit::Canvas::Segment> wicks, sticks;
  std::vector<std::vector<wxPoint>> lines;

  explicit Yardstick(const Frame& frame) {
    const FormulaPanel& main = *frame.panes[0];
    const auto& outputs = main.GetOutputs();
    const FormulaData& price = *outputs[0];
    const auto& opens = price.attributeSeries.at(FormulaData::kOpenSeries);
    const auto& highs = price.attributeSeries.at(FormulaData::kHighSeries);
    const auto& lows = price.attributeSeries.at(FormulaData::kLowSeries);
    auto y = [&](const FormulaPanel& p, double v) { return to_pixel(p.AxisY().ValueToY(v)); };
    for (int i = 0; i < frame.bars; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const int x = to_pixel(main.IndexToX(i));
      const int top = y(main, std::max(opens[k], price.values[k]));
      const int bottom = y(main, std::min(opens[k], price.values[k]));
      bodies.push_back({x, top, 1, std::max(1, bottom - top)});
      wicks.push_back({{x, y(main, highs[k])}, {x, y(main, lows[k])}});
    }
    for (const auto& pane : frame.panes) {
      for (const auto& o : pane->GetOutputs()) {
        if (o->drawKind == kDrawStock) continue;
        const bool sticks = o->drawKind == kDrawVolStick || o->drawKind == kDrawColorStick;
        std::vector<wxPoint> line;
        const int zero = y(*pane, 0);
        for (int i = 0; i < frame.bars; ++i) {
          const double v = o->values[static_cast<std::size_t>(i)];
          if (std::isnan(v)) continue;
          const wxPoint p{to_pixel(pane->IndexToX(i)), y(*pane, v)};
          if (sticks)
            this->sticks.push_back({p, {p.x, zero}});
          else
            line.push_back(p);
        }
        if (!line.empty()) lines.push_back(line);
      }
    }
  }

  void Draw(kit::Canvas& canvas) const {
    canvas.SetPen(*wxBLACK);
    for (const auto& [from, to] : wicks) canvas.Line(from, to);
    for (const wxRect& r : bodies) canvas.FillRect(r, *wxGREEN);
    for (const auto& [from, to] : sticks) canvas.Line(from, to);
    DrawLines(canvas);
  }

  // The same shapes through the canvas's batch calls.
  void DrawBatched(kit::Canvas& canvas) const {
    canvas.SetPen(*wxBLACK);
    canvas.Lines(wicks);
    canvas.FillRects(bodies, *wxGREEN);
    canvas.Lines(sticks);
    DrawLines(canvas);
  }

  // The averages and MACD lines smoothed, as their outputs ask.
  void DrawLines(kit::Canvas& canvas) const {
    canvas.SetSmoothing(kit::Canvas::Smoothing::AntiAlias);
    canvas.SetPen(*wxBLUE);
    for (const auto& line : lines) canvas.Polyline(line);
    canvas.SetSmoothing(kit::Canvas::Smoothing::HighSpeed);
  }
};

// A few frames before the timing: the first ones load the fonts' glyphs and
// grow the drawing layer's buffers, which a chart window does once.
void WarmUp(kit::OffscreenImage& image, Frame& frame) {
  for (int i = 0; i < 3; ++i) image.Draw([&](kit::Canvas& canvas) { frame.Draw(canvas); });
}

void BM_ChartFrame(benchmark::State& state) {
  Frame frame(static_cast<int>(state.range(0)));
  const Yardstick bare(frame);
  kit::OffscreenImage image(kFrame, *wxWHITE);
  Clock::duration drawn{}, yardstick{}, batched{}, lines{}, every{};
  std::chrono::nanoseconds drawnCpu{};
  WarmUp(image, frame);
  for (auto _ : state) {
    const auto c0 = ThreadCpuTime();
    const auto t0 = Clock::now();
    image.Draw([&](kit::Canvas& canvas) { frame.Draw(canvas); });
    const auto t1 = Clock::now();
    drawnCpu += ThreadCpuTime() - c0;
    image.Draw([&](kit::Canvas& canvas) { bare.Draw(canvas); });
    const auto t2 = Clock::now();
    image.Draw([&](kit::Canvas& canvas) { bare.DrawBatched(canvas); });
    const auto t3 = Clock::now();
    image.Draw([&](kit::Canvas& canvas) { bare.DrawLines(canvas); });
    const auto t4 = Clock::now();
    image.Draw([&](kit::Canvas& canvas) { frame.Draw(canvas, true); });
    every += Clock::now() - t4;
    drawn += t1 - t0;
    yardstick += t2 - t1;
    batched += t3 - t2;
    lines += t4 - t3;
  }
  auto ms = [&](Clock::duration d) { return MillisecondsEach(d, state); };
  state.counters["frame_ms"] = ms(drawn);
  state.counters["frame_cpu_ms"] = ms(std::chrono::duration_cast<Clock::duration>(drawnCpu));
  state.counters["bare_ms"] = ms(yardstick);
  state.counters["batched_bare_ms"] = ms(batched);
  state.counters["smoothed_lines_ms"] = ms(lines);
  state.counters["every_bar_ms"] = ms(every);
  state.counters["frame_vs_bare"] = std::chrono::duration<double>(drawn).count() /
                                    std::chrono::duration<double>(yardstick).count();
  const double budget = frame.bars <= 10000 ? 6.0 : 16.0;  // milliseconds
  state.counters["frame_vs_budget"] = ms(drawn) / budget;
}
BENCHMARK(BM_ChartFrame)->Unit(benchmark::kMillisecond)->Arg(kBars)->Arg(10000)->Arg(100000);

// The frame's parts, each drawn alone, to show where its time goes: the close
// boxes, axes and value markers; each pane's outputs; the overlays.
void BM_ChartFrameParts(benchmark::State& state) {
  Frame frame(static_cast<int>(state.range(0)));
  kit::OffscreenImage image(kFrame, *wxWHITE);
  Clock::duration axes{}, overlays{};
  std::vector<Clock::duration> outputs(frame.panes.size());
  const float x = frame.panes[0]->IndexToX(frame.bars / 2);
  WarmUp(image, frame);
  for (auto _ : state) {
    image.Draw([&](kit::Canvas& canvas) {
      PanePainter painter(canvas, frame.theme);
      auto t = Clock::now();
      for (auto& p : frame.panes) {
        p->DrawCloseBox(painter);
        const auto boxes = p->PlaceValueMarkers(painter);
        p->AxisX().Draw(painter, p->GetPlotRect());
        p->AxisY().Draw(painter, p->GetPlotRect(), boxes);
        p->AxisY().DrawPlacedBoxes(painter, boxes);
      }
      axes += Clock::now() - t;
      for (std::size_t i = 0; i < frame.panes.size(); ++i) {
        t = Clock::now();
        draw_pane_outputs(painter, *frame.panes[i]);
        outputs[i] += Clock::now() - t;
      }
      t = Clock::now();
      for (auto& p : frame.panes)
        p->DrawOverlay(painter, {x, p->GetPlotRect().Y + 40}, kInvalidScreenPoint, 0);
      overlays += Clock::now() - t;
    });
  }
  auto ms = [&](Clock::duration d) { return MillisecondsEach(d, state); };
  state.counters["axes_ms"] = ms(axes);
  state.counters["price_ms"] = ms(outputs[0]);
  state.counters["volume_ms"] = ms(outputs[1]);
  state.counters["macd_ms"] = ms(outputs[2]);
  state.counters["overlay_ms"] = ms(overlays);
}
BENCHMARK(BM_ChartFrameParts)->Unit(benchmark::kMillisecond)->Arg(kBars)->Arg(10000)->Arg(100000);

// The calculation of the three panes the frame shows, for scale.
void BM_ChartFrameCalculation(benchmark::State& state) {
  Frame frame;
  for (auto _ : state) {
    frame.counts.clear();
    for (auto& p : frame.panes) p->Calculate(frame.provider, frame.counts);
  }
}
BENCHMARK(BM_ChartFrameCalculation)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "chart_frame_bench: wxWidgets could not start (is DISPLAY set?)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  // Messages go to the terminal: no dialog may wait for a click.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  if (argc > 1 && std::string(argv[1]) == "--save-frame") {
    // Writes the frame as a PNG to look at (of 2,000 bars, or as many as
    // the third argument says).
    wxImage::AddHandler(new wxPNGHandler);
    Frame frame(argc > 3 ? std::max(1, std::atoi(argv[3])) : kBars);
    kit::OffscreenImage image(kFrame, *wxWHITE);
    image.Draw([&](kit::Canvas& canvas) { frame.Draw(canvas); });
    image.Image().SaveFile(argc > 2 ? argv[2] : "chart_frame.png", wxBITMAP_TYPE_PNG);
    wxEntryCleanup();
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--draw-frames") {
    // Draws the frame of that many bars (second argument) as often as the
    // third says after the warm-up, and nothing else: two counts of a
    // profiler's instructions, at 1 and 11 frames say, give one frame's
    // exactly, where the timings of a shared machine wander.
    Frame frame(argc > 2 ? std::max(1, std::atoi(argv[2])) : kBars);
    kit::OffscreenImage image(kFrame, *wxWHITE);
    WarmUp(image, frame);
    const int frames = argc > 3 ? std::max(0, std::atoi(argv[3])) : 1;
    for (int i = 0; i < frames; ++i) image.Draw([&](kit::Canvas& canvas) { frame.Draw(canvas); });
    wxEntryCleanup();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxEntryCleanup();
  return 0;
}
