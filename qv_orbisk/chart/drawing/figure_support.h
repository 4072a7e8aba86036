// Small pieces the figure classes share: the saved form of an on/off switch,
// finite screen points, screen points as vectors and open arrow heads.
#pragma once

#include <cmath>
#include <string_view>

#include "qv_orbisk/chart/drawing/figure_painter.h"
#include "qv_orbisk/chart/drawing/geometry.h"

namespace kit {
class PropExchange;
}

// An int used as a bool, saved as a boolean.
void exchange_switch(kit::PropExchange& px, std::string_view key, int& value, bool def);

// Both coordinates finite: a point the painter can draw.
inline bool finite_point(const PointF& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// The figures' constructions add, subtract and scale screen points.
inline PointF operator+(PointF a, PointF b) { return {a.X + b.X, a.Y + b.Y}; }
inline PointF operator-(PointF a, PointF b) { return {a.X - b.X, a.Y - b.Y}; }
inline PointF operator*(float k, PointF a) { return {k * a.X, k * a.Y}; }

// An open arrow head with its tip at `tip`, pointing away from `from`: two
// strokes back along the line, as long and as wide as 8 pixels plus the pen
// width.
void draw_open_arrow_head(FigurePainter& painter, const FigurePen& pen, PointF from, PointF tip);
