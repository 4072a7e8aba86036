// Lines, sticks, filled areas, regions between two curves and horizontal
// segments.
#include <algorithm>
#include <any>
#include <cmath>
#include <limits>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/column_decimator.h"
#include "qv_orbisk/chart/canvas/pane_draw.h"
#include "qv_orbisk/chart/canvas/pane_draw_styles.h"
#include "qv_orbisk/chart/canvas/pane_geometry.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/common/data_cycle.h"
#include "qv_orbisk/formula/formula_data.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Filled areas stay slightly see-through, horizontal lines half so.
constexpr ArgbColor kAreaAlphaCap = 0xDC;
constexpr ArgbColor kHorizontalLineAlphaCap = 0x80;
// Keys of the attribute objects of a segment line.
constexpr int kSegmentCycleObject = 10;
constexpr int kSegmentLevelObject = 12;
constexpr int kSegmentCountObject = 14;
// Bars a segment line is carried into its new period after the first.
constexpr int kSegmentBarsAfterStart = 3;

// The per-bar colours of the bars whose value is not NaN, so that colour i
// belongs to point i of the line.
std::vector<ArgbColor> LineColors(const FormulaData& output, const std::vector<double>& values,
                                  int first, int count) {
  const auto& perBar = output.visualAttribute.barColors1;
  if (perBar.empty()) return {output.visualAttribute.color.argb};
  std::vector<ArgbColor> colors;
  const std::size_t end = std::min(values.size(), static_cast<std::size_t>(first + count));
  for (std::size_t i = static_cast<std::size_t>(first); i < end && i < perBar.size(); ++i) {
    if (!std::isnan(values[i])) colors.push_back(perBar[i]);
  }
  // A list that ends before the range leaves the output's colour.
  if (colors.empty()) colors.push_back(output.visualAttribute.color.argb);
  return colors;
}

// Crosses or circles of side width + 1 at the points; the pen takes colour
// i for point i and keeps the last colour after the list.
void DrawPointMarks(kit::Canvas& canvas, const std::vector<PointF>& points,
                    const std::vector<ArgbColor>& colors, float width, bool circles) {
  const float s = width + 1;
  const int pen = point_mark_pen(width);
  ArgbColor color = colors.empty() ? 0 : colors[0];
  canvas.SetNoBrush();
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i < colors.size()) color = colors[i];
    canvas.SetPen(argb_to_colour(color), pen);
    const PointF& p = points[i];
    if (circles) {
      canvas.Ellipse(to_pixel(point_mark_rect(p, width)));
    } else {
      canvas.Line(to_pixel(PointF{p.X, p.Y - s / 2}), to_pixel(PointF{p.X, p.Y + s / 2}));
      canvas.Line(to_pixel(PointF{p.X - s / 2, p.Y}), to_pixel(PointF{p.X + s / 2, p.Y}));
    }
  }
}

// The rectangle between two ys of the width centred left of x by half the
// width.
wxRect StickRect(float x, float y, float baseY, float w) {
  return to_pixel(RectF{x - w / 2, std::min(y, baseY), w, std::fabs(baseY - y)});
}

const std::vector<double>* AttributeSeries(const FormulaData& output, int key) {
  const auto it = output.attributeSeries.find(key);
  return it == output.attributeSeries.end() ? nullptr : &it->second;
}

template <class T>
const T* AttributeObject(const FormulaData& output, int key) {
  const auto it = output.attributeObjects.find(key);
  return it == output.attributeObjects.end() ? nullptr : std::any_cast<T>(&it->second);
}

// One-pixel sticks handed over one by one, drawn as lines from their tops
// to the base in runs of one colour, in one call a run: a chart holds
// thousands of them. They lie on whole pixels, so they are drawn crisp
// whatever the output's smoothing.
class ThinStickRun {
 public:
  ThinStickRun(kit::Canvas& canvas, const std::vector<ArgbColor>& fills, float baseY)
      : canvas_(canvas),
        fills_(fills),
        baseY_(baseY),
        remembered_(canvas.GetSmoothing()),
        color_(fills.empty() ? 0 : fills[0]),
        run_(Buffer()) {
    canvas_.SetSmoothing(kit::Canvas::Smoothing::HighSpeed);
    run_.clear();
  }
  ~ThinStickRun() {
    Flush();
    canvas_.SetSmoothing(remembered_);
  }
  ThinStickRun(const ThinStickRun&) = delete;
  ThinStickRun& operator=(const ThinStickRun&) = delete;

  // The stick of the point, in fill colour i while i is within the list.
  void Add(const PointF& p, std::size_t i) {
    const ArgbColor color = fills_.empty() ? 0 : fills_[std::min(i, fills_.size() - 1)];
    if (color != color_) {
      Flush();
      color_ = color;
    }
    run_.push_back({to_pixel(PointF{p.X - 0.5f, p.Y}), to_pixel(PointF{p.X - 0.5f, baseY_})});
  }

 private:
  // The sticks of one colour, in a buffer kept from frame to frame.
  static std::vector<kit::Canvas::Segment>& Buffer() {
    thread_local std::vector<kit::Canvas::Segment> sticks;
    return sticks;
  }
  void Flush() {
    if (run_.empty()) return;
    canvas_.SetPen(argb_to_colour(color_), 1);
    canvas_.Lines(run_);
    run_.clear();
  }

  kit::Canvas& canvas_;
  const std::vector<ArgbColor>& fills_;
  float baseY_;
  kit::Canvas::Smoothing remembered_;
  ArgbColor color_;
  std::vector<kit::Canvas::Segment>& run_;
};

// Sticks of one pixel at the points, the pen taking fill colour i for point
// i. Of the sticks that share a pixel column only the one reaching highest
// and the one reaching lowest are drawn (in their order), unless `every`
// stick is: they cover all the others.
void DrawThinSticks(kit::Canvas& canvas, const std::vector<PointF>& points,
                    const std::vector<ArgbColor>& fills, float baseY, bool every) {
  ThinStickRun sticks(canvas, fills, baseY);
  auto column = [&](std::size_t i) { return to_pixel(points[i].X - 0.5f); };
  for (std::size_t i = 0; i < points.size();) {
    if (is_invalid_screen_point(points[i])) {
      ++i;
      continue;
    }
    std::size_t top = i, bottom = i, next = i + 1;
    if (!every) {
      for (const int x = column(i); next < points.size(); ++next) {
        const PointF& p = points[next];
        if (is_invalid_screen_point(p)) continue;
        if (column(next) != x) break;
        if (p.Y < points[top].Y) top = next;
        if (p.Y > points[bottom].Y) bottom = next;
      }
    }
    const std::size_t a = std::min(top, bottom), b = std::max(top, bottom);
    sticks.Add(points[a], a);
    if (b != a) sticks.Add(points[b], b);
    i = next;
  }
}

// DrawThinSticks of the points SeriesToPoints gives for bars first ..
// first + count - 1 of the values (their gaps kept), each column's bars in
// one pass without points of their own. A column's bars follow one
// another (x grows with the bar, a float rounds in order), so its end is
// found from its right edge, checked bar by bar. Where y goes one way as
// the value rises, a value that cannot reach higher or lower than the
// column's highest or lowest so far has no y worked out.
void DrawColumnSticks(kit::Canvas& canvas, const PaneGeometry& pane,
                      const std::vector<double>& values, int first, int count,
                      const std::vector<ArgbColor>& fills, float baseY) {
  if (first < 0 || count <= 0) return;
  const std::size_t from = static_cast<std::size_t>(first);
  const std::size_t end = std::min(values.size(), from + static_cast<std::size_t>(count));
  const FormulaAxisX::IndexMap x = pane.AxisX().Mapping();
  const FormulaAxisY::ValueMap y = pane.AxisY().Mapping();
  const int order = y.Order();  // -1: y falls as the value rises
  ThinStickRun sticks(canvas, fills, baseY);
  const auto columnOf = [&](std::size_t bar) {
    return to_pixel(x.X(static_cast<int>(bar)) - 0.5f);
  };
  const auto point = [&](std::size_t bar) {
    return PointF{x.X(static_cast<int>(bar)), y.Y(values[bar])};
  };
  for (std::size_t i = from; i < end;) {
    if (std::isnan(values[i])) {
      ++i;
      continue;
    }
    const int column = columnOf(i);
    std::size_t next = i + 1;
    if (!x.empty && x.slot > 0 && x.slot < 0.5f) {
      // Columns of several bars: from where the column's right edge lies.
      const double guess = (column + 1.0 - x.origin) / x.slot - 0.5 + x.first;
      if (guess >= static_cast<double>(end)) {
        next = end;
      } else if (guess > static_cast<double>(next)) {
        next = static_cast<std::size_t>(guess);
      }
      while (next > i + 1 && columnOf(next - 1) != column) --next;
    }
    while (next < end && columnOf(next) == column) ++next;
    // The first of equals stays, as y is compared.
    std::size_t top = i, bottom = i;
    double topValue = values[i], bottomValue = values[i];
    float topY = y.Y(topValue), bottomY = topY;
    for (std::size_t j = i + 1; j < next; ++j) {
      const double v = values[j];
      if (std::isnan(v)) continue;
      if (order == 0 || (order < 0 ? v > topValue : v < topValue)) {
        const float vy = y.Y(v);
        if (vy < topY) {
          top = j;
          topValue = v;
          topY = vy;
        }
      }
      if (order == 0 || (order < 0 ? v < bottomValue : v > bottomValue)) {
        const float vy = y.Y(v);
        if (vy > bottomY) {
          bottom = j;
          bottomValue = v;
          bottomY = vy;
        }
      }
    }
    const std::size_t a = std::min(top, bottom), b = std::max(top, bottom);
    sticks.Add(point(a), a - from);
    if (b != a) sticks.Add(point(b), b - from);
    i = next;
  }
}

// Sticks wider than a pixel: rectangles filled with fill colour i (colour 0
// past the end of the list), outlined in outline colour i unless that is
// the no-colour marker.
void DrawWideSticks(kit::Canvas& canvas, const std::vector<PointF>& points,
                    const std::vector<ArgbColor>& fills, const std::vector<ArgbColor>& outlines,
                    float baseY, float w) {
  auto colorAt = [](const std::vector<ArgbColor>& colors, std::size_t i) {
    return i < colors.size() ? colors[i] : colors.empty() ? 0 : colors[0];
  };
  for (std::size_t i = 0; i < points.size(); ++i) {
    const PointF& p = points[i];
    if (is_invalid_screen_point(p)) continue;
    const ArgbColor outline = colorAt(outlines, i);
    if (outline == kNoArgbColor) {
      canvas.SetNoPen();
    } else {
      canvas.SetPen(argb_to_colour(outline), 1);
    }
    canvas.SetBrush(argb_to_colour(colorAt(fills, i)));
    canvas.Rectangle(StickRect(p.X, p.Y, baseY, w));
  }
}

}  // namespace

RectF point_mark_rect(PointF at, float width) {
  const float s = width + 1;
  return {at.X - s / 2, at.Y - s / 2, s, s + 1};
}

int point_mark_pen(float width) { return pen_pixels(std::min(3.0f, width)); }

void decimate_line_columns(std::vector<PointF>& points, std::vector<ArgbColor>* colors) {
  const std::size_t n = points.size();
  std::vector<ArgbColor>* perPoint = colors && colors->size() > 1 ? colors : nullptr;
  // The last colour stands for the points past the list's end.
  if (perPoint && perPoint->size() < n) perPoint->resize(n, perPoint->back());
  std::size_t out = 0;
  // Kept points move down in place: a kept point's index is never below
  // its new place, and it is read before it is written.
  auto keep = [&](const PointF& p, std::size_t index) {
    points[out] = p;
    if (perPoint) (*perPoint)[out] = (*perPoint)[index];
    ++out;
  };
  // The y itself is the value (a float is exact in a double).
  const auto x = [&points](std::size_t index) { return points[index].X; };
  const auto y = [](double value) { return static_cast<float>(value); };
  using Decimator = ColumnDecimator<decltype(x), decltype(y)>;
  Decimator decimator(x, y, Decimator::kRising);
  for (std::size_t i = 0; i < n; ++i) decimator.Add(to_pixel(points[i].X), points[i].Y, i, keep);
  decimator.Finish(keep);
  points.resize(out);
  if (perPoint) perPoint->resize(out);
}

void draw_line_style(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                     const std::vector<double>& values, int first, int count) {
  // The points of every line drawn on this thread, in one buffer that keeps
  // its room from frame to frame.
  thread_local std::vector<PointF> points;
  std::vector<ArgbColor> colors = LineColors(output, values, first, count);
  const int lineStyle = output.visualAttribute.lineStyle;
  const bool marks = lineStyle == kLineCrossDot || lineStyle == kLineCircleDot;
  // A line of one colour is reduced to its pixel columns as its points
  // are made; one of a colour a bar keeps each kept point's colour.
  const bool columns = !marks && !painter.DrawsEveryBar();
  if (columns && colors.size() <= 1) {
    pane.SeriesToColumnPoints(values, first, count, points);
  } else {
    pane.SeriesToPoints(values, first, count, false, points);
    if (columns) decimate_line_columns(points, &colors);
  }
  if (points.empty()) return;
  const float width = output_line_width(output, painter.Theme());
  kit::Canvas& canvas = painter.Canvas();
  if (marks) {
    DrawPointMarks(canvas, points, colors, width, lineStyle == kLineCircleDot);
    return;
  }
  draw_colored_polyline(canvas, points, colors, width, dash_of_line_style(lineStyle));
}

void draw_sticks_style(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                       int first, int count) {
  const VisualAttribute& style = output.visualAttribute;
  const float w = std::clamp(pane_bar_width(pane) / 2, 1.0f, 100.0f);
  const bool fromZero = output.drawKind == kDrawColorStick || output.drawKind == kDrawVolStick;
  // As the lines' points, a buffer kept from frame to frame (its own: a
  // stick line draws its line too).
  thread_local std::vector<PointF> points;
  std::vector<ArgbColor> fills, outlines;
  float baseY = 0;
  // One-pixel sticks from zero are drawn column by column from the values.
  const bool columns = w <= 1 && fromZero && !painter.DrawsEveryBar();
  if (fromZero) {
    // From the y of value 0, NaN bars kept as gaps.
    if (!columns) pane.SeriesToPoints(output.values, first, count, true, points);
    baseY = pane.AxisY().ValueToY(0);
    fills = range_colors(style.barColors1, first, count, style.color.argb);
    if (w > 1) outlines = range_colors(style.barColors2, first, count, kNoArgbColor);
  } else {
    pane.SeriesToPoints(output.values, first, count, false, points);
    baseY = pane.GetPlotRect().GetBottom();
    fills = {style.color.argb};
    outlines = {kNoArgbColor};
  }
  kit::Canvas& canvas = painter.Canvas();
  if (columns) {
    DrawColumnSticks(canvas, pane, output.values, first, count, fills, baseY);
  } else if (w <= 1) {
    DrawThinSticks(canvas, points, fills, baseY, painter.DrawsEveryBar());
  } else {
    DrawWideSticks(canvas, points, fills, outlines, baseY, w);
  }
  if (output.drawKind == kDrawStickLine) {
    draw_line_style(painter, pane, output, output.values, first, count);
  }
}

void draw_fill_area_style(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                          const std::vector<double>& values, int first, int count) {
  thread_local std::vector<PointF> points;  // kept from frame to frame
  if (painter.DrawsEveryBar()) {
    pane.SeriesToPoints(values, first, count, false, points);
  } else {
    pane.SeriesToColumnPoints(values, first, count, points);
  }
  if (points.empty()) return;
  std::vector<wxPoint> polygon;
  polygon.reserve(points.size() + 2);
  for (const PointF& p : points) polygon.push_back(to_pixel(p));
  const float bottom = pane.GetPlotRect().GetBottom();
  polygon.push_back(to_pixel(PointF{points.back().X, bottom}));
  polygon.push_back(to_pixel(PointF{points.front().X, bottom}));
  kit::Canvas& canvas = painter.Canvas();
  canvas.SetNoPen();
  canvas.SetBrush(argb_to_colour(cap_alpha(output.visualAttribute.color.argb, kAreaAlphaCap)));
  canvas.Polygon(polygon, kit::Canvas::Fill::Alternate);
}

void draw_horizontal_line_style(PanePainter& painter, const PaneGeometry& pane,
                                const FormulaData& output) {
  const int first = pane.GetFirstBar(), count = pane.GetBarShown();
  if (count <= 0 || output.values.empty()) return;
  // The widened values and the see-through colour are the drawing's own.
  std::vector<double> values = output.values;
  const std::size_t end = static_cast<std::size_t>(first + count);
  if (values.size() < end) {
    values.resize(end, output.isSeries ? kNaN : values.front());
  }
  FormulaData look;
  look.visualAttribute = output.visualAttribute;
  look.visualAttribute.color.argb =
      cap_alpha(output.visualAttribute.color.argb, kHorizontalLineAlphaCap);
  for (auto& c : look.visualAttribute.barColors1) c = cap_alpha(c, kHorizontalLineAlphaCap);
  draw_line_style(painter, pane, look, values, first, count);
}

void draw_fill_region_style(PanePainter& painter, const PaneGeometry& pane,
                            const FormulaData& output) {
  kit::Canvas& canvas = painter.Canvas();
  canvas.SetNoPen();
  std::vector<wxPoint> points;
  for (const RegionPolygon& polygon : pane.RegionOf(output)) {
    points.clear();
    for (const PointF& p : polygon.points) points.push_back(to_pixel(p));
    canvas.SetBrush(argb_to_colour(polygon.color));
    canvas.Polygon(points, kit::Canvas::Fill::Alternate);
  }
}

ProjectedSegments project_segment_line(const FormulaData& output, const PaneGeometry& pane,
                                       int end) {
  ProjectedSegments projected;
  const int* countObject = AttributeObject<int>(output, kSegmentCountObject);
  const int n = countObject ? std::max(0, *countObject) : 0;
  const double* levelObject = AttributeObject<double>(output, kSegmentLevelObject);
  const double level = levelObject ? *levelObject : output.LastValue();
  const DataCycle* cycleObject = AttributeObject<DataCycle>(output, kSegmentCycleObject);
  const DataCycle cycle = cycleObject ? *cycleObject : DataCycle{DAY, 1};

  const std::vector<double>& values = output.values;
  const std::vector<double>* condition = AttributeSeries(output, FormulaData::kConditionSeries);
  const std::size_t size = static_cast<std::size_t>(n);
  projected.values.assign(
      values.begin(), values.begin() + static_cast<std::ptrdiff_t>(std::min(values.size(), size)));
  projected.values.resize(size, kNaN);
  if (condition) {
    projected.condition.assign(
        condition->begin(),
        condition->begin() + static_cast<std::ptrdiff_t>(std::min(condition->size(), size)));
  }
  projected.condition.resize(size, 0);
  if (n == 0) return projected;

  const FormulaAxisX& axis = pane.AxisX();
  std::int64_t period = cycle.PeriodIndex(axis.GetTime(n - 1));
  double current = projected.values.back();
  int barsInNewPeriod = -1;  // none yet
  for (int j = n; j < end; ++j) {
    const std::int64_t p = cycle.PeriodIndex(axis.GetTime(j));
    if (p > period) {
      if (barsInNewPeriod >= 0) break;  // a second new period
      period = p;
      current = level;
      barsInNewPeriod = 0;
      projected.values.push_back(current);
      projected.condition.push_back(1);
      continue;
    }
    if (barsInNewPeriod >= kSegmentBarsAfterStart) break;
    if (barsInNewPeriod >= 0) ++barsInNewPeriod;
    projected.values.push_back(current);
    projected.condition.push_back(0);
  }
  return projected;
}

void draw_segment_line_style(PanePainter& painter, const PaneGeometry& pane,
                             const FormulaData& output) {
  const int first = pane.GetFirstBar();
  const ProjectedSegments projected =
      project_segment_line(output, pane, first + std::max(0, pane.GetBarShown()));
  const int end = std::min(static_cast<int>(projected.values.size()), first + pane.GetBarShown());
  if (end <= first) return;
  const VisualAttribute& style = output.visualAttribute;
  const float width = output_line_width(output, painter.Theme());
  const kit::Canvas::Dash dash = dash_of_line_style(style.lineStyle);
  const float half = std::clamp(pane_bar_width(pane) * 3 / 4, 0.5f, 100.0f) / 2;
  kit::Canvas& canvas = painter.Canvas();
  const kit::Canvas::Smoothing remembered = canvas.GetSmoothing();
  canvas.SetSmoothing(kit::Canvas::Smoothing::HighSpeed);
  auto segment = [&](int from, int to) {
    const float y = pane.AxisY().ValueToY(projected.values[static_cast<std::size_t>(from)]);
    const ArgbColor color = static_cast<std::size_t>(from) < style.barColors1.size()
                                ? style.barColors1[static_cast<std::size_t>(from)]
                                : style.color.argb;
    draw_colored_polyline(canvas, {{pane.IndexToX(from) - half, y}, {pane.IndexToX(to) + half, y}},
                          {color}, width, dash);
  };
  int right = -1, leftmost = -1;
  for (int i = end - 1; i >= first; --i) {
    const double value = projected.values[static_cast<std::size_t>(i)];
    if (std::isnan(value)) continue;
    if (right < 0) right = i;
    leftmost = i;
    const double c = projected.condition[static_cast<std::size_t>(i)];
    if (std::isnan(c) || c != 0 || i == first) {
      segment(i, right);
      right = -1;
    }
  }
  // A segment still open where the range begins with gaps ends at its
  // leftmost value.
  if (right >= 0) segment(leftmost, right);
  canvas.SetSmoothing(remembered);
}
