#include "qv_orbisk/chart/canvas/figure_painter_kit.h"

#include <wx/font.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"

namespace {

// Far beyond any pane, yet well inside what the drawing layer's fixed-point
// coordinates hold: a stroke to a point out at a damaged chart's "infinity"
// is cut here, which changes nothing that shows.
constexpr float kReach = 100000;

// The part of the segment inside the square of kReach around the origin
// (Liang-Barsky); false when none is.
bool keep_in_reach(PointF& from, PointF& to) {
  const double dx = double(to.X) - from.X, dy = double(to.Y) - from.Y;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {from.X + kReach, kReach - from.X, from.Y + kReach, kReach - from.Y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  const PointF start = from;
  from = {static_cast<float>(start.X + t0 * dx), static_cast<float>(start.Y + t0 * dy)};
  to = {static_cast<float>(start.X + t1 * dx), static_cast<float>(start.Y + t1 * dy)};
  return true;
}

bool finite(PointF p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// A pen of whole pixels, as the canvas draws them; at least one.
int pen_pixels(float width) {
  if (!(width >= 1)) return 1;
  return static_cast<int>(std::lround(std::min(width, 1000.0f)));
}

}  // namespace

wxPenStyle figure_pen_style(int dashStyle) {
  switch (dashStyle) {
    case 1:
      return wxPENSTYLE_SHORT_DASH;
    case 2:
      return wxPENSTYLE_DOT;
    case 3:
    case 4:
      return wxPENSTYLE_DOT_DASH;
    default:
      return wxPENSTYLE_SOLID;
  }
}

void KitFigurePainter::UsePen(const FigurePen& pen) {
  canvas_.SetPen(argb_to_colour(pen.Color), pen_pixels(pen.Width), figure_pen_style(pen.DashStyle));
}

void KitFigurePainter::DrawLine(const FigurePen& pen, PointF from, PointF to) {
  if (!finite(from) || !finite(to) || !keep_in_reach(from, to)) return;
  UsePen(pen);
  canvas_.Line(to_pixel(from), to_pixel(to));
}

void KitFigurePainter::DrawEllipse(const FigurePen& pen, const RectF& bounds) {
  const PointF centre{bounds.X + bounds.Width / 2, bounds.Y + bounds.Height / 2};
  if (!finite(centre) || std::fabs(centre.X) > kReach || std::fabs(centre.Y) > kReach) return;
  if (!(bounds.Width > 0 && bounds.Height > 0 && bounds.Width < kReach && bounds.Height < kReach))
    return;
  UsePen(pen);
  canvas_.SetNoBrush();
  // Centred on the pixel centre of the point, as the lines through it are.
  const wxPoint pixel = to_pixel(centre);
  canvas_.Context().DrawEllipse(pixel.x + 0.5 - bounds.Width / 2.0,
                                pixel.y + 0.5 - bounds.Height / 2.0, bounds.Width,
                                bounds.Height);
}

SizeF KitFigurePainter::MeasureText(const std::string& text, const ChartFontPtr& font) {
  if (!font) return {};
  canvas_.SetFont(*font, *wxBLACK);
  const wxSize size = canvas_.TextExtent(text);
  return {static_cast<float>(size.x), static_cast<float>(size.y)};
}

void KitFigurePainter::DrawText(const std::string& text, PointF topLeft, std::uint32_t color,
                                const ChartFontPtr& font) {
  if (!font || !finite(topLeft) || std::fabs(topLeft.X) > kReach || std::fabs(topLeft.Y) > kReach)
    return;
  canvas_.SetFont(*font, argb_to_colour(color));
  canvas_.Text(text, to_pixel(topLeft.X), to_pixel(topLeft.Y));
}
