// The channel tools drawn through the canvas painter into off-screen images
// (saved as channel_*.png under the build folder), probed at the pixels
// their lines and bands must cover and must leave alone.
#include <gtest/gtest.h>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_canvas_fixture.h"
#include "qv_orbisk/chart/canvas/figure_painter_kit.h"
#include "qv_orbisk/chart/canvas/formula_panel_fixture.h"
#include "qv_orbisk/chart/drawing/channel_tools_fixture.h"
#include "qv_orbisk/chart/drawing/gann_object.h"
#include "qv_orbisk/chart/drawing/parallel_object.h"
#include "qv_orbisk/chart/drawing/pitchfork_object.h"
#include "qv_orbisk/chart/drawing/regression_object.h"
#include "testing/gui/gui_harness.h"

namespace {

using qv::testing::kChannelPane;
using qv::testing::PlacedFigure;

constexpr std::uint32_t kBlue = 0xFF0000FF;

wxImage Paint(DrawingObjectBase& figure, const std::string& name,
              const DataProviderPtr& bars = nullptr) {
  figure.SetProperty("Line Color", kBlue);
  kit::OffscreenImage image(wxSize(400, 300), *wxWHITE);
  image.Draw([&](kit::Canvas& canvas) {
    KitFigurePainter painter(canvas);
    figure.Draw(painter, kChannelPane, false, bars, 0, 40);
  });
  qv::testing::gui::SaveImage(image.Image(), name);
  return image.Image();
}

// Blue ink at the pixel or a neighbour (one-pixel lines fall either side of
// a pixel edge).
bool InkedNear(const wxImage& image, wxPoint p) {
  return qv::testing::AnyNear(image, p.x, p.y, [](const wxImage& in, int x, int y) {
    return in.GetRed(x, y) < 160 && in.GetBlue(x, y) > 200;
  });
}

// Lightly tinted towards blue: a band at alpha 0x40 over white.
bool Tinted(const wxImage& image, wxPoint p) {
  const int red = image.GetRed(p.x, p.y), blue = image.GetBlue(p.x, p.y);
  return blue > 240 && red > 170 && red < 215;
}

struct Probes {
  std::vector<wxPoint> inked, clear;
};

void ExpectProbes(const wxImage& image, const Probes& probes) {
  for (const wxPoint& p : probes.inked) EXPECT_TRUE(InkedNear(image, p)) << p.x << "," << p.y;
  for (const wxPoint& p : probes.clear) EXPECT_FALSE(InkedNear(image, p)) << p.x << "," << p.y;
}

TEST(ChannelToolsPaintTest, EachToolInksItsLinesAndNothingElse) {
  {
    SCOPED_TRACE("parallel line with its middle line");
    auto channel = PlacedFigure<ParallelLineObject>("ParallelLine", {});
    for (const auto& [i, p] : {std::pair{0, PointF{100, 100}}, {1, {200, 150}}, {2, {150, 200}}}) {
      channel->MovePoint(i, p.X, p.Y, false, nullptr);
    }
    channel->SetProperty("Show Middle Line", 1);
    // Base y = 50 + x / 2; parallel line 75 px lower; middle line halfway.
    ExpectProbes(Paint(*channel, "channel_parallel"),
                 {{{10, 55}, {300, 200}, {10, 130}, {300, 275}, {300, 237}},
                  {{300, 220}, {10, 75}}});
  }
  {
    SCOPED_TRACE("standard deviation channel");
    // Closes 81 .. 85 on bars 1 .. 5: mid line from (10, 190) to (50, 150).
    const auto bars = qv::testing::SeriesProvider::FromCloses({80, 81, 82, 83, 84, 85, 86});
    auto channel = PlacedFigure<RegressionObject>("RegressionStdChannel", {{10, 0}, {50, 0}}, bars);
    // sqrt(2) wide: 14 px above and below.
    ExpectProbes(Paint(*channel, "channel_regression", bars),
                 {{{30, 170}, {30, 156}, {30, 184}}, {{30, 163}, {70, 130}, {5, 195}}});
  }
  {
    SCOPED_TRACE("Gann fan");
    auto fan = PlacedFigure<GannFanObject>("GannFan", {{50, 250}, {150, 200}});
    const auto theme = qv::testing::ProbeTheme();
    fan->SetFont(theme->GetFont(ChartTheme::kRegularFont));
    // 1x1 towards (400, 75); 1x2 reaches the top at (300, 0); 8x1 is flat.
    const wxImage image = Paint(*fan, "channel_gann_fan");
    ExpectProbes(image, {{{300, 125}, {250, 50}, {350, 231}}, {{20, 265}, {300, 160}}});
    // The "1x1" label from (135, 186), 15 px left of and 14 px above the
    // second point, in the line colour at alpha 0xC0; nothing right of it.
    int ink = 0;
    for (int x = 135; x < 165; ++x) {
      for (int y = 186; y < 198; ++y) ink += image.GetRed(x, y) < 200 ? 1 : 0;
    }
    EXPECT_GT(ink, 10);
  }
  {
    SCOPED_TRACE("Gann grid");
    auto grid = PlacedFigure<GannGridObject>("GannGrid", {{200, 150}, {220, 140}});
    grid->SetProperty("Grid Count", 1);
    // Lines of slope -1/2 and 1/2 through (180, 160), (200, 150), (220, 140)
    // and across the pane.
    ExpectProbes(Paint(*grid, "channel_gann_grid"),
                 {{{100, 200}, {300, 100}, {100, 100}, {300, 200}, {100, 180}, {300, 80},
                   {100, 120}, {300, 220}},
                  {{200, 110}, {200, 190}, {20, 150}}});
  }
}

TEST(ChannelToolsPaintTest, APitchforkFillsTwoBandsPerSide) {
  auto fork = PlacedFigure<PitchForkObject>("AndrewPitchFork", {{20, 150}, {120, 70}, {120, 230}});
  fork->SetProperty("Show Region", 1);
  fork->SetProperty("Ratios", std::vector<RatioLevel>{{0x00FFFFFF, 0.5f}, {0x00FFFFFF, 1}});
  const wxImage image = Paint(*fork, "channel_pitchfork");
  // Median at y 150, tines at 110 and 190 (0.5) and 70 and 230 (1).
  ExpectProbes(image, {{{300, 150}, {300, 110}, {300, 190}, {300, 70}, {300, 230}, {70, 150}},
                       {{60, 60}, {300, 260}}});
  for (const wxPoint p : {wxPoint{300, 130}, {300, 170}, {300, 90}, {300, 210}}) {
    EXPECT_TRUE(Tinted(image, p)) << p.x << "," << p.y << " " << int(image.GetRed(p.x, p.y));
  }
  for (const wxPoint p : {wxPoint{300, 40}, {300, 260}, {60, 130}}) {
    EXPECT_EQ(image.GetRed(p.x, p.y), 255) << p.x << "," << p.y;
  }
}

}  // namespace
