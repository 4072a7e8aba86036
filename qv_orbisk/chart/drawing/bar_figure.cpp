#include "qv_orbisk/chart/drawing/bar_figure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/prop_exchange.h"

namespace {

// The lines of a text block; a trailing line end makes no empty last line.
std::vector<std::string> block_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

bool finite_screen_point(const PointF& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

const std::vector<double>& read_bar_series(DataProvider& provider, int field,
                                           std::vector<double>& copy) {
  if (const std::vector<double>* kept = provider.FindSeries(field)) return *kept;
  copy = provider.GetSeries(field);
  return copy;
}

std::uint32_t level_color(const RatioLevel& level, std::uint32_t lineColor) {
  return level.Color == 0x00FFFFFFu ? lineColor : level.Color;
}

ValuePoint bar_centre_point(const DrawingObjectBase& figure, int bar, float y) {
  return figure.ScreenToData(figure.BarToScreenX(bar), y);
}

ValuePoint below_bar_low(const DrawingObjectBase& figure, int bar, double low) {
  return bar_centre_point(figure, bar, figure.DataToScreen({0, low}).Y + 5);
}

bool shift_points_by_bars(DrawingObjectBase& figure, float dx) {
  const std::vector<ValuePoint>& points = figure.GetValuePoints();
  if (points.empty()) return false;
  const PointF first = figure.DataToScreen(points[0]);
  if (!finite_screen_point(first)) return false;
  const int from = figure.ScreenXToBar(first.X);
  const int to = figure.ScreenXToBar(first.X + dx);
  if (to < 0 || to == from) return false;
  std::vector<PointF> screen;
  for (const ValuePoint& point : points) screen.push_back(figure.DataToScreen(point));
  figure.SetValuePoint(0, bar_centre_point(figure, to, first.Y));
  for (std::size_t i = 1; i < screen.size(); ++i) {
    if (!finite_screen_point(screen[i])) continue;
    const int bar = figure.ScreenXToBar(screen[i].X) + to - from;
    figure.SetValuePoint(static_cast<int>(i), bar_centre_point(figure, bar, screen[i].Y));
  }
  return true;
}

void exchange_switch(kit::PropExchange& px, const char* key, int& value, bool def) {
  bool on = value != 0;
  px.Exchange(key, on, def);
  value = on ? 1 : 0;
}

void exchange_ratio_levels(kit::PropExchange& px, std::vector<RatioLevel>& levels,
                           std::uint32_t lineColor) {
  kit::PropEnumerator list = px.GetEnumerator("Ratio");
  if (px.IsStoring()) {
    list.Begin(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
      auto item = list.Item(i);
      if (!item) continue;
      float ratio = levels[i].Ratio;
      std::string color = std::to_string(levels[i].Color);
      item->Exchange("Val", ratio);
      item->Exchange("Col", color);
    }
    return;
  }
  levels.clear();
  const std::size_t count = list.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    auto item = list.Item(i);
    if (!item) continue;
    float ratio = 0;
    std::string color;
    item->Exchange("Val", ratio, std::numeric_limits<float>::quiet_NaN());
    item->Exchange("Col", color, std::to_string(lineColor));
    if (std::isnan(ratio)) continue;
    levels.push_back({text_to_color(color), ratio});
  }
}

void draw_open_arrow_head(FigurePainter& painter, const FigurePen& pen, PointF from, PointF tip) {
  const float dx = tip.X - from.X, dy = tip.Y - from.Y;
  const float length = std::hypot(dx, dy);
  if (!(length > 0)) return;
  const float ux = dx / length, uy = dy / length;
  const float size = 8 + pen.Width;
  const PointF base{tip.X - ux * size, tip.Y - uy * size};
  const float half = size / 2;
  FigurePen solid = pen;
  solid.DashStyle = 0;
  painter.DrawLine(solid, tip, {base.X - uy * half, base.Y + ux * half});
  painter.DrawLine(solid, tip, {base.X + uy * half, base.Y - ux * half});
}

SizeF measure_text_block(FigurePainter& painter, const std::string& text,
                         const ChartFontPtr& font) {
  SizeF block;
  for (const std::string& line : block_lines(text)) {
    const SizeF size = painter.MeasureText(line, font);
    block.Width = std::max(block.Width, size.Width);
    block.Height += size.Height;
  }
  return block;
}

void draw_text_block(FigurePainter& painter, const std::string& text, PointF topLeft,
                     std::uint32_t color, const ChartFontPtr& font) {
  float y = topLeft.Y;
  for (const std::string& line : block_lines(text)) {
    painter.DrawText(line, {topLeft.X, y}, color, font);
    y += painter.MeasureText(line, font).Height;
  }
}

bool rect_contains(const RectF& rect, float x, float y) {
  return x >= rect.X && x < rect.GetRight() && y >= rect.Y && y < rect.GetBottom();
}

void fill_rect(FigurePainter& painter, std::uint32_t color, const RectF& rect) {
  // Until the painter fills: rows of one pixel.
  const FigurePen pen{color, 1, 0};
  for (float y = rect.Y + 0.5f; y < rect.GetBottom(); y += 1) {
    painter.DrawLine(pen, {rect.X, y}, {rect.GetRight(), y});
  }
}

void stroke_rect(FigurePainter& painter, const FigurePen& pen, const RectF& rect) {
  const PointF a{rect.X, rect.Y}, b{rect.GetRight(), rect.Y}, c{rect.GetRight(), rect.GetBottom()},
      d{rect.X, rect.GetBottom()};
  painter.DrawLine(pen, a, b);
  painter.DrawLine(pen, b, c);
  painter.DrawLine(pen, c, d);
  painter.DrawLine(pen, d, a);
}

void stroke_polyline(FigurePainter& painter, const FigurePen& pen,
                     const std::vector<PointF>& points) {
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (finite_screen_point(points[i - 1]) && finite_screen_point(points[i])) {
      painter.DrawLine(pen, points[i - 1], points[i]);
    }
  }
}

void stroke_arc(FigurePainter& painter, const FigurePen& pen, const RectF& bounds,
                float startDegrees, float sweepDegrees) {
  constexpr float kPi = 3.14159265358979f;
  const float cx = bounds.X + bounds.Width / 2, cy = bounds.Y + bounds.Height / 2;
  const float rx = bounds.Width / 2, ry = bounds.Height / 2;
  constexpr int kSteps = 32;
  std::vector<PointF> points;
  for (int i = 0; i <= kSteps; ++i) {
    const float a = (startDegrees + sweepDegrees * static_cast<float>(i) / kSteps) * kPi / 180;
    points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  stroke_polyline(painter, pen, points);
}
