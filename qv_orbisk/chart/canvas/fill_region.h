// The polygons that fill the region between two curves: the upper points in
// order and the lower points back, split where either curve has a gap or the
// condition is 0, where the curves touch and where they cross, so that each
// area is filled once in the colour of its own first bar.
#pragma once

#include <vector>

#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/drawing/geometry.h"

struct RegionPolygon {
  std::vector<PointF> points;
  ArgbColor color = 0;
};

// Regions are see-through: their alpha is capped at this.
inline constexpr ArgbColor kRegionAlphaCap = 0x40;

// `upper`, `lower` and `condition` are per bar (NaN points for gaps, a NaN
// condition counting as non-zero) and must have one common, non-zero length;
// otherwise there are no polygons. A bar past the per-bar colours takes
// `color`. Only polygons of three points or more are returned.
std::vector<RegionPolygon> fill_region_polygons(const std::vector<PointF>& upper,
                                                const std::vector<PointF>& lower,
                                                const std::vector<double>& condition,
                                                const std::vector<ArgbColor>& barColors,
                                                ArgbColor color);

// The colour with its alpha not above the cap.
ArgbColor cap_alpha(ArgbColor color, ArgbColor cap);
