// What the figures that sit on bars share: reading the chart's bar series,
// snapping points to bar centres, moving by whole bars, translucent colours,
// level lists in the saved form, arrow heads and text blocks of several
// lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"
#include "qv_orbisk/formula/data_provider.h"

namespace kit {
class PropExchange;
}

// One bar series of the provider: read in place when the provider keeps it,
// otherwise copied into `copy`. Valid until the provider's data change.
const std::vector<double>& read_bar_series(DataProvider& provider, int field,
                                           std::vector<double>& copy);

// Both coordinates are numbers (neither NaN nor infinite).
bool finite_screen_point(const PointF& p);

// The colour with its alpha byte replaced.
constexpr std::uint32_t with_alpha(std::uint32_t color, std::uint32_t alpha) {
  return (color & 0x00FFFFFFu) | (alpha << 24);
}
// A level's own colour, or the line colour for 0x00FFFFFF.
std::uint32_t level_color(const RatioLevel& level, std::uint32_t lineColor);

// The data point at the centre of a bar, at the screen height y.
ValuePoint bar_centre_point(const DrawingObjectBase& figure, int bar, float y);
// The data point at the centre of a bar, 5 pixels below the value `low` on
// the screen.
ValuePoint below_bar_low(const DrawingObjectBase& figure, int bar, double low);

// Moves a figure whose points sit on bars by whole bars: point 0 goes to the
// bar under its screen x + dx, the other points keep their distance in bars,
// and every point keeps its screen height. Nothing when that bar is before
// the first one or is point 0's own bar. True when the points moved.
bool shift_points_by_bars(DrawingObjectBase& figure, float dx);

// A switch kept as an int (0 or 1) saved as a boolean.
void exchange_switch(kit::PropExchange& px, const char* key, int& value, bool def);

// The saved list "Ratio" of levels: one section per level with "Val" (the
// ratio, NaN when missing) and "Col" (the colour as unsigned decimal text,
// the line colour when missing). Loading replaces the list and drops levels
// without a number.
void exchange_ratio_levels(kit::PropExchange& px, std::vector<RatioLevel>& levels,
                           std::uint32_t lineColor);

// An open arrow head with its tip at `tip`, pointing away from `from`: two
// strokes back along the line, as long and as wide as 8 pixels plus the pen
// width.
void draw_open_arrow_head(FigurePainter& painter, const FigurePen& pen, PointF from, PointF tip);

// A text of lines ended by "\r\n" (the last line end may be missing): its
// size (the widest line, the lines' heights added up) and its drawing, one
// line under the other from the top left corner.
SizeF measure_text_block(FigurePainter& painter, const std::string& text,
                         const ChartFontPtr& font);
void draw_text_block(FigurePainter& painter, const std::string& text, PointF topLeft,
                     std::uint32_t color, const ChartFontPtr& font);

// Whether the screen point lies inside the rectangle (left and top edges
// included).
bool rect_contains(const RectF& rect, float x, float y);

// Filled and outlined shapes, drawn through the painter.
void fill_rect(FigurePainter& painter, std::uint32_t color, const RectF& rect);
void stroke_rect(FigurePainter& painter, const FigurePen& pen, const RectF& rect);
// An open curve through the points; an invalid point breaks it into parts.
void stroke_polyline(FigurePainter& painter, const FigurePen& pen,
                     const std::vector<PointF>& points);
// The arc of the ellipse in the rectangle from a start angle over a sweep,
// in degrees clockwise on the screen from 3 o'clock.
void stroke_arc(FigurePainter& painter, const FigurePen& pen, const RectF& bounds,
                float startDegrees, float sweepDegrees);
