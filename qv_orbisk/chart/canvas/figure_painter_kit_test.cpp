#include "qv_orbisk/chart/canvas/figure_painter_kit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_canvas_fixture.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/line_object.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"
#include "testing/gui/gui_harness.h"

namespace {

using qv::testing::LinearTranslator;

constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr RectF kPane{0, 0, 400, 300};

// A figure of the tool in opaque blue on the linear pane (10 px per bar,
// 10 px per unit below 100), its points placed by clicks at the pixels.
DrawingObjectPtr Figure(const std::string& key, std::vector<PointF> clicks) {
  DrawingObjectPtr figure = create_drawing_object(key);
  EXPECT_TRUE(figure) << key;
  figure->SetScreenTranslator(std::make_shared<LinearTranslator>());
  figure->SetProperty("Line Color", kBlue);
  for (std::size_t i = 0; i < clicks.size(); ++i) {
    figure->MovePoint(static_cast<int>(i), clicks[i].X, clicks[i].Y, true, nullptr);
  }
  return figure;
}

wxImage DrawFigures(const std::vector<DrawingObjectPtr>& figures, bool highlight,
                    const std::string& screenshot = {}) {
  kit::OffscreenImage image(wxSize(400, 300), *wxWHITE);
  image.Draw([&](kit::Canvas& canvas) {
    KitFigurePainter painter(canvas);
    for (const auto& figure : figures) {
      figure->Draw(painter, kPane, false, nullptr, 0, 40);
      if (highlight) figure->DrawHighlight(painter);
    }
  });
  if (!screenshot.empty()) qv::testing::gui::SaveImage(image.Image(), screenshot);
  return image.Image();
}

bool Inked(const wxImage& image, int x, int y) {
  return image.GetRed(x, y) < 200 && image.GetBlue(x, y) > image.GetRed(x, y);
}

// Ink at the pixel or one of its neighbours: where a one-pixel line falls
// depends on the rounding at pixel edges.
bool InkedNear(const wxImage& image, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px >= 0 && py >= 0 && px < image.GetWidth() && py < image.GetHeight() &&
          Inked(image, px, py))
        return true;
    }
  }
  return false;
}

TEST(FigurePainterKitTest, LinesSpanStopAndEndInArrowHeadsWhereTheirToolsSay) {
  const struct {
    const char* key;
    std::vector<PointF> clicks;
    std::vector<wxPoint> inked, clear;
  } cases[] = {
      // Through (100, 50) and (200, 100): the slope 1/2 from edge to edge.
      {"Line", {{100, 50}, {200, 100}}, {{2, 1}, {150, 75}, {396, 198}}, {{2, 10}, {396, 190}}},
      {"LineSegment", {{100, 50}, {200, 100}}, {{101, 50}, {150, 75}, {199, 99}},
       {{96, 48}, {204, 102}, {2, 1}}},
      // Right along y 150: the wings end 9 px back and 4.5 px aside.
      {"ArrowLine", {{100, 150}, {300, 150}}, {{200, 150}, {295, 153}, {295, 147}, {292, 155}},
       {{304, 150}, {294, 158}, {100, 153}}},
      {"HorizontalLine", {{100, 80}}, {{1, 80}, {398, 80}}, {{1, 83}}},
      {"VerticalLine", {{120, 80}}, {{120, 1}, {120, 298}}, {{123, 150}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const wxImage image = DrawFigures({Figure(c.key, c.clicks)}, false, std::string("drawing_") + c.key);
    for (const wxPoint& p : c.inked) EXPECT_TRUE(InkedNear(image, p.x, p.y)) << p.x << "," << p.y;
    for (const wxPoint& p : c.clear) EXPECT_FALSE(InkedNear(image, p.x, p.y)) << p.x << "," << p.y;
  }
}

TEST(FigurePainterKitTest, HighlightCirclesMeasureEightPixelsAcross) {
  const DrawingObjectPtr segment = Figure("LineSegment", {{100, 200}, {300, 200}});
  const wxImage plain = DrawFigures({segment}, false);
  const wxImage image = DrawFigures({segment}, true, "drawing_highlight");
  for (const int x : {100, 300}) {
    SCOPED_TRACE(x);
    // The circle's ink in the point's column, away from the line's row.
    int first = -1, last = -1;
    for (int y = 185; y < 215; ++y) {
      if (Inked(image, x, y) && !Inked(plain, x, y)) {
        if (first < 0) first = y;
        last = y;
      }
    }
    EXPECT_EQ(last - first + 1, 8) << first << ".." << last;
    EXPECT_LE(std::abs((first + last) / 2.0 - 200.5), 1.0);
    EXPECT_FALSE(Inked(image, x, 198)) << "the circle is hollow";
  }
}

TEST(FigurePainterKitTest, AHorizontalLineWritesItsValueAboveItAtTheRightEdge) {
  const auto theme = qv::testing::ProbeTheme();
  const DrawingObjectPtr level = Figure("HorizontalLine", {{100, 150}});  // value 85
  level->SetFont(theme->GetFont(ChartTheme::kRegularFont));
  const DrawingObjectPtr segment = Figure("LineSegment", {{40, 40}, {160, 120}});
  const DrawingObjectPtr arrow = Figure("ArrowLine", {{60, 260}, {220, 200}});
  arrow->SetProperty("Line Width", 2.0f);
  const DrawingObjectPtr line = Figure("Line", {{250, 40}, {300, 100}});
  const wxImage image = DrawFigures({level, segment, arrow, line}, true, "drawing_lines");
  // The label "85.000" in half-transparent blue: some ink within the last
  // 60 px before the 5 px margin, just above the line, none right of it.
  int ink = 0;
  for (int x = 330; x < 395; ++x) {
    for (int y = 130; y < 148; ++y) ink += image.GetRed(x, y) < 230 ? 1 : 0;
  }
  EXPECT_GT(ink, 20);
  for (int y = 130; y < 148; ++y) EXPECT_FALSE(Inked(image, 397, y)) << y;
}

TEST(FigurePainterKitTest, PointsOutOfAnyReachDrawOnlyWhatShows) {
  const float huge = 1e30f, nan = std::numeric_limits<float>::quiet_NaN();
  kit::OffscreenImage image(wxSize(100, 100), *wxWHITE);
  image.Draw([&](kit::Canvas& canvas) {
    KitFigurePainter painter(canvas);
    const FigurePen pen{kBlue, 1e9f, 0};
    painter.DrawLine({kBlue, 1, 0}, {50, 50}, {huge, 50});
    painter.DrawLine(pen, {nan, 1}, {2, 2});
    painter.DrawEllipse(pen, {huge, huge, huge, huge});
    painter.DrawText("x", {huge, 0}, kBlue, nullptr);
  });
  const wxImage drawn = image.Image();
  EXPECT_TRUE(InkedNear(drawn, 80, 50));
  EXPECT_FALSE(InkedNear(drawn, 30, 50));
}

}  // namespace
