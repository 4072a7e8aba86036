// A chart's candlestick-pattern marks over 2,000 daily bars of varied
// candles (gaps, long and short bodies), the 22 default patterns.
// Budgets: their calculation after a recalculation at most 20 ms; drawing
// the labels of 300 visible bars and the frame of the pattern under the
// pointer into an off-screen picture at most 2 ms; one mouse move's hit test
// at most 20 µs. Yardsticks: a plain loop drawing the same label texts at
// the same places; a plain loop over the drawn labels' rectangles. The
// calculation has none: each pattern is a script of the indicator
// catalogue, and the plainest way to the same marks is to run those 22
// scripts; a loop testing each bar's body against its range once per
// pattern does a small part of one. `*_vs_budget` and `*_vs_yardstick` print
// the ratios. Needs a display for the fonts (scripts/bench gives it a virtual
// one) and runs from the checkout, where it reads the built-in indicator
// catalogue.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "bench/chart_script_fixture.h"
#include "kit/timer_service.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/chart/data/common_data_provider.h"
#include "qv_orbisk/chart/marks/candle_stick_pattern_manager.h"
#include "qv_orbisk/chart/window/chart_window.h"
#include "qv_orbisk/formula/formula_library.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBars = 2000;
constexpr int kVisible = 300;
constexpr int kWidth = 1200, kHeight = 500;
constexpr int kPatterns = 22;

// Candles of a random walk with gaps, so that the patterns find bars.
std::shared_ptr<CommonDataProvider> VariedBars() {
  std::vector<BarRecord> bars;
  std::uint32_t seed = 90;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) - 0.5;  // -0.5 .. 0.5
  };
  double close = 50;
  for (int i = 0; i < kBars; ++i) {
    BarRecord bar;
    bar.time = 40000.0 + i;
    bar.open = close * (1 + 0.02 * next());
    close = bar.open * (1 + 0.06 * next() + 0.01 * std::sin(i / 15.0));
    bar.close = close;
    bar.high = std::max(bar.open, close) * (1 + 0.02 * (next() + 0.5));
    bar.low = std::min(bar.open, close) * (1 - 0.02 * (next() + 0.5));
    bar.volume = 1000;
    bars.push_back(bar);
  }
  auto provider = make_common_data_provider(nullptr, "BENCH.SI");
  provider->AddBaseBars({DAY, 1}, bars);
  provider->SetDataCycle({DAY, 1});
  return provider;
}

bool LoadCatalogue() {
  std::ifstream file("orbisk_res/content/text/10075.xml");
  std::ostringstream text;
  text << file.rdbuf();
  FormulaLibrary::instance().ReadNamespaces(text.str());
  return CandleStickPatternManager::GetDefaultPatterns().size() == kPatterns;
}

struct Charted {
  std::shared_ptr<kit::TimerService> timers =
      std::make_shared<kit::TimerService>(nullptr, kit::TimerService::ClockKind::Manual);
  bench::LastBarsFrame frame{kVisible};
  bench::CountingHost host;
  ChartWindow window;
  std::shared_ptr<CommonDataProvider> provider = VariedBars();
  std::shared_ptr<ChartTheme> theme;
  CandleStickPatternManager marks;
  std::shared_ptr<FormulaPanel> main;
  bool loaded = LoadCatalogue();

  Charted() {
    window.SetTimerService(timers);
    window.SetFrameHooks(&frame);
    window.SetHost(&host);
    theme = ChartThemeDatabase::instance().load_chart_theme("WhiteGreen");
    window.SetTheme(theme);
    window.OnCreate(kWidth, kHeight);
    main = make_formula_panel("Main", 0);
    main->AddFormula(bench::Script("MAIN", "MAIN : STOCK;"));
    window.AddPanel(main);
    window.SetDataProvider(provider);
    window.Paint();
    marks.Calculate(provider);
  }
  void Draw(kit::Canvas& canvas) {
    PanePainter painter(canvas, theme);
    marks.DrawMarks(painter, *theme, *main);
    marks.DrawHighlight(painter, *theme, *main);
  }
  std::size_t MarkCount() const {
    std::size_t n = 0;
    for (const PatternColumn& c : marks.Columns()) n += c.marks.size();
    return n;
  }
  // Points at the middle of the first label, so that a pattern is framed.
  void PointAtALabel() {
    for (const PatternColumn& c : marks.Columns())
      for (const PatternObj& m : c.marks) {
        marks.HitTest({m.rect.X + m.rect.Width / 2, m.rect.Y + m.rect.Height / 2});
        return;
      }
  }
};

double Per(Clock::duration d, benchmark::State& state, double unit) {
  return std::chrono::duration<double>(d).count() * unit / static_cast<double>(state.iterations());
}

void BM_PatternsCalculate(benchmark::State& state) {
  Charted c;
  if (!c.loaded) {
    state.SkipWithError("the catalogue with the 22 default patterns was not read");
    return;
  }
  Clock::duration calculate{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    c.marks.Calculate(c.provider);
    calculate += Clock::now() - t0;
  }
  if (c.marks.Outputs().size() < kPatterns) state.SkipWithError("not every pattern ran");
  const double ms = Per(calculate, state, 1e3);
  state.counters["calculate_ms"] = ms;
  state.counters["calculate_vs_budget"] = ms / 20.0;
}
BENCHMARK(BM_PatternsCalculate)->Unit(benchmark::kMillisecond);

void BM_PatternsDraw(benchmark::State& state) {
  Charted c;
  kit::OffscreenImage image(wxSize(kWidth, kHeight), *wxWHITE);
  image.Draw([&](kit::Canvas& canvas) { c.Draw(canvas); });
  c.PointAtALabel();
  if (!c.marks.HitMark()) {
    state.SkipWithError("no pattern marked in the visible bars");
    return;
  }
  struct Label {
    std::string text;
    int x, y;
  };
  std::vector<Label> labels;
  for (const PatternColumn& col : c.marks.Columns())
    for (const PatternObj& m : col.marks)
      labels.push_back({m.name, static_cast<int>(m.rect.X), static_cast<int>(m.rect.Y)});
  Clock::duration draw{}, loop{};
  for (auto _ : state) {
    image.Draw([&](kit::Canvas& canvas) {
      const auto t0 = Clock::now();
      c.Draw(canvas);
      const auto t1 = Clock::now();
      canvas.SetFont(*c.theme->GetFont(0), *wxRED);
      for (const Label& l : labels) canvas.Text(l.text, l.x, l.y);
      const auto t2 = Clock::now();
      draw += t1 - t0;
      loop += t2 - t1;
    });
  }
  const double ms = Per(draw, state, 1e3), yardstick = Per(loop, state, 1e3);
  state.counters["marks"] = static_cast<double>(c.MarkCount());
  state.counters["draw_ms"] = ms;
  state.counters["text_loop_ms"] = yardstick;
  state.counters["draw_vs_budget"] = ms / 2.0;
  state.counters["draw_vs_yardstick"] = ms / yardstick;
}
BENCHMARK(BM_PatternsDraw)->Unit(benchmark::kMillisecond);

void BM_PatternsHitTest(benchmark::State& state) {
  Charted c;
  kit::OffscreenImage image(wxSize(kWidth, kHeight), *wxWHITE);
  image.Draw([&](kit::Canvas& canvas) { c.Draw(canvas); });
  std::vector<RectF> rects;
  for (const PatternColumn& col : c.marks.Columns())
    for (const PatternObj& m : col.marks) rects.push_back(m.rect);
  if (rects.empty()) {
    state.SkipWithError("no pattern marked in the visible bars");
    return;
  }
  // Points over the chart as the pointer crosses it, some on labels.
  std::vector<PointF> points;
  for (int i = 0; i < 64; ++i)
    points.push_back({static_cast<float>(40 + (i * 37) % (kWidth - 100)),
                      static_cast<float>(10 + (i * 53) % (kHeight - 20))});
  for (std::size_t i = 0; i < rects.size() && i < 16; ++i)
    points.push_back({rects[i].X + 1, rects[i].Y + 1});
  bench::TimeHitTest(
      state, points, rects, [&c](PointF p) { return c.marks.HitTest(p) != nullptr ? 1 : 0; }, 20.0);
}
BENCHMARK(BM_PatternsHitTest)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return qv::bench::RunWithToolkit(argc, argv, "pattern_marks_bench");
}
