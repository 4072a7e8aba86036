/*
 * Checks the arc, triangle and ellipse figures against numbers worked out by hand. PlaceFigure
 * builds a figure from screen points; a test then either draws it into a RecordingPainter and
 * reads back the recorded arcs, outlines, ellipses, fills and strokes, or probes HitTest at chosen
 * pixels. The last test skips drawing and follows the ellipse's ratio through SetProperty and a
 * load instead. Tables of cases carry the expected values, so a change to a shape's geometry or
 * hit tolerance has to be matched in the tables here.
 */
#include "qv_orbisk/chart/drawing/shape_objects.h"

#include <gtest/gtest.h>

#include <memory>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"
#include "qv_orbisk/chart/drawing/placed_figure_fixture.h"

namespace {

using qv::testing::PlaceFigure;
using qv::testing::RecordingPainter;

// The pane handed to Draw. The points placed in these tests lie inside it, so clipping plays no
// part in the expected shapes.
constexpr RectF kPane{0, 0, 400, 300};

// The tolerance of a thousandth of a pixel is needed because some expected values are rounded to
// three decimals, such as 79.289 for 150 - 141.421 / 2.
void ExpectRect(const RectF& actual, const RectF& expected) {
  EXPECT_NEAR(actual.X, expected.X, 1e-3);
  EXPECT_NEAR(actual.Y, expected.Y, 1e-3);
  EXPECT_NEAR(actual.Width, expected.Width, 1e-3);
  EXPECT_NEAR(actual.Height, expected.Height, 1e-3);
}

TEST(ArcObjectTest, TheChordLiesAtTheFirstPointAndTheApexAtTheSecond) {
  // The ellipse is centred on the first point's height and is twice as high as the points are
  // apart. For (100,100) and (200,150) the height is 2 * 50 = 100 and the top 100 - 50 = 50. Level
  // points give a height of 0 and count with the lower half, start angle 0.
  const struct {
    const char* step;
    PointF p1, p2;
    RectF ellipse;
    float start;
  } cases[] = {
      // First point higher: the lower half, reaching down to y 150.
      {"first above", {100, 100}, {200, 150}, {100, 50, 100, 100}, 0},
      // First point lower: the upper half, reaching up to y 100.
      {"first below", {100, 150}, {200, 100}, {100, 100, 100, 100}, 180},
      {"level", {100, 120}, {200, 120}, {100, 120, 100, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    auto arc = PlaceFigure<ArcObject>("Arc", {c.p1, c.p2});
    RecordingPainter painter;
    // No data provider is passed, so the arc has to come from its two points alone.
    arc->Draw(painter, kPane, false, nullptr, 0, 40);
    ASSERT_EQ(painter.arcs.size(), 1u);
    ExpectRect(painter.arcs[0].bounds, c.ellipse);
    EXPECT_FLOAT_EQ(painter.arcs[0].startDegrees, c.start);
    EXPECT_FLOAT_EQ(painter.arcs[0].sweepDegrees, 180);
    EXPECT_EQ(painter.arcs[0].pen.Color, 0xFF0000FFu);
    EXPECT_TRUE(painter.strokes.empty());
    // Selected, the chord shows as a dash-dot guide.
    RecordingPainter selected;
    // A second painter keeps the counts apart: the one stroke found below can only come from the
    // selected drawing.
    arc->Draw(selected, kPane, true, nullptr, 0, 40);
    ASSERT_EQ(selected.strokes.size(), 1u);
    EXPECT_EQ(selected.strokes[0].pen.DashStyle, 3);
  }
}

TEST(ArcObjectTest, OnlyTheDrawnHalfAndWhenSelectedTheChordAreHit) {
  // The lower half under the chord at y 100, down to y 150.
  const struct {
    // The probes at y 150.9 and 152.5 bracket the tolerance: 0.9 pixels off the curve still hits,
    // 2.5 no longer does.
    PointF probe;
    bool selected, hit;
  } cases[] = {
      {{150, 150}, false, true},  // the apex
      {{150, 150.9f}, false, true},
      {{150, 152.5f}, false, false},
      {{150, 50}, false, false},  // the apex of the undrawn half
      {{150, 100}, true, false},  // the chord's middle
      // The guide from point to point, through the inside, when selected.
      {{150, 125}, false, false},
      {{150, 125}, true, true},
      {{100, 100}, false, true},  // an end of the arc
  };
  // The guide joins the two placed points, so its middle is (150,125). The probe at (150,100) lies
  // on the ellipse's level diameter, 25 pixels above that, and misses even when selected.
  auto arc = PlaceFigure<ArcObject>("Arc", {{100, 100}, {200, 150}});
  for (const auto& c : cases) {
    EXPECT_EQ(arc->HitTest(c.probe.X, c.probe.Y, c.selected), c.hit)
        << c.probe.X << "," << c.probe.Y << (c.selected ? " selected" : "");
  }
}

TEST(TriangleObjectTest, InsideHitsOnlyWhenSolidEdgesAlways) {
  // A base at y 200 with the tip above it. At y 150 the sides stand at x 125 and 175, the two edge
  // probes. The inside probe (150,170) is 30 pixels above the base and further from the sides, so
  // only the fill can make it a hit.
  const std::vector<PointF> corners{{100, 200}, {200, 200}, {150, 100}};
  const struct {
    const char* key;
    PointF probe;
    bool hit;
  } cases[] = {
      {"EmptyTriangle", {150, 170}, false}, {"SolidTriangle", {150, 170}, true},
      {"EmptyTriangle", {150, 201.5f}, true}, {"SolidTriangle", {150, 201.5f}, true},
      {"EmptyTriangle", {125, 150}, true},   // on the edge 0 to 2
      {"EmptyTriangle", {175, 150}, true},   // on the edge 1 to 2
      {"SolidTriangle", {110, 130}, false},  // outside
      {"SolidTriangle", {150, 100}, true},   // a corner
  };
  for (const auto& c : cases) {
    auto triangle = PlaceFigure<TriangleObject>(c.key, corners);
    EXPECT_EQ(triangle->HitTest(c.probe.X, c.probe.Y, false), c.hit)
        << c.key << " at " << c.probe.X << "," << c.probe.Y;
  }
}

TEST(TriangleObjectTest, TheFillGoesOverTheOutline) {
  const std::vector<PointF> corners{{100, 200}, {200, 200}, {150, 100}};
  for (const bool solid : {false, true}) {
    SCOPED_TRACE(solid);
    auto triangle = PlaceFigure<TriangleObject>(solid ? "SolidTriangle" : "EmptyTriangle", corners);
    RecordingPainter painter;
    triangle->Draw(painter, kPane, false, nullptr, 0, 40);
    ASSERT_EQ(painter.outlines.size(), 1u);
    // The outline is closed by its flag and not by repeating the first corner, hence three points
    // and not four.
    EXPECT_TRUE(painter.outlines[0].closed);
    EXPECT_EQ(painter.outlines[0].points.size(), 3u);
    ASSERT_EQ(painter.fills.size(), solid ? 1u : 0u);
    if (solid) {
      // The expected fill keeps the line colour's low 24 bits, 0x0000FF, and puts the alpha 0x60
      // on top, as shape_fill_color does.
      EXPECT_EQ(painter.fills[0].color, 0x600000FFu);
      EXPECT_EQ(painter.fills[0].points.size(), 3u);
    }
  }
  // The first click puts every corner on its spot: a triangle of no size.
  auto started = PlaceFigure<TriangleObject>("EmptyTriangle", {{120, 80}});
  for (const ValuePoint& point : started->GetValuePoints()) {
    EXPECT_EQ(point, started->GetValuePoints()[0]);
  }
  // Equal corners alone would also be found if none had been placed; this check rules that out.
  EXPECT_FALSE(started->GetValuePoints()[2] == kUnsetValuePoint);
}

TEST(EllipseObjectTest, TheMajorAxisRunsFromPointToPointTiltedWithIt) {
  // The rectangle is as wide as the points are apart and that width divided by the ratio high,
  // centred between them. Level: 200 wide, 200 / 2 = 100 high, top at 150 - 50 = 100. Falling: the
  // length is 141.421 and the ratio 1, so a square starting at 150 - 70.711 = 79.289.
  const struct {
    const char* step;
    PointF p1, p2;
    float ratio;
    float angle;
    RectF rect;
  } cases[] = {
      {"level", {100, 150}, {300, 150}, 2, 0, {100, 100, 200, 100}},
      // Down to the right on the screen turns clockwise.
      {"falling", {100, 100}, {200, 200}, 1, 45, {79.289f, 79.289f, 141.421f, 141.421f}},
      {"rising", {100, 200}, {200, 100}, 1, -45, {79.289f, 79.289f, 141.421f, 141.421f}},
      // A vertical axis: +90 with the first point lower, -90 otherwise.
      {"vertical, first lower", {150, 200}, {150, 100}, 2, 90, {100, 125, 100, 50}},
      {"vertical, first higher", {150, 100}, {150, 200}, 2, -90, {100, 125, 100, 50}},
      {"one spot", {150, 150}, {150, 150}, 2, 0, {150, 150, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    auto ellipse = PlaceFigure<EllipseObject>("EmptyEllipse", {c.p1, c.p2});
    ellipse->SetProperty("Ratio", c.ratio);
    // No case expects 99, so the angle passes only if Geometry writes it.
    float angle = 99;
    RectF rect;
    ASSERT_TRUE(ellipse->Geometry(angle, rect));
    EXPECT_NEAR(angle, c.angle, 1e-3);
    ExpectRect(rect, c.rect);

    RecordingPainter painter;
    ellipse->Draw(painter, kPane, false, nullptr, 0, 40);
    ASSERT_EQ(painter.ellipses.size(), 1u);
    ExpectRect(painter.ellipses[0], c.rect);
    // A rotation left open after Draw would tilt whatever is painted next.
    EXPECT_EQ(painter.openRotations, 0);
    // A level ellipse is drawn without any rotation; the others use exactly one, about the middle
    // of the two points.
    ASSERT_EQ(painter.rotations.size(), c.angle == 0 ? 0u : 1u);
    if (c.angle != 0) {
      EXPECT_NEAR(painter.rotations[0].degrees, c.angle, 1e-3);
      EXPECT_NEAR(painter.rotations[0].centre.X, (c.p1.X + c.p2.X) / 2, 1e-3);
      EXPECT_NEAR(painter.rotations[0].centre.Y, (c.p1.Y + c.p2.Y) / 2, 1e-3);
    }
  }
}

TEST(EllipseObjectTest, FillsSelectionAndTheAxisAsTheOnlyHit) {
  auto ellipse = PlaceFigure<EllipseObject>("SolidEllipse", {{100, 150}, {300, 150}});
  EXPECT_FLOAT_EQ(ellipse->GetRatio(), 2.618f);
  RecordingPainter painter;
  ellipse->Draw(painter, kPane, true, nullptr, 0, 40);
  ASSERT_EQ(painter.fills.size(), 1u);
  EXPECT_EQ(painter.fills[0].shape, RecordingPainter::Fill::Ellipse);
  EXPECT_EQ(painter.fills[0].color, 0x600000FFu);
  // Selected: the dotted box and the dotted axis.
  ASSERT_EQ(painter.rects.size(), 1u);
  EXPECT_EQ(painter.rects[0].pen.DashStyle, 2);
  ASSERT_EQ(painter.strokes.size(), 1u);
  EXPECT_EQ(painter.strokes[0].pen.DashStyle, 2);

  // The axis runs along y 150 from x 100 to 300. A probe 1.9 pixels off it hits and one 2.5 pixels
  // past its end does not. The inside at (200,130) and the rim at about y 111.8 miss too, although
  // this ellipse is filled.
  const struct {
    PointF probe;
    bool hit;
  } cases[] = {{{200, 150}, true}, {{120, 151.9f}, true}, {{200, 130}, false},
               {{200, 150 - 100 / 2.618f / 2}, false}, {{302.5f, 150}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ellipse->HitTest(c.probe.X, c.probe.Y, false), c.hit)
        << c.probe.X << "," << c.probe.Y;
  }
}

TEST(EllipseObjectTest, ARatioOfNoneOrBelowZeroKeepsAFiniteEllipse) {
  // Edited: 0 or less becomes the smallest ratio.
  for (const float edited : {0.0f, -3.0f}) {
    auto ellipse = PlaceFigure<EllipseObject>("EmptyEllipse", {{100, 150}, {300, 150}});
    ellipse->SetProperty("Ratio", edited);
    EXPECT_FLOAT_EQ(ellipse->GetRatio(), EllipseObject::kMinRatio) << edited;
    float angle = 0;
    RectF rect;
    ASSERT_TRUE(ellipse->Geometry(angle, rect));
    // With the smallest ratio 0.1 the 200 pixel axis gives a height of 200 / 0.1 = 2000: large,
    // but finite.
    EXPECT_TRUE(std::isfinite(rect.Height) && rect.Height > 0);
  }
  // Loaded: missing or empty is the default, 0 or damaged the smallest.
  const struct {
    // The "nan" row matters because NaN compares false with every number, so a bare less-than test
    // against the minimum would let it through.
    const char* stored;  // nullptr: no key
    float ratio;
  } loads[] = {{nullptr, 2.618f}, {"", 2.618f}, {"0", EllipseObject::kMinRatio},
               {"-1", EllipseObject::kMinRatio}, {"nan", EllipseObject::kMinRatio},
               {"1.5", 1.5f}};
  for (const auto& c : loads) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    auto node = std::make_shared<kit::PropNode>();
    if (c.stored) node->values["Ratio"] = std::string(c.stored);
    kit::MemoryPropExchange px(node, true);
    auto ellipse = PlaceFigure<EllipseObject>("SolidEllipse", {});
    // Sets a ratio that no row expects, so that a load which leaves the value alone cannot pass
    // for one that applies the default.
    ellipse->SetProperty("Ratio", 7.0f);
    ellipse->DoPropExchange(px, 0);
    EXPECT_FLOAT_EQ(ellipse->GetRatio(), c.ratio);
  }
}

}  // namespace
