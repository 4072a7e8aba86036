// The draw styles behind draw_pane_output, and the pure computations they
// rest on. Each style draws one output over the bars first .. first + count
// - 1 into the painter through the pane's conversions.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/drawing/geometry.h"

class PanePainter;
class PaneGeometry;
struct FormulaData;

// Line styles of an output's attributes.
enum PaneLineStyle : int {
  kLineSolid = 0,
  kLineDash = 1,
  kLineDot = 2,
  kLineDashDot = 3,
  kLineDashDotDot = 4,
  kLineCrossDot = 5,
  kLinePointDot = 6,
  kLineCircleDot = 7,
};

// Stock styles of a "STOCK" output.
enum PaneStockStyle : int {
  kStockOhlcBars = 0,
  kStockCloseLine = 1,
  kStockCandle = 2,
  kStockMountain = 3,
  kStockHeikinAshi = 4,
  kStockHollowCandle = 5,
};

// Marker shapes of a "SHAPE" output.
enum PaneShape : int {
  kShapeUpArrow = 0,
  kShapeDownArrow = 1,
  kShapeUpTriangle = 2,
  kShapeDownTriangle = 3,
  kShapeSquare = 4,
  kShapeDiamond = 5,
  kShapeCircle = 6,
  kShapeStar = 7,
};

// The dash pattern of a line style; solid for the styles without one.
kit::Canvas::Dash dash_of_line_style(int lineStyle);
// A float pen width as whole pixels, at least 1.
int pen_pixels(float width);
// The output's line width, or the theme's when it keeps the default.
float output_line_width(const FormulaData& output, const ChartTheme& theme);
// The entries first .. first + count - 1 of a per-bar colour list (as many
// as it holds), or the single colour when the list holds none of them.
std::vector<ArgbColor> range_colors(const std::vector<std::uint32_t>& perBar, int first, int count,
                                    ArgbColor single);

// A polyline whose segment from point d - 1 to point d takes colour d (the
// last colour past the end of the list), drawn in runs of one colour.
void draw_colored_polyline(kit::Canvas& canvas, const std::vector<PointF>& points,
                           const std::vector<ArgbColor>& colors, float width,
                           kit::Canvas::Dash dash);

// The points of a line that shape it where several share a pixel column
// (the same whole-pixel x): of each run of more than four such points the
// first, the lowest and the highest in their order, and the last, so that
// the polyline through them covers the column as the whole run did. A
// colour list of more than one entry (colour i for point i, the last one
// past its end) keeps each kept point's colour.
void decimate_line_columns(std::vector<PointF>& points, std::vector<ArgbColor>* colors = nullptr);

// The box of the circle a "CIRCLEDOT" line draws at a point (one pixel
// taller than wide), and the pen width of its circles and crosses.
RectF point_mark_rect(PointF at, float width);
int point_mark_pen(float width);

// Opaque white on a background nearer to black than to white, else opaque
// black.
ArgbColor contrast_color(const ChartTheme& theme);

// Half the body width of a candle for a bar width.
float candle_half_width(float barWidth);

// The outline of a marker shape in its 12 x 12 box at (left, top); the
// circle is the box itself and has no outline here. Empty for an unknown
// shape.
std::vector<PointF> shape_polygon(int shape, int left, int top);
// The top-left corner of a symbol box of the size placed at a point by the
// alignments of an output.
PointF align_symbol(PointF at, float width, float height, int horizontal, int vertical);

struct PriceBars {
  std::vector<double> open, high, low, close;
};
// Heikin-Ashi bars of a series of equal lengths; a bar after one without
// values starts again from its own open.
PriceBars heikin_ashi_bars(const PriceBars& bars);

// A segment-line output as drawn: its values and condition cut or
// lengthened to its own count, then carried on into the following periods
// of its cycle up to the bar `end` on the pane's time axis.
struct ProjectedSegments {
  std::vector<double> values;
  std::vector<double> condition;
};
ProjectedSegments project_segment_line(const FormulaData& output, const PaneGeometry& pane,
                                       int end);

void draw_line_style(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                     const std::vector<double>& values, int first, int count);
void draw_sticks_style(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                       int first, int count);
void draw_fill_area_style(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                          const std::vector<double>& values, int first, int count);
void draw_horizontal_line_style(PanePainter& painter, const PaneGeometry& pane,
                                const FormulaData& output);
void draw_fill_region_style(PanePainter& painter, const PaneGeometry& pane,
                            const FormulaData& output);
void draw_segment_line_style(PanePainter& painter, const PaneGeometry& pane,
                             const FormulaData& output);

void draw_icon_style(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                     int first, int count);
void draw_shape_style(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                      int first, int count);
void draw_text_style(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                     int first, int count);

void draw_stock_style(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                      int first, int count);
void draw_volume_profile_style(PanePainter& painter, const PaneGeometry& pane,
                               const FormulaData& output);
