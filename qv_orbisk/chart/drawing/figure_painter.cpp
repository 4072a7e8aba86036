#include "qv_orbisk/chart/drawing/figure_painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Enough points for any curve that shows; farther ones fall outside the pane.
constexpr int kMostArcSteps = 4096;

bool finite(PointF p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

}  // namespace

RectF normalized_rect(const RectF& rect) {
  RectF r = rect;
  if (r.Width < 0) {
    r.X += r.Width;
    r.Width = -r.Width;
  }
  if (r.Height < 0) {
    r.Y += r.Height;
    r.Height = -r.Height;
  }
  return r;
}

std::vector<PointF> figure_arc_points(const RectF& bounds, float startDegrees, float sweepDegrees,
                                      float flatness) {
  const RectF r = normalized_rect(bounds);
  if (!std::isfinite(r.X) || !std::isfinite(r.Y) || !std::isfinite(r.Width) ||
      !std::isfinite(r.Height) || !std::isfinite(startDegrees) || !std::isfinite(sweepDegrees))
    return {};
  if (!(r.Width > 0 || r.Height > 0) || sweepDegrees == 0 || !(flatness > 0)) return {};
  const double a = r.Width / 2.0, b = r.Height / 2.0;
  const double cx = r.X + a, cy = r.Y + b;
  const double start = std::fmod(double(startDegrees), 360.0) * std::numbers::pi / 180;
  const double sweep = std::clamp(double(sweepDegrees), -360.0, 360.0) * std::numbers::pi / 180;
  // The ellipse's own (parametric) angle of the point where the ray at theta
  // meets it: in the same quadrant as theta, so never half a turn away. A
  // flat ellipse is a line, run along by the angle itself.
  auto parametric = [a, b](double theta) {
    if (a == 0 || b == 0) return theta;
    return theta + std::remainder(std::atan2(a * std::sin(theta), b * std::cos(theta)) - theta,
                                  2 * std::numbers::pi);
  };
  const double from = parametric(start);
  const double to =
      std::fabs(sweep) >= 2 * std::numbers::pi ? from + sweep : parametric(start + sweep);
  const double turn = to - from;
  // Chords of a circle of radius r stay within the flatness of it when each
  // spans at most 2·acos(1 − flatness / r): a large circle needs few more
  // points than a small one. At least 2 pixels of the curve per chord.
  const double radius = std::max(a, b);
  const double chord = std::max(2 * std::acos(std::max(1 - flatness / radius, -1.0)),
                                2 / radius);
  const int steps = static_cast<int>(
      std::clamp(std::ceil(std::fabs(turn) / chord), 1.0, double(kMostArcSteps)));
  std::vector<PointF> points;
  points.reserve(static_cast<std::size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    const double phi = i == steps ? to : from + turn * i / steps;
    points.push_back(
        {static_cast<float>(cx + a * std::cos(phi)), static_cast<float>(cy + b * std::sin(phi))});
  }
  return points;
}

void FigurePainter::DrawRect(const FigurePen& pen, const RectF& rect) {
  const RectF r = normalized_rect(rect);
  DrawPolygon(
      pen, {{r.X, r.Y}, {r.GetRight(), r.Y}, {r.GetRight(), r.GetBottom()}, {r.X, r.GetBottom()}});
}

void FigurePainter::DrawPolygon(const FigurePen& pen, const std::vector<PointF>& points) {
  if (points.size() < 2) return;
  std::vector<PointF> closed = points;
  closed.push_back(points.front());
  DrawPolyline(pen, closed);
}

void FigurePainter::DrawPolyline(const FigurePen& pen, const std::vector<PointF>& points) {
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (finite(points[i - 1]) && finite(points[i])) DrawLine(pen, points[i - 1], points[i]);
  }
}

void FigurePainter::DrawArc(const FigurePen& pen, const RectF& bounds, float startDegrees,
                            float sweepDegrees) {
  DrawPolyline(pen, figure_arc_points(bounds, startDegrees, sweepDegrees));
}
