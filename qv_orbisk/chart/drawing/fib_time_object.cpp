/*
 * Puts vertical lines on bars reckoned from one, two or three placed points and labels them. Each
 * tool's Draw first has RebuildLines turn the points and the level list into LineAnchors, then
 * DrawLines paints those anchors. HitLines reads the same anchors, so no line can be hit before a
 * draw has computed it. LinesDirty ties the steps together: loading, moving and a new level list
 * set it, and a finished rebuild clears it. A rebuild that cannot be done leaves anchors and flag
 * alone, so the old lines stay and the next draw tries again.
 */
#include "qv_orbisk/chart/drawing/fib_time_object.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/fib_shared.h"
#include "qv_orbisk/chart/drawing/level_list.h"
#include "qv_orbisk/formula/data_provider.h"

namespace {

// These names are the keys of SetProperty and GetProperty. Saved files use other names for the
// same fields, given in DoPropExchange ("Extend Top" here, "OpenTop" there), so changing one set
// does not change the other.
constexpr const char* kExtendTop = "Extend Top";
constexpr const char* kExtendBottom = "Extend Bottom";
constexpr const char* kShowDateTime = "Show Date/Time";
constexpr const char* kShowInterval = "Show Interval";
constexpr const char* kIntervals = "Intervals";
constexpr const char* kShowRatio = "Show Ratio";
constexpr const char* kRatios = "Ratios";
// How far a label keeps from the pane's edge.
constexpr float kLabelMargin = 20;
// Bars this far off are beyond any chart, yet their sums stay within an int.
constexpr double kMostBars = 1e9;

// These three constants exist for their initialisers, which register the types during static
// initialisation. The first string is the key that create_drawing_object takes.
[[maybe_unused]] const int kZoneRegistered = register_drawing_object_type(
    "FiboTimeZone", [] { return std::make_shared<FibonacciTimeZoneObject>(); },
    "Fibonacci Time Zone");
[[maybe_unused]] const int kExtensionRegistered = register_drawing_object_type(
    "FiboTimeExt", [] { return std::make_shared<FibonacciTimeExtObject>(); },
    "Fibonacci Time Extension");
[[maybe_unused]] const int kProjectionRegistered = register_drawing_object_type(
    "FiboTimeProjection", [] { return std::make_shared<FibonacciTimeProjObject>(); },
    "Fibonacci Time Projection");

// A bar index kept within reach, so that the translator's arithmetic on it
// cannot overflow.
int sane_bar(double bar) {
  // A clamp lets NaN through, and converting NaN to int is undefined, so anything not finite
  // becomes bar 0 first.
  if (!std::isfinite(bar)) return 0;
  return static_cast<int>(std::clamp(bar, -kMostBars, kMostBars));
}

// Asked before a screen place is turned into a bar: the clamp in bar_under bounds infinities but
// does not stop NaN.
bool placeable(const PointF& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// The series of the field, read in place where the provider keeps it.
const std::vector<double>& series(DataProvider& provider, int field, std::vector<double>& copy) {
  // The result refers either to the provider's own vector or to `copy`, so the caller's `copy` has
  // to outlive every use of it.
  if (const std::vector<double>* held = provider.FindSeries(field)) return *held;
  copy = provider.GetSeries(field);
  return copy;
}

}  // namespace

FibonacciTimeObject::FibonacciTimeObject(int pointCount) : DrawingObjectBase(pointCount) {
  LineColor = kFibonacciLineColor;
  LineWidth = 1.0f;
}

// The defaults are those of a file that lacks the entry, not those of a new figure: OpenTop starts
// as 1 in the class but loads as 0, and ShowDateTime starts as 0 but loads as 1. Changing them
// changes how files without these entries look.
void FibonacciTimeObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  exchange_switch(px, "ShowDateTime", ShowDateTime, true);
  exchange_switch(px, "OpenTop", OpenTop, false);
  exchange_switch(px, "OpenBottom", OpenBottom, true);
  // Anchors computed before the load belong to the old points, and a matching number of levels
  // would not reveal that.
  if (px.IsLoading()) LinesDirty = true;
}

// None of these switches marks the lines stale: they are read anew at each draw and hit test and
// do not affect which bars the lines stand on.
void FibonacciTimeObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kExtendTop) {
    OpenTop = property_as_int(value);
  } else if (name == kExtendBottom) {
    OpenBottom = property_as_int(value);
  } else if (name == kShowDateTime) {
    ShowDateTime = property_as_int(value);
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue FibonacciTimeObject::GetProperty(const std::string& name) const {
  if (name == kExtendTop) return OpenTop;
  if (name == kExtendBottom) return OpenBottom;
  if (name == kShowDateTime) return ShowDateTime;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> FibonacciTimeObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  for (const char* name : {kExtendTop, kExtendBottom, kShowDateTime}) {
    items.push_back({name, GetProperty(name), BoolKind});
  }
  return items;
}

bool FibonacciTimeObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  // An x that is not finite has no bar to snap to, so it goes on to PlacePoint unchanged.
  if (!std::isfinite(x)) return PlacePoint(index, x, y);
  // The bar is found and turned back into a screen x to reach its centre: at 5 px per bar with bar
  // 0 at x 0, 501.5 gives bar 100 and so x 500.
  const int bar = std::max(bar_under(*this, x), 0);
  LinesDirty = true;
  return PlacePoint(index, BarToScreenX(bar), y);
}

void FibonacciTimeObject::MoveBy(float dx, float, const DataProviderPtr&) {
  // The first point sets the step for the whole figure: if it has no finite place, nothing moves.
  const PointF first = DataToScreen(ValuePoints[0]);
  if (!placeable(first) || !std::isfinite(dx)) return;
  // The step is a difference of bars, not of pixels. At 5 px per bar a point on bar 100 dragged by
  // 17 px lands at x 517, on bar 103, so the figure moves 3 bars. A move that stays on the same
  // bar or would take the first point before bar 0 is dropped whole.
  const int from = bar_under(*this, first.X);
  const int to = bar_under(*this, first.X + dx);
  if (to < 0 || to == from) return;
  // Only the times move: the values stay as they are to the last digit.
  ValuePoints[0].X = ScreenToData(BarToScreenX(to), first.Y).X;
  for (std::size_t i = 1; i < ValuePoints.size(); ++i) {
    const PointF screen = DataToScreen(ValuePoints[i]);
    // A point without a finite place keeps its time while the others move.
    if (!placeable(screen)) continue;
    // Later points shift by the same number of bars, which keeps their spacing: with the first
    // going from 10 to 13, bar 20 becomes 23. The sum is made in double so that it cannot overflow
    // before sane_bar limits it.
    const int bar = sane_bar(double(bar_under(*this, screen.X)) + to - from);
    ValuePoints[i].X = ScreenToData(BarToScreenX(bar), screen.Y).X;
  }
  LinesDirty = true;
}

bool FibonacciTimeObject::NeedsRebuild(const DataProviderPtr& provider) const {
  if (!provider) return false;
  std::vector<double> copy;
  if (series(*provider, DataProvider::kClose, copy).empty()) return false;
  // Comparing sizes also settles the empty list: no levels and no anchors count as up to date once
  // the flag is clear.
  return LinesDirty || LineAnchors.size() != LevelCount();
}

// Each anchor is paired with a point 2 px below it, which only gives the line its vertical
// direction. The ray for an open top therefore starts at the lower point and runs up through the
// anchor. With both switches off no line is hit.
bool FibonacciTimeObject::HitLines(const PointF& p) const {
  const float tolerance = LineWidth + 2;
  // The level list may have been replaced since the last rebuild, so the smaller size keeps both
  // indexes in range.
  const std::size_t count = std::min(LineAnchors.size(), LevelCount());
  for (std::size_t i = 0; i < count; ++i) {
    const PointF top = DataToScreen(LineAnchors[i]);
    const PointF below{top.X, top.Y + 2};
    if (OpenTop && OpenBottom) {
      if (distance_to_line(p, top, below) < tolerance) return true;
    } else if (OpenBottom) {
      if (hit_ray(p, top, below, tolerance)) return true;
    } else if (OpenTop) {
      if (hit_ray(p, below, top, tolerance)) return true;
    }
  }
  return false;
}

bool FibonacciTimeObject::HitTest(float x, float y, bool) const { return HitLines({x, y}); }

void FibonacciTimeObject::DrawLines(FigurePainter& painter, const RectF& paneRect,
                                    const DataProviderPtr& provider) const {
  std::vector<double> copy;
  // Both arms of the choice below are lvalues, so `times` refers to an existing vector and copies
  // none. Without a provider the empty one leaves every label without a date.
  static const std::vector<double> kNoTimes;
  const std::vector<double>& times =
      provider ? series(*provider, DataProvider::kBarTime, copy) : kNoTimes;
  const DataCycle cycle = provider ? provider->GetDataCycle() : DataCycle{};
  const std::size_t count = std::min(LineAnchors.size(), LevelCount());
  for (std::size_t i = 0; i < count; ++i) {
    PointF top = DataToScreen(LineAnchors[i]);
    PointF bottom{top.X, top.Y + 2};
    // Each call carries its second point along the line to the pane's edge. For an anchor at y 100
    // in a pane from 0 to 400, the ends begin at 100 and 102; an open top moves the first to 0, an
    // open bottom the second to 400. With neither, a 2 px tick remains.
    if (OpenTop) clip_line_to_rect(bottom, top, paneRect);
    if (OpenBottom) clip_line_to_rect(top, bottom, paneRect);
    const std::uint32_t color = LevelColor(i);
    painter.DrawLine({color, LineWidth, PenStyle}, top, bottom);

    // A bare tick gets no label, and neither does any line while there is no font.
    if (!(OpenTop || OpenBottom) || !GetFont() || !placeable(top)) continue;
    std::string label = ShowLevelValue ? LevelText(i) : std::string();
    if (ShowDateTime) {
      const int bar = bar_under(*this, top.X);
      // The sign is tested before the cast, since a negative bar would turn into a huge index.
      // Lines beyond the last bar are common here and simply get no date.
      if (bar >= 0 && static_cast<std::size_t>(bar) < times.size()) {
        label += " (" + painter.BarTimeLabel(times[static_cast<std::size_t>(bar)], cycle) + ")";
      }
    }
    if (label.empty()) continue;
    // Read top to bottom along the line: turned a quarter clockwise, the
    // text lies just left of the line.
    const float y = OpenBottom ? paneRect.GetBottom() -
                                     painter.MeasureText(label, GetFont()).Width - kLabelMargin
                               : paneRect.Y + kLabelMargin;
    // Once turned, the text's width runs down the pane, so it is the width that is taken off the
    // bottom edge: 400 − 7 − 20 = 373 for a label 7 px wide. With only the top open the text
    // starts 20 px below the top edge.
    painter.DrawRotatedText(label, {top.X, y}, 90, with_alpha(color), GetFont());
  }
}

void FibonacciTimeObject::Draw(FigurePainter&, const RectF&, bool, const DataProviderPtr&, int,
                               int) {}

std::unique_ptr<DrawingObjectBase> FibonacciTimeObject::Clone() const {
  return std::make_unique<FibonacciTimeObject>(*this);
}

// LinesDirty and LineAnchors are copied together: up-to-date anchors need no rebuild in the copy,
// and stale ones remain marked as stale. A field added to the shared class has to be added here as
// well, or CopyFrom will miss it.
void FibonacciTimeObject::CopyTimeMembersFrom(const FibonacciTimeObject& other) {
  CopyBaseFrom(other);
  LinesDirty = other.LinesDirty;
  ShowLevelValue = other.ShowLevelValue;
  LineAnchors = other.LineAnchors;
  OpenTop = other.OpenTop;
  OpenBottom = other.OpenBottom;
  ShowDateTime = other.ShowDateTime;
}

void FibonacciTimeObject::CopyFrom(const DrawingObjectBase& other) {
  // The exact type is compared, so the cast holds and an object of any other class changes
  // nothing.
  if (typeid(other) == typeid(*this)) {
    CopyTimeMembersFrom(static_cast<const FibonacciTimeObject&>(other));
  }
}

// The time zone.

FibonacciTimeZoneObject::FibonacciTimeZoneObject()
    : FibonacciTimeObject(1), Intervals(interval_levels({1, 2, 3, 5, 8, 13, 21, 34, 55})) {}

void FibonacciTimeZoneObject::DoPropExchange(kit::PropExchange& px, int mode) {
  FibonacciTimeObject::DoPropExchange(px, mode);
  exchange_switch(px, "ShowInterval", ShowLevelValue, true);
  // A level saved without a colour draws in the line colour, as a level of
  // every other list does (not in the invisible colour 0).
  exchange_interval_levels(px, "Interval", Intervals, kLineColorLevel);
}

void FibonacciTimeZoneObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kShowInterval) {
    ShowLevelValue = property_as_int(value);
  } else if (name == kIntervals) {
    // A value of another type leaves the list as it was. The lines are marked stale either way,
    // which costs no more than a recomputation.
    if (const auto* levels = std::get_if<std::vector<IntervalLevel>>(&value)) Intervals = *levels;
    LinesDirty = true;
  } else {
    FibonacciTimeObject::SetProperty(name, value);
  }
}

PropertyValue FibonacciTimeZoneObject::GetProperty(const std::string& name) const {
  if (name == kShowInterval) return ShowLevelValue;
  if (name == kIntervals) return Intervals;
  return FibonacciTimeObject::GetProperty(name);
}

std::vector<PropertyItem> FibonacciTimeZoneObject::GetProperties() const {
  std::vector<PropertyItem> items = FibonacciTimeObject::GetProperties();
  items.push_back({kShowInterval, ShowLevelValue, BoolKind});
  items.push_back({kIntervals, Intervals, IntervalListKind});
  return items;
}

// `level` has to be below LevelCount(), as the index is not checked here; DrawLines keeps to that.
std::uint32_t FibonacciTimeZoneObject::LevelColor(std::size_t level) const {
  return level_color(Intervals[level].Color, LineColor);
}

std::string FibonacciTimeZoneObject::LevelText(std::size_t level) const {
  return std::to_string(Intervals[level].Value);
}

void FibonacciTimeZoneObject::RebuildLines(const DataProviderPtr& provider) {
  // All the checks come before the clear, so a refused rebuild loses no lines.
  if (!NeedsRebuild(provider) || ValuePoints[0] == kUnsetValuePoint) return;
  const PointF anchor = DataToScreen(ValuePoints[0]);
  if (!placeable(anchor)) return;
  LineAnchors.clear();
  if (!Intervals.empty()) {
    // The first level stands on the anchor whatever its count is; only the later ones are stepped
    // off.
    LineAnchors.push_back(ValuePoints[0]);
    const int first = bar_under(*this, anchor.X);
    for (std::size_t i = 1; i < Intervals.size(); ++i) {
      // The anchor's bar counts as 1, hence the − 1: from bar 100, count 5 gives bar 104. Adding
      // in double keeps a count near the limit of int from overflowing before the clamp.
      const int bar = sane_bar(double(first) + Intervals[i].Value - 1);
      LineAnchors.push_back(ScreenToData(BarToScreenX(bar), anchor.Y));
    }
  }
  LinesDirty = false;
}

void FibonacciTimeZoneObject::Draw(FigurePainter& painter, const RectF& paneRect, bool,
                                   const DataProviderPtr& provider, int, int) {
  // DrawLines is const and only reads the anchors, so the rebuild has to come first.
  RebuildLines(provider);
  DrawLines(painter, paneRect, provider);
}

std::unique_ptr<DrawingObjectBase> FibonacciTimeZoneObject::Clone() const {
  return std::make_unique<FibonacciTimeZoneObject>(*this);
}

void FibonacciTimeZoneObject::CopyFrom(const DrawingObjectBase& other) {
  if (typeid(other) != typeid(*this)) return;
  const auto& zone = static_cast<const FibonacciTimeZoneObject&>(other);
  CopyTimeMembersFrom(zone);
  Intervals = zone.Intervals;
}

// The time extension and projection.

FibonacciTimeExtObject::FibonacciTimeExtObject()
    : FibonacciTimeObject(2),
      Ratios(ratio_levels({0, 0.236f, 0.382f, 0.5f, 0.618f, 0.78f, 1, 1.272f, 1.618f, 2.618f})) {}

// The extension's constructor asks the base for two points; the third, C, is added here and stays
// unset until it is placed.
FibonacciTimeProjObject::FibonacciTimeProjObject() { ValuePoints.resize(3, kUnsetValuePoint); }

void FibonacciTimeExtObject::DoPropExchange(kit::PropExchange& px, int mode) {
  // The base goes first because it reads the saved LineColor, whose value is then handed to the
  // exchange of the ratios.
  FibonacciTimeObject::DoPropExchange(px, mode);
  exchange_switch(px, "ShowRatio", ShowLevelValue, true);
  exchange_ratio_levels(px, "Ratio", Ratios, LineColor);
}

void FibonacciTimeExtObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kShowRatio) {
    ShowLevelValue = property_as_int(value);
  } else if (name == kRatios) {
    if (const auto* levels = std::get_if<std::vector<RatioLevel>>(&value)) Ratios = *levels;
    LinesDirty = true;
  } else {
    FibonacciTimeObject::SetProperty(name, value);
  }
}

PropertyValue FibonacciTimeExtObject::GetProperty(const std::string& name) const {
  if (name == kShowRatio) return ShowLevelValue;
  if (name == kRatios) return Ratios;
  return FibonacciTimeObject::GetProperty(name);
}

std::vector<PropertyItem> FibonacciTimeExtObject::GetProperties() const {
  std::vector<PropertyItem> items = FibonacciTimeObject::GetProperties();
  items.push_back({kShowRatio, ShowLevelValue, BoolKind});
  items.push_back({kRatios, Ratios, RatioListKind});
  return items;
}

std::uint32_t FibonacciTimeExtObject::LevelColor(std::size_t level) const {
  return level_color(Ratios[level].Color, LineColor);
}

std::string FibonacciTimeExtObject::LevelText(std::size_t level) const {
  return ratio_percent_text(Ratios[level].Ratio);
}

// Unlike the time zone, every level is computed, so ratio 0 falls on `origin` itself. If B lies
// left of A the difference is negative and positive ratios step to the left.
void FibonacciTimeExtObject::RebuildFrom(const PointF& a, const PointF& b, int origin) {
  const int barA = bar_under(*this, a.X), barB = bar_under(*this, b.X);
  LineAnchors.clear();
  for (const RatioLevel& level : Ratios) {
    // In single precision, rounded half away from zero.
    const float x =
        static_cast<float>(double(barB) - barA) * level.Ratio + static_cast<float>(origin);
    // With A on bar 10, B on 20 and origin 20, ratio 0.236 gives 22.36 and bar 22, while 0.25
    // gives 22.5 and bar 23. A product too large for a float turns infinite, which sane_bar makes
    // bar 0.
    const int bar = sane_bar(std::round(double(x)));
    LineAnchors.push_back(ScreenToData(BarToScreenX(bar), a.Y));
  }
  LinesDirty = false;
}

void FibonacciTimeExtObject::RebuildLines(const DataProviderPtr& provider) {
  if (!NeedsRebuild(provider)) return;
  const PointF a = DataToScreen(ValuePoints[0]), b = DataToScreen(ValuePoints[1]);
  // Coinciding points give no distance to step, so the previous lines are kept.
  if (!placeable(a) || !placeable(b) || same_screen_point(a, b)) return;
  RebuildFrom(a, b, bar_under(*this, b.X));
}

void FibonacciTimeProjObject::RebuildLines(const DataProviderPtr& provider) {
  if (!NeedsRebuild(provider)) return;
  const PointF a = DataToScreen(ValuePoints[0]), b = DataToScreen(ValuePoints[1]),
               c = DataToScreen(ValuePoints[2]);
  if (!placeable(a) || !placeable(b) || !placeable(c)) return;
  if (same_screen_point(a, b) || same_screen_point(a, c) || same_screen_point(b, c)) return;
  // A to B sets the distance and C only the start: for bars 10, 20 and 50, ratio 0.618 gives
  // 56.18, so bar 56.
  RebuildFrom(a, b, bar_under(*this, c.X));
}

// Besides the lines, the segment from A to B and the endless vertical through A are hit, whatever
// the extension switches and `selected` say. The vertical still works when B has no finite place.
bool FibonacciTimeExtObject::HitTest(float x, float y, bool) const {
  const PointF p{x, y};
  if (HitLines(p)) return true;
  const PointF a = DataToScreen(ValuePoints[0]), b = DataToScreen(ValuePoints[1]);
  if (!placeable(a)) return false;
  const float tolerance = LineWidth + 2;
  return (placeable(b) && hit_segment(p, a, b, tolerance)) ||
         distance_to_line(p, a, {a.X, a.Y + 2}) < tolerance;
}

void FibonacciTimeExtObject::Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
                                  const DataProviderPtr& provider, int, int) {
  RebuildLines(provider);
  DrawLines(painter, paneRect, provider);
  if (!selected) return;
  // One pair for the extension (A-B), two for the projection (A-B and B-C); a pair with an unset
  // point or two equal points is passed over.
  for (std::size_t i = 0; i + 1 < ValuePoints.size(); ++i) {
    if (!points_apart(ValuePoints[i], ValuePoints[i + 1])) continue;
    const PointF from = DataToScreen(ValuePoints[i]), to = DataToScreen(ValuePoints[i + 1]);
    painter.DrawLine({LineColor, LineWidth, kDashDotStyle}, from, to);
    PointF top = from, bottom{from.X, from.Y + 2};
    // Both ends are carried out without asking OpenTop or OpenBottom, so this vertical spans the
    // full height of the pane.
    clip_line_to_rect(bottom, top, paneRect);
    clip_line_to_rect(top, bottom, paneRect);
    painter.DrawLine(Pen(), top, bottom);
  }
}

std::unique_ptr<DrawingObjectBase> FibonacciTimeExtObject::Clone() const {
  return std::make_unique<FibonacciTimeExtObject>(*this);
}

// Without this override a projection would be cloned as a plain extension and lose its own
// RebuildLines.
std::unique_ptr<DrawingObjectBase> FibonacciTimeProjObject::Clone() const {
  return std::make_unique<FibonacciTimeProjObject>(*this);
}

// Of exactly the same class: an extension takes no projection's members,
// nor a projection an extension's.
void FibonacciTimeExtObject::CopyFrom(const DrawingObjectBase& other) {
  // The projection inherits this method; typeid(*this) gives the class at run time, so the same
  // test serves both.
  if (typeid(other) != typeid(*this)) return;
  const auto& extension = static_cast<const FibonacciTimeExtObject&>(other);
  CopyTimeMembersFrom(extension);
  Ratios = extension.Ratios;
}
