// The line extension and the ellipse outline test checked against methods
// written here from their textbook definitions, over many random figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <utility>

#include "qv_orbisk/chart/drawing/geometry.h"

namespace {

// Liang-Barsky clipping of the line through a and b (the whole line, or only
// the segment from a to b): the entry and exit points, or nothing when the
// line misses the rectangle.
std::optional<std::pair<PointF, PointF>> LiangBarsky(PointF a, PointF b, const RectF& r,
                                                     bool segment = false) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  double t0 = segment ? 0 : -1e30, t1 = segment ? 1 : 1e30;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.X - r.X, r.GetRight() - a.X, a.Y - r.Y, r.GetBottom() - a.Y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1) return std::nullopt;
  return std::make_pair(PointF{static_cast<float>(a.X + t0 * dx), static_cast<float>(a.Y + t0 * dy)},
                        PointF{static_cast<float>(a.X + t1 * dx), static_cast<float>(a.Y + t1 * dy)});
}

bool Near(PointF p, PointF q, float tol) {
  return std::fabs(p.X - q.X) <= tol && std::fabs(p.Y - q.Y) <= tol;
}

TEST(GeometryCheckTest, BothWaysExtensionClipsTheLineAsLiangBarskyDoes) {
  std::mt19937 random(47);
  std::uniform_real_distribution<float> coordinate(-300, 700);
  const RectF rect{50, 40, 400, 300};
  int compared = 0, fromInside = 0;
  for (int i = 0; i < 20000; ++i) {
    const PointF a{coordinate(random), coordinate(random)};
    const PointF b{coordinate(random), coordinate(random)};
    const auto expected = LiangBarsky(a, b, rect);
    // Lines that only graze a corner are left out: float rounding decides there.
    if (!expected || point_distance(expected->first, expected->second) < 1) continue;
    PointF p1 = a, p2 = b;
    clip_line_to_rect(p1, p2, rect);
    clip_line_to_rect(p2, p1, rect);
    // An end that lay beyond the border may stay there (the pane's clip hides
    // that part), so what counts is the part of the result inside the
    // rectangle: the whole line's part, running the way a to b does.
    const auto shown = LiangBarsky(p1, p2, rect, true);
    ASSERT_TRUE(shown);
    const bool kept = Near(shown->first, expected->first, 0.05f) &&
                      Near(shown->second, expected->second, 0.05f);
    // From two points inside, both ends go to the border.
    const auto inside = [&](PointF p) {
      return p.X >= rect.X && p.X <= rect.GetRight() && p.Y >= rect.Y && p.Y <= rect.GetBottom();
    };
    if (inside(a) && inside(b)) {
      EXPECT_TRUE(Near(p1, expected->first, 0.05f) && Near(p2, expected->second, 0.05f));
      ++fromInside;
    }
    ASSERT_TRUE(kept) << "a " << a.X << "," << a.Y << " b " << b.X << "," << b.Y << " shown "
                      << shown->first.X << "," << shown->first.Y << " " << shown->second.X
                      << "," << shown->second.Y << " expected "
                      << expected->first.X << "," << expected->first.Y << " "
                      << expected->second.X << "," << expected->second.Y;
    ++compared;
  }
  EXPECT_GT(compared, 5000);
  EXPECT_GT(fromInside, 200);
}

TEST(GeometryCheckTest, AxisParallelLinesBesideTheRectangleStayPut) {
  const RectF rect{0, 0, 400, 300};
  const struct {
    PointF p1, p2;
  } cases[] = {{{100, -20}, {102, -20}},   // above
               {{100, 850}, {102, 850}},   // below
               {{-5, 100}, {-5, 102}},     // left
               {{420, 100}, {420, 102}}};  // right
  for (const auto& c : cases) {
    PointF p1 = c.p1, p2 = c.p2;
    clip_line_to_rect(p1, p2, rect);
    clip_line_to_rect(p2, p1, rect);
    EXPECT_TRUE(Near(p1, c.p1, 0) && Near(p2, c.p2, 0)) << p1.X << "," << p1.Y;
  }
}

TEST(GeometryCheckTest, EllipseOutlineByTheSumOfFocalDistances) {
  std::mt19937 random(4711);
  std::uniform_real_distribution<float> size(2, 300);
  std::uniform_real_distribution<float> unit(-1.5f, 1.5f);
  int hits = 0, misses = 0;
  for (int i = 0; i < 20000; ++i) {
    const RectF rect{10, 20, size(random), i % 10 == 0 ? 0 : size(random)};
    const float w = rect.Width, h = i % 10 == 0 ? w : rect.Height;
    const RectF box{rect.X, rect.Y, w, h};
    // The definition: the points whose focal distances add up to the long axis.
    const double cx = box.X + w / 2.0, cy = box.Y + h / 2.0;
    const double a = std::max(w, h) / 2.0, b = std::min(w, h) / 2.0;
    const double c = std::sqrt(a * a - b * b);
    const bool wide = w > h;
    const double f1x = wide ? cx - c : cx, f1y = wide ? cy : cy - c;
    const double f2x = wide ? cx + c : cx, f2y = wide ? cy : cy + c;
    const PointF p{static_cast<float>(cx + unit(random) * w / 2),
                   static_cast<float>(cy + unit(random) * h / 2)};
    const double sum = std::hypot(p.X - f1x, p.Y - f1y) + std::hypot(p.X - f2x, p.Y - f2y);
    const double off = std::fabs(sum - 2 * a);
    const float tol = 3;
    if (std::fabs(off - tol) < 1e-2) continue;  // too close to the edge of the band to tell
    const bool expected = off <= tol;
    ASSERT_EQ(hit_ellipse(p, box, tol), expected)
        << "box " << w << "x" << h << " p " << p.X << "," << p.Y << " off " << off;
    (expected ? hits : misses)++;
  }
  EXPECT_GT(hits, 500);
  EXPECT_GT(misses, 500);
}

}  // namespace
