/*
 * Turns the area between two curves into closed polygons, each of one colour. A single pass over
 * the bars gathers both edges and closes the current polygon at gaps, at bars whose condition is
 * 0, and where the curves cross or touch. Input vectors of unequal length give no polygons.
 */
#include "qv_orbisk/chart/canvas/fill_region.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsGap(const PointF& p) { return std::isnan(p.X) || std::isnan(p.Y); }

// Where segment a0-a1 meets the line through b0-b1; false for parallels.
bool Intersect(const PointF& a0, const PointF& a1, const PointF& b0, const PointF& b1, PointF& at) {
  const double ax = a1.X - a0.X, ay = a1.Y - a0.Y, bx = b1.X - b0.X, by = b1.Y - b0.Y;
  const double denominator = ax * by - ay * bx;
  if (std::fabs(denominator) < 1e-12) return false;
  // Position along a0-a1, not limited to 0..1, so the caller checks the range. For (0,0)-(10,10)
  // and (0,10)-(10,0), t is -100 / -200 = 0.5, giving (5,5).
  const double t = ((b0.X - a0.X) * by - (b0.Y - a0.Y) * bx) / denominator;
  at = {static_cast<float>(a0.X + t * ax), static_cast<float>(a0.Y + t * ay)};
  return true;
}

}  // namespace

// The cap is a plain 0 to 255 alpha, not a shifted one: 0xFF0000FF capped at 0x60 gives
// 0x600000FF.
ArgbColor cap_alpha(ArgbColor color, ArgbColor cap) {
  const ArgbColor alpha = std::min(color >> 24, cap);
  return alpha << 24 | (color & 0x00FFFFFFu);
}

std::vector<RegionPolygon> fill_region_polygons(const std::vector<PointF>& upper,
                                                const std::vector<PointF>& lower,
                                                const std::vector<double>& condition,
                                                const std::vector<ArgbColor>& barColors,
                                                ArgbColor color) {
  std::vector<RegionPolygon> polygons;
  const std::size_t n = upper.size();
  if (n == 0 || lower.size() != n || condition.size() != n) return polygons;

  std::vector<PointF> top, bottom;  // the polygon is top, then bottom backwards
  std::size_t firstBar = n;         // the bar of the polygon's first pair
  auto close = [&] {
    // A lone pair between two gaps has only two corners and is dropped.
    if (top.size() + bottom.size() >= 3) {
      RegionPolygon polygon;
      polygon.points = top;
      polygon.points.insert(polygon.points.end(), bottom.rbegin(), bottom.rend());
      const ArgbColor c = firstBar < barColors.size() ? barColors[firstBar] : color;
      polygon.color = cap_alpha(c, kRegionAlphaCap);
      polygons.push_back(std::move(polygon));
    }
    top.clear();
    bottom.clear();
    firstBar = n;
  };
  // Ends the polygon at a point that also starts the next one.
  auto split = [&](const PointF& at) {
    top.push_back(at);
    close();
    top.push_back(at);
  };

  bool previous = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (IsGap(upper[i]) || IsGap(lower[i]) || condition[i] == 0) {
      close();
      previous = false;
      continue;
    }
    if (previous) {
      const float before = upper[i - 1].Y - lower[i - 1].Y, now = upper[i].Y - lower[i].Y;
      PointF crossing;
      // Opposite signs mean the curves swapped sides since the last bar.
      if (before * now < 0 && Intersect(upper[i - 1], upper[i], lower[i - 1], lower[i], crossing) &&
          crossing.X >= std::min(upper[i - 1].X, upper[i].X) &&
          crossing.X <= std::max(upper[i - 1].X, upper[i].X)) {
        split(crossing);
      }
    }
    // Must follow the split, which resets firstBar: the polygon after a crossing takes the colour
    // of bar i.
    if (firstBar == n) firstBar = i;
    if (point_distance(upper[i], lower[i]) < 0.5f) {
      split(upper[i]);
    } else {
      top.push_back(upper[i]);
      bottom.push_back(lower[i]);
    }
    previous = true;
  }
  close();
  return polygons;
}
