/*
 * Checks how arcs are flattened into points and how the painter's base class breaks shapes into
 * lines. The arc tests call figure_arc_points directly and measure its points against the ellipse
 * equation, then feed it input that must yield nothing. The shape test uses a painter that records
 * its DrawLine calls, so DrawRect, DrawPolyline and DrawArc, left in their base forms, can be read
 * back as segments in drawing order. That record grows from call to call, so it is cleared between
 * shapes.
 */
#include "qv_orbisk/chart/drawing/figure_painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Draws only lines: the painter's plain forms of the other shapes.
class LinesOnly : public FigurePainter {
 public:
  // The pen is dropped: these tests look at geometry alone.
  void DrawLine(const FigurePen&, PointF from, PointF to) override { lines.push_back({from, to}); }
  // Pure virtual in the base, so these three need a body, though no test here calls them.
  void DrawEllipse(const FigurePen&, const RectF&) override {}
  SizeF MeasureText(const std::string&, const ChartFontPtr&) override { return {}; }
  void DrawText(const std::string&, PointF, std::uint32_t, const ChartFontPtr&) override {}

  struct Line {
    PointF from, to;
  };
  std::vector<Line> lines;
};

// The tolerance leaves room for expected values rounded to two decimals, such as 144.72.
void ExpectNear(PointF actual, PointF expected, float tolerance = 0.01f) {
  EXPECT_NEAR(actual.X, expected.X, tolerance);
  EXPECT_NEAR(actual.Y, expected.Y, tolerance);
}

TEST(FigurePainterTest, ArcPointsRunClockwiseFromTheRayAtTheStartAngle) {
  const struct {
    const char* name;
    RectF bounds;
    float start, sweep;
    PointF first, last;
  } cases[] = {
      {"quarter clockwise", {50, 50, 100, 100}, 0, 90, {150, 100}, {100, 150}},
      {"quarter anticlockwise", {50, 50, 100, 100}, 0, -90, {150, 100}, {100, 50}},
      {"from 6 to 12 o'clock", {50, 50, 100, 100}, 90, 180, {100, 150}, {100, 50}},
      // The rays at 45 and -45 degrees meet the flat ellipse at 44.72 px
      // from the middle on each axis, not at its own 45 degrees.
      {"flat, by rays", {0, 0, 200, 100}, 45, -90, {144.72f, 94.72f}, {144.72f, 5.28f}},
      {"spanned the other way", {150, 150, -100, -100}, 0, 90, {150, 100}, {100, 150}},
      {"start beyond a turn", {50, 50, 100, 100}, 450, 90, {100, 150}, {50, 100}},
      {"more than a turn closes", {50, 50, 100, 100}, 30, 1000, {143.30f, 125}, {143.30f, 125}},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message, as all cases run through the same assertions.
    SCOPED_TRACE(c.name);
    const std::vector<PointF> points = figure_arc_points(c.bounds, c.start, c.sweep);
    ASSERT_GE(points.size(), 2u);
    ExpectNear(points.front(), c.first);
    ExpectNear(points.back(), c.last);
    // The case spanned the other way, {150, 150, -100, -100}, becomes {50, 50, 100, 100}, which
    // keeps both radii positive below.
    const RectF r = normalized_rect(c.bounds);
    const double a = r.Width / 2.0, b = r.Height / 2.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      // Scaled by the radii, the ellipse becomes the unit circle, so a point on it has u² + v² =
      // 1.
      const double u = (points[i].X - r.X - a) / a, v = (points[i].Y - r.Y - b) / b;
      ASSERT_NEAR(u * u + v * v, 1, 1e-4) << i;
      if (i > 0) {
        // The chord's middle lies within a quarter pixel of the curve.
        const double mu = (points[i - 1].X + points[i].X) / 2.0 - r.X - a;
        const double mv = (points[i - 1].Y + points[i].Y) / 2.0 - r.Y - b;
        // The share of the radius by which the chord's middle falls short of the curve along the
        // ray from the centre. Times the smaller radius it is a length in pixels, exact for a
        // circle.
        const double inside = 1 - std::sqrt(mu * mu / (a * a) + mv * mv / (b * b));
        ASSERT_LE(inside * std::min(a, b), 0.25) << i;
      }
    }
  }
}

TEST(FigurePainterTest, ArcsThatCannotBeDrawnHaveNoPoints) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(figure_arc_points({0, 0, 100, 100}, 0, 0).empty());
  // Only a rectangle with both sides zero is empty; with one side left it is a line, as the flat
  // arc below shows.
  EXPECT_TRUE(figure_arc_points({0, 0, 0, 0}, 0, 90).empty());
  EXPECT_TRUE(figure_arc_points({nan, 0, 100, 100}, 0, 90).empty());
  EXPECT_TRUE(figure_arc_points({0, 0, inf, 100}, 0, 90).empty());
  EXPECT_TRUE(figure_arc_points({0, 0, 100, 100}, nan, 90).empty());
  EXPECT_TRUE(figure_arc_points({0, 0, 100, 100}, 0, inf).empty());
  // A large circle takes few more points than a small one; a huge arc
  // keeps to a bounded number.
  const std::size_t small = figure_arc_points({0, 0, 20, 20}, 0, 360).size();
  // The angle per chord shrinks with the square root of the radius, so 100 times the radius takes
  // about 10 times the chords: 21 points at radius 10, 200 at radius 1000.
  const std::size_t large = figure_arc_points({0, 0, 2000, 2000}, 0, 360).size();
  EXPECT_GE(small, 8u);
  EXPECT_LE(large, small * 11);
  // The cap of 4096 steps, plus the end point.
  EXPECT_LE(figure_arc_points({-1e30f, -1e30f, 2e30f, 2e30f}, 0, 360).size(), 4097u);
  // A flat arc is a line there and back.
  const std::vector<PointF> flat = figure_arc_points({0, 50, 100, 0}, 180, 180);
  // From 180 to 360 degrees the cosine runs from -1 to 1, so x goes from 0 to 100 while y stays at
  // 50.
  ASSERT_GE(flat.size(), 2u);
  ExpectNear(flat.front(), {0, 50});
  ExpectNear(flat.back(), {100, 50});
}

TEST(FigurePainterTest, APainterOfLinesDrawsShapesAsTheirOutlines) {
  LinesOnly painter;
  painter.DrawRect({}, {10, 20, -5, 30});  // spanned leftward: x 5 to 10
  ASSERT_EQ(painter.lines.size(), 4u);
  ExpectNear(painter.lines[0].from, {5, 20});
  ExpectNear(painter.lines[1].from, {10, 20});
  ExpectNear(painter.lines[2].from, {10, 50});
  ExpectNear(painter.lines[3].from, {5, 50});
  // The fourth line ends on the first corner, which closes the outline.
  ExpectNear(painter.lines[3].to, {5, 20});

  painter.lines.clear();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  painter.DrawPolyline({}, {{0, 0}, {10, 0}, {nan, 5}, {10, 10}, {0, 10}});
  // Of the four segments, the two that touch the NaN point are left out, so the second line
  // recorded starts after the gap.
  ASSERT_EQ(painter.lines.size(), 2u);
  ExpectNear(painter.lines[1].from, {10, 10});

  painter.lines.clear();
  painter.DrawArc({}, {0, 0, 100, 100}, 0, 90);
  // Radius 50 at the default flatness gives about 0.141 radians per chord, so a quarter turn takes
  // 12 lines.
  ASSERT_GE(painter.lines.size(), 8u);
  ExpectNear(painter.lines.front().from, {100, 50});
  ExpectNear(painter.lines.back().to, {50, 100});

  // Fills, turned text and rotations have no plain form: nothing, no harm.
  painter.lines.clear();
  painter.FillRect(kOpaqueBlack, {0, 0, 10, 10});
  painter.FillPolygon(kOpaqueBlack, {{0, 0}, {1, 0}, {0, 1}});
  painter.FillEllipse(kOpaqueBlack, {0, 0, 10, 10});
  // The base form ignores its arguments, so a null font will do.
  painter.DrawRotatedText("x", {0, 0}, 90, kOpaqueBlack, nullptr);
  { FigureRotation turn(painter, {0, 0}, 90); }
  EXPECT_TRUE(painter.lines.empty());
}

}  // namespace
