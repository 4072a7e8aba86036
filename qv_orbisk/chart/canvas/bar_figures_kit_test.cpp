// The figures that read bars, drawn on the canvas: pixel probes of one
// drawing each, with its picture under the build folder's screenshots.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_canvas_fixture.h"
#include "qv_orbisk/chart/canvas/figure_painter_kit.h"
#include "qv_orbisk/chart/canvas/formula_panel_fixture.h"
#include "qv_orbisk/chart/drawing/cycle_object.h"
#include "qv_orbisk/chart/drawing/data_label_object.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"
#include "qv_orbisk/chart/drawing/midas_object.h"
#include "qv_orbisk/chart/drawing/statistics_object.h"
#include "testing/gui/gui_harness.h"

namespace {

using qv::testing::LinearTranslator;

constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr RectF kPane{0, 0, 600, 400};

// Daily bars with closes 80 + (i mod 5): highs 82 to 86, lows 78 to 82. On
// the linear pane bar i is at x 10 i, the value v at y (100 - v) 10.
class DailyBars : public qv::testing::SeriesProvider {
 public:
  DataCycle GetDataCycle() override { return {DAY, 1}; }
};

std::shared_ptr<DailyBars> Bars(int count = 60) {
  std::vector<double> closes;
  for (int i = 0; i < count; ++i) closes.push_back(80 + i % 5);
  auto bars = std::make_shared<DailyBars>();
  bars->fields = qv::testing::SeriesProvider::FromCloses(closes)->fields;
  bars->fields[DataProvider::kBarTime] =
      qv::testing::TradingDays(qv::testing::OleDate(2024, 1, 1), count);
  for (int i = 0; i < count; ++i) {
    bars->fields[DataProvider::kVolume][static_cast<std::size_t>(i)] = 100 + 37 * (i % 7);
  }
  return bars;
}

// A figure of the tool in opaque blue with the chart font, placed by clicks.
DrawingObjectPtr Figure(const std::string& key, std::vector<PointF> clicks,
                        const DataProviderPtr& bars) {
  DrawingObjectPtr figure = create_drawing_object(key);
  EXPECT_TRUE(figure) << key;
  figure->SetScreenTranslator(std::make_shared<LinearTranslator>());
  figure->SetFont(qv::testing::ProbeTheme()->GetFont(ChartTheme::kRegularFont));
  figure->SetProperty("Line Color", kBlue);
  for (std::size_t i = 0; i < clicks.size(); ++i) {
    figure->MovePoint(static_cast<int>(i), clicks[i].X, clicks[i].Y, true, bars);
  }
  return figure;
}

wxImage Draw(const DrawingObjectPtr& figure, const DataProviderPtr& bars, const std::string& name,
             bool selected = false) {
  kit::OffscreenImage image(wxSize(600, 400), *wxWHITE);
  image.Draw([&](kit::Canvas& canvas) {
    KitFigurePainter painter(canvas);
    figure->Draw(painter, kPane, selected, bars, 0, 60);
  });
  qv::testing::gui::SaveImage(image.Image(), "drawing_" + name);
  return image.Image();
}

bool Inked(const wxImage& image, int x, int y) {
  return image.GetRed(x, y) < 200 && image.GetBlue(x, y) > image.GetRed(x, y);
}

bool InkedNear(const wxImage& image, int x, int y) {
  return qv::testing::AnyNear(image, x, y, Inked);
}

bool White(const wxImage& image, int x, int y) {
  return image.GetRed(x, y) > 250 && image.GetGreen(x, y) > 250 && image.GetBlue(x, y) > 250;
}

// Pixels darker than the light tints within the rectangle: text and lines.
int Ink(const wxImage& image, const wxRect& rect) {
  int n = 0;
  for (int y = rect.y; y <= rect.GetBottom(); ++y)
    for (int x = rect.x; x <= rect.GetRight(); ++x)
      if (x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight() &&
          image.GetRed(x, y) < 190)
        ++n;
  return n;
}

TEST(BarFiguresKitTest, AreaStatisticsShadeTheBandAndWriteBesideIt) {
  const auto bars = Bars();
  const auto area = Figure("AreaStats", {{100, 100}, {200, 300}}, bars);
  const wxImage image = Draw(area, bars, "AreaStats");
  // The band: x 100 to 200, y 135 (86 and 5 px) to 225 (78 and 5 px), a
  // light tint of the line colour.
  for (const wxPoint& p : {wxPoint(150, 180), wxPoint(105, 140), wxPoint(195, 220)}) {
    EXPECT_FALSE(White(image, p.x, p.y)) << p.x << "," << p.y;
    EXPECT_GT(image.GetBlue(p.x, p.y), 250) << p.x << "," << p.y;
    EXPECT_GT(image.GetRed(p.x, p.y), 180) << "light, not solid";
  }
  for (const wxPoint& p : {wxPoint(150, 128), wxPoint(150, 232), wxPoint(94, 180)}) {
    EXPECT_TRUE(White(image, p.x, p.y)) << p.x << "," << p.y;
  }
  // The text right of the band from the right point's height on.
  EXPECT_GT(Ink(image, wxRect(205, 300, 250, 95)), 100);
  EXPECT_EQ(Ink(image, wxRect(205, 230, 250, 60)), 0);
}

TEST(BarFiguresKitTest, LineStatisticsDrawTheLineItsBoxAndTexts) {
  const auto bars = Bars();
  const auto line = Figure("LineStats", {{300, 100}, {500, 250}}, bars);
  const wxImage image = Draw(line, bars, "LineStats");
  // The solid diagonal, the dash-dotted box (ink along the edge, with gaps).
  EXPECT_TRUE(InkedNear(image, 400, 175));
  int edge = 0;
  for (int x = 302; x < 498; ++x) edge += InkedNear(image, x, 100) ? 1 : 0;
  EXPECT_GT(edge, 60);
  EXPECT_LT(edge, 190);
  EXPECT_TRUE(White(image, 400, 130));
  // The range text left of the box, the counts below it.
  EXPECT_GT(Ink(image, wxRect(60, 140, 235, 70)), 100);
  EXPECT_GT(Ink(image, wxRect(330, 255, 140, 40)), 50);
}

TEST(BarFiguresKitTest, ADataLabelLeadsFromUnderTheBarToItsText) {
  const auto bars = Bars();
  // Bar 20's low is 78 (y 220): the anchor at (200, 225).
  const auto label = Figure("DataLabel", {{201, 50}, {300, 60}}, bars);
  label->SetProperty("End Arrow", 1);
  const wxImage image = Draw(label, bars, "DataLabel");
  EXPECT_TRUE(InkedNear(image, 201, 224));
  EXPECT_TRUE(InkedNear(image, 250, 142));
  EXPECT_TRUE(White(image, 200, 235));
  // Six lines of text from (300, 60) on: the date, then the values.
  EXPECT_GT(Ink(image, wxRect(300, 60, 130, 90)), 150);
  EXPECT_EQ(Ink(image, wxRect(300, 160, 130, 40)), 0);
  const auto* drawn = dynamic_cast<const DataLabelObject*>(label.get());
  EXPECT_EQ(drawn->GetText().substr(0, 12), "29 Jan 2024\r");
}

TEST(BarFiguresKitTest, MidasDrawsTheCurveAndItsBands) {
  const auto bars = Bars();
  const auto figure = Figure("Midas", {{50, 0}}, bars);
  figure->SetProperty("Ratios (%)", std::vector<RatioLevel>{{0x00FFFFFF, 5}, {0x00FFFFFF, -5}});
  const wxImage image = Draw(figure, bars, "Midas");
  const auto* midas = dynamic_cast<const MidasObject*>(figure.get());
  const auto& points = midas->GetLinePoints();
  ASSERT_EQ(points.size(), 55u);
  for (const std::size_t k : {std::size_t{3}, std::size_t{20}, std::size_t{50}}) {
    SCOPED_TRACE(k);
    const int x = static_cast<int>(points[k].X);
    const int y = static_cast<int>(std::lround(points[k].Y));
    EXPECT_TRUE(InkedNear(image, x, y));
    // The bands 5 % of about 82 away: about 41 px.
    const float value = 100 - points[k].Y / 10;
    EXPECT_TRUE(InkedNear(image, x, static_cast<int>(std::lround((100 - value * 1.05) * 10))));
    EXPECT_TRUE(InkedNear(image, x, static_cast<int>(std::lround((100 - value * 0.95) * 10))));
    EXPECT_TRUE(White(image, x, y + 20));
  }
  // Nothing left of the anchor bar.
  EXPECT_EQ(Ink(image, wxRect(0, 0, 45, 400)), 0);
}

TEST(BarFiguresKitTest, APriceZoneLinesTheVisibleRangeAcrossThePane) {
  const auto bars = Bars();
  const auto zone = Figure("PriceZone", {}, bars);
  const wxImage image = Draw(zone, bars, "PriceZone");
  // Lows 78 to highs 86: levels at y 220 (0 %), 171.6 (50 %) and 140 (100 %).
  for (const int y : {220, 172, 140}) {
    SCOPED_TRACE(y);
    EXPECT_TRUE(InkedNear(image, 3, y));
    EXPECT_TRUE(InkedNear(image, 300, y));
    EXPECT_TRUE(InkedNear(image, 596, y));
  }
  EXPECT_TRUE(White(image, 300, 250));
  // "0.0% (78.000)" right-aligned just above the lowest line.
  EXPECT_GT(Ink(image, wxRect(480, 203, 115, 15)), 30);
  EXPECT_EQ(Ink(image, wxRect(0, 203, 300, 15)), 0);
}

TEST(BarFiguresKitTest, CycleBracketsStandOnTheBottomEdge) {
  const auto bars = Bars();
  const auto cycle = Figure("CycleBrackets", {{200, 10}, {300, 10}}, bars);
  const wxImage image = Draw(cycle, bars, "CycleBrackets");
  const auto* drawn = dynamic_cast<const CycleBracketObject*>(cycle.get());
  ASSERT_EQ(drawn->GetBracketPoints().size(), 6u);  // bars 0, 10, ..., 50
  // Arches of 100 px on y 400: the top of each at y 350, the inside clear.
  for (const int centre : {50, 250, 550}) {
    SCOPED_TRACE(centre);
    EXPECT_TRUE(InkedNear(image, centre, 350));
    EXPECT_TRUE(InkedNear(image, centre - 50 + 1, 398));
    EXPECT_TRUE(White(image, centre, 380));
    EXPECT_TRUE(White(image, centre, 340));
  }
}

}  // namespace
