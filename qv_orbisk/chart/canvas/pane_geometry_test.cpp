/*
 * Drives one PaneGeometry through its public calls and compares the outcome with numbers worked
 * out by hand or, for the pixel-column points, by a slower route to the same result. Most tests go
 * through Show, which fills the time axis, lays the pane out, hands over the outputs and sets the
 * visible range; the scale, drawn outputs and screen points read afterwards follow from these.
 * Pane state carries over between the cases of a test but not between tests, as gtest builds a new
 * fixture for each one. Loops over cases therefore reset what an earlier case may have changed.
 */
#include "qv_orbisk/chart/canvas/pane_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "qv_orbisk/chart/canvas/chart_canvas_fixture.h"
#include "qv_orbisk/chart/canvas/pane_draw_styles.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_data.h"

namespace {

using qv::testing::OleDate;
using qv::testing::TradingDays;

// Attributes stay at their defaults here, so a test sets them on the returned pointer before it
// calls Show, which scales by them.
std::shared_ptr<FormulaData> Output(std::vector<double> values, int kind = kDrawLine) {
  auto output = std::make_shared<FormulaData>(std::move(values));
  output->drawKind = kind;
  return output;
}

// Both ends are included: value i is from + (to - from) * i / (n - 1), so Ramp(0, 100, 50) has 100
// * 10 / 49 = 20.4 at index 10 and exactly 100 at index 49. n must be at least 2, as n = 1 divides
// zero by zero and yields NaN.
std::vector<double> Ramp(double from, double to, int n) {
  std::vector<double> values;
  for (int i = 0; i < n; ++i) values.push_back(from + (to - from) * i / (n - 1));
  return values;
}

// Another instrument's provider: only its presence matters here.
struct OtherInstrument : DataProvider {
  std::vector<double> GetSeries(int) override { return {}; }
  std::string GetText(int) override { return "OTHER"; }
};

// A pane 400 x 300 at (20, 10) over trading days.
class PaneGeometryTest : public ::testing::Test {
 protected:
  // The order matters. SetVisibleRange comes last because it holds the first bar to the bar count
  // given to SetOutputs, and because setting the range is what rebuilds the drawn outputs and
  // rescales the value axis.
  void Show(std::vector<std::shared_ptr<FormulaData>> outputs, int bars = 50) {
    pane.AxisX().SetData(TradingDays(OleDate(2023, 7, 3), bars), {DAY, 1});
    pane.SetRect(20, 10, 400, 300);
    pane.SetOutputs(std::move(outputs), bars);
    pane.SetVisibleRange(0, bars);
  }
  std::pair<double, double> Range() const {
    double lo = 0, hi = 0;
    pane.AxisY().GetRange(lo, hi);
    return {lo, hi};
  }

  // Must be declared before the pane, since members are initialized in order of declaration and
  // the pane is constructed from it.
  std::shared_ptr<ChartTheme> theme = qv::testing::ProbeTheme();
  PaneGeometry pane{theme};
};

TEST_F(PaneGeometryTest, LayoutOfTheStrips) {
  Show({Output(Ramp(1, 2, 50))});
  // Both sizes are read rather than written as numbers, so the expectations hold for other fonts
  // and themes. The rest comes from the margins: 26 is 20 + 6 on the left, 8 is 6 + 2 for both
  // sides, and 420 is the pane's right edge. The plot thus ends at 26 + 392 - wv = 418 - wv, just
  // where the value axis begins.
  const float wv = theme->ValueAxisWidth, ht = pane.AxisX().GetHeight();
  struct Case {
    const char* what;
    RectF actual, expected;
  } cases[] = {
      {"time axis", pane.GetTimeAxisRect(), {26, 10 + 300 - ht - 1, 400 - 8 - wv, ht}},
      {"value axis", pane.GetValueAxisRect(), {420 - 2 - wv, 10, wv, 300 - 1 - ht}},
      {"plot", pane.GetPlotRect(), {26, 10, 400 - 8 - wv, 300 - 1 - ht}},
      {"caption", pane.GetCaptionRect(), {26, 10, 400 - 8 - wv, theme->RowHeight}},
      {"pane", pane.GetRect(), {20, 10, 400, 300}},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(c.actual.X, c.expected.X) << c.what;
    EXPECT_FLOAT_EQ(c.actual.Y, c.expected.Y) << c.what;
    EXPECT_FLOAT_EQ(c.actual.Width, c.expected.Width) << c.what;
    EXPECT_FLOAT_EQ(c.actual.Height, c.expected.Height) << c.what;
  }
  // The axes took their strips.
  EXPECT_FLOAT_EQ(pane.AxisY().GetRect().X, pane.GetValueAxisRect().X);
  EXPECT_FLOAT_EQ(pane.AxisX().GetRect().Y, pane.GetTimeAxisRect().Y);
  // The value strip ends at 10 + 300 - 1 - ht = 309 - ht, and the bottom reported to drawings lies
  // one pixel higher, at 308 - ht.
  EXPECT_FLOAT_EQ(pane.GetBottom(), pane.GetValueAxisRect().GetBottom() - 1);
}

TEST_F(PaneGeometryTest, VisibleRangeKeepsTheFirstBarOnTheBars) {
  struct Case {
    // A first bar of 50 among 20 bars becomes 19, the last index, while the count stays 30
    // although it runs past the end. Without bars the first bar is 0, not -1.
    int bars, first, count, keptFirst;
  } cases[] = {{20, 50, 30, 19}, {20, 5, 10, 5}, {1, 5, 10, 0}, {0, 3, 4, 0}};
  for (const auto& c : cases) {
    // A new pane without rectangle or time axis data, so the range has to be settable before any
    // layout.
    PaneGeometry p(theme);
    p.SetOutputs({}, c.bars);
    p.SetVisibleRange(c.first, c.count);
    EXPECT_EQ(p.GetFirstBar(), c.keptFirst) << c.bars << " bars from " << c.first;
    EXPECT_EQ(p.GetBarShown(), c.count);
  }
}

TEST_F(PaneGeometryTest, AutomaticScalingOfTheVisibleOutputs) {
  auto fixed = Output(Ramp(10, 40, 50));
  // With both bounds given, the range is taken as it stands, without a margin. The values alone
  // would give 9.4 to 40.6.
  fixed->visualAttribute.textAttributes[VisualAttribute::kAxisLower] = "0";
  fixed->visualAttribute.textAttributes[VisualAttribute::kAxisUpper] = "50";
  auto band = Output(Ramp(0, 300, 50));
  // The values may fill only 0.3 of the height, so the top becomes 300 / 0.3 = 1000, and the
  // margin of 2% of that span adds 20 at each end.
  band->visualAttribute.highPercent = 0.3;
  auto hidden = Output(Ramp(-500, 500, 50));
  hidden->visualAttribute.visible = false;
  auto topText = Output(std::vector<double>(50, 105), kDrawText);
  topText->visualAttribute.visible = false;  // counted for its room, not its values
  topText->visualAttribute.verticalAlignment = 1;
  // The usual margin is 2% of the span at each end, dropped where it would carry a bound across
  // zero: 1 - 2 would be negative, so 1 stays, and -1 + 1.98 would be positive, so -1 stays. A
  // bound of exactly 0 has no sign to keep and is padded. A flat series has no span and gets half
  // a unit on either side instead.
  struct Case {
    const char* what;
    std::vector<std::shared_ptr<FormulaData>> outputs;
    double low, high;
  } cases[] = {
      {"flat at 10", {Output(std::vector<double>(50, 10))}, 9.5, 10.5},
      {"1 to 101: the low end keeps its sign", {Output(Ramp(1, 101, 50))}, 1, 103},
      {"0 to 100: a zero bound is padded", {Output(Ramp(0, 100, 50))}, -2, 102},
      {"-100 to -1", {Output(Ramp(-100, -1, 50))}, -101.98, -1},
      {"bounds fixed by the script", {fixed}, 0, 50},
      {"HIGHPERCENT 0.3: 0 to 1000 before the margin", {band}, -20, 1020},
      {"hidden and vertical-line outputs do not count",
       {Output(Ramp(0, 100, 50)), hidden, Output(Ramp(-900, 900, 50), kDrawVertLine)},
       -2,
       102},
      {"room above for a top text: 105 + 2.4 before the margin",
       {Output(Ramp(0, 100, 50)), topText},
       -107.4 * 0.02,
       107.4 * 1.02},
      {"nothing to scale", {}, 0, 1},
      {"only NaN", {Output(std::vector<double>(50, std::nan("")))}, 0, 1},
  };
  for (const auto& c : cases) {
    // Show scales only while this is on, so it has to be set before the call.
    pane.AxisY().SetAutoScale(true);
    Show(c.outputs);
    const auto [lo, hi] = Range();
    EXPECT_NEAR(lo, c.low, 1e-9) << c.what;
    EXPECT_NEAR(hi, c.high, 1e-9) << c.what;
  }
  // Icons at the top take 16 pixels of the plot's height.
  auto icon = Output(std::vector<double>(50, 50), kDrawIcon);
  icon->visualAttribute.verticalAlignment = 1;
  Show({Output(Ramp(0, 100, 50)), icon});
  const double plot = pane.GetPlotRect().Height;
  // Pixels become values at the scale before the room is added. For a plot 250 pixels high, 16
  // pixels are 100 / 250 * 16 = 6.4, giving a top of 106.4, and the margin then raises it to
  // 108.528. The icon's own value, 50, lies inside the ramp and adds nothing.
  const double top = 100 + 100 / plot * 16;
  EXPECT_NEAR(Range().second, top + top * 0.02, 1e-9);
  // Scaling stops while the axis does not scale automatically.
  pane.AxisY().SetAutoScale(false);
  pane.AxisY().SetRange(3, 4);
  pane.SetVisibleRange(0, 10);
  EXPECT_EQ(Range(), std::make_pair(3.0, 4.0));
}

TEST_F(PaneGeometryTest, PercentageModeRebasesOtherInstruments) {
  auto main = Output(Ramp(200, 300, 50));
  auto other = Output(Ramp(50, 60, 50));
  // A source provider of its own marks an output as another instrument's; the main output has none
  // and is drawn as it is.
  other->sourceProvider = std::make_shared<OtherInstrument>();
  // Its first value is 0, so there is no factor that could bring it to the main series' 200.
  auto zeroStart = Output(Ramp(0, 10, 50));
  zeroStart->sourceProvider = other->sourceProvider;
  Show({main, other, zeroStart});
  pane.SetScaleMode(FormulaAxisY::kPercent);
  ASSERT_EQ(pane.GetDrawnOutputs().size(), 3u);
  EXPECT_EQ(pane.GetDrawnOutputs()[0], main);
  const auto& rebased = pane.GetDrawnOutputs()[1];
  // Rebasing has to work on a copy, or the factor would be applied again to already scaled values
  // at the next rebuild.
  ASSERT_NE(rebased, other);
  EXPECT_DOUBLE_EQ(rebased->values[0], 200);  // 50 x 4
  EXPECT_DOUBLE_EQ(rebased->values[49], 240);
  EXPECT_DOUBLE_EQ(other->values[0], 50);           // the output itself is untouched
  EXPECT_EQ(pane.GetDrawnOutputs()[2], zeroStart);  // nothing to rebase by
  EXPECT_DOUBLE_EQ(pane.AxisY().Display(220), 10);  // percent of the main series' base

  // From the first visible bar on, or from the reference time's bar.
  pane.SetVisibleRange(10, 20);
  // The base is now bar 10, where main is 220.41 and the other 52.04, so the factor is about 4.235
  // instead of 4.
  EXPECT_NEAR(pane.GetDrawnOutputs()[1]->values[10], main->values[10], 1e-9);
  pane.SetReferenceTime(pane.AxisX().GetTime(20));
  // The same range is set again on purpose: SetReferenceTime only stores the time, and this call
  // rebuilds the outputs with bar 20 as the base.
  pane.SetVisibleRange(10, 20);
  EXPECT_NEAR(pane.GetDrawnOutputs()[1]->values[20], main->values[20], 1e-9);
  EXPECT_NEAR(pane.AxisY().Display(main->values[20]), 0, 1e-9);

  pane.SetScaleMode(FormulaAxisY::kLinear);
  EXPECT_EQ(pane.GetDrawnOutputs()[1], other);
}

TEST_F(PaneGeometryTest, SeriesPointsAndDataMapping) {
  Show({Output(Ramp(0, 100, 50))});
  const std::vector<double> series = {1, std::nan(""), 3};
  // Ten bars are asked for but the series has three, so the points end with the series: two
  // without the NaN, three when its gap is kept.
  EXPECT_EQ(pane.SeriesToPoints(series, 0, 10, false).size(), 2u);
  const auto gaps = pane.SeriesToPoints(series, 0, 10, true);
  ASSERT_EQ(gaps.size(), 3u);
  EXPECT_TRUE(is_invalid_screen_point(gaps[1]));
  EXPECT_FLOAT_EQ(gaps[2].X, pane.IndexToX(2));
  EXPECT_FLOAT_EQ(gaps[2].Y, pane.AxisY().ValueToY(3));
  EXPECT_TRUE(pane.SeriesToPoints(series, 1, 1, false).empty());

  const double t = pane.AxisX().GetTime(7);
  const PointF p = pane.DataToPoint(t, 42);
  EXPECT_FLOAT_EQ(p.X, pane.IndexToX(7));
  EXPECT_EQ(pane.XToIndex(p.X), 7);
  const ValuePoint back = pane.PointToData(p.X, p.Y);
  // The tolerances allow for the trip through float screen coordinates, which cannot give back the
  // doubles exactly.
  EXPECT_NEAR(back.X, t, 1e-4);
  EXPECT_NEAR(back.Y, 42, 1e-3);
  EXPECT_TRUE(is_invalid_screen_point(pane.DataToPoint(std::nan(""), 1)));
  EXPECT_TRUE(pane.PointToData(std::nanf(""), 3) == kUnsetValuePoint);
  // The check before this one means something only if the unset point equals itself.
  EXPECT_TRUE(kUnsetValuePoint == kUnsetValuePoint);
  EXPECT_FALSE((ValuePoint{1, 2} == ValuePoint{1, 2.001}));
}

// The points of a line reduced to its pixel columns as they are made are
// those of the whole line decimated: few bars a column and thousands, with
// NaN gaps (a column's first or last value among them), equal values (the
// first of them the extreme), a part of the bars, an empty range; on every
// kind of value axis, a logarithmic one over values on both sides of 0.
TEST_F(PaneGeometryTest, ColumnPointsAreTheLinesPointsDecimated) {
  // The plot is less than 392 pixels wide, so the full range has fewer than one bar per pixel
  // column for 50 bars, more than 7 for 3000 and more than 51 for 20000.
  for (const int bars : {50, 3000, 20000}) {
    for (const double offset : {0.0, -40.0}) {
      std::vector<double> series;
      for (int i = 0; i < bars; ++i) {
        // Bar 0 is NaN, since 0 % 13 is 0, so ranges from the start open with a gap. Where i % 7
        // is below 3 the value is level, which gives runs of equal neighbours; with offset -40
        // that level is exactly 0.
        series.push_back(i % 97 == 5 || i % 13 == 0 ? std::nan("")
                         : i % 7 < 3 ? 40.0 + offset
                                     : 40 + offset + 30 * std::sin(i * 0.3) + (i % 5));
      }
      Show({Output(series)}, bars);
      for (const int mode : {FormulaAxisY::kLinear, FormulaAxisY::kLogarithmic,
                             FormulaAxisY::kSquareRoot, FormulaAxisY::kPercent,
                             FormulaAxisY::kInverted}) {
        pane.SetScaleMode(mode);
        // Besides the whole series and its middle, the ranges run past the last bar, hold no bars,
        // and start before the first bar. Both routes must treat these limits alike.
        for (const auto& [first, count] :
             {std::pair{0, bars}, {bars / 3, bars / 2}, {bars - 1, 10}, {0, 0}, {-1, 5}}) {
          SCOPED_TRACE(testing::Message() << bars << " bars from " << first << ", " << count
                                          << ", offset " << offset << ", axis " << mode);
          std::vector<PointF> expected;
          pane.SeriesToPoints(series, first, count, false, expected);
          decimate_line_columns(expected);
          std::vector<PointF> got = {{1, 2}};  // emptied first
          pane.SeriesToColumnPoints(series, first, count, got);
          // Sizes are asserted because the loop indexes both vectors. Coordinates are compared
          // exactly, so the column route has to do the same float arithmetic as the plain one.
          ASSERT_EQ(got.size(), expected.size());
          for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].X, expected[i].X) << "point " << i;
            EXPECT_EQ(got[i].Y, expected[i].Y) << "point " << i;
          }
        }
      }
    }
  }
}

TEST_F(PaneGeometryTest, HitFlagsOfStripsCloseBoxAndOutputs) {
  auto line = Output(Ramp(0, 100, 50));
  auto level = Output(std::vector<double>(50, 20), kDrawHorzLine);
  auto stock = Output(std::vector<double>(50, 60), kDrawStock);
  stock->attributeSeries[FormulaData::kHighSeries] = std::vector<double>(50, 80);
  stock->attributeSeries[FormulaData::kLowSeries] = std::vector<double>(50, 40);
  auto region = Output(std::vector<double>(50, 95), kDrawFillRgn);
  region->attributeSeries[FormulaData::kSecondBoundarySeries] = std::vector<double>(50, 85);
  region->attributeSeries[FormulaData::kConditionSeries] = std::vector<double>(50, 1);
  Show({line, level, stock, region});
  const RectF plot = pane.GetPlotRect(), value = pane.GetValueAxisRect(),
              time = pane.GetTimeAxisRect();
  // The ramp is at 100 * 5 / 49 = 10.2 here, well away from the level at 20, the stock's 40 to 80
  // and the region's 85 to 95, so each probe can meet only the output it is meant for.
  const float x5 = pane.IndexToX(5);  // the line is near 10 there
  auto y = [&](double v) { return pane.AxisY().ValueToY(v); };
  struct Case {
    const char* what;
    float x, y;
    int flags;
    std::shared_ptr<FormulaData> output;
  } cases[] = {
      {"time axis", time.X + 5, time.Y + 1, PaneHit::kTimeAxis, nullptr},
      {"time axis right edge is outside", time.GetRight(), time.Y + 1, 0, nullptr},
      {"value axis", value.X + 5, value.Y + 50, PaneHit::kValueAxis, nullptr},
      {"close box", pane.GetRect().GetRight() - 5, 15, PaneHit::kValueAxis | PaneHit::kCloseBox,
       nullptr},
      {"empty plot", plot.X + 3, y(50), PaneHit::kPlot, nullptr},
      {"on the line", pane.IndexToX(10), y(line->values[10]) + 3, PaneHit::kPlot | PaneHit::kOutput,
       line},
      {"a horizontal line is not hit", x5, y(20), PaneHit::kPlot, nullptr},
      {"a price bar by its high", x5, y(80) - 2, PaneHit::kPlot | PaneHit::kOutput, stock},
      {"inside a region", x5, y(90), PaneHit::kPlot | PaneHit::kOutput, region},
  };
  for (const auto& c : cases) {
    const PaneHit hit = pane.HitTest(c.x, c.y);
    // The whole flag word is compared, so a surplus flag fails as well as a lacking one. The close
    // box lies over the value axis and reports both flags.
    EXPECT_EQ(hit.flags, c.flags) << c.what;
    EXPECT_EQ(hit.output, c.output) << c.what;
  }
  const PaneHit onLine = pane.HitTest(pane.IndexToX(10), y(line->values[10]) + 3);
  EXPECT_FLOAT_EQ(onLine.point.Y, y(line->values[10]));  // the curve's own point
  EXPECT_EQ(pane.HitTest(pane.GetRect().GetRight() - 5, 15).closeMark, 1);
  // Only the box goes away; the same point still counts as value axis.
  pane.SetCloseable(false);
  EXPECT_EQ(pane.HitTest(pane.GetRect().GetRight() - 5, 15).flags, PaneHit::kValueAxis);
}

TEST_F(PaneGeometryTest, DragsZoomAndPanPastTheirThresholds) {
  Show({Output(Ramp(0, 100, 100))}, 100);
  const RectF value = pane.GetValueAxisRect(), time = pane.GetTimeAxisRect();
  const auto start = Range();
  // The ramp scales to -2 to 102, so one pixel is worth 104 / height. The whole distance from the
  // press counts once the threshold is passed: 6 pixels move the maximum by 6 pixels' worth, not
  // by 1.
  const double perPixel = (start.second - start.first) / value.Height;
  struct Case {
    const char* what;
    int kind;
    PointF from, to;
    // A drag that counts turns automatic scaling off, or the next change of range would undo it.
    // The 3-pixel drag starts in the top half too, yet returns false because it stays below the
    // threshold.
    bool auto_after, topHalf;
    double low, high;
  } cases[] = {
      {"value axis, 3 pixels: nothing",
       PaneGeometry::kDragValueAxis,
       {value.X + 5, value.Y + 20},
       {value.X + 5, value.Y + 23},
       true,
       false,
       start.first,
       start.second},
      {"value axis top half, 6 pixels down: the maximum moves",
       PaneGeometry::kDragValueAxis,
       {value.X + 5, value.Y + 20},
       {value.X + 5, value.Y + 26},
       false,
       true,
       start.first,
       start.second + 6 * perPixel},
      {"value axis bottom half: the minimum moves",
       PaneGeometry::kDragValueAxis,
       {value.X + 5, value.GetBottom() - 20},
       {value.X + 5, value.GetBottom() - 28},
       false,
       false,
       start.first - 8 * perPixel,
       start.second},
      {"plot, 8 pixels: nothing",
       PaneGeometry::kDragPlot,
       {100, 100},
       {100, 108},
       true,
       false,
       start.first,
       start.second},
      {"plot, 12 pixels: the range moves",
       PaneGeometry::kDragPlot,
       {100, 100},
       {100, 112},
       false,
       false,
       start.first + 12 * perPixel,
       start.second + 12 * perPixel},
  };
  for (const auto& c : cases) {
    pane.AxisY().SetAutoScale(true);
    // Rescales to the starting range after the previous case, and must precede BeginDrag, which
    // records the range that the drag is measured from.
    pane.SetVisibleRange(0, 100);
    pane.BeginDrag(c.from.X, c.from.Y);
    EXPECT_EQ(pane.DragScale(c.to.X, c.to.Y, c.kind), c.topHalf) << c.what;
    EXPECT_EQ(pane.AxisY().GetAutoScale(), c.auto_after) << c.what;
    EXPECT_NEAR(Range().first, c.low, 1e-6) << c.what;
    EXPECT_NEAR(Range().second, c.high, 1e-6) << c.what;
  }

  // The time axis: from its left half the right end stays, from its right
  // half the first bar stays.
  const float barsPerPixel = 50 / time.Width;
  pane.AxisY().SetAutoScale(true);
  pane.SetVisibleRange(40, 50);
  pane.BeginDrag(time.X + 10, time.Y + 2);
  pane.DragScale(time.X + 10 + 40, time.Y + 2, PaneGeometry::kDragTimeAxis);
  // Part bars are cut off. With a strip 350 pixels wide, 40 pixels are 5.7 bars, so the shift is
  // 5: the first bar goes from 40 to 35, the count from 50 to 55, and the end stays at 90.
  const int shift = static_cast<int>(barsPerPixel * 40);
  // With a shift of 0 the checks below would also pass for a pane that ignored the drag.
  ASSERT_GT(shift, 0);
  EXPECT_EQ(pane.GetFirstBar(), 40 - shift);
  EXPECT_EQ(pane.GetFirstBar() + pane.GetBarShown(), 90);
  pane.SetVisibleRange(40, 50);
  pane.BeginDrag(time.GetRight() - 10, time.Y + 2);
  pane.DragScale(time.GetRight() - 10 + 40, time.Y + 2, PaneGeometry::kDragTimeAxis);
  EXPECT_EQ(pane.GetFirstBar(), 40);
  EXPECT_EQ(pane.GetBarShown(), 50 - shift);
  // Dragging the plot right shows earlier bars, never before the first.
  pane.SetVisibleRange(2, 50);
  pane.BeginDrag(100, 100);
  pane.DragScale(100 + 200, 100, PaneGeometry::kDragPlot);
  EXPECT_EQ(pane.GetFirstBar(), 0);
  EXPECT_EQ(pane.GetBarShown(), 2 + 50 - static_cast<int>(barsPerPixel * 200));
  EXPECT_FALSE(pane.DragScale(0, 0, 7));  // no such drag
}

}  // namespace
