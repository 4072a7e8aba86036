// What a drawing object draws through: lines, curves, rectangles, polygons,
// ellipses and texts in float pixels of the pane, outlined with a pen or
// filled with an ARGB colour (its alpha blends), optionally under a rotation.
// The chart canvas implements it on its drawing layer, so the figures stay
// free of the toolkit.
//
// Angles are in degrees, clockwise on the screen (y grows downward), as the
// usual 2-D graphics convention has them: 0 is 3 o'clock, 90 is 6 o'clock.
// Rectangles of negative width or height mean the same rectangle spanned the
// other way round.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qv_orbisk/chart/drawing/geometry.h"
#include "qv_orbisk/chart/drawing/property_value.h"
#include "qv_orbisk/common/data_cycle.h"

// A pen: colour (ARGB), width in pixels and the dash style by its saved
// number (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot; others solid).
struct FigurePen {
  std::uint32_t Color = kOpaqueBlack;
  float Width = 1;
  int DashStyle = 0;
};

class FigurePainter {
 public:
  virtual ~FigurePainter() = default;
  virtual void DrawLine(const FigurePen& pen, PointF from, PointF to) = 0;
  // The outline of the ellipse inscribed in the rectangle.
  virtual void DrawEllipse(const FigurePen& pen, const RectF& bounds) = 0;
  virtual SizeF MeasureText(const std::string& text, const ChartFontPtr& font) = 0;
  virtual void DrawText(const std::string& text, PointF topLeft, std::uint32_t color,
                        const ChartFontPtr& font) = 0;
  // A length of 96-dpi pixels in the screen's horizontal pixels.
  virtual float ScaleX(float pixels) const { return pixels; }

  // The shapes below have plain forms in lines for a painter that draws
  // only lines; fills, turned text and rotation have none and draw nothing
  // there. The canvas painter draws each as one shape.

  // The rectangle's outline through its four corners, as four lines.
  virtual void DrawRect(const FigurePen& pen, const RectF& rect);
  // The rectangle's inside: from X up to X + Width, Y up to Y + Height.
  virtual void FillRect(std::uint32_t /*color*/, const RectF& /*rect*/) {}
  // The closed outline through the points, the last joined to the first.
  virtual void DrawPolygon(const FigurePen& pen, const std::vector<PointF>& points);
  // The polygon's inside as an alternate (even-odd) fill covers it, the
  // rule `point_in_polygon` tests.
  virtual void FillPolygon(std::uint32_t /*color*/, const std::vector<PointF>& /*points*/) {}
  // An open curve through the points, stroked as one path so that dashes
  // run on across its corners; a non-finite point breaks it in two.
  virtual void DrawPolyline(const FigurePen& pen, const std::vector<PointF>& points);
  // The inside of the ellipse inscribed in the rectangle.
  virtual void FillEllipse(std::uint32_t /*color*/, const RectF& /*bounds*/) {}
  // Part of the outline of the ellipse inscribed in the rectangle: from the
  // point at startDegrees, sweeping sweepDegrees clockwise (anticlockwise
  // when negative; more than a full turn draws the whole ellipse). The angles
  // are those of rays from the centre, so 45 degrees on a flat ellipse is
  // where the ray at 45 degrees meets it.
  virtual void DrawArc(const FigurePen& pen, const RectF& bounds, float startDegrees,
                       float sweepDegrees);
  // Text turned clockwise by `degrees` around its top-left corner at
  // `origin`: at 90 it reads top to bottom, its top edge facing right, so it
  // lies left of origin.X.
  virtual void DrawRotatedText(const std::string& /*text*/, PointF /*origin*/,
                               float /*degrees*/, std::uint32_t /*color*/,
                               const ChartFontPtr& /*font*/) {}
  // Every later call, until the matching PopTransform, is drawn turned
  // clockwise by `degrees` around `centre` (rotations nest).
  virtual void PushRotation(PointF /*centre*/, float /*degrees*/) {}
  virtual void PopTransform() {}

  // A bar time as the pane's time axis writes it in its long form for the
  // data cycle ("17 Dec 2026"); empty where no time axis is at hand.
  virtual std::string BarTimeLabel(double /*barTime*/, const DataCycle& /*cycle*/) const {
    return {};
  }
};

// Draws under a rotation for as long as it lives.
class FigureRotation {
 public:
  FigureRotation(FigurePainter& painter, PointF centre, float degrees) : painter_(painter) {
    painter_.PushRotation(centre, degrees);
  }
  ~FigureRotation() { painter_.PopTransform(); }
  FigureRotation(const FigureRotation&) = delete;
  FigureRotation& operator=(const FigureRotation&) = delete;

 private:
  FigurePainter& painter_;
};

// The points of the arc of FigurePainter::DrawArc, first and last on the
// arc's ends, the chords between them within about `flatness` pixels of the
// curve; none for an empty rectangle, a zero sweep or non-finite input.
std::vector<PointF> figure_arc_points(const RectF& bounds, float startDegrees,
                                      float sweepDegrees, float flatness = 0.125f);
// The rectangle with non-negative width and height covering the same area.
RectF normalized_rect(const RectF& rect);
