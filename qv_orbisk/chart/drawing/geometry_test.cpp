#include "qv_orbisk/chart/drawing/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(GeometryTest, DistanceToLineAndItsDegenerateLines) {
  struct Case {
    PointF p, a, b;
    float distance;
  } cases[] = {
      {{5, 5}, {0, 0}, {10, 0}, 5},          // above a horizontal line
      {{50, 3}, {0, 0}, {10, 0}, 3},         // the infinite line, far past b
      {{3, 4}, {0, 0}, {0, 0}, 5},           // a = b: distance to a
      {{3, 4}, {0, 0}, {1e-8f, 0}, 5},       // within 1e-7 counts as one point
      {{0, 0}, {3, 4}, {6, 8}, 0},           // on a sloped line
      {{4, 0}, {0, 0}, {4, 4}, 2.8284271f},  // 45 degrees
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(distance_to_line(c.p, c.a, c.b), c.distance, 1e-4) << c.p.X << "," << c.p.Y;
  }
  EXPECT_TRUE(std::isnan(distance_to_line({1, 1}, kInvalidScreenPoint, kInvalidScreenPoint)));
}

TEST(GeometryTest, SegmentAndRayHitsStopWhereTheirFiguresEnd) {
  const PointF a{10, 10}, b{50, 10};
  struct Case {
    PointF p;
    bool segment, ray;
  } cases[] = {
      {{30, 12}, true, true},    // within tolerance below the middle
      {{30, 8}, true, true},     // and above it
      {{30, 14}, false, false},  // too far off the line
      {{52, 10}, true, true},    // past b but within the grown box
      {{80, 10}, false, true},   // only the ray goes on past b
      {{8, 10}, true, false},    // behind a: the box is grown, the ray starts at a
      {{10, 10}, true, true},    // a itself
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hit_segment(c.p, a, b, 3), c.segment) << c.p.X << "," << c.p.Y;
    EXPECT_EQ(hit_ray(c.p, a, b, 3), c.ray) << c.p.X << "," << c.p.Y;
  }
  // A ray pointing left and up goes that way on both axes.
  EXPECT_TRUE(hit_ray({0, 0}, {20, 20}, {10, 10}, 1));
  EXPECT_FALSE(hit_ray({30, 30}, {20, 20}, {10, 10}, 1));
  // A vertical ray is hit on both sides of it, and only past its start.
  EXPECT_TRUE(hit_ray({11, 30}, {10, 20}, {10, 25}, 2));
  EXPECT_TRUE(hit_ray({9, 30}, {10, 20}, {10, 25}, 2));
  EXPECT_FALSE(hit_ray({10, 15}, {10, 20}, {10, 25}, 2));
}

TEST(GeometryTest, EllipseOutlineHitsByFocalDistances) {
  struct Case {
    RectF rect;
    PointF p;
    bool hit;
  } cases[] = {
      {{0, 0, 100, 50}, {100, 25}, true},  // end of the long axis
      {{0, 0, 100, 50}, {50, 0}, true},    // end of the short axis
      {{0, 0, 100, 50}, {50, 25}, false},  // centre
      {{0, 0, 100, 50}, {50, 26}, false},
      {{0, 0, 50, 100}, {25, 0}, true},  // tall: foci on the vertical axis
      {{0, 0, 50, 100}, {0, 50}, true},
      {{0, 0, 40, 40}, {40, 20}, true},  // a circle: one focus at the centre
      {{0, 0, 40, 40}, {41, 20}, true},  // within tolerance outside
      {{0, 0, 40, 40}, {43, 20}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hit_ellipse(c.p, c.rect, 2), c.hit) << c.p.X << "," << c.p.Y;
  }
}

TEST(GeometryTest, LineExtensionToTheBorder) {
  const RectF rect{0, 0, 100, 50};
  struct Case {
    const char* what;
    PointF p1, p2;
    PointF r1, r2;
  } cases[] = {
      {"p2 inside: moved to the right border", {10, 10}, {20, 10}, {10, 10}, {100, 10}},
      {"leftwards: moved to the left border", {50, 10}, {40, 10}, {50, 10}, {0, 10}},
      {"sloped: stopped at the bottom", {0, 0}, {10, 10}, {0, 0}, {50, 50}},
      {"both left of the rectangle: the part inside, same direction",
       {-30, 20},
       {-20, 20},
       {0, 20},
       {100, 20}},
      {"vertical downwards", {30, 10}, {30, 20}, {30, 10}, {30, 50}},
      {"vertical upwards", {30, 40}, {30, 20}, {30, 40}, {30, 0}},
      {"vertical left of the rectangle: unchanged", {-5, 10}, {-5, 20}, {-5, 10}, {-5, 20}},
      {"one point: unchanged", {5, 5}, {5, 5}, {5, 5}, {5, 5}},
  };
  for (const auto& c : cases) {
    PointF p1 = c.p1, p2 = c.p2;
    clip_line_to_rect(p1, p2, rect);
    EXPECT_NEAR(p1.X, c.r1.X, 1e-3) << c.what;
    EXPECT_NEAR(p1.Y, c.r1.Y, 1e-3) << c.what;
    EXPECT_NEAR(p2.X, c.r2.X, 1e-3) << c.what;
    EXPECT_NEAR(p2.Y, c.r2.Y, 1e-3) << c.what;
  }
  // Both directions in turn give the whole line inside the rectangle.
  PointF p1{40, 20}, p2{60, 30};
  clip_line_to_rect(p1, p2, rect);
  clip_line_to_rect(p2, p1, rect);
  EXPECT_NEAR(p1.X, 0, 1e-3);
  EXPECT_NEAR(p1.Y, 0, 1e-3);
  EXPECT_NEAR(p2.X, 100, 1e-3);
  EXPECT_NEAR(p2.Y, 50, 1e-3);
  // An invalid end changes nothing.
  PointF q1 = kInvalidScreenPoint, q2{10, 10};
  clip_line_to_rect(q1, q2, rect);
  EXPECT_TRUE(is_invalid_screen_point(q1));
  EXPECT_EQ(q2.X, 10);
}

TEST(GeometryTest, NearestSeriesPointAroundTheMouseX) {
  const std::vector<PointF> curve = {{0, 0}, {10, 10}, {20, 0}, {30, 10}};
  struct Case {
    PointF p;
    float best;
    bool found;
    PointF nearest;
  } cases[] = {
      {{12, 10}, 100, true, {10, 10}},  // left neighbour nearer
      {{18, 0}, 100, true, {20, 0}},    // the point right of it nearer
      {{15, 5}, 100, true, {10, 10}},   // a tie: the left neighbour
      {{-5, 0}, 100, true, {0, 0}},     // before the first point
      {{40, 10}, 100, true, {30, 10}},  // past the last point
      {{12, 10}, 1, false, {12, 10}},   // not below the best so far
  };
  for (const auto& c : cases) {
    float best = c.best;
    PointF p = c.p;
    EXPECT_EQ(nearest_series_point(best, p, curve), c.found) << c.p.X;
    EXPECT_EQ(p.X, c.nearest.X) << c.p.X;
    EXPECT_EQ(p.Y, c.nearest.Y) << c.p.X;
    if (c.found) {
      EXPECT_FLOAT_EQ(best, point_distance(c.p, c.nearest));
    }
  }
  float best = 100;
  PointF p{1, 1};
  EXPECT_FALSE(nearest_series_point(best, p, {}));
  EXPECT_EQ(best, 100);
}

}  // namespace
