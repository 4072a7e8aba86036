// A chart pane with 50 Fibonacci drawings of the eight tools (circles, arcs,
// retracements, projections, fans and the three time tools): drawing them
// off-screen against the yardstick of as many plain canvas lines as the
// figures stroke, and the hit test of one mouse move against a plain loop of
// one point-to-segment distance per stroke. Needs a display for the fonts:
// scripts/bench gives it a virtual one.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "bench/figure_bench_fixture.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/pane_geometry.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/formula/data_provider.h"

namespace {

constexpr int kFigures = 50;
constexpr int kBars = 800;

// The bars the time tools count on: closes and times.
class Bars : public DataProvider {
 public:
  Bars() : times_(qv::bench::DailyBars(kBars)), closes_(times_.size(), 50.0) {}
  std::vector<double> GetSeries(int field) override {
    const std::vector<double>* held = FindSeries(field);
    return held ? *held : std::vector<double>{};
  }
  const std::vector<double>* FindSeries(int field) override {
    if (field == kBarTime) return &times_;
    if (field == kClose) return &closes_;
    return nullptr;
  }
  std::string GetText(int) override { return {}; }

 private:
  std::vector<double> times_, closes_;
};

// Counts the strokes a drawing makes, for the yardstick.
class StrokeCounter : public FigurePainter {
 public:
  void DrawLine(const FigurePen&, PointF from, PointF to) override { lines.emplace_back(from, to); }
  void DrawEllipse(const FigurePen&, const RectF& r) override {
    lines.emplace_back(PointF{r.X, r.Y}, PointF{r.GetRight(), r.GetBottom()});
  }
  void DrawArc(const FigurePen&, const RectF& r, float, float) override {
    lines.emplace_back(PointF{r.X, r.Y}, PointF{r.GetRight(), r.GetBottom()});
  }
  SizeF MeasureText(const std::string&, const ChartFontPtr&) override { return {40, 12}; }
  void DrawText(const std::string&, PointF, std::uint32_t, const ChartFontPtr&) override {}
  std::vector<std::pair<PointF, PointF>> lines;
};

// A pane of 800 daily bars, values 0 to 100, with the figures at random
// places within its plot area.
struct Pane : qv::bench::FigurePane {
  std::shared_ptr<Bars> bars = std::make_shared<Bars>();
  std::vector<DrawingObjectPtr> figures;
  std::vector<std::pair<PointF, PointF>> strokes;  // the yardstick's lines

  Pane() : FigurePane(kBars) {
    const char* keys[] = {"FiboCircle", "FiboArc",      "FiboRetracement", "FiboProjection",
                          "FiboFan",    "FiboTimeZone", "FiboTimeExt",     "FiboTimeProjection"};
    std::mt19937 random(50);
    std::uniform_real_distribution<float> x(plot.X, plot.GetRight()), y(plot.Y, plot.GetBottom());
    std::uniform_real_distribution<float> near(-120, 120);
    StrokeCounter counter;
    for (int i = 0; i < kFigures; ++i) {
      DrawingObjectPtr figure = create_drawing_object(keys[i % 8]);
      figure->SetScreenTranslator(geometry);
      figure->SetFont(theme->GetFont(ChartTheme::kRegularFont));
      const PointF first{x(random), y(random)};
      for (int p = 0; p < figure->GetPointCount(); ++p) {
        figure->MovePoint(p, first.X + (p ? near(random) : 0), first.Y + (p ? near(random) : 0),
                          true, bars);
      }
      figure->Draw(counter, plot, false, bars, 0, kBars);
      figures.push_back(std::move(figure));
    }
    strokes = counter.lines;
  }
};

void BM_DrawFibonacciTools(benchmark::State& state) {
  Pane pane;
  state.counters["strokes"] = static_cast<double>(pane.strokes.size());
  qv::bench::MeasureDrawing(state, pane, pane.figures, pane.bars, pane.strokes, "figures");
}
BENCHMARK(BM_DrawFibonacciTools)->Unit(benchmark::kMillisecond);

// One mouse move: the handles of every figure, then the figure itself.
void BM_HitTestFibonacciTools(benchmark::State& state) {
  Pane pane;
  qv::bench::MeasureMouseMoves(state, pane.plot, pane.figures, pane.strokes, 7);
}
BENCHMARK(BM_HitTestFibonacciTools)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return qv::bench::RunWithToolkit(argc, argv, "fibonacci_tools_bench");
}
