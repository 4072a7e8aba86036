/*
 * Checks fill_region_polygons from both ends: first by the number of points and the colour of each
 * polygon over a table of small curves, then by following one crossing through to drawn pixels.
 * Curve turns lists of y values into evenly spaced points, so the expected counts and coordinates
 * can be worked out by hand. The second test reuses one set of polygons for its vertex,
 * containment and drawing checks.
 */
#include "qv_orbisk/chart/canvas/fill_region.h"

#include <gtest/gtest.h>

#include <cmath>

#include "qv_orbisk/chart/canvas/chart_canvas_fixture.h"
#include "testing/gui/gui_harness.h"

namespace {

const PointF kGap = kInvalidScreenPoint;

// Points 20 pixels apart from x 10 at the given ys.
std::vector<PointF> Curve(const std::vector<float>& ys) {
  std::vector<PointF> points;
  for (std::size_t i = 0; i < ys.size(); ++i) {
    // A NaN still uses up its index, so the points after a gap keep their x: in {10, 10, nan, 10,
    // 10} the fourth point stays at x 70.
    points.push_back(std::isnan(ys[i]) ? kGap
                                       : PointF{10.0f + 20.0f * static_cast<float>(i), ys[i]});
  }
  return points;
}

// A run of n bars gives 2n points, so four bars give 8. A crossing or a touch adds one point
// shared by both sides: two bars and that point make 2 * 2 + 1 = 5.
TEST(FillRegionTest, PolygonsSplitAtGapsTouchesAndCrossings) {
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    std::vector<float> upper, lower;
    std::vector<double> condition;
    std::vector<std::size_t> sizes;  // points per polygon
  } cases[] = {
      {"one band", {10, 10, 10, 10}, {30, 30, 30, 30}, {1, 1, 1, 1}, {8}},
      {"condition 0 leaves a gap",
       {10, 10, 10, 10, 10},
       {30, 30, 30, 30, 30},
       {1, 1, 0, 1, 1},
       {4, 4}},
      {"a NaN condition counts as set", {10, 10}, {30, 30}, {1, std::nan("")}, {4}},
      {"a gap in a curve", {10, 10, nan, 10, 10}, {30, 30, 30, 30, 30}, {1, 1, 1, 1, 1}, {4, 4}},
      {"curves touching: the point ends one and starts the next",
       {10, 10, 20, 10, 10},
       {30, 30, 20.2f, 30, 30},
       {1, 1, 1, 1, 1},
       {5, 5}},
      {"curves crossing between bars: one polygon each side",
       {10, 10, 30, 30},
       {30, 30, 10, 10},
       {1, 1, 1, 1},
       {5, 5}},
      {"a lone bar is no polygon", {10}, {30}, {1}, {}},
      {"lengths differ", {10, 10}, {30, 30}, {1}, {}},
  };
  for (const auto& c : cases) {
    // With no per-bar colours the fallback applies, and its alpha 0xFF is capped to 0x40.
    const auto polygons =
        fill_region_polygons(Curve(c.upper), Curve(c.lower), c.condition, {}, 0xFF00FF00);
    std::vector<std::size_t> sizes;
    for (const auto& p : polygons) sizes.push_back(p.points.size());
    EXPECT_EQ(sizes, c.sizes) << c.what;
    for (const auto& p : polygons) EXPECT_EQ(p.color, 0x4000FF00u) << c.what;
  }
}

TEST(FillRegionTest, EachSideOfACrossingTakesItsOwnFirstColour) {
  // The second polygon starts at bar 2, whose colour is the third in the list. Bar 3 has no colour
  // of its own, but the green fallback must not show, as the first bar decides.
  const auto polygons =
      fill_region_polygons(Curve({10, 10, 30, 30}), Curve({30, 30, 10, 10}), {1, 1, 1, 1},
                           {0xFFFF0000, 0xFFFF0000, 0x200000FF}, 0xFF00FF00);
  ASSERT_EQ(polygons.size(), 2u);
  EXPECT_EQ(polygons[0].color, 0x40FF0000u);  // alpha capped
  EXPECT_EQ(polygons[1].color, 0x200000FFu);  // already below the cap
  // Both meet at the crossing, halfway between bars 1 and 2.
  const PointF crossing{40, 20};
  auto holds = [&](const RegionPolygon& p) {
    for (const PointF& q : p.points)
      if (same_screen_point(q, crossing)) return true;
    return false;
  };
  EXPECT_TRUE(holds(polygons[0]));
  EXPECT_TRUE(holds(polygons[1]));
  // The area right of the crossing is covered once, by the second polygon.
  EXPECT_FALSE(point_in_polygon({60, 20}, polygons[0].points));
  EXPECT_TRUE(point_in_polygon({60, 20}, polygons[1].points));
  EXPECT_TRUE(point_in_polygon({20, 20}, polygons[0].points));

  // Drawn: red left of the crossing, blue right of it, nothing between the
  // curves' ends and the image border.
  auto theme = qv::testing::ProbeTheme();
  const auto image = qv::testing::DrawPane({80, 40}, theme, [&](PanePainter& p) {
    for (const auto& polygon : polygons) {
      std::vector<wxPoint> points;
      for (const PointF& q : polygon.points) points.push_back(to_pixel(q));
      p.Canvas().SetNoPen();
      p.Canvas().SetBrush(argb_to_colour(polygon.color));
      p.Canvas().Polygon(points, kit::Canvas::Fill::Alternate);
    }
  });
  qv::testing::gui::SaveImage(image.Image(), "fill_region_crossing");
  // The fills are translucent over white, so the channels are compared with each other instead of
  // with exact colours.
  const wxColour left = image.Pixel(20, 20), right = image.Pixel(60, 20);
  EXPECT_GT(left.Red(), left.Blue());
  EXPECT_GT(right.Blue(), right.Red());
  EXPECT_EQ(image.Pixel(5, 20), *wxWHITE);
}

}  // namespace
