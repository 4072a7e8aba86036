#include "qv_orbisk/chart/drawing/midas_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "qv_orbisk/chart/drawing/bar_figure_fixture.h"

namespace {

using qv::testing::BarsFromCloses;
using qv::testing::LinearTranslator;
using qv::testing::PlaceFigure;
using qv::testing::RecordingPainter;

constexpr RectF kPane{0, 0, 1200, 1000};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The value of a curve point on the pane (y = (100 - value) * 10).
double ValueOf(const PointF& p) { return 100 - p.Y / 10.0; }

std::shared_ptr<MidasObject> Anchored(const DataProviderPtr& bars, int bar,
                                      std::shared_ptr<const ScreenTranslator> translator = nullptr) {
  auto midas = PlaceFigure<MidasObject>("Midas", {}, bars, std::move(translator));
  midas->MovePoint(0, midas->BarToScreenX(bar), 0, true, bars);
  return midas;
}

void DrawAll(MidasObject& midas, const DataProviderPtr& bars, std::size_t count) {
  RecordingPainter painter;
  midas.Draw(painter, kPane, false, bars, 0, static_cast<int>(count));
}

// Random bars with gaps: some without volume, some with a missing volume or
// a missing price.
std::shared_ptr<FixedBarProvider> RandomBars(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> price(40, 60), share(0, 1);
  std::uniform_int_distribution<int> volume(1, 1000);
  auto bars = BarsFromCloses(std::vector<double>(count, 0));
  auto& f = bars->fields;
  for (std::size_t i = 0; i < count; ++i) {
    const double close = price(random);
    f[DataProvider::kClose][i] = close;
    f[DataProvider::kOpen][i] = close - 1;
    f[DataProvider::kHigh][i] = close + share(random) * 3;
    f[DataProvider::kLow][i] = close - share(random) * 3;
    const double kind = share(random);
    f[DataProvider::kVolume][i] = kind < 0.1 ? 0 : kind < 0.15 ? kNaN : volume(random);
    if (kind > 0.95) f[DataProvider::kClose][i] = kNaN;
  }
  return bars;
}

// The anchored volume-weighted close written out plainly: the bars from the
// anchor to j whose close and volume are both known; NaN while their
// volume adds up to nothing.
double AnchoredVwap(const FixedBarProvider& bars, int anchor, int j) {
  const auto& close = bars.fields.at(DataProvider::kClose);
  const auto& volume = bars.fields.at(DataProvider::kVolume);
  double weighted = 0, total = 0;
  for (int i = anchor; i <= j; ++i) {
    const auto b = static_cast<std::size_t>(i);
    if (std::isnan(close[b]) || std::isnan(volume[b])) continue;
    weighted += close[b] * volume[b];
    total += volume[b];
  }
  return total > 0 ? weighted / total : kNaN;
}

TEST(MidasTest, EqualsAnAnchoredVwapOverBarsWithGaps) {
  constexpr std::size_t kBars = 300;
  // Two pixels a bar, so that all bars are on the pane.
  const auto translator = std::make_shared<LinearTranslator>(0, 2);
  for (const unsigned seed : {1u, 2u, 3u}) {
    for (const int anchor : {1, 7, 150, 299}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " anchor " + std::to_string(anchor));
      // First drawn over bars without gaps, then over the same number of
      // bars with gaps and a grown last bar: no sum of the first build may
      // stay behind.
      auto clean = BarsFromCloses(std::vector<double>(kBars, 50));
      auto bars = RandomBars(kBars, seed);
      bars->fields[DataProvider::kVolume][kBars - 1] = 1e6;
      auto midas = Anchored(clean, anchor, translator);
      midas->SetProperty("Price", MidasObject::kClose);
      DrawAll(*midas, clean, kBars);
      DrawAll(*midas, bars, kBars);

      const auto& points = midas->GetLinePoints();
      ASSERT_EQ(points.size(), kBars - static_cast<std::size_t>(anchor));
      for (std::size_t k = 0; k < points.size(); ++k) {
        const int j = anchor + static_cast<int>(k);
        const double expected = AnchoredVwap(*bars, anchor, j);
        if (std::isnan(expected)) {
          EXPECT_TRUE(is_invalid_screen_point(points[k])) << "bar " << j << " is a gap";
        } else {
          ASSERT_FALSE(is_invalid_screen_point(points[k])) << "bar " << j;
          EXPECT_NEAR(ValueOf(points[k]), expected, 1e-3) << "bar " << j;
          EXPECT_FLOAT_EQ(points[k].X, static_cast<float>(2 * j));
        }
      }
    }
  }
}

TEST(MidasTest, BarsSharingAPixelColumnKeepTheirExtremes) {
  // Ten bars a pixel: of each column the first, lowest, highest and last
  // values become points, all of them on the curve.
  constexpr std::size_t kBars = 2000;
  const auto translator = std::make_shared<LinearTranslator>(0, 0.1f);
  auto bars = RandomBars(kBars, 9);
  auto midas = Anchored(bars, 1, translator);
  midas->SetProperty("Price", MidasObject::kClose);
  DrawAll(*midas, bars, kBars);
  const auto& points = midas->GetLinePoints();
  EXPECT_LE(points.size(), 4u * 201u);
  std::map<int, std::pair<double, double>> shown, exact;  // column: lowest, highest
  for (int j = 1; j < static_cast<int>(kBars); ++j) {
    const double v = AnchoredVwap(*bars, 1, j);
    if (std::isnan(v)) continue;
    auto [it, fresh] = exact.try_emplace(j / 10, v, v);
    it->second = {std::min(it->second.first, v), std::max(it->second.second, v)};
  }
  for (const PointF& p : points) {
    if (is_invalid_screen_point(p)) continue;
    const int bar = static_cast<int>(std::lround(p.X * 10));
    ASSERT_NEAR(ValueOf(p), AnchoredVwap(*bars, 1, bar), 1e-3) << bar;
    auto [it, fresh] = shown.try_emplace(bar / 10, ValueOf(p), ValueOf(p));
    it->second = {std::min(it->second.first, ValueOf(p)), std::max(it->second.second, ValueOf(p))};
  }
  ASSERT_EQ(shown.size(), exact.size());
  for (const auto& [column, range] : exact) {
    EXPECT_NEAR(shown[column].first, range.first, 1e-3) << column;
    EXPECT_NEAR(shown[column].second, range.second, 1e-3) << column;
  }
}

TEST(MidasTest, TheAnchorNeedsABarBeforeIt) {
  const auto bars = BarsFromCloses({10, 11, 12, 13, 14});
  const struct {
    const char* step;
    float x;    // clicked or moved to
    bool drag;  // by MoveBy from bar 2
    int bar;
  } cases[] = {
      {"placed on bar 0", 0, false, 1},
      {"placed left of the data", -30, false, 1},
      {"placed on bar 3", 31, false, 3},
      {"dragged onto bar 0", 0, true, 2},
      {"dragged by one bar", 30, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    auto midas = Anchored(bars, c.drag ? 2 : 0);
    if (c.drag) {
      midas->MoveBy(c.x - 20, 7, bars);
    } else {
      midas->MovePoint(0, c.x, 0, true, bars);
    }
    EXPECT_EQ(midas->ScreenXToBar(midas->DataToScreen(midas->GetValuePoints()[0]).X), c.bar);
  }

  // Before its first draw the anchor sits 5 px under the bar's low; the draw
  // puts it on the curve's first value, the anchor bar's own median price.
  auto midas = Anchored(bars, 3);
  EXPECT_NEAR(midas->GetValuePoints()[0].Y, 11 - 0.5, 1e-9);
  DrawAll(*midas, bars, 5);
  EXPECT_NEAR(midas->GetValuePoints()[0].Y, 13, 1e-5);
  ASSERT_EQ(midas->GetLinePoints().size(), 2u);
  // Anchored on the last bar: a curve of one point, the anchor still on it.
  midas = Anchored(bars, 4);
  DrawAll(*midas, bars, 5);
  ASSERT_EQ(midas->GetLinePoints().size(), 1u);
  EXPECT_NEAR(midas->GetValuePoints()[0].Y, 14, 1e-5);
}

TEST(MidasTest, BarsWithoutVolumeSinceTheAnchorAreAGap) {
  const auto bars = BarsFromCloses({10, 11, 12, 13, 14, 15});
  bars->fields[DataProvider::kVolume][2] = 0;
  bars->fields[DataProvider::kVolume][3] = 0;
  auto midas = Anchored(bars, 2);
  const ValuePoint anchor = midas->GetValuePoints()[0];
  DrawAll(*midas, bars, 6);
  const auto& points = midas->GetLinePoints();
  ASSERT_EQ(points.size(), 4u);
  EXPECT_TRUE(is_invalid_screen_point(points[0]));
  EXPECT_TRUE(is_invalid_screen_point(points[1]));
  EXPECT_NEAR(ValueOf(points[2]), 14, 1e-4);
  // With no curve value on its bar the anchor stays where it was put.
  EXPECT_EQ(midas->GetValuePoints()[0], anchor);
  RecordingPainter painter;
  midas->Draw(painter, kPane, false, bars, 0, 6);
  ASSERT_EQ(painter.outlines.size(), 1u);
  EXPECT_EQ(painter.outlines[0].points.size(), 4u) << "the gap goes to the painter as such";
}

TEST(MidasTest, PriceTypesWeighTheirPrice) {
  const struct {
    int type;
    double price;
  } cases[] = {{MidasObject::kOpen, 9},      {MidasObject::kHigh, 12},
               {MidasObject::kLow, 8},       {MidasObject::kClose, 10},
               {MidasObject::kMedian, 10},   {MidasObject::kTypical, 10},
               {MidasObject::kWeightedClose, 10}, {99, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Close 10, so open 9, high 12, low 8; then a bar with a skewed close.
    const auto bars = BarsFromCloses({10, 10, 10});
    bars->fields[DataProvider::kClose][1] = 10;
    bars->fields[DataProvider::kHigh][1] = 12;
    auto midas = Anchored(bars, 1);
    midas->SetProperty("Price", c.type);
    DrawAll(*midas, bars, 3);
    EXPECT_NEAR(ValueOf(midas->GetLinePoints()[0]), c.price, 1e-4);
  }
  EXPECT_EQ(MidasObject::BarPrice(MidasObject::kTypical, 0, 12, 8, 13), 11);
  EXPECT_EQ(MidasObject::BarPrice(MidasObject::kWeightedClose, 0, 12, 8, 14), 12);
  // A new figure weighs the median.
  EXPECT_EQ(create_drawing_object("Midas")->GetProperty("Price"), PropertyValue{MidasObject::kMedian});
}

TEST(MidasTest, BandsFollowTheCurveByTheirPercentage) {
  // A flat curve at 20 from bar 1 on, the bands 1 (10 px) off it.
  const auto bars = BarsFromCloses({10, 20, 20, 20});
  auto midas = Anchored(bars, 1);
  midas->SetProperty("Price", MidasObject::kClose);
  midas->SetProperty("Ratios (%)", std::vector<RatioLevel>{{0x00FFFFFF, 5}, {0xFFFF0000, -5}});
  RecordingPainter painter;
  midas->Draw(painter, kPane, false, bars, 0, 4);
  const auto& curve = midas->GetLinePoints();
  const auto& bands = midas->GetBandPoints();
  // One curve each, the band of the line colour's level in the line colour.
  ASSERT_EQ(painter.outlines.size(), 3u);
  EXPECT_EQ(painter.outlines[0].points.size(), 3u);
  EXPECT_FALSE(painter.outlines[0].closed);
  EXPECT_EQ(painter.outlines[1].pen.Color, 0xFF2E8B57u);
  EXPECT_EQ(painter.outlines[2].pen.Color, 0xFFFF0000u);
  ASSERT_EQ(bands.size(), 2u);
  for (std::size_t k = 0; k < curve.size(); ++k) {
    const double m = ValueOf(curve[k]);
    EXPECT_NEAR(ValueOf(bands[0][k]), m * 1.05, 1e-3);
    EXPECT_NEAR(ValueOf(bands[1][k]), m * 0.95, 1e-3);
  }
  // The bands are not picked with the mouse; the curve and the anchor are.
  const PointF onCurve = curve[1];
  const PointF onBand = bands[0][1];
  EXPECT_TRUE(midas->HitTest(onCurve.X, onCurve.Y + 2.5f, false));
  EXPECT_FALSE(midas->HitTest(onBand.X, onBand.Y, false));
  const PointF anchor = midas->DataToScreen(midas->GetValuePoints()[0]);
  EXPECT_TRUE(midas->HitTest(anchor.X - 3.5f, anchor.Y, false));
}

TEST(MidasTest, OnlyTheBarsOnViewBecomePoints) {
  const auto bars = BarsFromCloses(std::vector<double>(100, 30));
  auto midas = Anchored(bars, 10);
  RecordingPainter painter;
  // Bars 50 to 69 on view: the curve runs from bar 49 to bar 70.
  midas->Draw(painter, kPane, false, bars, 50, 20);
  const auto& points = midas->GetLinePoints();
  ASSERT_EQ(points.size(), 22u);
  EXPECT_EQ(points.front().X, 490);
  EXPECT_EQ(points.back().X, 700);
  // The anchor still sits on the curve's start, off the view.
  EXPECT_NEAR(midas->GetValuePoints()[0].Y, 30, 1e-5);
  // The anchor right of the view: nothing on view.
  midas->MovePoint(0, 800, 0, true, bars);
  midas->Draw(painter, kPane, false, bars, 50, 20);
  EXPECT_TRUE(midas->GetLinePoints().empty());
}

TEST(MidasTest, RebuildsTheSumsWhenTheLastBarGrows) {
  const auto bars = BarsFromCloses({10, 20, 30});
  auto midas = Anchored(bars, 1);
  DrawAll(*midas, bars, 3);
  auto& f = bars->fields;
  // (12 + 8) / 2 = 10 for bar 0, 20 and 30 for bars 1 and 2; volumes 100, 200, 300.
  EXPECT_EQ(midas->GetCumulativePriceVolume(), (std::vector<double>{1000, 5000, 14000}));
  const struct {
    const char* step;
    void (*change)(std::map<int, std::vector<double>>&);
    double lastSum;
  } steps[] = {
      {"price changed, volume not", [](auto& f) { f[DataProvider::kHigh][2] = 42; }, 14000},
      // The rebuild takes the changed price too: 5000 + 35 * 400.
      {"last volume raised", [](auto& f) { f[DataProvider::kVolume][2] = 400; }, 19000},
      {"a new bar", [](auto& f) {
         for (int id : {0, 1, 2, 3, 4, 6}) f[id].push_back(f[id].back());
       }, 19000 + 400 * 35.0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.change(f);
    DrawAll(*midas, bars, 4);
    EXPECT_EQ(midas->GetCumulativePriceVolume().back(), s.lastSum);
  }
}

}  // namespace
