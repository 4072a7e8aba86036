// What a drawing object draws through: lines, ellipse outlines and texts in
// float pixels of the pane. The chart canvas implements it on its drawing
// layer, so the figures stay free of the toolkit.
#pragma once

#include <cstdint>
#include <string>

#include "qv_orbisk/chart/drawing/geometry.h"
#include "qv_orbisk/chart/drawing/property_value.h"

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
};
