#include "qv_orbisk/chart/canvas/figure_painter_kit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_canvas_fixture.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/fib_bars_fixture.h"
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
  return qv::testing::AnyNear(image, x, y, Inked);
}

TEST(FigurePainterKitTest, LinesSpanStopAndEndInArrowHeadsWhereTheirToolsSay) {
  const struct {
    const char* key;
    std::vector<PointF> clicks;
    std::vector<wxPoint> inked, clear;
  } cases[] = {
      // Through (100, 50) and (200, 100): the slope 1/2 from edge to edge.
      {"Line", {{100, 50}, {200, 100}}, {{2, 1}, {150, 75}, {396, 198}}, {{2, 10}, {396, 190}}},
      {"LineSegment",
       {{100, 50}, {200, 100}},
       {{101, 50}, {150, 75}, {199, 99}},
       {{96, 48}, {204, 102}, {2, 1}}},
      // Right along y 150: the wings end 9 px back and 4.5 px aside.
      {"ArrowLine",
       {{100, 150}, {300, 150}},
       {{200, 150}, {295, 153}, {295, 147}, {292, 155}},
       {{304, 150}, {294, 158}, {100, 153}}},
      {"HorizontalLine", {{100, 80}}, {{1, 80}, {398, 80}}, {{1, 83}}},
      {"VerticalLine", {{120, 80}}, {{120, 1}, {120, 298}}, {{123, 150}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const wxImage image =
        DrawFigures({Figure(c.key, c.clicks)}, false, std::string("drawing_") + c.key);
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

// A drawing of the painter's calls on a white 200 x 200 image.
wxImage Paint(const std::function<void(FigurePainter&)>& draw, const std::string& screenshot = {}) {
  kit::OffscreenImage image(wxSize(200, 200), *wxWHITE);
  image.Draw([&](kit::Canvas& canvas) {
    KitFigurePainter painter(canvas);
    draw(painter);
  });
  if (!screenshot.empty()) qv::testing::gui::SaveImage(image.Image(), screenshot);
  return image.Image();
}

constexpr FigurePen kBluePen{kBlue, 1, 0};

TEST(FigurePainterKitTest, ShapesCoverThePixelsTheirOutlinesAndFillsSay) {
  // Five points of a pentagram: its middle is covered twice, so the
  // alternate fill leaves it empty.
  const std::vector<PointF> star = {{100, 20}, {147, 165}, {24, 75}, {176, 75}, {53, 165}};
  const std::vector<PointF> triangle = {{20, 20}, {120, 20}, {20, 120}};
  const struct {
    const char* name;
    std::function<void(FigurePainter&)> draw;
    std::vector<wxPoint> inked, clear;
    bool exact = false;  // fills end at whole pixels: probed pixel by pixel
  } cases[] = {
      // Pixels 20 to 59 across and 30 to 49 down.
      {"FillRect",
       [](FigurePainter& p) {
         p.FillRect(kBlue, {20, 30, 40, 20});
       },
       {{20, 30}, {59, 49}, {40, 40}},
       {{60, 40}, {40, 50}, {19, 40}, {40, 29}},
       true},
      // Spanned the other way round: the same pixels.
      {"FillRectNegative",
       [](FigurePainter& p) {
         p.FillRect(kBlue, {60, 50, -40, -20});
       },
       {{20, 30}, {59, 49}},
       {{60, 40}, {40, 50}},
       true},
      // Through the border pixels 20 and 60, 30 and 50; hollow.
      {"DrawRect",
       [](FigurePainter& p) {
         p.DrawRect(kBluePen, {20, 30, 40, 20});
       },
       {{20, 40}, {60, 40}, {40, 30}, {40, 50}},
       {{40, 40}, {62, 40}, {40, 52}}},
      {"FillPolygon",
       [&](FigurePainter& p) { p.FillPolygon(kBlue, triangle); },
       {{30, 30}, {50, 50}, {21, 110}},
       {{80, 80}, {100, 100}, {19, 50}}},
      {"FillPolygonAlternate",
       [&](FigurePainter& p) { p.FillPolygon(kBlue, star); },
       {{100, 40}, {40, 80}, {160, 80}},
       {{100, 100}, {100, 180}}},
      {"DrawPolygon",
       [&](FigurePainter& p) { p.DrawPolygon(kBluePen, triangle); },
       {{70, 20}, {20, 70}, {70, 70}},
       {{40, 40}, {80, 80}}},
      // Open: no stroke back from (100, 100) to (20, 20).
      {"DrawPolyline",
       [](FigurePainter& p) {
         p.DrawPolyline(kBluePen, {{20, 20}, {100, 20}, {100, 100}});
       },
       {{60, 20}, {100, 60}, {100, 100}},
       {{60, 60}, {40, 40}}},
      // A point that is not finite breaks the curve; the rest is drawn.
      {"DrawPolylineBroken",
       [](FigurePainter& p) {
         const float nan = std::numeric_limits<float>::quiet_NaN();
         p.DrawPolyline(kBluePen, {{20, 20}, {100, 20}, {nan, 60}, {20, 150}, {100, 150}});
       },
       {{60, 20}, {60, 150}},
       {{60, 85}, {100, 85}}},
      {"FillEllipse",
       [](FigurePainter& p) {
         p.FillEllipse(kBlue, {50, 50, 100, 60});
       },
       {{100, 80}, {53, 80}, {147, 80}, {100, 53}, {100, 107}},
       {{53, 53}, {147, 107}, {100, 113}}},
      // Clockwise from 3 o'clock to 6 o'clock: the lower right quarter.
      {"DrawArcClockwise",
       [](FigurePainter& p) {
         p.DrawArc(kBluePen, {50, 50, 100, 100}, 0, 90);
       },
       {{150, 100}, {135, 135}, {100, 150}},
       {{100, 50}, {65, 135}, {135, 65}, {100, 100}}},
      // A negative sweep runs anticlockwise: the upper right quarter.
      {"DrawArcAnticlockwise",
       [](FigurePainter& p) {
         p.DrawArc(kBluePen, {50, 50, 100, 100}, 0, -90);
       },
       {{150, 100}, {135, 65}, {100, 50}},
       {{135, 135}, {100, 150}, {50, 100}}},
      // The upper half of a flat ellipse, as a half-ellipse arc draws it.
      {"DrawArcUpperHalf",
       [](FigurePainter& p) {
         p.DrawArc(kBluePen, {20, 80, 160, 40}, 180, 180);
       },
       {{20, 100}, {100, 80}, {180, 100}},
       {{100, 120}, {100, 100}}},
      // More than a turn is the whole ellipse.
      {"DrawArcFull",
       [](FigurePainter& p) {
         p.DrawArc(kBluePen, {50, 50, 100, 100}, 30, 720);
       },
       {{150, 100}, {100, 150}, {50, 100}, {100, 50}},
       {{100, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const wxImage image = Paint(c.draw, std::string("painter_") + c.name);
    const auto inked = c.exact ? Inked : InkedNear;
    for (const wxPoint& p : c.inked) EXPECT_TRUE(inked(image, p.x, p.y)) << p.x << "," << p.y;
    for (const wxPoint& p : c.clear) EXPECT_FALSE(inked(image, p.x, p.y)) << p.x << "," << p.y;
  }
}

TEST(FigurePainterKitTest, EveryCallBlendsWithTheAlphaOfItsColour) {
  // Half-transparent blue over white: red and green about half, blue full.
  static constexpr std::uint32_t kHalfBlue = 0x800000FF;
  static constexpr FigurePen kHalfPen{kHalfBlue, 5, 0};
  const struct {
    const char* name;
    std::function<void(FigurePainter&)> draw;
    wxPoint probe;
  } cases[] = {
      {"FillRect",
       [](FigurePainter& p) {
         p.FillRect(kHalfBlue, {80, 80, 40, 40});
       },
       {100, 100}},
      {"FillPolygon",
       [](FigurePainter& p) {
         p.FillPolygon(kHalfBlue, {{60, 60}, {140, 60}, {100, 140}});
       },
       {100, 80}},
      {"FillEllipse",
       [](FigurePainter& p) {
         p.FillEllipse(kHalfBlue, {60, 60, 80, 80});
       },
       {100, 100}},
      {"DrawLine",
       [](FigurePainter& p) {
         p.DrawLine(kHalfPen, {20, 100}, {180, 100});
       },
       {100, 100}},
      {"DrawRect",
       [](FigurePainter& p) {
         p.DrawRect(kHalfPen, {20, 20, 160, 80});
       },
       {100, 100}},
      {"DrawPolyline",
       [](FigurePainter& p) {
         p.DrawPolyline(kHalfPen, {{20, 20}, {100, 100}, {180, 100}});
       },
       {140, 100}},
      {"DrawArc",
       [](FigurePainter& p) {
         p.DrawArc(kHalfPen, {20, 20, 160, 160}, 45, 90);
       },
       {100, 180}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const wxImage image = Paint(c.draw);
    const int x = c.probe.x, y = c.probe.y;
    EXPECT_NEAR(image.GetRed(x, y), 127, 12);
    EXPECT_NEAR(image.GetGreen(x, y), 127, 12);
    EXPECT_EQ(image.GetBlue(x, y), 255);
  }
}

// The box around the ink of the image: left, top, right, bottom.
wxRect InkBox(const wxImage& image) {
  int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (image.GetRed(x, y) > 160) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return wxRect(wxPoint(left, top), wxPoint(right, bottom));
}

TEST(FigurePainterKitTest, TurnedTextReadsDownwardLeftOfItsOrigin) {
  const ChartFontPtr font = qv::testing::ProbeTheme()->GetFont(ChartTheme::kRegularFont);
  const std::string text = "61.8% 2026";
  const wxImage flat = Paint([&](FigurePainter& p) { p.DrawText(text, {100, 20}, kBlue, font); });
  const wxImage turned = Paint(
      [&](FigurePainter& p) {
        p.DrawRotatedText(text, {100, 20}, 90, kBlue, font);
      },
      "painter_vertical_text");
  const wxRect across = InkBox(flat), down = InkBox(turned);
  ASSERT_GT(across.width, 30);
  // The same text, its length now running down from the origin and its
  // height lying left of it.
  EXPECT_NEAR(down.height, across.width, 3);
  EXPECT_NEAR(down.width, across.height, 3);
  EXPECT_GE(down.y, 18);
  EXPECT_LE(down.GetRight(), 101);
  EXPECT_GE(down.x, 100 - 20);
}

TEST(FigurePainterKitTest, EachTextTakesItsOwnColourWhateverWasMeasuredBetween) {
  const ChartFontPtr font = qv::testing::ProbeTheme()->GetFont(ChartTheme::kBoldFont);
  const wxImage image = Paint([&](FigurePainter& p) {
    p.DrawText("WWWW", {10, 10}, kBlue, font);
    p.MeasureText("WWWW", font);
    p.DrawText("WWWW", {10, 60}, 0xFFFF0000, font);
    p.DrawRotatedText("WWWW", {150, 10}, 90, 0xFF00A000, font);
  });
  auto count = [&](int top, int left, int size, auto pick) {
    int n = 0;
    for (int y = top; y < top + size; ++y) {
      for (int x = left; x < left + size; ++x)
        n += pick(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) ? 1 : 0;
    }
    return n;
  };
  const auto blue = [](int r, int g, int b) { return b > 150 && r < 100 && g < 100; };
  const auto red = [](int r, int g, int b) { return r > 150 && g < 100 && b < 100; };
  const auto green = [](int r, int g, int b) { return g > 100 && r < 100 && b < 100; };
  EXPECT_GT(count(5, 5, 40, blue), 10);
  EXPECT_EQ(count(5, 5, 40, red), 0);
  EXPECT_GT(count(55, 5, 40, red), 10);
  EXPECT_EQ(count(55, 5, 40, blue), 0);
  EXPECT_GT(count(5, 110, 45, green), 10);
}

TEST(FigurePainterKitTest, RotationsTurnEveryLaterCallUntilPoppedAndNest) {
  // A line from the pivot to the right, turned clockwise by 90 degrees,
  // points down from the pivot.
  const wxImage image = Paint(
      [](FigurePainter& p) {
        {
          FigureRotation turn(p, {100, 100}, 45);
          FigureRotation more(p, {100, 100}, 45);
          p.DrawLine(kBluePen, {100, 100}, {150, 100});
          p.FillRect(kBlue, {120, 90, 10, 10});  // lands left of the pivot's column
        }
        // Unturned again.
        p.DrawLine(kBluePen, {20, 20}, {60, 20});
      },
      "painter_rotation");
  EXPECT_TRUE(InkedNear(image, 100, 140));
  EXPECT_FALSE(InkedNear(image, 140, 100));
  EXPECT_TRUE(InkedNear(image, 105, 125));
  EXPECT_FALSE(InkedNear(image, 125, 95));
  EXPECT_TRUE(InkedNear(image, 40, 20));

  // A rotation left pushed when the painter goes does not turn what the
  // pane draws after the figures.
  kit::OffscreenImage after(wxSize(200, 200), *wxWHITE);
  after.Draw([&](kit::Canvas& canvas) {
    {
      KitFigurePainter painter(canvas);
      painter.PushRotation({100, 100}, 90);
    }
    canvas.SetPen(*wxBLUE);
    canvas.Line({100, 100}, {150, 100});
  });
  EXPECT_TRUE(InkedNear(after.Image(), 140, 100));
  EXPECT_FALSE(InkedNear(after.Image(), 100, 140));
}

TEST(FigurePainterKitTest, ShapesOutOfAnyReachDrawOnlyWhatShows) {
  const float huge = 1e30f, nan = std::numeric_limits<float>::quiet_NaN();
  const FigurePen fat{kBlue, 1e9f, 0};
  const ChartFontPtr font = qv::testing::ProbeTheme()->GetFont(ChartTheme::kRegularFont);
  const wxImage image = Paint([&](FigurePainter& p) {
    // Rows 40 to 59 right across.
    p.FillRect(kBlue, {-huge, 40, 2 * huge, 20});
    // A triangle reaching to "infinity" on the right covers rows 100 to 120.
    p.FillPolygon(kBlue, {{0, 100}, {huge, 100}, {0, 120}});
    p.DrawPolyline(kBluePen, {{10, 150}, {huge, 150}});
    // Nothing of these, and no harm.
    p.FillPolygon(kBlue, {{0, 0}, {nan, 0}, {0, 30}});
    p.DrawPolygon(fat, {{nan, nan}, {1, 1}, {2, 2}});
    p.FillEllipse(kBlue, {huge, huge, huge, huge});
    p.DrawArc(fat, {-huge, -huge, 2 * huge, 2 * huge}, 0, 360);
    p.DrawArc(kBluePen, {10, 10, 50, 50}, nan, 90);
    p.DrawRotatedText("x", {huge, 0}, 90, kBlue, font);
    p.DrawRotatedText("x", {0, 0}, nan, kBlue, font);
    FigureRotation broken(p, {nan, 0}, 90);
    p.DrawLine(kBluePen, {150, 170}, {190, 170});  // drawn unturned
  });
  EXPECT_TRUE(InkedNear(image, 100, 50));
  EXPECT_TRUE(InkedNear(image, 190, 110));
  EXPECT_FALSE(InkedNear(image, 100, 90));
  EXPECT_TRUE(InkedNear(image, 190, 150));
  EXPECT_FALSE(InkedNear(image, 5, 15));
  EXPECT_TRUE(InkedNear(image, 170, 170));
}

TEST(FigurePainterKitTest, EachFibonacciToolDrawsItsLevelsWhereTheyFall) {
  // On the linear pane: x 10 px per bar, y 10 px per unit below 100.
  const auto theme = qv::testing::ProbeTheme();
  const auto bars = std::make_shared<qv::testing::DailyBars>(100);
  const struct {
    const char* key;
    std::vector<PointF> clicks;
    std::vector<wxPoint> inked, clear;
  } cases[] = {
      // Ratio 1 through (200, 100) and (100, 150); nothing between 0.382 and 0.618.
      {"FiboCircle", {{100, 100}, {200, 150}}, {{200, 100}, {100, 150}, {138, 100}}, {{150, 100}}},
      // Centred on (200, 150), ratio 1 through (100, 100).
      {"FiboArc", {{100, 100}, {200, 150}}, {{100, 100}, {312, 150}, {243, 150}}, {{255, 150}}},
      // 95 down to 75: the 50% level at y 150 from x 100 to the right edge.
      {"FiboRetracement",
       {{100, 50}, {200, 250}},
       {{300, 150}, {300, 50}, {300, 250}},
       {{50, 150}, {300, 100}}},
      // 75, 85, then 80: levels from 80 up, from point 1's time on.
      {"FiboProjection",
       {{100, 250}, {150, 150}, {200, 200}},
       {{300, 200}, {300, 150}},
       {{120, 200}, {300, 220}}},
      // From (100, 250): the 50% ray through (200, 150) on to (300, 50).
      {"FiboFan", {{100, 250}, {200, 50}}, {{300, 50}, {150, 200}}, {{50, 300}, {300, 150}}},
      // Bars 10, 11, 12, 14, 17, 22, 30 ...
      {"FiboTimeZone", {{100, 150}}, {{140, 30}, {170, 30}, {300, 30}}, {{130, 30}, {250, 30}}},
      // From bar 10 on by 5 bars a ratio: ... 16, 18, 23.
      {"FiboTimeExt", {{50, 150}, {100, 150}}, {{180, 30}, {230, 30}}, {{200, 30}, {260, 30}}},
      // The same steps from bar 20: ... 26, 28, 33.
      {"FiboTimeProjection",
       {{50, 150}, {100, 150}, {200, 150}},
       {{280, 30}, {330, 30}},
       {{300, 30}, {360, 30}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const DrawingObjectPtr figure = Figure(c.key, c.clicks);
    figure->SetFont(theme->GetFont(ChartTheme::kRegularFont));
    kit::OffscreenImage offscreen(wxSize(400, 300), *wxWHITE);
    offscreen.Draw([&](kit::Canvas& canvas) {
      KitFigurePainter painter(canvas);
      figure->Draw(painter, kPane, false, bars, 0, 40);
    });
    const wxImage image = offscreen.Image();
    qv::testing::gui::SaveImage(image, std::string("fib_") + c.key);
    for (const wxPoint& p : c.inked) EXPECT_TRUE(InkedNear(image, p.x, p.y)) << p.x << "," << p.y;
    for (const wxPoint& p : c.clear) EXPECT_FALSE(InkedNear(image, p.x, p.y)) << p.x << "," << p.y;
  }
}

}  // namespace
