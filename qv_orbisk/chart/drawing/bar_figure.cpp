/*
 * Gives figures on bars their shared geometry and text handling. Points pass from data to screen
 * coordinates, are snapped to a bar's centre there and are converted back, so a move keeps heights
 * in pixels rather than in values. Text blocks are measured and drawn from the same split into
 * lines, which keeps the measured size in step with the drawing.
 */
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
    // Cuts the "\r" of a line end, so "a\r\n\r\nb" gives "a", an empty line and "b".
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace


const std::vector<double>& read_bar_series(DataProvider& provider, int field,
                                           std::vector<double>& copy) {
  // The copy stays untouched in this case, so callers must read through the returned reference.
  if (const std::vector<double>* kept = provider.FindSeries(field)) return *kept;
  copy = provider.GetSeries(field);
  return copy;
}

ValuePoint bar_centre_point(const DrawingObjectBase& figure, int bar, float y) {
  return figure.ScreenToData(figure.BarToScreenX(bar), y);
}

ValuePoint below_bar_low(const DrawingObjectBase& figure, int bar, double low) {
  // Screen y grows downwards, hence the plus; the x of the converted point is not used.
  return bar_centre_point(figure, bar, figure.DataToScreen({0, low}).Y + 5);
}

bool shift_points_by_bars(DrawingObjectBase& figure, float dx) {
  const std::vector<ValuePoint>& points = figure.GetValuePoints();
  if (points.empty()) return false;
  const PointF first = figure.DataToScreen(points[0]);
  if (!finite_point(first)) return false;
  const int from = figure.ScreenXToBar(first.X);
  const int to = figure.ScreenXToBar(first.X + dx);
  if (to < 0 || to == from) return false;
  // All screen positions are taken before the first write, because points refers to the figure's
  // own list.
  std::vector<PointF> screen;
  for (const ValuePoint& point : points) screen.push_back(figure.DataToScreen(point));
  figure.SetValuePoint(0, bar_centre_point(figure, to, first.Y));
  for (std::size_t i = 1; i < screen.size(); ++i) {
    if (!finite_point(screen[i])) continue;
    // With point 0 going from bar 3 to 5, a point on bar 7 goes to 9.
    const int bar = figure.ScreenXToBar(screen[i].X) + to - from;
    figure.SetValuePoint(static_cast<int>(i), bar_centre_point(figure, bar, screen[i].Y));
  }
  return true;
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
  // With a right edge at 15, x = 15 is already outside.
  return x >= rect.X && x < rect.GetRight() && y >= rect.Y && y < rect.GetBottom();
}
