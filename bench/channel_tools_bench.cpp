// The channel tools on a chart pane of 800 daily bars: one mouse move's hit
// test (handles, then the figure) of a parallel channel, a pitchfork and a
// Gann grid, each against the yardstick of a plain loop of one
// point-to-line distance per line the tool draws; and 50 such tools
// (channels, regression channels, fans, grids, pitchforks with bands) drawn
// off-screen against the yardstick of the same strokes as plain canvas
// lines. Needs a display for the fonts: scripts/bench gives it a virtual one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "bench/figure_bench_fixture.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/formula_axis_x.h"
#include "qv_orbisk/chart/canvas/formula_axis_y.h"
#include "qv_orbisk/chart/canvas/pane_geometry.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/formula/data_provider.h"

namespace {

constexpr int kBars = 800;

// Closes of a random walk, the regression channels' data.
class WalkProvider : public DataProvider {
 public:
  WalkProvider() {
    std::mt19937 random(11);
    std::normal_distribution<double> step(0, 0.8);
    double close = 50;
    for (int i = 0; i < kBars; ++i) {
      close = std::clamp(close + step(random), 5.0, 95.0);
      fields_[kClose].push_back(close);
      fields_[kHigh].push_back(close + 1);
      fields_[kLow].push_back(close - 1);
    }
  }
  std::vector<double> GetSeries(int field) override { return fields_[field]; }
  const std::vector<double>* FindSeries(int field) override { return &fields_[field]; }
  std::string GetText(int) override { return {}; }

 private:
  std::map<int, std::vector<double>> fields_;
};

// Records the strokes a figure draws, for the yardstick.
class StrokeRecorder : public FigurePainter {
 public:
  void DrawLine(const FigurePen&, PointF from, PointF to) override { lines.push_back({from, to}); }
  void DrawEllipse(const FigurePen&, const RectF&) override {}
  SizeF MeasureText(const std::string&, const ChartFontPtr&) override { return {}; }
  void DrawText(const std::string&, PointF, std::uint32_t, const ChartFontPtr&) override {}
  std::vector<std::pair<PointF, PointF>> lines;
};

struct Pane : qv::bench::FigurePane {
  std::shared_ptr<WalkProvider> bars = std::make_shared<WalkProvider>();

  Pane() : FigurePane(kBars) {}

  // A tool of the key with its points at random places of the plot, set
  // up as the chart sets it up, its levels and bands shown.
  DrawingObjectPtr Tool(const std::string& key, std::mt19937& random) const {
    std::uniform_real_distribution<float> x(plot.X, plot.GetRight()), y(plot.Y, plot.GetBottom());
    DrawingObjectPtr tool = create_drawing_object(key);
    tool->SetScreenTranslator(geometry);
    tool->SetFont(theme->GetFont(ChartTheme::kRegularFont));
    tool->SetProperty("Show Middle Line", 1);
    tool->SetProperty("Show Region", 1);
    tool->SetProperty("Ratios", std::vector<RatioLevel>{{0x00FFFFFF, 0.5f}, {0x00FFFFFF, 1}});
    for (int p = 0; p < tool->GetPointCount(); ++p) {
      tool->MovePoint(p, x(random), y(random), false, bars);
    }
    return tool;
  }
};

// One mouse move over one tool of the key, the yardstick one distance per
// line the tool draws.
void HitTestMouseMove(benchmark::State& state, const char* key) {
  Pane pane;
  std::mt19937 random(5);
  const DrawingObjectPtr tool = pane.Tool(key, random);
  StrokeRecorder drawn;
  tool->Draw(drawn, pane.plot, false, pane.bars, 0, kBars);
  state.counters["lines"] = static_cast<double>(drawn.lines.size());
  qv::bench::MeasureMouseMoves(state, pane.plot, {tool}, drawn.lines, random());
}
BENCHMARK_CAPTURE(HitTestMouseMove, ParallelLine, "ParallelLine")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(HitTestMouseMove, AndrewPitchFork, "AndrewPitchFork")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(HitTestMouseMove, GannGrid, "GannGrid")->Unit(benchmark::kMicrosecond);

// 50 tools of the five kinds drawn off-screen, then the strokes they drew
// as plain canvas lines on the same canvas.
void BM_Draw50Tools(benchmark::State& state) {
  Pane pane;
  std::mt19937 random(50);
  const char* keys[] = {"ParallelLine", "RegressionStdChannel", "GannFan", "GannGrid",
                        "AndrewPitchFork"};
  std::vector<DrawingObjectPtr> tools;
  StrokeRecorder drawn;
  for (int i = 0; i < 50; ++i) {
    tools.push_back(pane.Tool(keys[i % 5], random));
    tools.back()->Draw(drawn, pane.plot, false, pane.bars, 0, kBars);
  }
  state.counters["strokes"] = static_cast<double>(drawn.lines.size());
  qv::bench::MeasureDrawing(state, pane, tools, pane.bars, drawn.lines, "tools");
}
BENCHMARK(BM_Draw50Tools)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return qv::bench::RunWithToolkit(argc, argv, "channel_tools_bench"); }
