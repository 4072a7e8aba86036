// What the figures that sit on bars share: reading the chart's bar series,
// snapping points to bar centres, moving by whole bars and text blocks of
// several lines (switches and arrow heads are in figure_support.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"
#include "qv_orbisk/chart/drawing/figure_support.h"
#include "qv_orbisk/formula/data_provider.h"

namespace kit {
class PropExchange;
}

// One bar series of the provider: read in place when the provider keeps it,
// otherwise copied into `copy`. Valid until the provider's data change.
const std::vector<double>& read_bar_series(DataProvider& provider, int field,
                                           std::vector<double>& copy);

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

