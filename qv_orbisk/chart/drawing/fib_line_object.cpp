/*
 * Draws, edits, hit-tests and stores sets of horizontal price lines spaced by ratios of a move
 * between placed points. The points and the double-precision values mirror each other: moving
 * points or loading copies prices into the values, while editing a value marks the levels stale
 * and Draw later writes it back into its point. ComputeLevels turns values and ratios into the
 * cached line ends, which Draw and HitTest share. Draw must run its steps in order: shift the
 * times against the last bar, write the values into the points, then rebuild the levels. The
 * projection reuses this path and overrides just the steps that map points to values and levels.
 */
#include "qv_orbisk/chart/drawing/fib_line_object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/fib_shared.h"
#include "qv_orbisk/chart/drawing/level_list.h"
#include "qv_orbisk/formula/data_provider.h"

namespace {

constexpr const char* kStartIndex = "Start Index";
constexpr const char* kExtendStart = "Extend Start";
constexpr const char* kExtendEnd = "Extend End";
constexpr const char* kRatioPosition = "Ratio Position";
constexpr const char* kValuePosition = "Value Position";
constexpr const char* kStartValue = "Start Value";
constexpr const char* kEndValue = "End Value";
constexpr const char* kMidValue = "Mid Value";
constexpr const char* kRatios = "Ratios";
// The values before the points are placed: the smallest normal float.
constexpr double kUnplacedValue = std::numeric_limits<float>::min();

// The registration runs during static initialisation; the constant exists so that the call has
// somewhere to happen. The text key is what a figure is created by, and the factory makes a fresh
// object for each request.
[[maybe_unused]] const int kRetracementRegistered = register_drawing_object_type(
    "FiboRetracement", [] { return std::make_shared<FibonacciLineObject>(false, true, 2); },
    "Fibonacci Retracement");
[[maybe_unused]] const int kProjectionRegistered = register_drawing_object_type(
    "FiboProjection", [] { return std::make_shared<FibonacciLineProjObject>(); },
    "Fibonacci Projection");

// A value the editor hands back as a float: the value it was shown keeps
// the full price, only a changed one replaces it.
void set_edited_value(double& value, const PropertyValue& edited) {
  // The comparison is made in float because the editor was shown a float. A price of 100.12345678
  // comes back as its nearest float, equals the cast of the stored double, and so leaves all the
  // digits in place.
  const float shown = property_as_float(edited);
  if (shown != static_cast<float>(value)) value = shown;
}

// Any number other than the two sides counts as hidden, so an unexpected loaded position draws no
// label.
bool shows(int position) {
  return position == FibonacciLineObject::kLeft || position == FibonacciLineObject::kRight;
}

}  // namespace

FibonacciLineObject::FibonacciLineObject(bool openStart, bool openEnd, int pointCount)
    : DrawingObjectBase(pointCount),
      Ratios(ratio_levels({0, 0.236f, 0.382f, 0.5f, 0.618f, 0.786f, 1, 1.3826f, 1.618f, 2})),
      StartValue(kUnplacedValue),
      EndValue(kUnplacedValue),
      OpenStart(openStart ? 1 : 0),
      OpenEnd(openEnd ? 1 : 0) {
  // These members belong to the base class, so they can't stand in the initialiser list above.
  LineColor = kFibonacciLineColor;
  LineWidth = 1.0f;
}

// Zero and negative numbers, the marker itself among them, become kNoStartIndex. Larger ones are
// capped: 40000 gives 32767.
int FibonacciLineObject::SaneStartIndex(int index) {
  return index < 1 ? kNoStartIndex : std::min(index, kMostStartIndex);
}

// The base exchange has to come first: the ratio list is given LineColor, and the values are taken
// from the loaded points. The defaults here are fixed and don't depend on the constructor's
// switches.
void FibonacciLineObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  exchange_switch(px, "OpenStart", OpenStart, false);
  exchange_switch(px, "OpenEnd", OpenEnd, true);
  px.Exchange("RatioPos", RatioPos, 0);
  px.Exchange("ValuePos", ValuePos, 0);
  px.Exchange("Ref", StartIndex, kNoStartIndex);
  exchange_ratio_levels(px, "Ratio", Ratios, LineColor);
  // The start and end values are not exchanged under names of their own, so after a load they are
  // taken from the points. The caches may still describe the earlier points and must be marked
  // stale.
  if (px.IsLoading()) {
    SyncValuesFromPoints();
    LinesDirty = true;
    StartIndex = SaneStartIndex(StartIndex);
  }
}

// Edits that change where a level lies set LinesDirty. The extension switches and label positions
// don't, because Draw and HitTest read them directly and the cached ends hold the unextended
// lines.
void FibonacciLineObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kRatios) {
    // A value of another type yields a null pointer here, and the present list is kept.
    if (const auto* levels = std::get_if<std::vector<RatioLevel>>(&value)) Ratios = *levels;
    LinesDirty = true;
  } else if (name == kStartValue) {
    set_edited_value(StartValue, value);
    LinesDirty = true;
  } else if (name == kEndValue) {
    set_edited_value(EndValue, value);
    LinesDirty = true;
  } else if (name == kStartIndex) {
    // Setting the index moves nothing yet; Draw passes it to AnchorToLastBar, which shifts the
    // points.
    StartIndex = SaneStartIndex(property_as_int(value));
    LinesDirty = true;
  } else if (name == kExtendStart) {
    OpenStart = property_as_int(value);
  } else if (name == kExtendEnd) {
    OpenEnd = property_as_int(value);
  } else if (name == kRatioPosition) {
    RatioPos = property_as_int(value);
  } else if (name == kValuePosition) {
    ValuePos = property_as_int(value);
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

// The two prices leave as floats, and set_edited_value relies on exactly this narrowing to
// recognise an unchanged value. Both sides must be altered together.
PropertyValue FibonacciLineObject::GetProperty(const std::string& name) const {
  if (name == kStartIndex) return StartIndex;
  if (name == kExtendStart) return OpenStart;
  if (name == kExtendEnd) return OpenEnd;
  if (name == kRatioPosition) return RatioPos;
  if (name == kValuePosition) return ValuePos;
  if (name == kStartValue) return static_cast<float>(StartValue);
  if (name == kEndValue) return static_cast<float>(EndValue);
  if (name == kRatios) return Ratios;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> FibonacciLineObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  // The ratio list must stay last, since the projection inserts its own item just before the final
  // one.
  const std::pair<const char*, int> own[] = {{kStartIndex, IntKind},
                                             {kExtendStart, BoolKind},
                                             {kExtendEnd, BoolKind},
                                             {kRatioPosition, LabelPositionKind},
                                             {kValuePosition, LabelPositionKind},
                                             {kStartValue, FloatKind},
                                             {kEndValue, FloatKind},
                                             {kRatios, RatioListKind}};
  for (const auto& [name, kind] : own) items.push_back({name, GetProperty(name), kind});
  return items;
}

// With andFollowing set, the later points land on the same spot as the moved one. They then count
// as not distinct, and no new levels are computed from them until they are moved apart.
bool FibonacciLineObject::MovePoint(int index, float x, float y, bool andFollowing,
                                    const DataProviderPtr& provider) {
  if (index < 0 || index >= GetPointCount()) return false;
  const ValuePoint placed = ScreenToData(x, y);
  for (std::size_t i = static_cast<std::size_t>(index); i < ValuePoints.size(); ++i) {
    if (static_cast<int>(i) == index || andFollowing) ValuePoints[i] = placed;
  }
  // Without this, the next Draw would write the old values back over the point just moved.
  SyncValuesFromPoints();
  // Passing kNoStartIndex asks for the distance to be recorded afresh from the new place, instead
  // of the object being pulled back to the old one.
  AnchorToLastBar(provider, kNoStartIndex);
  LinesDirty = true;
  return true;
}

void FibonacciLineObject::MoveBy(float dx, float dy, const DataProviderPtr& provider) {
  DrawingObjectBase::MoveBy(dx, dy, provider);
  SyncValuesFromPoints();
  AnchorToLastBar(provider, kNoStartIndex);
  LinesDirty = true;
}

// Just the upper bound is checked, so callers must pass indices that are not negative.
bool FibonacciLineObject::Distinct(int a, int b) const {
  if (std::max(a, b) >= GetPointCount()) return false;
  return points_apart(ValuePoints[static_cast<std::size_t>(a)],
                      ValuePoints[static_cast<std::size_t>(b)]);
}

// The start value comes from point 1, the 0% end. With point 0 at 100 and point 1 at 50, start is
// 50 and end 100, so ratio 0.618 gives 50 + 0.618 × 50 = 80.9.
void FibonacciLineObject::SyncValuesFromPoints() {
  if (GetPointCount() < 2) return;
  StartValue = ValuePoints[1].Y;
  EndValue = ValuePoints[0].Y;
}

// This must mirror the mapping in SyncValuesFromPoints. Points that coincide are left alone, as
// writing two different values would pull them apart.
void FibonacciLineObject::ApplyValuesToPoints() {
  if (!Distinct(0, 1)) return;
  ValuePoints[1].Y = StartValue;
  ValuePoints[0].Y = EndValue;
}

// The size check catches a list that grew or shrank. A changed ratio in a list of the same length
// shows up only through LinesDirty.
bool FibonacciLineObject::LevelsCurrent() const {
  return !LinesDirty && LevelStarts.size() == Ratios.size() && LevelEnds.size() == Ratios.size();
}

// Entry i of both caches belongs to entry i of Ratios; drawing and hit-testing rely on that
// pairing. It can run from const methods because the caches and the flag are mutable.
void FibonacciLineObject::FillLevels(double base, double move, double startTime,
                                     double endTime) const {
  LevelStarts.clear();
  LevelEnds.clear();
  for (const RatioLevel& level : Ratios) {
    const double y = base + level.Ratio * move;
    LevelStarts.push_back({startTime, y});
    LevelEnds.push_back({endTime, y});
  }
  LinesDirty = false;
}

void FibonacciLineObject::ComputeLevels() const {
  // When the points coincide the old caches stay and the flag remains set, so the levels are
  // computed once the points differ again.
  if (LevelsCurrent() || !Distinct(0, 1)) return;
  FillLevels(StartValue, EndValue - StartValue, ValuePoints[0].X, ValuePoints[1].X);
}

// The leftmost measured point decides the distance. With 30 bars the last is bar 29, so a point at
// bar 34 records 5. After one more bar the target is 5 + 31 - 1 = 35, and the whole object shifts
// by one bar.
void FibonacciLineObject::AnchorToLastBar(const DataProviderPtr& provider, int previous) {
  if (!provider) return;
  // The count is made signed so that the distance below can become negative for an object lying
  // over the bars.
  const long long bars = static_cast<long long>(provider->BarCount());
  if (bars == 0) return;
  float leftmost = std::numeric_limits<float>::infinity();
  const int count = std::min(AnchoredPointCount(), GetPointCount());
  for (int i = 0; i < count; ++i) {
    const float x = DataToScreen(ValuePoints[static_cast<std::size_t>(i)]).X;
    // A point with no finite screen position is passed over, and if none has one the recorded
    // index is left untouched.
    if (std::isfinite(x)) leftmost = std::min(leftmost, x);
  }
  if (!std::isfinite(leftmost)) return;
  const long long beyond = bar_under(*this, leftmost) - (bars - 1);
  if (previous == kNoStartIndex) {
    StartIndex =
        beyond > 0 ? static_cast<int>(std::min<long long>(beyond, kMostStartIndex)) : kNoStartIndex;
    return;
  }
  // Nothing moves if the distance already fits, if the caller's index is not the recorded one, or
  // if none is recorded.
  if (beyond == previous || previous != StartIndex || StartIndex <= 0) return;
  // The sum is taken in 64 bits and capped before it is narrowed to the int that BarToScreenX
  // takes.
  const long long target =
      std::min<long long>(StartIndex + bars - 1, std::numeric_limits<int>::max());
  const float dx = BarToScreenX(static_cast<int>(target)) - leftmost;
  // Only the times move: the prices stay as they are to the last digit.
  for (ValuePoint& point : ValuePoints) {
    const PointF screen = DataToScreen(point);
    if (is_invalid_screen_point(screen)) continue;
    point.X = ScreenToData(screen.X + dx, screen.Y).X;
  }
  // The levels hold the points' times: they move along.
  LinesDirty = true;
}

// The levels are refreshed if stale, but the points are not touched. The tolerance grows with the
// pen: a width of 1 accepts distances below 3 pixels.
bool FibonacciLineObject::HitTest(float x, float y, bool selected) const {
  ComputeLevels();
  const float tolerance = LineWidth + 2;
  const PointF p{x, y};
  const std::size_t count = std::min({LevelStarts.size(), LevelEnds.size(), Ratios.size()});
  for (std::size_t i = 0; i < count; ++i) {
    const PointF start = DataToScreen(LevelStarts[i]), end = DataToScreen(LevelEnds[i]);
    bool hit;
    // The ray runs from its first point through its second, so the extended end is passed second.
    if (OpenStart && OpenEnd)
      hit = distance_to_line(p, start, end) < tolerance;
    else if (OpenStart)
      hit = hit_ray(p, end, start, tolerance);
    else if (OpenEnd)
      hit = hit_ray(p, start, end, tolerance);
    else
      hit = hit_segment(p, start, end, tolerance);
    if (hit) return true;
  }
  if (!selected) return false;
  const int points = std::min(AnchoredPointCount(), GetPointCount());
  for (int i = 0; i + 1 < points; ++i) {
    if (!Distinct(i, i + 1)) continue;
    if (hit_segment(p, DataToScreen(ValuePoints[static_cast<std::size_t>(i)]),
                    DataToScreen(ValuePoints[static_cast<std::size_t>(i + 1)]), tolerance))
      return true;
  }
  return false;
}

void FibonacciLineObject::Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
                               const DataProviderPtr& provider, int, int) {
  // Passing StartIndex selects the moving branch. It comes before the levels are built because
  // they take their times from the points.
  AnchorToLastBar(provider, StartIndex);
  // The check has to precede ComputeLevels, which clears the flag; after it, edited values would
  // no longer reach the points.
  if (!LevelsCurrent()) ApplyValuesToPoints();
  ComputeLevels();
  const float margin = painter.ScaleX(15);
  const bool labels = (shows(RatioPos) || shows(ValuePos)) && GetFont();
  // The caches may outnumber the list (shortened while the points
  // coincided): only levels with a ratio are drawn.
  const std::size_t count = std::min({LevelStarts.size(), LevelEnds.size(), Ratios.size()});
  for (std::size_t i = 0; i < count; ++i) {
    PointF start = DataToScreen(LevelStarts[i]), end = DataToScreen(LevelEnds[i]);
    // Clipping overwrites the end, but labels are placed by the original one. A level from x 100
    // to 300 extended to 800 still has its right-hand label ending near 300.
    const PointF unextendedEnd = end;
    if (OpenStart) clip_line_to_rect(end, start, paneRect);
    if (OpenEnd) clip_line_to_rect(start, end, paneRect);
    const std::uint32_t color = level_color(Ratios[i].Color, LineColor);
    painter.DrawLine({color, LineWidth, PenStyle}, start, end);
    if (!labels) continue;

    const std::string ratioText = shows(RatioPos) ? ratio_percent_text(Ratios[i].Ratio) : "";
    char valueText[64] = "";
    if (shows(ValuePos)) std::snprintf(valueText, sizeof valueText, "%.3f", LevelStarts[i].Y);
    // The ends may come in either order, so the smaller and larger x are picked and then kept
    // inside the pane.
    const float left = std::max(paneRect.X, std::min(start.X, unextendedEnd.X));
    const float right = std::min(paneRect.GetRight(), std::max(start.X, unextendedEnd.X));
    auto place = [&](const std::string& text, int position) {
      const SizeF size = painter.MeasureText(text, GetFont());
      const float x = position == kLeft ? left + margin : right - size.Width - margin;
      painter.DrawText(text, {x, unextendedEnd.Y - LineWidth - size.Height}, with_alpha(color),
                       GetFont());
    };
    // Equal positions here are both visible ones, since two hidden labels have already skipped
    // this part.
    if (RatioPos == ValuePos) {
      place(ratioText + " (" + valueText + ")", RatioPos);
    } else {
      if (shows(RatioPos)) place(ratioText, RatioPos);
      if (shows(ValuePos)) place(valueText, ValuePos);
    }
  }
  if (!selected) return;
  const FigurePen construction{with_alpha(LineColor), LineWidth + 1, kDashDotStyle};
  const int points = std::min(AnchoredPointCount(), GetPointCount());
  for (int i = 0; i + 1 < points; ++i) {
    if (!Distinct(i, i + 1)) continue;
    painter.DrawLine(construction, DataToScreen(ValuePoints[static_cast<std::size_t>(i)]),
                     DataToScreen(ValuePoints[static_cast<std::size_t>(i + 1)]));
  }
}

std::unique_ptr<DrawingObjectBase> FibonacciLineObject::Clone() const {
  return std::make_unique<FibonacciLineObject>(*this);
}

// Clone takes new members along through the copy constructor, but this list is written by hand and
// must be extended with each one.
void FibonacciLineObject::CopyLineMembersFrom(const FibonacciLineObject& other) {
  CopyBaseFrom(other);
  Ratios = other.Ratios;
  LinesDirty = other.LinesDirty;
  StartIndex = other.StartIndex;
  StartValue = other.StartValue;
  EndValue = other.EndValue;
  LevelStarts = other.LevelStarts;
  LevelEnds = other.LevelEnds;
  OpenStart = other.OpenStart;
  OpenEnd = other.OpenEnd;
  ValuePos = other.ValuePos;
  RatioPos = other.RatioPos;
}

void FibonacciLineObject::CopyFrom(const DrawingObjectBase& other) {
  // A projection passes this cast too, being a derived class; a figure of another kind leaves the
  // object unchanged.
  if (const auto* line = dynamic_cast<const FibonacciLineObject*>(&other)) {
    CopyLineMembersFrom(*line);
  }
}

FibonacciLineProjObject::FibonacciLineProjObject()
    : FibonacciLineObject(false, true, 3), MidValue(kUnplacedValue) {}

void FibonacciLineProjObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kMidValue) {
    set_edited_value(MidValue, value);
    LinesDirty = true;
  } else {
    FibonacciLineObject::SetProperty(name, value);
  }
}

PropertyValue FibonacciLineProjObject::GetProperty(const std::string& name) const {
  if (name == kMidValue) return static_cast<float>(MidValue);
  return FibonacciLineObject::GetProperty(name);
}

std::vector<PropertyItem> FibonacciLineProjObject::GetProperties() const {
  std::vector<PropertyItem> items = FibonacciLineObject::GetProperties();
  // After "End Value", before "Ratios" (the last).
  items.insert(items.end() - 1, {kMidValue, GetProperty(kMidValue), FloatKind});
  return items;
}

// The order is the reverse of the retracement's: start is point 0 and end is point 1. With fewer
// than three points none of the values change.
void FibonacciLineProjObject::SyncValuesFromPoints() {
  if (GetPointCount() < 3) return;
  StartValue = ValuePoints[0].Y;
  EndValue = ValuePoints[1].Y;
  MidValue = ValuePoints[2].Y;
}

void FibonacciLineProjObject::ApplyValuesToPoints() {
  if (!Distinct(0, 1) || !Distinct(2, 0) || !Distinct(2, 1)) return;
  ValuePoints[0].Y = StartValue;
  ValuePoints[1].Y = EndValue;
  ValuePoints[2].Y = MidValue;
}

// The move is measured from point 0 to point 1 but laid off from point 2. Values 100, 150 and 120
// give 120 + 0.618 × 50 = 150.9 at ratio 0.618.
void FibonacciLineProjObject::ComputeLevels() const {
  if (LevelsCurrent() || !Distinct(0, 1)) return;
  // Without a third point apart from the others there are no levels.
  if (!Distinct(2, 0) || !Distinct(2, 1)) {
    // Clearing removes levels from an earlier placement. LinesDirty stays set, so they return once
    // the third point stands apart.
    LevelStarts.clear();
    LevelEnds.clear();
    return;
  }
  FillLevels(MidValue, EndValue - StartValue, ValuePoints[1].X, ValuePoints[2].X);
}

std::unique_ptr<DrawingObjectBase> FibonacciLineProjObject::Clone() const {
  return std::make_unique<FibonacciLineProjObject>(*this);
}

void FibonacciLineProjObject::CopyFrom(const DrawingObjectBase& other) {
  // A plain retracement fails this cast and copies nothing, as it has no middle value to give.
  if (const auto* projection = dynamic_cast<const FibonacciLineProjObject*>(&other)) {
    CopyLineMembersFrom(*projection);
    MidValue = projection->MidValue;
  }
}
