/*
 * Fits a straight line to the closes between two points and draws it with an optional parallel
 * line above and below. Moving a point, loading or changing a channel setting marks the lines
 * dirty; the next Draw has RebuildLines fit them again, and the draws in between reuse the stored
 * ones. The fit also writes back the two points, so their heights follow the data and not the
 * mouse. Three registered tools share the class and differ in how HalfWidth measures the channel.
 */
#include "qv_orbisk/chart/drawing/regression_object.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/figure_support.h"
#include "qv_orbisk/chart/drawing/level_list.h"
#include "qv_orbisk/formula/builtin_dispersion.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_data.h"

namespace {

constexpr const char* kExtendStart = "Extend Start";
constexpr const char* kExtendEnd = "Extend End";
constexpr const char* kUpperChannel = "Upper Channel";
constexpr const char* kMidChannel = "Mid Channel";
constexpr const char* kLowerChannel = "Lower Channel";
constexpr const char* kPercentage = "Percentage";

// The provider's series read in place where it keeps one, else copied into
// `copy`.
const std::vector<double>& series_of(DataProvider& provider, int field,
                                     std::vector<double>& copy) {
  // The result may refer to `copy`, so the caller must keep that vector alive and unchanged for as
  // long as it reads the series.
  if (const std::vector<double>* held = provider.FindSeries(field)) return *held;
  copy = provider.GetSeries(field);
  return copy;
}

// The close of bar i, the last close for bars past the series, so that the
// sums of the channel width cover the same values as the fit.
double close_at(const std::vector<double>& closes, int i) {
  const std::size_t bar = static_cast<std::size_t>(i);
  return closes[std::min(bar, closes.size() - 1)];
}

float read_percentage(const std::string& text) {
  std::istringstream in(text);
  // The classic locale keeps the decimal point a dot, whatever locale the program runs in.
  in.imbue(std::locale::classic());
  float value = 0;
  // Text without a number, or one too large for a float such as "1e99", gives 0, which lays the
  // channel lines on the middle line.
  if (!(in >> value) || !std::isfinite(value)) return 0;
  return value;
}

// The kind is not among the values DoPropExchange stores, so the registered key a figure is
// created from decides it.
DrawingObjectPtr make_regression(int kind) { return std::make_shared<RegressionObject>(kind); }

[[maybe_unused]] const int kLinearRegistered = register_drawing_object_type(
    "RegressionLinear", [] { return make_regression(RegressionObject::kLinear); },
    "Linear Regression");
[[maybe_unused]] const int kStdChannelRegistered = register_drawing_object_type(
    "RegressionStdChannel", [] { return make_regression(RegressionObject::kStdDeviation); },
    "Standard Deviation Channel");
[[maybe_unused]] const int kStdErrorRegistered = register_drawing_object_type(
    "RegressionStdErrorChannel", [] { return make_regression(RegressionObject::kStdError); },
    "Standard Error Channel");

}  // namespace

RegressionObject::RegressionObject(int kind) : DrawingObjectBase(2), RegressionKind(kind) {
  LineColor = 0xFF2E8B57;
  LineWidth = 1.0f;
}

void RegressionObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  exchange_switch(px, "OpenStart", OpenStart, false);
  exchange_switch(px, "OpenEnd", OpenEnd, false);
  // Older writers named this key with a trailing blank, which in an XML
  // attribute is only the blank before "=": the name that reads back has
  // none. A name with the blank cannot be stored at all.
  exchange_switch(px, "ShowUpperChannel", ShowUpperChannel, true);
  exchange_switch(px, "ShowLowerChannel", ShowLowerChannel, true);
  exchange_switch(px, "ShowMidChannel", ShowMidChannel, true);
  std::string percentage = stream_to_cstring(Percentage);
  px.Exchange("Percentage", percentage);
  if (px.IsLoading()) {
    // Parsed on loading only; a save leaves the number itself untouched.
    Percentage = read_percentage(percentage);
    LinesDirty = true;
  }
}

void RegressionObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kExtendStart) {
    // OpenStart and OpenEnd need no new fit, because Draw applies them to the finished lines. The
    // channel switches and the percentage change the stored lines and so mark them dirty.
    OpenStart = property_as_int(value) != 0;
  } else if (name == kExtendEnd) {
    OpenEnd = property_as_int(value) != 0;
  } else if (name == kUpperChannel) {
    ShowUpperChannel = property_as_int(value) != 0;
    LinesDirty = true;
  } else if (name == kMidChannel) {
    ShowMidChannel = property_as_int(value) != 0;
    LinesDirty = true;
  } else if (name == kLowerChannel) {
    ShowLowerChannel = property_as_int(value) != 0;
    LinesDirty = true;
  } else if (name == kPercentage) {
    Percentage = property_as_float(value);
    LinesDirty = true;
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue RegressionObject::GetProperty(const std::string& name) const {
  if (name == kExtendStart) return OpenStart;
  if (name == kExtendEnd) return OpenEnd;
  if (name == kUpperChannel) return ShowUpperChannel;
  if (name == kMidChannel) return ShowMidChannel;
  if (name == kLowerChannel) return ShowLowerChannel;
  if (name == kPercentage) return Percentage;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> RegressionObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kExtendStart, OpenStart, BoolKind});
  items.push_back({kExtendEnd, OpenEnd, BoolKind});
  items.push_back({kUpperChannel, ShowUpperChannel, BoolKind});
  items.push_back({kMidChannel, ShowMidChannel, BoolKind});
  items.push_back({kLowerChannel, ShowLowerChannel, BoolKind});
  items.push_back({kPercentage, Percentage, FloatKind});
  return items;
}

bool RegressionObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  // Points sit at bar centres.
  const int bar = std::max(ScreenXToBar(x), 0);
  // The given y lasts only until the next successful fit, which puts the point on the regression
  // line.
  PlacePoint(index, BarToScreenX(bar), y);
  LinesDirty = true;
  return true;
}

// Shifts the figure by whole bars, counted on the first point: if that goes from bar 5 to bar 7, a
// second point on bar 12 goes to 14. The vertical distance is ignored, as the fit sets the
// heights.
void RegressionObject::MoveBy(float dx, float, const DataProviderPtr&) {
  const PointF first = DataToScreen(ValuePoints[0]);
  if (is_invalid_screen_point(first)) return;
  const int from = ScreenXToBar(first.X);
  const int to = ScreenXToBar(first.X + dx);
  // A move that would take the first point before bar 0 is refused as a whole, so the distance
  // between the points is not squeezed. After a fit the first point is the left one.
  if (to < 0 || to == from) return;
  for (ValuePoint& point : ValuePoints) {
    const PointF screen = DataToScreen(point);
    // An unset point has no screen position to shift and stays unset.
    if (is_invalid_screen_point(screen)) continue;
    point = ScreenToData(BarToScreenX(ScreenXToBar(screen.X) + to - from), screen.Y);
  }
  LinesDirty = true;
}

// Returns the distance from the middle line to a channel line before Percentage is applied. b0 is
// the fitted value at bar s and b1 the slope per bar; they matter to the kLinear kind, while the
// other two work from the closes alone.
double RegressionObject::HalfWidth(DataProvider& provider, const std::vector<double>& closes,
                                   int s, int e, double b0, double b1) const {
  // close_at needs at least one close, as size() - 1 would wrap around on an empty series, and a
  // negative s would become a huge index. A single bar has no spread.
  if (s < 0 || s == e || closes.empty()) return 0;
  const int count = e - s + 1;
  if (RegressionKind == kLinear) {
    std::vector<double> highCopy, lowCopy;
    const std::vector<double>& highs = series_of(provider, DataProvider::kHigh, highCopy);
    const std::vector<double>& lows = series_of(provider, DataProvider::kLow, lowCopy);
    // The highs and lows are indexed directly, so the loop must stop where the shortest series
    // ends.
    const int last = static_cast<int>(std::min({closes.size(), highs.size(), lows.size()}));
    double above = 0, below = 0;
    for (int bar = s; bar <= e && bar < last; ++bar) {
      const double line = b0 + (bar - s) * b1;
      // The running value must stay the first argument: std::max and std::min return it when the
      // other is NaN, so a bar without data is passed over.
      above = std::max(above, highs[static_cast<std::size_t>(bar)] - line);
      below = std::min(below, lows[static_cast<std::size_t>(bar)] - line);
    }
    // The wider side counts for both channel lines: a high 3 above the line and a low 5 below it
    // give 5, so the channel encloses the bars it has measured.
    return std::max(std::fabs(above), std::fabs(below));
  }
  double sum = 0;
  for (int bar = s; bar <= e; ++bar) sum += close_at(closes, bar);
  const double mean = sum / count;
  if (RegressionKind == kStdDeviation) {
    double squares = 0;
    for (int bar = s; bar <= e; ++bar) {
      const double y = close_at(closes, bar) - mean;
      squares += y * y;
    }
    // The spread is taken around the mean of the closes, not around the fitted line, and divided
    // by the full count: closes of 1, 2 and 3 give sqrt(2 / 3), about 0.816.
    return std::sqrt(squares / count);
  }
  // The division below is by count - 2, and a line through two closes leaves no error anyway.
  if (count <= 2) return 0;
  // Counting x from the middle bar makes the x values sum to 0, so five bars get -2 to 2 and the
  // sums need no further correction for the mean of x.
  const double centre = (count - 1) / 2.0;
  double sxx = 0, sxy = 0, syy = 0;
  for (int bar = s; bar <= e; ++bar) {
    const double x = (bar - s) - centre;
    const double y = close_at(closes, bar) - mean;
    sxx += x * x;
    sxy += x * y;
    syy += y * y;
  }
  if (sxx == 0) return 0;
  // Rounding can leave a perfect fit a hair below zero.
  return std::sqrt(std::max(0.0, (syy - sxy * sxy / sxx) / (count - 2)));
}

void RegressionObject::RebuildLines(std::vector<ValuePoint>& starts,
                                    std::vector<ValuePoint>& ends,
                                    const DataProviderPtr& provider) {
  // This and the returns below leave LinesDirty set, so the fit is tried again at the next draw.
  if (!LinesDirty || !provider) return;
  std::vector<double> closeCopy;
  const std::vector<double>& closes = series_of(*provider, DataProvider::kClose, closeCopy);
  if (closes.empty()) return;
  const ValuePoint a = ValuePoints[0], b = ValuePoints[1];
  if (a == kUnsetValuePoint || b == kUnsetValuePoint || a == b) return;
  // The points may have been placed in either order; the fit needs the earlier one first.
  const ValuePoint left = b.X < a.X ? b : a;
  const ValuePoint right = b.X < a.X ? a : b;
  const int s = ScreenXToBar(DataToScreen(left).X);
  const int e = ScreenXToBar(DataToScreen(right).X);
  const int n = e - s;
  // A damaged saved point far off the data would make one fit walk
  // billions of bars; such a range keeps its last lines.
  if (n > kMaxFittedBars) return;

  FormulaData series;
  series.values.View(closes);
  // The fit covers the n + 1 bars ending at e, both ends included, and its intercept is the value
  // at bar s. For bars 5 to 10, an intercept of 100 and a slope of 0.5 end at 100 + 5 * 0.5 =
  // 102.5.
  const RegressionLine fit = series_linear_regression(series, e, n + 1);
  const ValuePoint from{left.X, fit.intercept};
  const ValuePoint to{right.X, fit.intercept + n * fit.slope};
  // From here on point 0 is the left one, whichever was placed first; MoveBy measures its shift on
  // it.
  ValuePoints[0] = from;
  ValuePoints[1] = to;

  // Cleared only after the checks above have passed, so a range that cannot be fitted keeps its
  // former lines. Both lists must grow together, since entry i of one is joined to entry i of the
  // other.
  starts.clear();
  ends.clear();
  if (ShowMidChannel) {
    starts.push_back(from);
    ends.push_back(to);
  }
  if (ShowUpperChannel || ShowLowerChannel) {
    const double w =
        HalfWidth(*provider, closes, s, e, fit.intercept, fit.slope) * Percentage;
    if (ShowUpperChannel) {
      starts.push_back({from.X, from.Y + w});
      ends.push_back({to.X, to.Y + w});
    }
    if (ShowLowerChannel) {
      starts.push_back({from.X, from.Y - w});
      ends.push_back({to.X, to.Y - w});
    }
  }
  LinesDirty = false;
}

bool RegressionObject::HitTest(float x, float y, bool selected) const {
  const float tolerance = LineWidth + 2;
  const PointF p{x, y};
  for (std::size_t i = 0; i < LineStarts.size() && i < LineEnds.size(); ++i) {
    if (hit_segment(p, DataToScreen(LineStarts[i]), DataToScreen(LineEnds[i]), tolerance)) {
      return true;
    }
  }
  if (!selected) return false;
  for (const ValuePoint& point : ValuePoints) {
    const PointF at = DataToScreen(point);
    if (is_invalid_screen_point(at)) continue;
    // Two points one pixel apart describe the vertical line through the handle, matching the
    // markers Draw paints on a selected figure. With a line width of 1 the pointer must be less
    // than 3 px away.
    if (distance_to_line(p, at, {at.X, at.Y + 1}) < tolerance) return true;
  }
  return false;
}

void RegressionObject::Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
                            const DataProviderPtr& provider, int, int) {
  // The fit comes before anything is painted, because it replaces both the lines and the points
  // that the markers use.
  RebuildLines(LineStarts, LineEnds, provider);
  const FigurePen pen = Pen();
  for (std::size_t i = 0; i < LineStarts.size() && i < LineEnds.size(); ++i) {
    PointF start = DataToScreen(LineStarts[i]);
    PointF end = DataToScreen(LineEnds[i]);
    // The order of the arguments picks the end: towards `start` here, towards `end` on the next
    // line. Both work on local copies, so the stored lines keep their fitted ends.
    if (OpenStart) clip_line_to_rect(end, start, paneRect);
    if (OpenEnd) clip_line_to_rect(start, end, paneRect);
    painter.DrawLine(pen, start, end);
  }
  if (!selected) return;
  const PointF a = DataToScreen(ValuePoints[0]);
  const PointF b = DataToScreen(ValuePoints[1]);
  // Markers need two placed points that are apart on the screen.
  if (is_invalid_screen_point(a) || is_invalid_screen_point(b) || same_screen_point(a, b)) {
    return;
  }
  const FigurePen marker{with_alpha(LineColor, 0xC0), LineWidth + 1, 3};
  for (const PointF at : {a, b}) {
    PointF top = at, bottom{at.X, at.Y + 1};
    // The one-pixel stub gives the direction; the two calls treat it from either end, so the
    // marker runs both up and down.
    clip_line_to_rect(top, bottom, paneRect);
    clip_line_to_rect(bottom, top, paneRect);
    painter.DrawLine(marker, top, bottom);
  }
}

std::unique_ptr<DrawingObjectBase> RegressionObject::Clone() const {
  return std::make_unique<RegressionObject>(*this);
}

void RegressionObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* source = dynamic_cast<const RegressionObject*>(&other);
  if (!source) return;
  CopyBaseFrom(*source);
  // The dirty mark travels with the lines: a source that was already fitted passes on finished
  // lines, and one awaiting a fit leaves the copy to do it at its own draw.
  LinesDirty = source->LinesDirty;
  // The kind is copied too, so the target takes over the source's way of measuring the channel.
  RegressionKind = source->RegressionKind;
  LineStarts = source->LineStarts;
  LineEnds = source->LineEnds;
  OpenStart = source->OpenStart;
  OpenEnd = source->OpenEnd;
  ShowUpperChannel = source->ShowUpperChannel;
  ShowLowerChannel = source->ShowLowerChannel;
  ShowMidChannel = source->ShowMidChannel;
  Percentage = source->Percentage;
}
