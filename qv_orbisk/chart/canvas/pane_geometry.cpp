/*
 * Lays out a chart pane, fits its value axis to the outputs, converts bars and values to screen
 * points, and answers hit tests and drags. SetOutputs just stores the outputs; SetVisibleRange or
 * SetScaleMode then rebuilds the drawn list, rescales the value axis and calls OnRangeChanged, in
 * that order. Drawing conversions and hit tests read the two axes, so they reflect the last range
 * set. SetRect should come before the range, because the room for icons depends on the plot's
 * height. A drag starts with BeginDrag, whose snapshot DragScale measures against.
 */
#include "qv_orbisk/chart/canvas/pane_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qv_orbisk/chart/canvas/column_decimator.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/formula/formula_data.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEpsilon = 1e-7;
// Texts above or below their values take this share of the axis per 1000.
constexpr double kTextRoom = 24;
// Icons take this many pixels.
constexpr double kIconRoom = 16;

// The right and bottom edges are outside, so of two rectangles that touch, one at most claims a
// point on their common edge.
bool Contains(const RectF& r, float x, float y) {
  return x >= r.X && x < r.GetRight() && y >= r.Y && y < r.GetBottom();
}

// The smaller or larger of two bounds, NaN taking the other.
double Lower(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }
double Upper(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }

// A bound the script fixed through its axis texts; NaN when the text is empty.
double FixedBound(const FormulaData& output, int key) {
  const auto& texts = output.visualAttribute.textAttributes;
  const auto it = texts.find(key);
  if (it == texts.end() || it->second.empty()) return kNaN;
  return cstring_to_double(it->second);
}

// The whole bars a drag of dx pixels moves over a strip showing `count` bars;
// none over a strip without width.
int BarsDragged(int count, float width, float dx) {
  // Written as a negation so that a NaN width is caught as well.
  if (!(width > 0)) return 0;
  // The cast cuts towards zero: 100 bars over 500 pixels and a drag of 12 pixels give 2.4, so 2
  // bars, and -12 pixels give -2.
  return static_cast<int>(count / width * dx);
}

// The value a drag of dy pixels moves over a strip showing the range.
double ValueDragged(double minimum, double maximum, float height, float dy) {
  if (!(height > 0)) return 0;
  // A drag downwards gives a positive value: the range 0 to 100 over 200 pixels and dy = 20 give
  // 10. Adding it to both bounds makes the curves follow the pointer.
  return (maximum - minimum) / height * dy;
}

}  // namespace

// Both axes are built from theme_, so that member has to be initialised before them. A missing
// theme is replaced by a default one, and a NaN reference time means that none is set.
PaneGeometry::PaneGeometry(std::shared_ptr<ChartTheme> theme)
    : theme_(theme ? std::move(theme) : std::make_shared<ChartTheme>()),
      axisX_(std::make_shared<FormulaAxisX>(theme_)),
      axisY_(std::make_shared<FormulaAxisY>(theme_)),
      referenceTime_(kNaN) {}

PaneGeometry::~PaneGeometry() = default;

// A null theme is ignored, which keeps theme_ non-null for SetRect. The rectangles keep their
// sizes until the next SetRect.
void PaneGeometry::SetTheme(std::shared_ptr<ChartTheme> theme) {
  if (!theme) return;
  theme_ = std::move(theme);
  axisX_->SetTheme(theme_);
  axisY_->SetTheme(theme_);
}

// The value strip takes its width and the time strip its height from the axes, and the plot gets
// the rest. Time strip and plot share x and width, value strip and plot share y and height, so the
// axes' conversions hold for the plot too.
void PaneGeometry::SetRect(float x, float y, float w, float h) {
  const float valueWidth = axisY_->GetWidth();
  const float timeHeight = axisX_->GetHeight();
  const float plotWidth = w - kLeftMargin - kRightMargin - valueWidth;
  const float plotHeight = h - kTopMargin - kBottomMargin - timeHeight;
  timeRect_ = {x + kLeftMargin, y + h - timeHeight - kBottomMargin, plotWidth, timeHeight};
  valueRect_ = {x + w - kRightMargin - valueWidth, y + kTopMargin, valueWidth, plotHeight};
  plotRect_ = {x + kLeftMargin, y + kTopMargin, plotWidth, plotHeight};
  // The caption lies over the top row of the plot and takes no room from it.
  captionRect_ = {x + kLeftMargin, y + kTopMargin, plotWidth, theme_->RowHeight};
  rect_ = {x, y, w, h};
  axisX_->SetRect(timeRect_.X, timeRect_.Y, timeRect_.Width, timeRect_.Height);
  axisY_->SetRect(valueRect_.X, valueRect_.Y, valueRect_.Width, valueRect_.Height);
}

// The drawn list and the scale stay as they are until the next SetVisibleRange or SetScaleMode.
void PaneGeometry::SetOutputs(std::vector<std::shared_ptr<FormulaData>> outputs, int barCount) {
  outputs_ = std::move(outputs);
  barCount_ = std::max(0, barCount);
}

void PaneGeometry::SetVisibleRange(int first, int count) {
  // Only the upper end is limited: with 100 bars a first of 150 becomes 99, and without bars it
  // becomes 0. A negative first or count passes through, so code that indexes with them must clamp
  // for itself.
  first_ = std::min(first, std::max(barCount_ - 1, 0));
  count_ = count;
  // The axis needs the new range first, since ReferenceValue asks it for the reference bar.
  // AutoScale in turn reads the drawn list, and OnRangeChanged comes last so that it finds the
  // final scale.
  axisX_->SetVisibleRange(first_, count_);
  RebuildDrawnOutputs();
  AutoScale(first_, count_);
  OnRangeChanged();
}

void PaneGeometry::SetScaleMode(int mode) {
  axisY_->SetScaleMode(mode);
  // Must be set before the rebuild, which decides by it whether to rebase other instruments.
  percentMode_ = mode == FormulaAxisY::kPercent;
  RebuildDrawnOutputs();
  AutoScale(first_, count_);
  OnRangeChanged();
}

// Takes the value at the bar of the reference time. If no time is set, or that bar is outside the
// series or NaN, the first value in the visible range serves instead; NaN when that has none
// either.
double PaneGeometry::ReferenceValue(const FormulaData& output) const {
  const auto& values = output.values;
  if (!std::isnan(referenceTime_)) {
    const int bar = axisX_->XToIndex(axisX_->TimeToX(referenceTime_));
    if (bar >= 0 && static_cast<std::size_t>(bar) < values.size()) {
      const double value = values[static_cast<std::size_t>(bar)];
      if (!std::isnan(value)) return value;
    }
  }
  const std::size_t end =
      std::min(values.size(), static_cast<std::size_t>(std::max(0, first_ + std::max(0, count_))));
  for (std::size_t i = static_cast<std::size_t>(std::max(0, first_)); i < end; ++i) {
    if (!std::isnan(values[i])) return values[i];
  }
  return kNaN;
}

// The drawn list holds the outputs themselves, except in percent mode, where those with a source
// provider are replaced by rescaled copies.
void PaneGeometry::RebuildDrawnOutputs() {
  drawn_.clear();
  double base = kNaN;
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    const auto& output = outputs_[i];
    if (!output) continue;
    // Only slot 0 sets the base. If it is null or has no reference value, base stays NaN and
    // nothing is rebased.
    if (percentMode_ && i == 0) {
      base = ReferenceValue(*output);
      axisY_->SetPercentBase(base);
    }
    if (percentMode_ && !std::isnan(base) && output->sourceProvider) {
      const double own = ReferenceValue(*output);
      // A reference value at or near zero cannot be divided by; such an output is drawn as it is.
      if (!std::isnan(own) && std::fabs(own) >= kEpsilon) {
        // Another instrument starts where the main series stands.
        auto rebased = std::make_shared<FormulaData>(*output);
        // With base 50 and own 200 the factor is 0.25, so its reference value becomes 50 and a
        // later 220 becomes 55. The copy leaves the caller's output unchanged, but it is also what
        // HitTest returns as the hit output.
        rebased->ScaleRange(0, rebased->values.size(), base / own);
        drawn_.push_back(std::move(rebased));
        continue;
      }
    }
    drawn_.push_back(output);
  }
}

// Works in stages: joins the ranges of the visible outputs, adds room for texts and then icons,
// and at last handles empty and flat ranges or adds the margin. Without automatic scaling the axis
// keeps its range, which is what the drags rely on.
void PaneGeometry::AutoScale(int first, int count) {
  if (!axisY_->GetAutoScale()) return;
  double low = kNaN, high = kNaN;
  bool fixedLow = false, fixedHigh = false;
  for (const auto& output : drawn_) {
    const VisualAttribute& style = output->visualAttribute;
    if (!style.visible || output->drawKind == kDrawVertLine) continue;
    double lo = output->MinInRange(first, count), hi = output->MaxInRange(first, count);
    if (std::isnan(lo) || std::isnan(hi)) continue;
    if (const double fixed = FixedBound(*output, VisualAttribute::kAxisLower); !std::isnan(fixed)) {
      lo = fixed;
      // One flag serves all outputs and only holds back the final margin. Another output can still
      // widen the range: with 0 fixed by one and -5 reached by another, low is -5 and gets no
      // margin.
      fixedLow = true;
    }
    if (const double fixed = FixedBound(*output, VisualAttribute::kAxisUpper); !std::isnan(fixed)) {
      hi = fixed;
      fixedHigh = true;
    }
    // Fixed bounds may come in reversed, alone or against the output's own values; the steps below
    // need lo <= hi.
    if (lo > hi) std::swap(lo, hi);
    const double p = style.highPercent, q = style.lowPercent;
    // Solves lo = L + q(H - L) and hi = L + p(H - L) for the axis bounds L and H. With lo = 10, hi
    // = 20, q = 0.3 and p = 0.8, L = (8 - 6) / 0.5 = 4 and H = (20 - 0.2 * 4) / 0.8 = 24; the
    // output then fills 10 to 20 of the range 4 to 24.
    if ((std::fabs(p - 1) >= kEpsilon || std::fabs(q) >= kEpsilon) && p > q) {
      // The output keeps to the band between the fractions q and p.
      const double widenedLow = (p * lo - q * hi) / (p - q);
      hi = (hi - (1 - p) * widenedLow) / p;
      lo = widenedLow;
    }
    low = Lower(low, lo);
    high = Upper(high, hi);
  }

  // False as well while the bounds are NaN, so no room is added to an empty or flat range.
  if (high > low) {
    const double textRoom = (high - low) / 1000 * kTextRoom;
    for (const auto& output : drawn_) {
      if (output->drawKind != kDrawText) continue;
      const int align = output->visualAttribute.verticalAlignment;
      // The room is counted from the text output's own extreme, so it widens the range only where
      // that text would reach past it: over a span of 100 it is 2.4.
      if (align == 1) high = Upper(high, output->MaxInRange(first, count) + textRoom);
      if (align == 2) low = Lower(low, output->MinInRange(first, count) - textRoom);
    }
    // Turns 16 pixels into axis values: a span of 100 on a plot 400 pixels high gives 4. Counting
    // the height as at least 100 limits the room to 16 % of the span on a very low plot.
    const double iconRoom =
        (high - low) / std::max(100.0, static_cast<double>(plotRect_.Height)) * kIconRoom;
    bool iconTop = false, iconBottom = false;
    for (const auto& output : drawn_) {
      if (output->drawKind != kDrawIcon) continue;
      iconTop |= output->visualAttribute.verticalAlignment == 1;
      iconBottom |= output->visualAttribute.verticalAlignment == 2;
    }
    // Added once per side, however many icon outputs there are.
    if (iconTop) high += iconRoom;
    if (iconBottom) low -= iconRoom;
  }

  // Nothing with a value in range: the axis shows 0 to 1.
  if (std::isnan(high) || std::isnan(low) || low > high) {
    low = 0;
    high = 1;
  } else if (high - low < kEpsilon) {
    // A flat series at 5 gets 4.5 to 5.5; a fixed bound stays where it is.
    if (!fixedLow) low -= 0.5;
    if (!fixedHigh) high += 0.5;
  } else {
    // A 2 % margin that never changes the sign of a bound.
    const double pad = (high - low) * 0.02;
    // The product tells whether the sign would change. For 0.5 to 100 the margin is 1.99: high
    // becomes 101.99, while low would become -1.49 and so stays 0.5. A bound of exactly 0 gives
    // the product 0 and does take the margin.
    if (!fixedHigh && (high + pad) * high >= 0) high += pad;
    if (!fixedLow && (low - pad) * low >= 0) low -= pad;
  }
  axisY_->SetRange(low, high);
}

std::vector<PointF> PaneGeometry::SeriesToPoints(const std::vector<double>& series, int first,
                                                 int count, bool keepGaps) const {
  std::vector<PointF> points;
  SeriesToPoints(series, first, count, keepGaps, points);
  return points;
}

namespace {

// The end of bars first .. first + count - 1 within the series, `points`
// emptied and given room for a point a bar (the points are written in
// place); 0 when the range holds no bar.
std::size_t room_for_bars(const std::vector<double>& series, int first, int count,
                          std::vector<PointF>& points) {
  points.clear();
  // A negative first yields no points at all; it is not clamped to 0.
  if (first < 0 || count <= 0) return 0;
  const std::size_t end =
      std::min(series.size(), static_cast<std::size_t>(first) + static_cast<std::size_t>(count));
  if (end <= static_cast<std::size_t>(first)) return 0;
  // Sized for the largest possible result; the callers write through a raw pointer and cut the
  // vector to what they wrote. It must not be resized in between.
  points.resize(end - static_cast<std::size_t>(first));
  return end;
}

}  // namespace

void PaneGeometry::SeriesToPoints(const std::vector<double>& series, int first, int count,
                                  bool keepGaps, std::vector<PointF>& points) const {
  const std::size_t end = room_for_bars(series, first, count, points);
  if (end == 0) return;
  const FormulaAxisX::IndexMap x = axisX_->Mapping();
  const FormulaAxisY::ValueMap y = axisY_->Mapping();
  PointF* out = points.data();
  for (std::size_t i = static_cast<std::size_t>(first); i < end; ++i) {
    const double v = series[i];
    if (std::isnan(v)) {
      // The placeholder keeps point k at bar first + k, which the symbol styles and RegionOf count
      // on. Without gaps the points close up and that link is lost.
      if (keepGaps) *out++ = kInvalidScreenPoint;
      continue;
    }
    *out++ = {x.X(static_cast<int>(i)), y.Y(v)};
  }
  points.resize(static_cast<std::size_t>(out - points.data()));
}

// Gives the decimator the bars of one pixel column at a time and collects the points it keeps. The
// points are written without a bounds check into room for one per bar, so the decimator must not
// keep more points than it was given bars.
void PaneGeometry::SeriesToColumnPoints(const std::vector<double>& series, int first, int count,
                                        std::vector<PointF>& points) const {
  const std::size_t end = room_for_bars(series, first, count, points);
  if (end == 0) return;
  const FormulaAxisX::IndexMap x = axisX_->Mapping();
  const FormulaAxisY::ValueMap y = axisY_->Mapping();
  PointF* out = points.data();
  const auto keep = [&out](const PointF& p, std::size_t) { *out++ = p; };
  const auto xOf = [&x](std::size_t bar) { return x.X(static_cast<int>(bar)); };
  const auto yOf = [&y](double v) { return y.Y(v); };
  using Decimator = ColumnDecimator<decltype(xOf), decltype(yOf)>;
  Decimator decimator(xOf, yOf,
                      y.Order() < 0   ? Decimator::kFalling
                      : y.Order() > 0 ? Decimator::kRising
                                      : Decimator::kAny);
  // The bars column by column: x grows with the bar (a float rounds in
  // order), so a column's bars follow one another and its end is found
  // from the column's right edge, checked bar by bar.
  const double slot = x.slot;
  for (std::size_t i = static_cast<std::size_t>(first); i < end;) {
    const int column = to_pixel(xOf(i));
    // When the axis has no mapping or no slot width, the rest of the range goes in as a single
    // column.
    std::size_t next = end;
    if (!x.empty && slot > 0) {
      // Inverts the bar-to-x mapping at the column's right edge. With origin 0, first 0, slot 0.25
      // and column 3 it gives 3.5 / 0.25 - 0.5 = 13.5, so the search starts at 13. Bar 13 lies at
      // 3.375 and still belongs to the column, bar 14 at 3.625 does not, so next ends at 14.
      const double guess = (column + 0.5 - x.origin) / slot - 0.5 + x.first;
      // At least bar i itself is taken, so the loop moves on even if rounding puts the guess too
      // low.
      next = i + 1;
      if (guess >= static_cast<double>(end)) {
        next = end;
      } else if (guess > static_cast<double>(next)) {
        next = static_cast<std::size_t>(guess);
      }
      while (next < end && to_pixel(xOf(next)) == column) ++next;
      while (next > i + 1 && to_pixel(xOf(next - 1)) != column) --next;
    }
    decimator.AddColumn(column, series.data(), i, next, keep);
    i = next;
  }
  // Lets the decimator hand over what it still holds; this must happen before the vector is cut to
  // its final size.
  decimator.Finish(keep);
  points.resize(static_cast<std::size_t>(out - points.data()));
}

// Needs both the second boundary and the condition series; without either there is no region.
std::vector<RegionPolygon> PaneGeometry::RegionOf(const FormulaData& output) const {
  const auto lowerIt = output.attributeSeries.find(FormulaData::kSecondBoundarySeries);
  const auto conditionIt = output.attributeSeries.find(FormulaData::kConditionSeries);
  if (lowerIt == output.attributeSeries.end() || conditionIt == output.attributeSeries.end()) {
    return {};
  }
  // Gaps are kept in both boundaries so that their points pair up bar by bar with each other and
  // with the condition.
  const auto upper = SeriesToPoints(output.values, first_, count_, true);
  const auto lower = SeriesToPoints(lowerIt->second, first_, count_, true);
  const auto& allConditions = conditionIt->second;
  const std::size_t from =
      std::min(allConditions.size(), static_cast<std::size_t>(std::max(0, first_)));
  const std::size_t to =
      std::min(allConditions.size(), from + static_cast<std::size_t>(std::max(0, count_)));
  const std::vector<double> condition(allConditions.begin() + static_cast<std::ptrdiff_t>(from),
                                      allConditions.begin() + static_cast<std::ptrdiff_t>(to));
  const auto& style = output.visualAttribute;
  std::vector<ArgbColor> colors;
  if (!style.barColors1.empty()) {
    // The colours are cut from the same bar as the condition. A list that ends earlier gives fewer
    // or none, and the output's single colour is passed along as well.
    const std::size_t cFrom = std::min(style.barColors1.size(), from);
    const std::size_t cTo = std::min(style.barColors1.size(), cFrom + upper.size());
    colors.assign(style.barColors1.begin() + static_cast<std::ptrdiff_t>(cFrom),
                  style.barColors1.begin() + static_cast<std::ptrdiff_t>(cTo));
  }
  return fill_region_polygons(upper, lower, condition, colors, style.color.argb);
}

// HitTest puts the pointer's position into point and reports what it holds after a hit. A stock
// output is also tried along its highs and lows.
bool PaneGeometry::HitsOutput(const FormulaData& output, PointF& point) const {
  auto hitsCurve = [&](const std::vector<double>& series) {
    float best = kHitTolerance;
    return nearest_series_point(best, point, SeriesToPoints(series, first_, count_, false));
  };
  if (output.drawKind != kDrawStock) return hitsCurve(output.values);
  if (hitsCurve(output.values)) return true;
  for (int key : {FormulaData::kHighSeries, FormulaData::kLowSeries}) {
    const auto it = output.attributeSeries.find(key);
    if (it != output.attributeSeries.end() && hitsCurve(it->second)) return true;
  }
  return false;
}

// The strips are tested before the plot. Within the plot all curves come before the filled
// regions, so a line over a region can still be picked. The first output that matches in drawing
// order wins, even if a later one is nearer, and a miss still reports the plot.
PaneHit PaneGeometry::HitTest(float x, float y) const {
  PaneHit hit;
  if (Contains(timeRect_, x, y)) {
    hit.flags = PaneHit::kTimeAxis;
    return hit;
  }
  if (Contains(valueRect_, x, y)) {
    hit.flags = PaneHit::kValueAxis;
    // The box sits in the pane's top right corner but is tested only for points in the value
    // strip, so just the part inside that strip responds.
    const RectF closeBox{rect_.GetRight() - kCloseBoxSize, rect_.Y, kCloseBoxSize, kCloseBoxSize};
    if (closeable_ && Contains(closeBox, x, y)) {
      hit.flags |= PaneHit::kCloseBox;
      hit.closeMark = 1;
    }
    return hit;
  }
  if (!Contains(plotRect_, x, y)) return hit;
  hit.flags = PaneHit::kPlot;
  for (const auto& output : drawn_) {
    if (!output->visualAttribute.visible || output->drawKind == kDrawHorzLine) continue;
    // Each output starts from the pointer's position again, since HitsOutput may change the point.
    PointF point{x, y};
    if (HitsOutput(*output, point)) {
      hit.flags |= PaneHit::kOutput;
      hit.output = output;
      hit.point = point;
      return hit;
    }
  }
  for (const auto& output : drawn_) {
    if (!output->visualAttribute.visible || output->drawKind != kDrawFillRgn) continue;
    for (const RegionPolygon& polygon : RegionOf(*output)) {
      if (point_in_polygon({x, y}, polygon.points)) {
        hit.flags |= PaneHit::kOutput;
        hit.output = output;
        hit.point = {x, y};
        return hit;
      }
    }
  }
  return hit;
}

// DragScale computes every step from this snapshot and not from the previous step, so the
// whole-bar truncation does not add up during a drag.
void PaneGeometry::BeginDrag(float x, float y) {
  axisY_->GetRange(drag_.minimum, drag_.maximum);
  axisX_->GetVisibleRange(drag_.first, drag_.count);
  drag_.point = {x, y};
}

// Takes the pointer's current position, not a step. The result is true only for a value axis drag
// past its threshold that began in the upper half.
bool PaneGeometry::DragScale(float x, float y, int kind) {
  const float moved = point_distance({x, y}, drag_.point);
  switch (kind) {
    case kDragTimeAxis: {
      const int shift = BarsDragged(drag_.count, timeRect_.Width, x - drag_.point.X);
      if (drag_.point.X < timeRect_.X + timeRect_.Width / 2) {
        // The right end stays.
        const int first = std::max(0, drag_.first - shift);
        // From first 100 and count 50, a shift of 10 gives first 90 and count 60, so the range
        // still ends at bar 150.
        SetVisibleRange(first, drag_.first + drag_.count - first);
      } else {
        // In the right half the first bar stays: the same shift of 10 leaves 40 of the 50 bars,
        // and the count stops at 0.
        SetVisibleRange(drag_.first, std::max(0, drag_.count - shift));
      }
      return false;
    }
    case kDragValueAxis: {
      if (!(moved > kValueDragThreshold)) return false;
      // Must be off before the range is set, or the next SetVisibleRange would scale the dragged
      // range away.
      axisY_->SetAutoScale(false);
      const double d =
          ValueDragged(drag_.minimum, drag_.maximum, valueRect_.Height, y - drag_.point.Y);
      const bool topHalf = drag_.point.Y < valueRect_.Y + valueRect_.Height / 2;
      if (topHalf && drag_.maximum + d > drag_.minimum) {
        axisY_->SetRange(drag_.minimum, drag_.maximum + d);
      } else {
        const double low = drag_.minimum + d;
        // A lower bound dragged up to or past the maximum falls back to the one from the start of
        // the drag, so the range is not turned over.
        axisY_->SetRange(low < drag_.maximum ? low : drag_.minimum, drag_.maximum);
      }
      return topHalf;
    }
    case kDragPlot: {
      if (!(moved > kPlotDragThreshold)) return false;
      axisY_->SetAutoScale(false);
      const double d =
          ValueDragged(drag_.minimum, drag_.maximum, valueRect_.Height, y - drag_.point.Y);
      // Both bounds move by the same amount, so the span stays. The SetVisibleRange below leaves
      // this range alone because automatic scaling is off.
      axisY_->SetRange(drag_.minimum + d, drag_.maximum + d);
      const int a = drag_.first - BarsDragged(drag_.count, timeRect_.Width, x - drag_.point.X);
      const int first = std::max(0, a);
      // Bars dragged in before bar 0 are cut from the count: first 5, count 50 and a shift of 12
      // give a = -7, so the range becomes first 0 with 43 bars.
      SetVisibleRange(first, std::max(first, a + drag_.count) - first);
      return false;
    }
    default:
      return false;
  }
}

PointF PaneGeometry::DataToPoint(double time, double value) const {
  // NaN becomes the same invalid point that marks gaps in a series, so callers can test both
  // alike.
  if (std::isnan(time) || std::isnan(value)) return kInvalidScreenPoint;
  return {axisX_->TimeToX(time), axisY_->ValueToY(value)};
}

ValuePoint PaneGeometry::PointToData(float x, float y) const {
  if (std::isnan(x) || std::isnan(y)) return kUnsetValuePoint;
  const ValuePoint point{axisX_->XToTime(x), axisY_->YToValue(y)};
  // The axes may return NaN for a valid position too; the caller then gets the unset point and not
  // a half-filled one.
  if (std::isnan(point.X) || std::isnan(point.Y)) return kUnsetValuePoint;
  return point;
}

int PaneGeometry::XToIndex(float x) const { return axisX_->XToIndex(x); }

float PaneGeometry::IndexToX(int index) const { return axisX_->IndexToX(index); }

float PaneGeometry::GetBottom() const { return axisY_->GetPlotBottom(); }
