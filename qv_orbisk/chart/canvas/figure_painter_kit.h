// The drawing objects' painter on the kit's canvas: lines and ellipse
// outlines in whole pixels through pixel centres, texts in the chart font the
// figure holds. The figures themselves stay free of the toolkit.
#pragma once

#include <wx/pen.h>

#include "qv_orbisk/chart/drawing/figure_painter.h"

namespace kit {
class Canvas;
}

// The toolkit's pen style of a saved dash style (0 solid, 1 dash, 2 dot,
// 3 dash-dot, 4 dash-dot-dot); anything else is solid.
wxPenStyle figure_pen_style(int dashStyle);

class KitFigurePainter : public FigurePainter {
 public:
  explicit KitFigurePainter(kit::Canvas& canvas, float dpiScale = 1) : canvas_(canvas),
                                                                     dpiScale_(dpiScale) {}

  void DrawLine(const FigurePen& pen, PointF from, PointF to) override;
  void DrawEllipse(const FigurePen& pen, const RectF& bounds) override;
  SizeF MeasureText(const std::string& text, const ChartFontPtr& font) override;
  void DrawText(const std::string& text, PointF topLeft, std::uint32_t color,
                const ChartFontPtr& font) override;
  float ScaleX(float pixels) const override { return pixels * dpiScale_; }

 private:
  void UsePen(const FigurePen& pen);

  kit::Canvas& canvas_;
  float dpiScale_;
};
