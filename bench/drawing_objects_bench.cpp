// A chart pane with 200 straight-line drawings of the five line tools: the
// hit test of one mouse move (every figure's handles, then its line) against
// the yardstick of a plain loop of one point-to-segment distance per figure,
// and drawing them off-screen against the yardstick of the same number of
// plain canvas lines. Needs a display for the fonts: scripts/bench gives it
// a virtual one.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "bench/figure_bench_fixture.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/canvas/formula_axis_x.h"
#include "qv_orbisk/chart/canvas/formula_axis_y.h"
#include "qv_orbisk/chart/canvas/pane_geometry.h"

namespace {

constexpr int kFigures = 200;
constexpr int kBars = 800;

// A pane of 800 daily bars, values 0 to 100, with the figures at random
// places within its plot area.
struct Pane : qv::bench::FigurePane {
  std::vector<DrawingObjectPtr> figures;
  std::vector<std::pair<PointF, PointF>> segments;  // the yardstick's ends

  Pane() : FigurePane(kBars) {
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
  qv::bench::MeasureDrawing(state, pane, pane.figures, nullptr, pane.segments, "figures");
}
BENCHMARK(BM_DrawFigures)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return qv::bench::RunWithToolkit(argc, argv, "drawing_objects_bench");
}
