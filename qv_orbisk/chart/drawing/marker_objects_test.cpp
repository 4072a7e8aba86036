/*
 * Checks the outline, hit areas, drawing and properties of arrows and boxes. Figures are made by
 * their registered keys, so the registrations are exercised along with the classes. PlaceFigure
 * puts them at the given screen points, and a RecordingPainter keeps what Draw emits so that it
 * can be compared as data. The hit tests are tables of probes set just inside and just outside an
 * edge, because the edges are half open.
 */
#include "qv_orbisk/chart/drawing/marker_objects.h"

#include <gtest/gtest.h>

#include <memory>

#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"
#include "qv_orbisk/chart/drawing/placed_figure_fixture.h"

namespace {

using qv::testing::PlaceFigure;
using qv::testing::RecordingPainter;

// Both Draw methods ignore the pane, the provider and the bar range, so the values passed for them
// do not affect the results.
constexpr RectF kPane{0, 0, 400, 300};

// The size check comes first so that the loop cannot index past the shorter list; a failure there
// leaves this helper, not the calling test. The tolerance absorbs float rounding.
void ExpectPoints(const std::vector<PointF>& actual, const std::vector<PointF>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].X, expected[i].X, 1e-3) << "point " << i;
    EXPECT_NEAR(actual[i].Y, expected[i].Y, 1e-3) << "point " << i;
  }
}

// At size 1 the box side is 16, so the up arrow's head reaches 8 to either side and 8 down, its
// shaft 1.6 to either side and 16 down: from (100, 200) that gives x 92 and 108, 98.4 and 101.6,
// and y 208 and 216.
TEST(ArrowObjectTest, ThePolygonHangsFromTheTipAndTurnsWithTheDirection) {
  const struct {
    const char* key;
    float size;
    std::vector<PointF> polygon;
  } cases[] = {
      {"UpArrow", 1,
       {{92, 208}, {100, 200}, {108, 208}, {101.6f, 208}, {101.6f, 216}, {98.4f, 216},
        {98.4f, 208}, {92, 208}}},
      // Mirrored: the shaft reaches up to y 184, the tip stays at (100, 200).
      {"DownArrow", 1,
       {{92, 192}, {100, 200}, {108, 192}, {101.6f, 192}, {101.6f, 184}, {98.4f, 184},
        {98.4f, 192}, {92, 192}}},
      // The up arrow turned about its tip: pointing left, the shaft to the right.
      {"LeftArrow", 1,
       {{108, 208}, {100, 200}, {108, 192}, {108, 198.4f}, {116, 198.4f}, {116, 201.6f},
        {108, 201.6f}, {108, 208}}},
      {"RightArrow", 1,
       {{92, 192}, {100, 200}, {92, 208}, {92, 201.6f}, {84, 201.6f}, {84, 198.4f},
        {92, 198.4f}, {92, 192}}},
      // Size 2: a 24-pixel arrow.
      {"UpArrow", 2,
       {{88, 212}, {100, 200}, {112, 212}, {102.4f, 212}, {102.4f, 224}, {97.6f, 224},
        {97.6f, 212}, {88, 212}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " size " + std::to_string(c.size));
    auto arrow = PlaceFigure<ArrowObject>(c.key, {{100, 200}});
    // Set after placing: the polygon is computed on each call, so it takes up the new size at
    // once.
    arrow->SetProperty("Arrow Size", c.size);
    EXPECT_FLOAT_EQ(arrow->BoxSide(), (c.size + 1) * 8);
    ExpectPoints(arrow->Polygon(), c.polygon);
    // Drawn as that polygon filled in the arrow's colour, with no outline.
    RecordingPainter painter;
    arrow->Draw(painter, kPane, false, nullptr, 0, 40);
    // Asserted, since the next lines index the first fill.
    ASSERT_EQ(painter.fills.size(), 1u);
    EXPECT_EQ(painter.fills[0].shape, RecordingPainter::Fill::Polygon);
    EXPECT_EQ(painter.fills[0].color, arrow->GetLineColor());
    ExpectPoints(painter.fills[0].points, c.polygon);
    EXPECT_TRUE(painter.strokes.empty() && painter.outlines.empty());
  }
}

// At the default size the up arrow's box runs from 92 to 108 and from 200 to 216, the down arrow's
// from 184 to 200 in height. The left arrow's spans x 100 to 116 and the right arrow's 84 to 100.
// Lower and right edges are out, so the down and right arrows miss on their own tip. The up
// arrow's hit at (92, 200) lies outside its filled outline and shows that the whole square counts.
TEST(ArrowObjectTest, TheHitBoxIsTheArrowsSquareWithItsLowerEdgesOut) {
  const struct {
    const char* key;
    PointF probe;
    bool hit;
  } cases[] = {
      {"UpArrow", {92, 200}, true},   {"UpArrow", {107.9f, 215.9f}, true},
      {"UpArrow", {108, 210}, false}, {"UpArrow", {100, 216}, false},
      {"UpArrow", {100, 199}, false}, {"DownArrow", {100, 184}, true},
      {"DownArrow", {100, 199.9f}, true}, {"DownArrow", {100, 200}, false},
      // The left and right boxes are turned with their arrows.
      {"LeftArrow", {115.9f, 192}, true}, {"LeftArrow", {99, 200}, false},
      {"LeftArrow", {100, 208}, false}, {"RightArrow", {84, 207.9f}, true},
      {"RightArrow", {100, 200}, false},
  };
  for (const auto& c : cases) {
    auto arrow = PlaceFigure<ArrowObject>(c.key, {{100, 200}});
    EXPECT_EQ(arrow->HitTest(c.probe.X, c.probe.Y, false), c.hit)
        << c.key << " at " << c.probe.X << "," << c.probe.Y;
  }
}

TEST(ArrowObjectTest, ColoursByDirectionStaySetAndTheOnlyPropertiesAreItsOwn) {
  const struct {
    const char* key;
    std::uint32_t color;
  } cases[] = {{"UpArrow", 0xFF008000},
               {"DownArrow", 0xFFFF0000},
               {"LeftArrow", 0xFF191970},
               {"RightArrow", 0xFF191970}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto arrow = create_drawing_object(c.key);
    EXPECT_EQ(arrow->GetLineColor(), c.color);
    EXPECT_FALSE(arrow->IsColorUnset());
    // Registered with an empty display name, the arrow takes its key as its instance name.
    EXPECT_EQ(arrow->GetInstanceName(), c.key);
    const std::vector<PropertyItem> items = arrow->GetProperties();
    // Just two, because the arrow's list leaves out the base's properties.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Name, "Arrow Color");
    EXPECT_EQ(items[0].Kind, ColorKind);
    // The comparison covers the held type as well as the number: the colour must come back as an
    // unsigned integer, and the size below as a float.
    EXPECT_EQ(items[0].Value, PropertyValue{c.color});
    EXPECT_EQ(items[1].Name, "Arrow Size");
    EXPECT_EQ(items[1].Kind, FloatKind);
    EXPECT_EQ(items[1].Value, PropertyValue{1.0f});
  }
  auto arrow = create_drawing_object("UpArrow");
  arrow->SetProperty("Arrow Color", 0xFF123456u);
  // Written under the arrow's name and read under the base's, which shows that both reach one
  // field.
  EXPECT_EQ(arrow->GetProperty("Line Color"), PropertyValue{0xFF123456u});
  // The base's names still reach the base.
  arrow->SetProperty("Line Width", 3.0f);
  EXPECT_EQ(arrow->GetProperty("Line Width"), PropertyValue{3.0f});
}

// (100, 100) to (200, 150) on the screen.
const std::vector<PointF> kCorners{{200, 150}, {100, 100}};

// With bounds from 100 to 200 and 100 to 150, the outer box runs from 98 to 202 and 98 to 152, the
// inner from 102 to 198 and 102 to 148. So x 98 hits and 202 misses. The point (101, 101) is in
// the corner of the box, far off the ellipse: a hollow ellipse takes it just while selected, a
// solid one at any time, since solid shapes test the box.
TEST(RectangleObjectTest, HitsByShapeFillAndSelection) {
  const struct {
    const char* key;
    bool selected;
    PointF probe;
    bool hit;
  } cases[] = {
      // Hollow rectangle: a band of 2 px on either side of the outline.
      {"EmptyRectangle", false, {103, 125}, false},  // 3 px within
      {"EmptyRectangle", false, {101, 125}, true},   // 1 px within
      {"EmptyRectangle", false, {98, 125}, true},    // 2 px outside
      {"EmptyRectangle", false, {97.9f, 125}, false},
      {"EmptyRectangle", false, {150, 151.9f}, true},
      {"EmptyRectangle", false, {150, 152}, false},
      {"EmptyRectangle", false, {150, 125}, false},
      // Solid: anywhere within 2 px of the bounds.
      {"SolidRectangle", false, {150, 125}, true},
      {"SolidRectangle", false, {98, 98}, true},
      {"SolidRectangle", false, {202, 125}, false},
      // Hollow ellipse: its outline, and the box band only while selected.
      {"EmptyCircle", false, {150, 101}, true},
      {"EmptyOval", false, {200.5f, 125}, true},
      {"EmptyCircle", false, {150, 125}, false},
      {"EmptyCircle", false, {101, 101}, false},
      {"EmptyCircle", true, {101, 101}, true},
      {"SolidOval", false, {101, 101}, true},
      {"SolidCircle", false, {150, 125}, true},
  };
  for (const auto& c : cases) {
    auto box = PlaceFigure<RectangleObject>(c.key, kCorners);
    EXPECT_EQ(box->HitTest(c.probe.X, c.probe.Y, c.selected), c.hit)
        << c.key << (c.selected ? " selected" : "") << " at " << c.probe.X << "," << c.probe.Y;
  }
}

TEST(RectangleObjectTest, DrawsTheFillUnderTheOutline) {
  // The corners are given lower right first, so these bounds also prove that their order does not
  // matter.
  const RectF bounds{100, 100, 100, 50};
  const struct {
    const char* key;
    bool selected;
    std::size_t fills, rects, ellipses;
    RecordingPainter::Fill::Shape fillShape;
  } cases[] = {
      {"EmptyRectangle", false, 0, 1, 0, RecordingPainter::Fill::Rect},
      {"SolidRectangle", true, 1, 1, 0, RecordingPainter::Fill::Rect},
      {"EmptyCircle", false, 0, 0, 1, RecordingPainter::Fill::Ellipse},
      {"SolidOval", false, 1, 0, 1, RecordingPainter::Fill::Ellipse},
      // A selected ellipse shows its box dotted.
      {"EmptyOval", true, 0, 1, 1, RecordingPainter::Fill::Ellipse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto box = PlaceFigure<RectangleObject>(c.key, kCorners);
    EXPECT_EQ(box->GetLineColor(), 0xFF0000FFu);
    // A style other than the selection frame's 2, so that the two pens can be told apart below.
    box->SetProperty("Line Style", 1);
    RecordingPainter painter;
    box->Draw(painter, kPane, c.selected, nullptr, 0, 40);
    ASSERT_EQ(painter.fills.size(), c.fills);
    ASSERT_EQ(painter.rects.size(), c.rects);
    ASSERT_EQ(painter.ellipses.size(), c.ellipses);
    // Rows without a fill still name a fill shape, which is not read.
    if (c.fills) {
      EXPECT_EQ(painter.fills[0].shape, c.fillShape);
      // The line colour 0xFF0000FF with its top byte lowered to 0x60.
      EXPECT_EQ(painter.fills[0].color, 0x600000FFu);
      EXPECT_FLOAT_EQ(painter.fills[0].bounds.X, 100);
      EXPECT_FLOAT_EQ(painter.fills[0].bounds.Width, 100);
    }
    if (c.rects) {
      EXPECT_FLOAT_EQ(painter.rects[0].rect.Y, bounds.Y);
      EXPECT_FLOAT_EQ(painter.rects[0].rect.Height, bounds.Height);
      // A rectangle recorded beside an ellipse is the selection frame and has style 2; one
      // recorded alone is the figure's own outline and keeps the style set above. The selected
      // solid rectangle gets no extra frame.
      const bool frame = c.ellipses != 0;
      EXPECT_EQ(painter.rects[0].pen.DashStyle, frame ? 2 : 1);
    }
    if (c.ellipses) {
      EXPECT_FLOAT_EQ(painter.ellipses[0].Height, 50);
    }
  }
}

TEST(RectangleObjectTest, TheSecondCornerFollowsTheFirstUntilPlaced) {
  // Just one corner is placed, yet Bounds succeeds: the second already has a position, the same
  // one.
  auto box = PlaceFigure<RectangleObject>("EmptyRectangle", {{120, 80}});
  RectF bounds;
  ASSERT_TRUE(box->Bounds(bounds));
  EXPECT_FLOAT_EQ(bounds.X, 120);
  EXPECT_FLOAT_EQ(bounds.Width, 0);
  EXPECT_FLOAT_EQ(bounds.Height, 0);
  // Both corners on one point: a zero-size shape, drawn.
  RecordingPainter painter;
  box->Draw(painter, kPane, false, nullptr, 0, 40);
  // Bounds rejects points that are not finite, not empty sizes, so the outline is still drawn.
  EXPECT_EQ(painter.rects.size(), 1u);

  // An arrow places only the point it is given.
  auto arrow = PlaceFigure<ArrowObject>("UpArrow", {});
  // Index 3 is beyond the arrow's single point. The call still returns true, but point 0 stays
  // unplaced, so there is no outline and no hit even at the spot passed in.
  EXPECT_TRUE(arrow->MovePoint(3, 10, 10, true, nullptr));
  EXPECT_TRUE(arrow->Polygon().empty());
  EXPECT_FALSE(arrow->HitTest(10, 10, false));
}

}  // namespace
