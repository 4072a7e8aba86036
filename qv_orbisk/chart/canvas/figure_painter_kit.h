// The drawing objects' painter on the kit's canvas: lines, polygons and
// polylines in whole pixels through pixel centres, ellipses and arcs centred
// on the pixel centre of their middle, fills in the colour's alpha, texts in
// the chart font the figure holds, rotations on the drawing layer's
// transform. The figures themselves stay free of the toolkit.
#pragma once

#include <wx/graphics.h>
#include <wx/pen.h>

#include <vector>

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
  // Undoes rotations still pushed, so they never reach what the pane draws
  // after the figures.
  ~KitFigurePainter() override;
  KitFigurePainter(const KitFigurePainter&) = delete;
  KitFigurePainter& operator=(const KitFigurePainter&) = delete;

  void DrawLine(const FigurePen& pen, PointF from, PointF to) override;
  void DrawEllipse(const FigurePen& pen, const RectF& bounds) override;
  SizeF MeasureText(const std::string& text, const ChartFontPtr& font) override;
  void DrawText(const std::string& text, PointF topLeft, std::uint32_t color,
                const ChartFontPtr& font) override;
  float ScaleX(float pixels) const override { return pixels * dpiScale_; }

  void FillRect(std::uint32_t color, const RectF& rect) override;
  void DrawPolygon(const FigurePen& pen, const std::vector<PointF>& points) override;
  void FillPolygon(std::uint32_t color, const std::vector<PointF>& points) override;
  void DrawPolyline(const FigurePen& pen, const std::vector<PointF>& points) override;
  void FillEllipse(std::uint32_t color, const RectF& bounds) override;
  void DrawArc(const FigurePen& pen, const RectF& bounds, float startDegrees,
               float sweepDegrees) override;
  void DrawRotatedText(const std::string& text, PointF origin, float degrees,
                       std::uint32_t color, const ChartFontPtr& font) override;
  void PushRotation(PointF centre, float degrees) override;
  void PopTransform() override;
  std::string BarTimeLabel(double barTime, const DataCycle& cycle) const override;

 private:
  enum class Snap { PixelCentres, AsGiven };
  void UsePen(const FigurePen& pen);
  void UseFill(std::uint32_t color);
  void UseFont(const wxFont& font, std::uint32_t color);
  // Strokes the curve as one path per stretch that can be drawn: non-finite
  // points break it and each stretch is cut to the reach of the layer.
  void StrokeCurve(const FigurePen& pen, const std::vector<PointF>& points, Snap snap);
  // The polygon cut to the reach of the layer, through pixel centres; false
  // when nothing of it is left.
  bool PolygonPath(const std::vector<PointF>& points, wxGraphicsPath& path);

  kit::Canvas& canvas_;
  float dpiScale_;
  std::vector<wxGraphicsMatrix> transforms_;
  std::vector<wxPoint2DDouble> run_;
  std::uint32_t fillColor_ = 0;
  wxGraphicsBrush fillBrush_;
  const wxFont* textFont_ = nullptr;  // the font and colour set on the canvas
  std::uint32_t textColor_ = kOpaqueBlack;
};
