// One chart frame as the chart window paints it: 2,000 daily bars in three
// panes (candles with two averages, volume sticks with their average, MACD)
// drawn off-screen with the overlay of each pane (caption, crosshair and
// marks). The yardstick draws the least the frame must: the same candles,
// sticks and lines straight onto the canvas from precomputed pixels, one
// canvas call per shape as the pane drawing makes them, and (for scale) the
// same shapes gathered into one path per colour. The frame's budget is 16 ms. Needs a display for the fonts: scripts/bench
// gives it a virtual one.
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
#include <memory>
#include <vector>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/chart/data/common_data_provider.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBars = 2000;
const wxSize kFrame{1260, 720};

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Daily bars of a swinging price, Monday to Friday, in the chart's provider.
std::shared_ptr<DataProvider> Bars() {
  std::vector<BarRecord> bars;
  double price = 50;
  for (double day = 40000; static_cast<int>(bars.size()) < kBars; day += 1) {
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

std::shared_ptr<ScriptFormula> Script(const std::string& name, const std::string& text) {
  auto formula = compile_script_cstring(text, {});
  formula->SetName(name);
  return formula;
}

struct Frame {
  std::shared_ptr<ChartTheme> theme = std::make_shared<ChartTheme>();
  std::shared_ptr<DataProvider> provider = Bars();
  std::vector<std::shared_ptr<FormulaPanel>> panes;
  FormulaPanel::ExternalCounts counts;

  Frame() {
    theme->InitFromName("WhiteGreen");
    auto pane = [&](const char* name, float top, float height,
                    std::vector<std::shared_ptr<Formula>> formulas) {
      auto p = std::make_shared<FormulaPanel>(name, 0, theme);
      for (auto& f : formulas) p->AddFormula(f);
      p->Calculate(provider, counts);
      p->SetTimeLabels(top + height >= static_cast<float>(kFrame.y));
      p->SetRect(0, top, static_cast<float>(kFrame.x), height);
      p->SetVisibleRange(0, kBars);
      panes.push_back(p);
    };
    pane("Main", 0, 420,
         {Script("MAIN", "MAIN : STOCK;"), Script("MA", "MA1 : MA(CLOSE, 10);"),
          Script("MA", "MA2 : MA(CLOSE, 50);")});
    pane("Ind_VOL", 420, 140, {Script("VOL", "VOLUME : VOL, VOLSTICK; MAVOL : MA(VOL, 10);")});
    pane("Ind_MACD", 560, 160,
         {Script("MACD", "DIF : EMA(CLOSE, 12) - EMA(CLOSE, 26); DEA : EMA(DIF, 9); "
                         "MACD : (DIF - DEA) * 2, COLORSTICK;")});
  }

  void Draw(kit::Canvas& canvas) {
    PanePainter painter(canvas, theme);
    for (auto& p : panes) p->Draw(painter);
    const float x = panes[0]->IndexToX(kBars / 2);
    for (auto& p : panes)
      p->DrawOverlay(painter, {x, p->GetPlotRect().Y + 40}, kInvalidScreenPoint, 0);
  }
};

// The candles, sticks and lines of the frame as bare canvas calls.
struct Yardstick {
  std::vector<wxRect> bodies, sticks;
  std::vector<std::pair<wxPoint, wxPoint>> wicks;
  std::vector<std::vector<wxPoint>> lines;

  explicit Yardstick(const Frame& frame) {
    const FormulaPanel& main = *frame.panes[0];
    const auto& outputs = main.GetOutputs();
    const FormulaData& price = *outputs[0];
    const auto& opens = price.attributeSeries.at(FormulaData::kOpenSeries);
    const auto& highs = price.attributeSeries.at(FormulaData::kHighSeries);
    const auto& lows = price.attributeSeries.at(FormulaData::kLowSeries);
    auto y = [&](const FormulaPanel& p, double v) { return to_pixel(p.AxisY().ValueToY(v)); };
    for (int i = 0; i < kBars; ++i) {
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
        for (int i = 0; i < kBars; ++i) {
          const double v = o->values[static_cast<std::size_t>(i)];
          if (std::isnan(v)) continue;
          const wxPoint p{to_pixel(pane->IndexToX(i)), y(*pane, v)};
          if (sticks)
            this->sticks.push_back({p.x, std::min(p.y, zero), 1, std::abs(zero - p.y) + 1});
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
    canvas.SetBrush(*wxGREEN);
    for (const wxRect& r : bodies) canvas.Rectangle(r);
    for (const wxRect& r : sticks) canvas.Rectangle(r);
    canvas.SetPen(*wxBLUE);
    for (const auto& line : lines) canvas.Polyline(line);
  }

  // The same shapes gathered into one path per pen and brush.
  void DrawBatched(kit::Canvas& canvas) const {
    wxGraphicsContext& gc = canvas.Context();
    wxGraphicsPath wickPath = gc.CreatePath();
    for (const auto& [from, to] : wicks) {
      wickPath.MoveToPoint(from.x, from.y);
      wickPath.AddLineToPoint(to.x, to.y);
    }
    gc.SetPen(*wxBLACK_PEN);
    gc.StrokePath(wickPath);
    wxGraphicsPath boxes = gc.CreatePath();
    for (const wxRect& r : bodies) boxes.AddRectangle(r.x, r.y, r.width, r.height);
    for (const wxRect& r : sticks) boxes.AddRectangle(r.x, r.y, r.width, r.height);
    gc.SetBrush(*wxGREEN_BRUSH);
    gc.FillPath(boxes);
    gc.StrokePath(boxes);
    gc.SetPen(*wxBLUE_PEN);
    for (const auto& line : lines) canvas.Polyline(line);
  }
};

void BM_ChartFrame(benchmark::State& state) {
  Frame frame;
  const Yardstick bare(frame);
  kit::OffscreenImage image(kFrame, *wxWHITE);
  Clock::duration drawn{}, yardstick{}, batched{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    image.Draw([&](kit::Canvas& canvas) { frame.Draw(canvas); });
    const auto t1 = Clock::now();
    image.Draw([&](kit::Canvas& canvas) { bare.Draw(canvas); });
    const auto t2 = Clock::now();
    image.Draw([&](kit::Canvas& canvas) { bare.DrawBatched(canvas); });
    const auto t3 = Clock::now();
    drawn += t1 - t0;
    yardstick += t2 - t1;
    batched += t3 - t2;
  }
  state.counters["batched_bare_ms"] =
      std::chrono::duration<double, std::milli>(batched).count() /
      static_cast<double>(state.iterations());
  const double iterations = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = std::chrono::duration<double, std::milli>(drawn).count() / iterations;
  state.counters["bare_ms"] =
      std::chrono::duration<double, std::milli>(yardstick).count() / iterations;
  state.counters["frame_vs_bare"] = std::chrono::duration<double>(drawn).count() /
                                    std::chrono::duration<double>(yardstick).count();
}
BENCHMARK(BM_ChartFrame)->Unit(benchmark::kMillisecond);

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
    // Writes the frame as a PNG to look at.
    wxImage::AddHandler(new wxPNGHandler);
    Frame frame;
    kit::OffscreenImage image(kFrame, *wxWHITE);
    image.Draw([&](kit::Canvas& canvas) { frame.Draw(canvas); });
    image.Image().SaveFile(argc > 2 ? argv[2] : "chart_frame.png", wxBITMAP_TYPE_PNG);
    wxEntryCleanup();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxEntryCleanup();
  return 0;
}
