#include "qv_orbisk/chart/drawing/sym_triangle_object.h"

#include <gtest/gtest.h>

#include <memory>

#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"
#include "qv_orbisk/chart/drawing/placed_figure_fixture.h"

namespace {

using qv::testing::RecordingPainter;

constexpr RectF kPane{0, 0, 400, 300};

std::shared_ptr<SymTriangleObject> Triangle(const std::vector<PointF>& clicks) {
  return qv::testing::PlaceFigure<SymTriangleObject>("SymmetricalTriangle", clicks);
}

struct Line {
  PointF from, to;
};

void ExpectLines(const RecordingPainter& painter, const std::vector<Line>& lines) {
  ASSERT_EQ(painter.strokes.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(painter.strokes[i].from.X, lines[i].from.X, 1e-2);
    EXPECT_NEAR(painter.strokes[i].from.Y, lines[i].from.Y, 1e-2);
    EXPECT_NEAR(painter.strokes[i].to.X, lines[i].to.X, 1e-2);
    EXPECT_NEAR(painter.strokes[i].to.Y, lines[i].to.Y, 1e-2);
  }
}

TEST(SymTriangleObjectTest, TwoLinesMeetAtTheApexOrTheFirstStandsAlone) {
  // The upper line falls from (100, 100) through (200, 150); the lower one
  // rises from (120, 260) through (220, 210): they meet at (270, 185).
  const PointF a{100, 100}, b{200, 150};
  const struct {
    const char* step;
    std::vector<PointF> clicks;
    std::vector<Line> lines;
  } cases[] = {
      {"one point", {a}, {}},
      {"two points", {a, b}, {{a, b}}},
      {"three points", {a, b, {120, 260}}, {{a, b}}},
      // Both from x 100, the left-most first point: the lower one from y 270.
      {"converging", {a, b, {120, 260}, {220, 210}},
       {{a, {270, 185}}, {{100, 270}, {270, 185}}}},
      {"diverging", {a, b, {120, 200}, {220, 260}}, {{a, b}}},
      // They cross at x 150, left of both second points.
      {"crossing on the left", {a, b, {100, 150}, {200, 100}}, {{a, b}}},
      // No finite apex: parallel, or a vertical line.
      {"parallel", {a, b, {100, 200}, {200, 250}}, {{a, b}}},
      {"second vertical", {a, b, {250, 260}, {250, 210}}, {{a, b}}},
      {"first vertical", {a, {100, 200}, {120, 260}, {220, 210}}, {{a, {100, 200}}}},
      {"second on one spot", {a, b, {220, 210}, {220, 210}}, {{a, b}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    auto figure = Triangle(c.clicks);
    RecordingPainter painter;
    figure->Draw(painter, kPane, false, nullptr, 0, 40);
    ExpectLines(painter, c.lines);
    for (const auto& stroke : painter.strokes) {
      EXPECT_TRUE(std::isfinite(stroke.to.X) && std::isfinite(stroke.to.Y));
    }
  }
}

TEST(SymTriangleObjectTest, EachSwitchProlongsItsLineAwayFromTheApex) {
  const std::vector<PointF> clicks{{100, 100}, {200, 150}, {120, 260}, {220, 210}};
  const struct {
    bool openStart, openEnd;
    std::vector<Line> lines;
  } cases[] = {
      // The upper line back to the pane's left edge at y 50.
      {true, false, {{{0, 50}, {270, 185}}, {{100, 270}, {270, 185}}}},
      // The lower line back to the pane's bottom edge at x 40.
      {false, true, {{{100, 100}, {270, 185}}, {{40, 300}, {270, 185}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.openStart) + std::to_string(c.openEnd));
    auto figure = Triangle(clicks);
    figure->SetProperty("Extend Start", c.openStart ? 1 : 0);
    figure->SetProperty("Extend End", c.openEnd ? 1 : 0);
    RecordingPainter painter;
    figure->Draw(painter, kPane, false, nullptr, 0, 40);
    ExpectLines(painter, c.lines);
    // Hit where the prolonged line runs, and never past the apex.
    EXPECT_EQ(figure->HitTest(50, 75, false), c.openStart);
    EXPECT_EQ(figure->HitTest(60, 290, false), c.openEnd);
    EXPECT_FALSE(figure->HitTest(340, 220, false));
    EXPECT_TRUE(figure->HitTest(250, 175, false));
  }
  // With one line, beyond point 0.
  auto single = Triangle({{100, 100}, {200, 150}});
  single->SetProperty("Extend Start", 1);
  RecordingPainter painter;
  single->Draw(painter, kPane, false, nullptr, 0, 40);
  ExpectLines(painter, {{{0, 50}, {200, 150}}});
}

TEST(SymTriangleObjectTest, PlacingAPointLeavesTheOthersUnset) {
  auto figure = Triangle({{100, 100}});
  const auto& points = figure->GetValuePoints();
  EXPECT_FALSE(points[0] == kUnsetValuePoint);
  for (std::size_t i = 1; i < points.size(); ++i) EXPECT_EQ(points[i], kUnsetValuePoint);
  EXPECT_TRUE(figure->MovePoint(3, 20, 20, true, nullptr));
  EXPECT_TRUE(figure->GetValuePoints()[2] == kUnsetValuePoint);
}

}  // namespace
