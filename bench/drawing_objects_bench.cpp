// A chart pane with 200 straight-line drawings of the five line tools: the
// hit test of one mouse move (every figure's handles, then its line) against
// the yardstick of a plain loop of one point-to-segment distance per figure,
// and drawing them off-screen against the yardstick of the same number of
// plain canvas lines. Needs a display for the fonts: scripts/bench gives it
// a virtual one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "bench/figure_bench_fixture.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/figure_painter_kit.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/canvas/formula_axis_x.h"
#include "qv_orbisk/chart/canvas/formula_axis_y.h"
#include "qv_orbisk/chart/canvas/pane_geometry.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFigures = 200;
constexpr int kBars = 800;

// A pane of 800 daily bars, values 0 to 100, with the figures at random
// places within its plot area.
struct Pane {
  std::shared_ptr<ChartTheme> theme = std::make_shared<ChartTheme>();
  std::shared_ptr<PaneGeometry> geometry = std::make_shared<PaneGeometry>(theme);
  RectF plot;
  std::vector<DrawingObjectPtr> figures;
  std::vector<std::pair<PointF, PointF>> segments;  // the yardstick's ends

  Pane() {
    geometry->AxisX().SetData(qv::bench::DailyBars(kBars), {DAY, 1});
    geometry->SetRect(0, 0, 1260, 600);
    geometry->SetOutputs({}, kBars);
    geometry->SetVisibleRange(0, kBars);
    geometry->AxisY().SetRange(0, 100);
    plot = geometry->GetPlotRect();
    const auto& translator = geometry;
    const char* keys[] = {"Line", "LineSegment", "ArrowLine", "HorizontalLine", "VerticalLine"};
    std::mt19937 random(200);
    std::uniform_real_distribution<float> x(plot.X, plot.GetRight()), y(plot.Y, plot.GetBottom());
    for (int i = 0; i < kFigures; ++i) {
      DrawingObjectPtr figure = create_drawing_object(keys[i % 5]);
      figure->SetScreenTranslator(translator);
      figure->SetFont(theme->GetFont(ChartTheme::kRegularFont));
      for (int p = 0; p < figure->GetPointCount(); ++p) {
        figure->MovePoint(p, x(random), y(random), true, nullptr);
      }
      const PointF a = figure->DataToScreen(figure->GetValuePoints().front());
      const PointF b = figure->DataToScreen(figure->GetValuePoints().back());
      segments.emplace_back(a, b);
      figures.push_back(std::move(figure));
    }
  }
};

// One mouse move: the handles of every figure, then the figure itself, as
// the canvas asks them when nothing is under the pointer.
void BM_HitTestMouseMove(benchmark::State& state) {
  Pane pane;
  qv::bench::MeasureMouseMoves(state, pane.plot, pane.figures, pane.segments, 7);
}
BENCHMARK(BM_HitTestMouseMove)->Unit(benchmark::kMicrosecond);

// Drawing the 200 figures off-screen, and in the same run 200 plain lines
// between the same points on the same canvas.
void BM_DrawFigures(benchmark::State& state) {
  Pane pane;
  kit::OffscreenImage image({1260, 600}, *wxWHITE);
  Clock::duration figures{}, lines{};
  for (auto _ : state) {
    image.Draw([&](kit::Canvas& canvas) {
      const auto t0 = Clock::now();
      KitFigurePainter painter(canvas);
      for (const auto& figure : pane.figures) figure->Draw(painter, pane.plot, false, nullptr, 0, kBars);
      const auto t1 = Clock::now();
      canvas.SetPen(*wxBLUE, 1);
      for (const auto& [a, b] : pane.segments) canvas.Line(to_pixel(a), to_pixel(b));
      const auto t2 = Clock::now();
      figures += t1 - t0;
      lines += t2 - t1;
    });
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["figures_ms"] =
      std::chrono::duration<double, std::milli>(figures).count() / iterations;
  state.counters["lines_ms"] = std::chrono::duration<double, std::milli>(lines).count() / iterations;
  state.counters["figures_vs_lines"] =
      std::chrono::duration<double>(figures).count() / std::chrono::duration<double>(lines).count();
}
BENCHMARK(BM_DrawFigures)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return qv::bench::RunWithToolkit(argc, argv, "drawing_objects_bench");
}
