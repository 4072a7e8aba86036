// A chart pane with 50 Fibonacci drawings of the eight tools (circles, arcs,
// retracements, projections, fans and the three time tools): drawing them
// off-screen against the yardstick of as many plain canvas lines as the
// figures stroke, and the hit test of one mouse move against a plain loop of
// one point-to-segment distance per stroke. Needs a display for the fonts:
// scripts/bench gives it a virtual one.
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
#include "qv_orbisk/chart/canvas/pane_geometry.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/formula/data_provider.h"

namespace {

using Clock = std::chrono::steady_clock;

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
struct Pane {
  std::shared_ptr<ChartTheme> theme = std::make_shared<ChartTheme>();
  std::shared_ptr<PaneGeometry> geometry = std::make_shared<PaneGeometry>(theme);
  std::shared_ptr<Bars> bars = std::make_shared<Bars>();
  RectF plot;
  std::vector<DrawingObjectPtr> figures;
  std::vector<std::pair<PointF, PointF>> strokes;  // the yardstick's lines

  Pane() {
    geometry->AxisX().SetData(qv::bench::DailyBars(kBars), {DAY, 1});
    geometry->SetRect(0, 0, 1260, 600);
    geometry->SetOutputs({}, kBars);
    geometry->SetVisibleRange(0, kBars);
    geometry->AxisY().SetRange(0, 100);
    plot = geometry->GetPlotRect();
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
  kit::OffscreenImage image({1260, 600}, *wxWHITE);
  Clock::duration figures{}, lines{};
  for (auto _ : state) {
    image.Draw([&](kit::Canvas& canvas) {
      const auto t0 = Clock::now();
      KitFigurePainter painter(canvas);
      for (const auto& figure : pane.figures) {
        figure->Draw(painter, pane.plot, false, pane.bars, 0, kBars);
      }
      const auto t1 = Clock::now();
      canvas.SetPen(*wxBLUE, 1);
      for (const auto& [a, b] : pane.strokes) canvas.Line(to_pixel(a), to_pixel(b));
      const auto t2 = Clock::now();
      figures += t1 - t0;
      lines += t2 - t1;
    });
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["strokes"] = static_cast<double>(pane.strokes.size());
  state.counters["figures_ms"] =
      std::chrono::duration<double, std::milli>(figures).count() / iterations;
  state.counters["lines_ms"] =
      std::chrono::duration<double, std::milli>(lines).count() / iterations;
  state.counters["figures_vs_lines"] =
      std::chrono::duration<double>(figures).count() / std::chrono::duration<double>(lines).count();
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
