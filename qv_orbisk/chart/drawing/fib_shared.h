// What the Fibonacci figures share: their default line colour, the dash
// style of their construction lines, the test for two placed points apart
// and the bar under a screen x (switches: figure_support.h).
#pragma once

#include <algorithm>
#include <cstdint>

#include "qv_orbisk/chart/drawing/drawing_object.h"
#include "qv_orbisk/chart/drawing/figure_support.h"
#include "qv_orbisk/chart/drawing/geometry.h"

// Opaque sea green.
inline constexpr std::uint32_t kFibonacciLineColor = 0xFF2E8B57;
// The dash style of the lines that show how a figure was built.
inline constexpr int kDashDotStyle = 3;

// Both points placed and not the same.
inline bool points_apart(const ValuePoint& p, const ValuePoint& q) {
  return !(p == kUnsetValuePoint) && !(q == kUnsetValuePoint) && !(p == q);
}

// The bar under a screen x, asked with x kept within a billion pixels: no
// pane reaches so far, and bar numbers and their differences stay within
// an int however far a damaged file put a point.
inline int bar_under(const DrawingObjectBase& figure, float x) {
  return figure.ScreenXToBar(std::clamp(x, -1e9f, 1e9f));
}
