// Screen geometry shared by the chart panes and the figures drawn on them:
// points and rectangles in float pixels, distances, hit tests, extending a
// line to a rectangle's border and the point of a curve nearest to a point.
// The invalid screen point has both coordinates NaN.
#pragma once

#include <limits>
#include <vector>

struct PointF {
  float X = 0;
  float Y = 0;
};

struct SizeF {
  float Width = 0;
  float Height = 0;
};

struct RectF {
  float X = 0;
  float Y = 0;
  float Width = 0;
  float Height = 0;

  float GetRight() const { return X + Width; }
  float GetBottom() const { return Y + Height; }
};

// A point in data coordinates: X on the time axis in bar-time units, Y a
// value. Equal when both coordinates differ by less than 1e-7, or when all
// four are NaN (the unset point equals itself).
struct ValuePoint {
  double X = std::numeric_limits<double>::quiet_NaN();
  double Y = std::numeric_limits<double>::quiet_NaN();

  friend bool operator==(const ValuePoint& a, const ValuePoint& b);
};

inline constexpr ValuePoint kUnsetValuePoint{};

inline constexpr PointF kInvalidScreenPoint{std::numeric_limits<float>::quiet_NaN(),
                                            std::numeric_limits<float>::quiet_NaN()};

// Both coordinates NaN.
bool is_invalid_screen_point(const PointF& p);
// Both coordinates within 1e-7 of each other.
bool same_screen_point(const PointF& a, const PointF& b);

float point_distance(const PointF& p, const PointF& q);
// Distance from p to the infinite line through a and b; the distance to a
// when a and b coincide or are both invalid.
float distance_to_line(const PointF& p, const PointF& a, const PointF& b);
// Within tol of the line and of the box spanned by a and b.
bool hit_segment(const PointF& p, const PointF& a, const PointF& b, float tol);
// Within tol of the line and on b's side of a on each axis the ray moves along.
bool hit_ray(const PointF& p, const PointF& a, const PointF& b, float tol);
// Within tol of the outline of the ellipse inscribed in the rectangle, the
// sum of the distances to its foci against its long axis.
bool hit_ellipse(const PointF& p, const RectF& rect, float tol);
// Extends the line from p1 through p2 beyond p2 to the rectangle's border;
// when p2 already lies beyond the border the pair becomes the part of the
// ray inside the rectangle, keeping its direction. Calling it again with the
// ends swapped extends the other way, so the two calls clip the whole line.
// Invalid or coinciding ends change nothing, nor does a vertical or
// horizontal line that passes beside the rectangle.
void clip_line_to_rect(PointF& p1, PointF& p2, const RectF& rect);
// The point of a curve sorted by x nearest to p around p's x (the first point
// at or right of it, or its left neighbour when that is nearer or as near).
// When its distance is below best, best and p take the distance and the
// point and the result is true; otherwise nothing changes.
bool nearest_series_point(float& best, PointF& p, const std::vector<PointF>& curve);
// Inside the polygon as an alternate (even-odd) fill covers it.
bool point_in_polygon(const PointF& p, const std::vector<PointF>& polygon);
