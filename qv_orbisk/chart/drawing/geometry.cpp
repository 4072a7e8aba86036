/*
 * Works out pixel distances, hit tests and line extensions for chart figures from plain point and
 * rectangle values, keeping no state between calls. The segment and ray tests first ask
 * distance_to_line for the distance to the infinite line, then limit the hit to the figure's
 * extent. Functions taking non-const references, clip_line_to_rect and nearest_series_point,
 * rewrite their arguments as the result and leave them untouched when there is nothing to do.
 */
#include "qv_orbisk/chart/drawing/geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// An absolute tolerance in pixels. Neighbouring floats from 1 upwards are more than 1e-7 apart, so
// for such coordinates near_equal amounts to exact equality.
constexpr float kEpsilon = 1e-7f;

bool near_equal(float a, float b) { return std::fabs(a - b) < kEpsilon; }

// Zero, or of the direction's sign.
bool at_or_beyond(float offset, float direction) {
  return near_equal(offset, 0) || (offset > 0) == (direction > 0);
}

}  // namespace

bool operator==(const ValuePoint& a, const ValuePoint& b) {
  // NaN compares unequal to everything, so the unset point needs this case of its own. A point
  // with just one NaN coordinate equals nothing, not even itself.
  if (std::isnan(a.X) && std::isnan(a.Y) && std::isnan(b.X) && std::isnan(b.Y)) return true;
  return std::fabs(a.X - b.X) < 1e-7 && std::fabs(a.Y - b.Y) < 1e-7;
}

bool is_invalid_screen_point(const PointF& p) { return std::isnan(p.X) && std::isnan(p.Y); }

bool same_screen_point(const PointF& a, const PointF& b) {
  return near_equal(a.X, b.X) && near_equal(a.Y, b.Y);
}

float point_distance(const PointF& p, const PointF& q) { return std::hypot(p.X - q.X, p.Y - q.Y); }

float distance_to_line(const PointF& p, const PointF& a, const PointF& b) {
  if (same_screen_point(a, b) || (is_invalid_screen_point(a) && is_invalid_screen_point(b))) {
    return point_distance(p, a);
  }
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  // The cross product is twice the area of triangle a, b, p, so dividing by the length of ab gives
  // the height. For p (4, 0), a (0, 0), b (4, 4): |4*0 - 4*4| / 5.657 = 2.83.
  const double cross = dx * (p.Y - a.Y) - dy * (p.X - a.X);
  return static_cast<float>(std::fabs(cross) / std::hypot(dx, dy));
}

bool hit_segment(const PointF& p, const PointF& a, const PointF& b, float tol) {
  // Written as a negated <= so that a NaN distance, from invalid points, counts as a miss.
  if (!(distance_to_line(p, a, b) <= tol)) return false;
  return p.X >= std::min(a.X, b.X) - tol && p.X <= std::max(a.X, b.X) + tol &&
         p.Y >= std::min(a.Y, b.Y) - tol && p.Y <= std::max(a.Y, b.Y) + tol;
}

bool hit_ray(const PointF& p, const PointF& a, const PointF& b, float tol) {
  if (!(distance_to_line(p, a, b) <= tol)) return false;
  // An axis along which the ray does not move does not bound it: a
  // horizontal ray is hit within the tolerance on both sides.
  const bool alongX = near_equal(a.X, b.X) || (a.X < b.X ? p.X >= a.X : p.X <= a.X);
  // Unlike hit_segment, the start gets no tolerance: from (10, 10) towards (50, 10), a point at
  // (8, 10) misses.
  const bool alongY = near_equal(a.Y, b.Y) || (a.Y < b.Y ? p.Y >= a.Y : p.Y <= a.Y);
  return alongX && alongY;
}

bool hit_ellipse(const PointF& p, const RectF& rect, float tol) {
  const double semiX = rect.Width / 2.0, semiY = rect.Height / 2.0;
  const double cx = rect.X + semiX, cy = rect.Y + semiY;
  const double focal = std::sqrt(std::fabs(semiX * semiX - semiY * semiY));
  const bool horizontal = std::fabs(semiX) > std::fabs(semiY);
  const double longSemi = horizontal ? std::fabs(semiX) : std::fabs(semiY);
  const double f1x = horizontal ? cx - focal : cx, f1y = horizontal ? cy : cy - focal;
  const double f2x = horizontal ? cx + focal : cx, f2y = horizontal ? cy : cy + focal;
  const double d1 = std::hypot(p.X - f1x, p.Y - f1y);
  const double d2 = std::hypot(p.X - f2x, p.Y - f2y);
  // The tolerance applies to the sum, not to the gap from the outline: 1 px outside a circle of
  // radius 20 the sum is 42 against 40, already 2 off.
  return std::fabs(d1 + d2 - 2 * longSemi) <= tol;
}

void clip_line_to_rect(PointF& p1, PointF& p2, const RectF& rect) {
  if (is_invalid_screen_point(p1) || is_invalid_screen_point(p2) || same_screen_point(p1, p2)) {
    return;
  }
  const float dx = p2.X - p1.X, dy = p2.Y - p1.Y;
  const bool vertical = std::fabs(dx) < kEpsilon;
  PointF candidates[2];
  if (vertical) {
    if (p1.X < rect.X || p1.X > rect.GetRight()) return;
    candidates[0] = {p1.X, rect.Y};
    candidates[1] = {p1.X, rect.GetBottom()};
  } else {
    // A horizontal line above or below the rectangle never reaches it; moving
    // its ends to the border would draw it along the border instead.
    if (std::fabs(dy) < kEpsilon && (p1.Y < rect.Y || p1.Y > rect.GetBottom())) return;
    const float edges[2] = {rect.X, rect.GetRight()};
    for (int i = 0; i < 2; ++i) {
      // Follow the line to the left or right edge; if it leaves through the top or bottom first,
      // slide back along it to that border. In a 100 x 50 rectangle at the origin, (0, 0) to (10,
      // 10) reaches (100, 100), which becomes (50, 50).
      PointF c{edges[i], p1.Y + dy / dx * (edges[i] - p1.X)};
      const float limit = c.Y < rect.Y ? rect.Y : c.Y > rect.GetBottom() ? rect.GetBottom() : c.Y;
      if (limit != c.Y) {
        if (dy != 0) c.X = p1.X + dx / dy * (limit - p1.Y);
        c.Y = limit;
      }
      candidates[i] = c;
    }
  }
  const PointF oldP1 = p1, oldP2 = p2;
  int replaced = 0;
  for (const PointF& c : candidates) {
    const float offset = vertical ? c.Y - p2.Y : c.X - p2.X;
    // Only crossings at or ahead of p2 count. With one, p2 moves there; with two, p2 lay before
    // the rectangle and both ends are replaced; with none, the pair stays as it was.
    if (!at_or_beyond(offset, vertical ? dy : dx)) continue;
    (replaced == 0 ? p2 : p1) = c;
    if (++replaced == 2) break;
  }
  if (replaced == 2) {
    // The first crossing went to p2, so the pair may now run backwards. From (-30, 20) to (-20,
    // 20) it becomes (100, 20) to (0, 20); the negative dot product with the old direction swaps
    // it.
    const float along = (p2.X - p1.X) * (oldP2.X - oldP1.X) + (p2.Y - p1.Y) * (oldP2.Y - oldP1.Y);
    if (along < 0) std::swap(p1, p2);
  }
}

bool nearest_series_point(float& best, PointF& p, const std::vector<PointF>& curve) {
  if (curve.empty()) return false;
  // The binary search needs the curve in ascending x order.
  const auto at = std::lower_bound(curve.begin(), curve.end(), p.X,
                                   [](const PointF& c, float x) { return c.X < x; });
  const PointF* candidate = nullptr;
  if (at == curve.end()) {
    candidate = &curve.back();
  } else if (at == curve.begin()) {
    candidate = &*at;
  } else {
    const PointF& before = *(at - 1);
    candidate = point_distance(before, p) <= point_distance(*at, p) ? &before : &*at;
  }
  const float distance = point_distance(*candidate, p);
  if (!(distance < best)) return false;
  best = distance;
  // This overwrites the query point, so a later call with the same p measures from the curve point
  // found here.
  p = *candidate;
  return true;
}

bool point_in_polygon(const PointF& p, const std::vector<PointF>& polygon) {
  bool inside = false;
  const std::size_t n = polygon.size();
  // Starting j at the last vertex closes the outline. For an empty polygon n - 1 wraps around, but
  // the loop body never runs.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const PointF& a = polygon[i];
    const PointF& b = polygon[j];
    // Edges that straddle the point's row, counted where they pass left of it.
    if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X) {
      // Each crossing to the right of p flips the state, so an odd number means inside. The
      // straddle test is strict on one side only, which counts a vertex on the row consistently
      // and keeps horizontal edges out of the division.
      inside = !inside;
    }
  }
  return inside;
}
