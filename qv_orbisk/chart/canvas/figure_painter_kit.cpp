#include "qv_orbisk/chart/canvas/figure_painter_kit.h"

#include <wx/font.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/formula_axis_x.h"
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

bool in_reach(PointF p) { return std::fabs(p.X) <= kReach && std::fabs(p.Y) <= kReach; }

// The polygon's part inside the square of kReach around the origin
// (Sutherland-Hodgman): an exact cut for fills, and the new edges along the
// square lie far outside any pane. Empty when a point is not finite.
std::vector<PointF> polygon_in_reach(const std::vector<PointF>& points) {
  if (!std::all_of(points.begin(), points.end(), finite)) return {};
  if (std::all_of(points.begin(), points.end(), in_reach)) return points;
  std::vector<PointF> polygon = points, kept;
  // Edges x >= -R, x <= R, y >= -R, y <= R as (axis, side).
  for (int edge = 0; edge < 4 && !polygon.empty(); ++edge) {
    const bool onX = edge < 2;
    const double side = edge % 2 == 0 ? -1 : 1;
    auto coordinate = [onX](PointF p) { return double(onX ? p.X : p.Y); };
    auto inside = [&](PointF p) { return coordinate(p) * side <= kReach; };
    kept.clear();
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const PointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
      if (inside(a)) kept.push_back(a);
      if (inside(a) != inside(b)) {
        const double t = (side * kReach - coordinate(a)) / (coordinate(b) - coordinate(a));
        kept.push_back({static_cast<float>(a.X + t * (double(b.X) - a.X)),
                        static_cast<float>(a.Y + t * (double(b.Y) - a.Y))});
      }
    }
    polygon.swap(kept);
  }
  return polygon;
}

// The pixel centre of the whole pixel of the point, where lines run.
wxPoint2DDouble pixel_centre(PointF p) {
  const wxPoint pixel = to_pixel(p);
  return {pixel.x + 0.5, pixel.y + 0.5};
}

// A rectangle the layer can draw: finite, its middle and size within reach.
bool drawable_box(const RectF& r) {
  const PointF centre{r.X + r.Width / 2, r.Y + r.Height / 2};
  return finite(centre) && in_reach(centre) && r.Width < kReach && r.Height < kReach;
}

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

KitFigurePainter::~KitFigurePainter() {
  if (!transforms_.empty()) canvas_.Context().SetTransform(transforms_.front());
}

void KitFigurePainter::DrawEllipse(const FigurePen& pen, const RectF& rect) {
  const RectF bounds = normalized_rect(rect);
  if (!drawable_box(bounds) || !(bounds.Width > 0 && bounds.Height > 0)) return;
  const PointF centre{bounds.X + bounds.Width / 2, bounds.Y + bounds.Height / 2};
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
  UseFont(*font, textColor_);
  const wxSize size = canvas_.TextExtent(text);
  return {static_cast<float>(size.x), static_cast<float>(size.y)};
}

void KitFigurePainter::DrawText(const std::string& text, PointF topLeft, std::uint32_t color,
                                const ChartFontPtr& font) {
  if (!font || !finite(topLeft) || std::fabs(topLeft.X) > kReach || std::fabs(topLeft.Y) > kReach)
    return;
  UseFont(*font, color);
  canvas_.Text(text, to_pixel(topLeft.X), to_pixel(topLeft.Y));
}

void KitFigurePainter::UseFill(std::uint32_t color) {
  // The toolkit's brush is made only when the colour changes: level fills
  // mostly share one.
  if (fillBrush_.IsNull() || color != fillColor_) {
    fillColor_ = color;
    fillBrush_ = canvas_.Context().CreateBrush(wxBrush(argb_to_colour(color)));
  }
  canvas_.Context().SetBrush(fillBrush_);
}

void KitFigurePainter::FillRect(std::uint32_t color, const RectF& rect) {
  RectF r = normalized_rect(rect);
  if (!std::isfinite(r.X) || !std::isfinite(r.Y) || !std::isfinite(r.Width) ||
      !std::isfinite(r.Height))
    return;
  // The part within reach: an exact cut of an upright rectangle.
  const float left = std::max(r.X, -kReach), top = std::max(r.Y, -kReach);
  const float right = std::min(r.GetRight(), kReach), bottom = std::min(r.GetBottom(), kReach);
  if (!(right > left && bottom > top)) return;
  r = {left, top, right - left, bottom - top};
  const wxRect pixels = to_pixel(r);
  if (pixels.width <= 0 || pixels.height <= 0) return;
  canvas_.FillRect(pixels, argb_to_colour(color));
}

bool KitFigurePainter::PolygonPath(const std::vector<PointF>& points, wxGraphicsPath& path) {
  const std::vector<PointF> polygon = polygon_in_reach(points);
  if (polygon.size() < 2) return false;
  const wxPoint2DDouble first = pixel_centre(polygon[0]);
  path.MoveToPoint(first);
  for (std::size_t i = 1; i < polygon.size(); ++i) path.AddLineToPoint(pixel_centre(polygon[i]));
  path.CloseSubpath();
  return true;
}

void KitFigurePainter::DrawPolygon(const FigurePen& pen, const std::vector<PointF>& points) {
  wxGraphicsPath path = canvas_.Context().CreatePath();
  if (!PolygonPath(points, path)) return;
  UsePen(pen);
  canvas_.SetNoBrush();
  canvas_.Context().StrokePath(path);
}

void KitFigurePainter::FillPolygon(std::uint32_t color, const std::vector<PointF>& points) {
  if (points.size() < 3) return;
  wxGraphicsPath path = canvas_.Context().CreatePath();
  if (!PolygonPath(points, path)) return;
  UseFill(color);
  canvas_.Context().FillPath(path, wxODDEVEN_RULE);
  canvas_.SetNoBrush();
}

void KitFigurePainter::StrokeCurve(const FigurePen& pen, const std::vector<PointF>& points,
                                   Snap snap) {
  if (points.size() < 2) return;
  UsePen(pen);
  canvas_.SetNoBrush();
  wxGraphicsContext& context = canvas_.Context();
  run_.clear();
  auto flush = [&] {
    if (run_.size() >= 2) context.StrokeLines(run_.size(), run_.data());
    run_.clear();
  };
  auto place = [snap](PointF p) {
    return snap == Snap::PixelCentres ? pixel_centre(p) : wxPoint2DDouble(p.X, p.Y);
  };
  for (std::size_t i = 1; i < points.size(); ++i) {
    PointF from = points[i - 1], to = points[i];
    if (!finite(from) || !finite(to) || !keep_in_reach(from, to)) {
      flush();
      continue;
    }
    const wxPoint2DDouble start = place(from);
    if (run_.empty() || run_.back() != start) {
      flush();
      run_.push_back(start);
    }
    run_.push_back(place(to));
  }
  flush();
}

void KitFigurePainter::DrawPolyline(const FigurePen& pen, const std::vector<PointF>& points) {
  StrokeCurve(pen, points, Snap::PixelCentres);
}

void KitFigurePainter::FillEllipse(std::uint32_t color, const RectF& rect) {
  const RectF bounds = normalized_rect(rect);
  if (!drawable_box(bounds) || !(bounds.Width > 0 && bounds.Height > 0)) return;
  // On the same pixel centre as the outline of the same rectangle.
  const wxPoint2DDouble centre =
      pixel_centre({bounds.X + bounds.Width / 2, bounds.Y + bounds.Height / 2});
  wxGraphicsContext& context = canvas_.Context();
  wxGraphicsPath path = context.CreatePath();
  path.AddEllipse(centre.m_x - bounds.Width / 2.0, centre.m_y - bounds.Height / 2.0,
                  bounds.Width, bounds.Height);
  UseFill(color);
  context.FillPath(path);
  canvas_.SetNoBrush();
}

void KitFigurePainter::DrawArc(const FigurePen& pen, const RectF& rect, float startDegrees,
                               float sweepDegrees) {
  RectF bounds = normalized_rect(rect);
  if (!drawable_box(bounds)) return;
  // Centred on the pixel centre of its middle, as the ellipse outline is.
  const wxPoint2DDouble centre =
      pixel_centre({bounds.X + bounds.Width / 2, bounds.Y + bounds.Height / 2});
  bounds.X = static_cast<float>(centre.m_x - bounds.Width / 2.0);
  bounds.Y = static_cast<float>(centre.m_y - bounds.Height / 2.0);
  StrokeCurve(pen, figure_arc_points(bounds, startDegrees, sweepDegrees), Snap::AsGiven);
}

void KitFigurePainter::DrawRotatedText(const std::string& text, PointF origin, float degrees,
                                       std::uint32_t color, const ChartFontPtr& font) {
  if (!font || !finite(origin) || !in_reach(origin) || !std::isfinite(degrees)) return;
  UseFont(*font, color);
  // The canvas turns text anticlockwise.
  canvas_.RotatedText(text, to_pixel(origin.X), to_pixel(origin.Y), -double(degrees));
}

void KitFigurePainter::PushRotation(PointF centre, float degrees) {
  wxGraphicsContext& context = canvas_.Context();
  transforms_.push_back(context.GetTransform());
  // A rotation that cannot be drawn leaves the drawing unturned; it is still
  // pushed, so that its PopTransform matches.
  if (!finite(centre) || !in_reach(centre) || !std::isfinite(degrees)) return;
  // Around the pixel centre, where lines through the centre point run. The
  // layer's y axis points down, so a positive angle turns clockwise.
  const wxPoint2DDouble pivot = pixel_centre(centre);
  context.Translate(pivot.m_x, pivot.m_y);
  context.Rotate(std::fmod(double(degrees), 360.0) * std::numbers::pi / 180);
  context.Translate(-pivot.m_x, -pivot.m_y);
}

void KitFigurePainter::PopTransform() {
  if (transforms_.empty()) return;
  canvas_.Context().SetTransform(transforms_.back());
  transforms_.pop_back();
}

std::string KitFigurePainter::BarTimeLabel(double barTime, const DataCycle& cycle) const {
  return format_axis_time_label(barTime, cycle, true);
}

void KitFigurePainter::UseFont(const wxFont& font, std::uint32_t color) {
  // Labels come by the hundred in one or two fonts and colours; the
  // toolkit's font is made again only when one of them changes (measuring
  // keeps whatever colour is set).
  if (&font == textFont_ && color == textColor_) return;
  textFont_ = &font;
  textColor_ = color;
  canvas_.SetFont(font, argb_to_colour(color));
}
