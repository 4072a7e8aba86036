// Drawing the outputs of one chart pane over 2,000 daily bars off-screen:
// candles and a line through the pane's draw styles, each against the
// yardstick of the same wicks, bodies and polyline drawn straight on the
// kit's canvas from precomputed pixels (the least the style must draw).
// Needs a display for the off-screen image: scripts/bench gives it a
// virtual one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/chart_bench_fixture.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/pane_draw.h"
#include "qv_orbisk/chart/canvas/pane_draw_styles.h"
#include "qv_orbisk/chart/canvas/pane_geometry.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/formula/formula_data.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBars = 2000;

// A random-walk price series with candles.
std::shared_ptr<FormulaData> Candles() {
  std::vector<double> open, high, low, close;
  // The steps come from sine and cosine, so every run draws the same series. A bar opens at the
  // close before it: the first goes from 50 to 50 + 0 + 0.4 = 50.4, and the second opens at 50.4.
  double price = 50;
  for (int i = 0; i < kBars; ++i) {
    const double o = price, c = price + std::sin(i * 0.7) * 1.5 + std::cos(i * 0.13) * 0.4;
    open.push_back(o);
    close.push_back(c);
    // Wicks reach 0.8 beyond the body at both ends; the first bar spans 49.2 to 51.2.
    high.push_back(std::max(o, c) + 0.8);
    low.push_back(std::min(o, c) - 0.8);
    price = c;
  }
  // The closes are the output's own values, while the other three prices travel as attribute
  // series. BM_Line reuses this output and changes only how it is drawn.
  auto output = std::make_shared<FormulaData>(close);
  output->drawKind = kDrawStock;
  output->visualAttribute.stockStyle = kStockCandle;
  output->attributeSeries[FormulaData::kOpenSeries] = open;
  output->attributeSeries[FormulaData::kHighSeries] = high;
  output->attributeSeries[FormulaData::kLowSeries] = low;
  return output;
}

// The theme must stay declared before the geometry, because members are initialised in that order
// and the geometry is built from it.
struct Pane {
  std::shared_ptr<ChartTheme> theme = std::make_shared<ChartTheme>();
  PaneGeometry geometry{theme};
  std::shared_ptr<FormulaData> output;
  explicit Pane(std::shared_ptr<FormulaData> drawn) : output(std::move(drawn)) {
    output->visualAttribute.color = OptionalColor(0xFF0000FF);
    geometry.AxisX().SetData(qv::bench::DailyBars(kBars), {DAY, 1});
    geometry.SetRect(0, 0, 1260, 600);
    geometry.SetOutputs({output}, kBars);
    // All 2,000 bars share a pane 1260 pixels wide, so a bar gets at most 0.63 of a pixel.
    geometry.SetVisibleRange(0, kBars);
  }
};

// Runs `styled` and `plain` in turn on the image and reports both and their
// ratio.
template <class Styled, class Plain>
void Compare(benchmark::State& state, Styled styled, Plain plain) {
  // Made once and as large as the pane's rectangle, so creating it is not part of either time.
  kit::OffscreenImage image({1260, 600}, *wxWHITE);
  Clock::duration a{}, b{};
  for (auto _ : state) {
    image.Draw([&](kit::Canvas& canvas) {
      // The clock is read inside the callback, which keeps whatever the image does around the
      // drawing out of both times. The yardstick paints over the styled picture in the same pass.
      const auto t0 = Clock::now();
      styled(canvas);
      const auto t1 = Clock::now();
      plain(canvas);
      const auto t2 = Clock::now();
      a += t1 - t0;
      b += t2 - t1;
    });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["style_ms"] = std::chrono::duration<double, std::milli>(a).count() / n;
  state.counters["canvas_ms"] = std::chrono::duration<double, std::milli>(b).count() / n;
  state.counters["style_vs_canvas"] =
      std::chrono::duration<double>(a).count() / std::chrono::duration<double>(b).count();
}

// The output through the pane's draw styles.
auto Styled(Pane& pane) {
  // The pane is captured by reference and must outlive the returned callable; both benchmarks keep
  // it on their stack until Compare returns. The painter is built on each call, so its set-up
  // counts as style time.
  return [&pane](kit::Canvas& canvas) {
    PanePainter painter(canvas, pane.theme);
    draw_pane_output(painter, pane.geometry, *pane.output, 0, kBars);
  };
}

void BM_Candles(benchmark::State& state) {
  Pane pane(Candles());
  // These references point into the pane's output, which must not change while the pixels are
  // worked out.
  const auto& s = pane.output->attributeSeries;
  const auto& open = s.at(FormulaData::kOpenSeries);
  const auto& high = s.at(FormulaData::kHighSeries);
  const auto& low = s.at(FormulaData::kLowSeries);
  const auto& close = pane.output->values;
  struct Pixels {
    wxPoint top, bottom;
    wxRect body;
    wxColour colour;
  };
  std::vector<Pixels> bars;
  // Width and scale come from the pane's own helpers, so the yardstick's bars match its geometry.
  const float half = candle_half_width(pane_bar_width(pane.geometry));
  const FormulaAxisY& y = pane.geometry.AxisY();
  for (int i = 0; i < kBars; ++i) {
    const float x = pane.geometry.IndexToX(i);
    // Open and close become pixels first, so the smaller one is the body's top whether the bar
    // rose or fell. When both land on the same pixel the height would be 0, and the floor of 1
    // keeps the body visible; the width has the same floor. A close equal to the open takes the
    // down colour.
    const int o = to_pixel(y.ValueToY(open[i])), c = to_pixel(y.ValueToY(close[i]));
    bars.push_back(
        {to_pixel(PointF{x, y.ValueToY(high[i])}),
         to_pixel(PointF{x, y.ValueToY(low[i])}),
         {to_pixel(x - half), std::min(o, c), std::max(1, to_pixel(2 * half)),
          std::max(1, std::abs(o - c))},
         argb_to_colour(close[i] > open[i] ? pane.theme->UpColor : pane.theme->DownColor)});
  }
  Compare(state, Styled(pane), [&](kit::Canvas& canvas) {
    // The body is filled after the wick and so covers its middle part.
    for (const Pixels& bar : bars) {
      canvas.SetPen(bar.colour);
      canvas.Line(bar.top, bar.bottom);
      canvas.FillRect(bar.body, bar.colour);
    }
  });
  state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_Candles)->Unit(benchmark::kMillisecond);

void BM_Line(benchmark::State& state) {
  auto output = Candles();
  // The pane shares this object rather than copying it, so the values read below are the ones the
  // style draws.
  output->drawKind = kDrawLine;
  output->visualAttribute.smoothOption = 0;
  Pane pane(output);
  std::vector<wxPoint> points;
  // Converted once before the timing, so the yardstick pays for the polyline alone.
  for (const PointF& p : pane.geometry.SeriesToPoints(output->values, 0, kBars, false))
    points.push_back(to_pixel(p));
  Compare(state, Styled(pane), [&](kit::Canvas& canvas) {
    canvas.SetPen(*wxBLUE);
    canvas.Polyline(points);
  });
  state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_Line)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return qv::bench::RunWithToolkit(argc, argv, "pane_draw_bench"); }
