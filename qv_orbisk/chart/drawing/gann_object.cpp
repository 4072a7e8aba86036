/*
 * Turns two data points into Gann figures and draws them clipped to the pane. In both classes
 * HitTest and Draw first call RebuildLines, a const method that fills mutable vectors, and then
 * walk those vectors. The fan keeps its rays in data coordinates behind a dirty flag, so code that
 * changes its points or levels must set that flag. The grid works in screen coordinates and
 * recomputes its lines on each call. Both types are registered by name during static
 * initialisation.
 */
#include "qv_orbisk/chart/drawing/gann_object.h"

#include <algorithm>
#include <cstdio>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/figure_support.h"
#include "qv_orbisk/chart/drawing/level_list.h"

namespace {

// Property names for SetProperty, GetProperty and GetProperties; DoPropExchange saves under keys
// of its own, such as "ShowRatio", so the two sets can change separately.
constexpr const char* kShowRatios = "Show Ratios";
constexpr const char* kRiseRun = "Rise/Run";
constexpr const char* kGridCount = "Grid Count";
constexpr std::uint32_t kGannColor = 0xFF2E8B57;

// The first level is the user's own line, 1x1.
constexpr RatioLevel kOneByOne{kLineColorLevel, 1};

// A count N gives 2N + 1 steps of two lines each: 2 lines at 0, 42 at 10 and 131070 at the upper
// limit.
int sane_grid_count(int count) { return std::clamp(count, 0, GannGridObject::kMaxGridCount); }

// The registration call is what matters here; the constant exists only to run it and is not read.
[[maybe_unused]] const int kGannFanRegistered = register_drawing_object_type(
    "GannFan", [] { return std::make_shared<GannFanObject>(); }, "Gann Fan");
[[maybe_unused]] const int kGannGridRegistered = register_drawing_object_type(
    "GannGrid", [] { return std::make_shared<GannGridObject>(); }, "Gann Grid");

}  // namespace

// The level 1 must stay first: Draw and the "Rise/Run" property treat the front entry as the 1x1
// line.
GannFanObject::GannFanObject() : DrawingObjectBase(2), Ratios(ratio_levels({1, 0.125f, 0.25f, 0.333f, 0.5f, 2, 3, 4, 8})) {
  LineColor = kGannColor;
  LineWidth = 1.0f;
}

void GannFanObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  exchange_switch(px, "ShowRatio", ShowRatio, true);
  exchange_ratio_levels(px, "Ratio", Ratios, LineColor);
  // The loaded list may have as many levels as the old one, so the count check in RebuildLines
  // would not notice the change.
  if (px.IsLoading()) LinesDirty = true;
}

void GannFanObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kShowRatios) {
    ShowRatio = property_as_int(value) != 0;
  } else if (name == kRiseRun) {
    // The 1x1 line is not offered for editing: the list replaces the levels
    // after it. A fan loaded without levels gets its 1x1 line first, so the
    // first edited level does not become the user's line.
    const RatioLevel first = Ratios.empty() ? kOneByOne : Ratios.front();
    // With levels {1, 0.5, 2}, setting {3, 4} gives {1, 3, 4}. A value that holds no level list
    // leaves the first level alone.
    Ratios.assign(1, first);
    if (const auto* levels = std::get_if<std::vector<RatioLevel>>(&value)) {
      Ratios.insert(Ratios.end(), levels->begin(), levels->end());
    }
    LinesDirty = true;
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue GannFanObject::GetProperty(const std::string& name) const {
  if (name == kShowRatios) return ShowRatio;
  // Leaves out the first level, mirroring SetProperty, so a list read here can be set again
  // without doubling the 1x1 line.
  if (name == kRiseRun) {
    return Ratios.empty() ? std::vector<RatioLevel>{}
                          : std::vector<RatioLevel>(Ratios.begin() + 1, Ratios.end());
  }
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> GannFanObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kShowRatios, ShowRatio, BoolKind});
  // Goes through GetProperty so that the 1x1 line is left out here too.
  items.push_back({kRiseRun, GetProperty(kRiseRun), RatioListKind});
  return items;
}

bool GannFanObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  PlacePoint(index, x, y);
  // The rays depend on both points, so moving either one makes them stale.
  LinesDirty = true;
  return true;
}

void GannFanObject::MoveBy(float dx, float dy, const DataProviderPtr& provider) {
  DrawingObjectBase::MoveBy(dx, dy, provider);
  LinesDirty = true;
}

// Reuses the stored rays while they are clean and match the levels in number. With unset or
// coinciding points it returns early, leaving the old rays and the dirty flag as they were, so the
// next call tries again.
void GannFanObject::RebuildLines() const {
  if (!LinesDirty && LineStarts.size() == Ratios.size() && LineEnds.size() == Ratios.size()) {
    return;
  }
  const ValuePoint p0 = ValuePoints[0], p1 = ValuePoints[1];
  if (p0 == kUnsetValuePoint || p1 == kUnsetValuePoint || p0 == p1) return;
  LineStarts.assign(Ratios.size(), p0);
  LineEnds.clear();
  // In data coordinates, so that on a logarithmic value axis the rays
  // follow the data rather than the screen.
  for (const RatioLevel& level : Ratios) {
    // All rays end at P1's X. With P0 at 100 and P1 at 110, level 0.5 ends at 105 and level 2 at
    // 120.
    LineEnds.push_back({p1.X, p0.Y + level.Ratio * (p1.Y - p0.Y)});
  }
  LinesDirty = false;
}

// Ratios below 1 are inverted and both forms are rounded to whole numbers: 0.333 gives 3.003 and
// so "3x1". Exactly 1 takes the second branch.
std::string GannFanObject::RatioLabel(float ratio) {
  char text[64];
  if (ratio < 1) {
    std::snprintf(text, sizeof text, "%.fx1", 1.0 / ratio);
  } else {
    std::snprintf(text, sizeof text, "1x%.f", static_cast<double>(ratio));
  }
  return text;
}

bool GannFanObject::HitTest(float x, float y, bool) const {
  RebuildLines();
  const float tolerance = LineWidth + 2;
  for (std::size_t i = 0; i < LineStarts.size() && i < LineEnds.size(); ++i) {
    // Mapped to the screen at each test, so a scrolled or rescaled chart needs no rebuild of the
    // data rays.
    if (hit_ray({x, y}, DataToScreen(LineStarts[i]), DataToScreen(LineEnds[i]), tolerance)) {
      return true;
    }
  }
  return false;
}

void GannFanObject::Draw(FigurePainter& painter, const RectF& paneRect, bool,
                         const DataProviderPtr&, int, int) {
  RebuildLines();
  FigurePen pen = Pen();
  // After an early return from RebuildLines the stored rays may differ in number from the levels,
  // so the shortest list sets the limit.
  const std::size_t count = std::min({LineStarts.size(), LineEnds.size(), Ratios.size()});
  for (std::size_t i = 0; i < count; ++i) {
    const PointF start = DataToScreen(LineStarts[i]);
    const PointF end = DataToScreen(LineEnds[i]);
    // The 1x1 ray is always the user's line colour.
    pen.Color = i == 0 ? LineColor : level_color(Ratios[i].Color, LineColor);
    // Clipping works on copies, because the label below is placed from the ray's unclipped end.
    PointF s = start, e = end;
    clip_line_to_rect(s, e, paneRect);
    painter.DrawLine(pen, s, e);
    if (ShowRatio && finite_point(end)) {
      // The label starts 15 pixels left of the ray's end and, at line width 1, 14 pixels above it,
      // in the ray's colour with alpha 0xC0, about three quarters opaque.
      painter.DrawText(RatioLabel(Ratios[i].Ratio), {end.X - 15, end.Y - (LineWidth + 13)},
                       with_alpha(pen.Color, 0xC0), GetFont());
    }
  }
}

std::unique_ptr<DrawingObjectBase> GannFanObject::Clone() const {
  return std::make_unique<GannFanObject>(*this);
}

void GannFanObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* source = dynamic_cast<const GannFanObject*>(&other);
  // An object of another type leaves this one unchanged.
  if (!source) return;
  CopyBaseFrom(*source);
  Ratios = source->Ratios;
  LineStarts = source->LineStarts;
  LineEnds = source->LineEnds;
  // Copied together with the rays, so the flag still tells the truth about them.
  LinesDirty = source->LinesDirty;
  ShowRatio = source->ShowRatio;
}

GannGridObject::GannGridObject() : DrawingObjectBase(2) {
  LineColor = kGannColor;
  LineWidth = 1.0f;
}

void GannGridObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  px.Exchange("GridCount", GridCount, 10);
  // A count from a damaged file could ask for billions of lines.
  if (px.IsLoading()) GridCount = sane_grid_count(GridCount);
}

void GannGridObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kGridCount) {
    GridCount = sane_grid_count(property_as_int(value));
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue GannGridObject::GetProperty(const std::string& name) const {
  if (name == kGridCount) return GridCount;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> GannGridObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kGridCount, GridCount, IntKind});
  return items;
}

// No dirty flag to set: the lattice depends on the screen mapping and is recomputed before each
// use.
bool GannGridObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  PlacePoint(index, x, y);
  return true;
}

void GannGridObject::RebuildLines() const {
  const PointF a = DataToScreen(ValuePoints[0]);
  const PointF b = DataToScreen(ValuePoints[1]);
  if (is_invalid_screen_point(a) || is_invalid_screen_point(b) || same_screen_point(a, b)) {
    return;
  }
  GridStarts.clear();
  GridEnds.clear();
  const float dx = b.X - a.X, dy = b.Y - a.Y;
  // Each step adds a line parallel to P0–P1, starting on the mirror line through P0, and a mirror
  // line starting on the line through P0 and P1. With a = (0, 100) and b = (10, 80), step 1 gives
  // (10, 120) to (20, 100) and (10, 80) to (20, 100). Step 0 gives a to b itself and its mirror
  // image from a.
  for (int step = -GridCount; step <= GridCount; ++step) {
    const float i = static_cast<float>(step);
    GridStarts.push_back({a.X + i * dx, a.Y - i * dy});
    GridEnds.push_back({b.X + i * dx, b.Y - i * dy});
    GridStarts.push_back({a.X + i * dx, a.Y + i * dy});
    GridEnds.push_back({b.X + i * dx, a.Y - dy + i * dy});
  }
}

bool GannGridObject::HitTest(float x, float y, bool) const {
  RebuildLines();
  const float tolerance = LineWidth + 2;
  for (std::size_t i = 0; i < GridStarts.size() && i < GridEnds.size(); ++i) {
    if (hit_ray({x, y}, GridStarts[i], GridEnds[i], tolerance)) return true;
  }
  return false;
}

void GannGridObject::Draw(FigurePainter& painter, const RectF& paneRect, bool,
                          const DataProviderPtr&, int, int) {
  RebuildLines();
  const FigurePen pen = Pen();
  for (std::size_t i = 0; i < GridStarts.size() && i < GridEnds.size(); ++i) {
    PointF s = GridStarts[i], e = GridEnds[i];
    clip_line_to_rect(s, e, paneRect);
    // The second call swaps the ends, so each end takes both argument places; the fan, whose rays
    // start at P0, clips once.
    clip_line_to_rect(e, s, paneRect);
    painter.DrawLine(pen, s, e);
  }
}

std::unique_ptr<DrawingObjectBase> GannGridObject::Clone() const {
  return std::make_unique<GannGridObject>(*this);
}

void GannGridObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* source = dynamic_cast<const GannGridObject*>(&other);
  if (!source) return;
  CopyBaseFrom(*source);
  // The lines are copied too, because RebuildLines keeps the last ones when the points cannot be
  // mapped.
  GridStarts = source->GridStarts;
  GridEnds = source->GridEnds;
  GridCount = source->GridCount;
}
