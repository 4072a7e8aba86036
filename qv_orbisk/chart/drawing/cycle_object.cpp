/*
 * Turns two points on the bottom edge into a row of evenly spaced feet, and draws an arch at each.
 * Setters and moves change only the points or the counts and raise LinesDirty; Draw then calls
 * RebuildBrackets, which derives Period and BracketPoints. Hit tests and the highlight read that
 * cached row, so they reflect the last rebuild and find nothing before the first one.
 */
#include "qv_orbisk/chart/drawing/cycle_object.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/bar_figure.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"

namespace {

constexpr const char* kPeriod = "Period";
// The name in the property list; the saved key is "RCycleCount", and changing one does not change
// the other.
constexpr const char* kRightCount = "Right Cycle Count";
constexpr const char* kLeftCount = "Left Cycle Count";
constexpr std::uint32_t kCycleColor = 0xFF2E8B57;

// The variable exists only for its initializer, which registers the tool during static
// initialization.
[[maybe_unused]] const int kCycleRegistered = register_drawing_object_type(
    "CycleBrackets", [] { return std::make_shared<CycleBracketObject>(); }, "Cycle Brackets");

// Another cycle while the count allows: a count of 0 or below sets no
// limit.
bool within_count(int count, long long taken) { return count <= 0 || taken < count; }

}  // namespace

// BottomValue starts as NaN, which compares false with every number, so the first RebuildBrackets
// cannot take the empty row for a current one.
CycleBracketObject::CycleBracketObject()
    : DrawingObjectBase(2), BottomValue(std::numeric_limits<double>::quiet_NaN()) {
  LineColor = kCycleColor;
  LineWidth = 1.0f;
}

void CycleBracketObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  px.Exchange("Period", Period, kUnsetPeriod);
  px.Exchange("RCycleCount", RCycleCount, 0);
  px.Exchange("LCycleCount", LCycleCount, 0);
  // The feet are not saved, so a loaded figure has to work them out again at its next draw.
  if (px.IsLoading()) LinesDirty = true;
}

void CycleBracketObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kPeriod) {
    Period = property_as_int(value);
    // Period takes effect by moving point 1: with point 0 on bar 100, a period of 5 puts it on bar
    // 105. If point 0 is not on the screen only the number is stored, and a later rebuild replaces
    // it with the measured distance.
    const PointF first = DataToScreen(ValuePoints[0]);
    if (finite_point(first)) {
      // Added in 64 bits because Period may be as low as INT_MIN; a bar outside the int range
      // leaves point 1 where it is.
      const long long bar = static_cast<long long>(ScreenXToBar(first.X)) + Period;
      if (bar >= INT_MIN && bar <= INT_MAX) {
        ValuePoints[1] = Foot(static_cast<int>(bar));
      }
    }
    LinesDirty = true;
  } else if (name == kRightCount) {
    RCycleCount = property_as_int(value);
    LinesDirty = true;
  } else if (name == kLeftCount) {
    LCycleCount = property_as_int(value);
    LinesDirty = true;
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue CycleBracketObject::GetProperty(const std::string& name) const {
  if (name == kPeriod) return Period;
  if (name == kRightCount) return RCycleCount;
  if (name == kLeftCount) return LCycleCount;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> CycleBracketObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kPeriod, Period, IntKind});
  items.push_back({kRightCount, RCycleCount, IntKind});
  items.push_back({kLeftCount, LCycleCount, IntKind});
  return items;
}

ValuePoint CycleBracketObject::Foot(int bar) const {
  return ScreenToData(BarToScreenX(bar), GetBottomY());
}

// The height is ignored, since points live on the bottom edge. Dragging any foot moves point 1,
// not that foot: with point 0 on bar 100, a foot dropped on bar 75 gives a period of 25. An index
// outside the row moves nothing.
bool CycleBracketObject::MovePoint(int index, float x, float, bool andFollowing,
                                   const DataProviderPtr&) {
  const ValuePoint placed = Foot(ScreenXToBar(x));
  if (andFollowing) {
    if (index >= 0 && index < GetPointCount()) ValuePoints[static_cast<std::size_t>(index)] = placed;
  } else if (index >= 0 && static_cast<std::size_t>(index) < BracketPoints.size()) {
    ValuePoints[1] = placed;
  }
  LinesDirty = true;
  return true;
}

void CycleBracketObject::MoveBy(float dx, float, const DataProviderPtr&) {
  if (shift_points_by_bars(*this, dx)) LinesDirty = true;
}

void CycleBracketObject::RebuildBrackets(const DataProviderPtr& provider) {
  const float bottom = GetBottomY();
  // Only Y is used, so the x of 0 is arbitrary. A changed value here means the value axis was
  // rescaled and the stored feet have left the bottom edge.
  const double bottomValue = ScreenToData(0, bottom).Y;
  if (!LinesDirty && std::fabs(BottomValue - bottomValue) < 1e-7) return;
  BottomValue = bottomValue;
  std::vector<double> closeCopy;
  const long long count =
      provider ? static_cast<long long>(
                     read_bar_series(*provider, DataProvider::kClose, closeCopy).size())
               : 0;
  const PointF p0 = DataToScreen(ValuePoints[0]);
  const PointF p1 = DataToScreen(ValuePoints[1]);
  // With only one point placed, or without bars, the previous row is kept and a raised LinesDirty
  // stays raised, so the next draw tries again.
  if (!finite_point(p0) || !finite_point(p1) || same_screen_point(p0, p1) ||
      count == 0) {
    return;
  }

  BracketPoints.clear();
  const int b0 = ScreenXToBar(p0.X);
  const int b1 = ScreenXToBar(p1.X);
  // The distance has no sign, so a second point left of the first gives the same row: bars 100 and
  // 80 yield a period of 20 in both directions.
  Period = std::abs(b1 - b0);
  BracketPoints.push_back(Foot(b0));
  // Both points on one bar give no period to repeat: the first bracket only.
  if (Period >= 1) {
    // A period of 0 would never advance k. With 200 bars, b0 at 100 and a period of 20, the feet
    // go to 120, 140, 160 and 180 and stop at 200; a count of 2 stops after 140. The 64-bit k
    // cannot overflow when it steps past the end.
    long long taken = 0;
    for (long long k = static_cast<long long>(b0) + Period; k < count && within_count(RCycleCount, taken);
         k += Period, ++taken) {
      BracketPoints.push_back(Foot(static_cast<int>(k)));
    }
    std::vector<ValuePoint> left;
    taken = 0;
    for (long long k = static_cast<long long>(b0) - Period; k >= 0 && within_count(LCycleCount, taken);
         k -= Period, ++taken) {
      left.push_back(Foot(static_cast<int>(k)));
    }
    // The left feet were gathered moving away from b0, so they go in reversed. The row then runs
    // by rising bar, and handle indexes count from the leftmost foot.
    BracketPoints.insert(BracketPoints.begin(), left.rbegin(), left.rend());
  }
  LinesDirty = false;
}

// Measured on the screen from the two points, so it follows zooming without a rebuild; a point
// that is not on the screen makes it non-finite, which callers check.
float CycleBracketObject::ArchWidth() const {
  return std::fabs(DataToScreen(ValuePoints[0]).X - DataToScreen(ValuePoints[1]).X);
}

void CycleBracketObject::Draw(FigurePainter& painter, const RectF&, bool,
                              const DataProviderPtr& provider, int, int) {
  RebuildBrackets(provider);
  const float width = ArchWidth();
  if (!std::isfinite(width)) return;
  const FigurePen pen{LineColor, LineWidth, 0};
  for (const ValuePoint& foot : BracketPoints) {
    const PointF at = DataToScreen(foot);
    if (!finite_point(at)) continue;
    // The box is a full circle centred on the bottom edge with the foot at its left end. A foot at
    // (200, 400) and a width of 40 give a box from (200, 380), and the arc runs from (240, 400)
    // over (220, 380) back to the foot.
    painter.DrawArc(pen, {at.X, at.Y - width / 2, width, width}, 0, -180);
  }
}

bool CycleBracketObject::HitTest(float x, float y, bool) const {
  const float width = ArchWidth();
  if (!std::isfinite(width)) return false;
  for (const ValuePoint& foot : BracketPoints) {
    const PointF at = DataToScreen(foot);
    // The whole outline is tested, so the lower half that is not drawn responds too.
    if (finite_point(at) &&
        hit_ellipse({x, y}, {at.X, at.Y - width / 2, width, width}, LineWidth + 1)) {
      return true;
    }
  }
  return false;
}

int CycleBracketObject::HitTestHandle(float x, float y) const {
  for (std::size_t i = 0; i < BracketPoints.size(); ++i) {
    const PointF at = DataToScreen(BracketPoints[i]);
    if (finite_point(at) && point_distance(at, {x, y}) < 4.0f) return static_cast<int>(i);
  }
  return -1;
}

void CycleBracketObject::DrawHighlight(FigurePainter& painter) const {
  const FigurePen pen{LineColor, LineWidth, 0};
  const float d = LineWidth + 7;
  for (const ValuePoint& foot : BracketPoints) {
    const PointF at = DataToScreen(foot);
    if (finite_point(at)) painter.DrawEllipse(pen, {at.X - d / 2, at.Y - d / 2, d, d});
  }
}

std::unique_ptr<DrawingObjectBase> CycleBracketObject::Clone() const {
  return std::make_unique<CycleBracketObject>(*this);
}

// The feet travel together with LinesDirty and BottomValue, so the copy treats its row as current
// just when the source does and can draw it without a data provider.
void CycleBracketObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* cycle = dynamic_cast<const CycleBracketObject*>(&other);
  if (!cycle) return;
  CopyBaseFrom(*cycle);
  LinesDirty = cycle->LinesDirty;
  Period = cycle->Period;
  RCycleCount = cycle->RCycleCount;
  LCycleCount = cycle->LCycleCount;
  BottomValue = cycle->BottomValue;
  BracketPoints = cycle->BracketPoints;
}
