/*
 * Draws and hit-tests rays from the first point of a move through fractions of its height at the
 * second point's X. ComputeFanLines turns the points and Ratios into FanStarts and FanEnds in data
 * coordinates, and both Draw and HitTest call it before converting those to the screen. The cache
 * is refilled only when LinesDirty is set or its size differs from Ratios, so code that changes
 * the points or the ratios must set the flag.
 */
#include "qv_orbisk/chart/drawing/fib_fan_object.h"

#include <algorithm>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/fib_shared.h"
#include "qv_orbisk/chart/drawing/level_list.h"

namespace {

constexpr const char* kShowRatio = "Show Ratio";
constexpr const char* kRatios = "Ratios";

[[maybe_unused]] const int kFanRegistered = register_drawing_object_type(
    "FiboFan", [] { return std::make_shared<FibonacciFanObject>(); }, "Fibonacci Fan");

}  // namespace

FibonacciFanObject::FibonacciFanObject()
    : DrawingObjectBase(2), Ratios(ratio_levels({0.382f, 0.5f, 0.618f})) {
  LineColor = kFibonacciLineColor;
  LineWidth = 1.0f;
}

void FibonacciFanObject::DoPropExchange(kit::PropExchange& px, int mode) {
  // The base goes first so that LineColor is already loaded when the levels, which may need it as
  // their colour, are read.
  DrawingObjectBase::DoPropExchange(px, mode);
  exchange_switch(px, "ShowRatio", ShowRatio, true);
  exchange_ratio_levels(px, "Ratio", Ratios, LineColor);
  // A loaded list may be as long as the old one, and then the size check in ComputeFanLines would
  // not notice the change.
  if (px.IsLoading()) LinesDirty = true;
}

void FibonacciFanObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kShowRatio) {
    ShowRatio = property_as_int(value);
  } else if (name == kRatios) {
    if (const auto* levels = std::get_if<std::vector<RatioLevel>>(&value)) Ratios = *levels;
    LinesDirty = true;
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue FibonacciFanObject::GetProperty(const std::string& name) const {
  if (name == kShowRatio) return ShowRatio;
  if (name == kRatios) return Ratios;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> FibonacciFanObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kShowRatio, GetProperty(kShowRatio), BoolKind});
  items.push_back({kRatios, GetProperty(kRatios), RatioListKind});
  return items;
}

bool FibonacciFanObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  // Set whether or not PlacePoint succeeds; a refused move costs just one needless recomputation.
  LinesDirty = true;
  return PlacePoint(index, x, y);
}

void FibonacciFanObject::MoveBy(float dx, float dy, const DataProviderPtr& provider) {
  DrawingObjectBase::MoveBy(dx, dy, provider);
  LinesDirty = true;
}

// Const so that HitTest can call it; the caches and the flag are mutable for this reason.
void FibonacciFanObject::ComputeFanLines() const {
  if (!LinesDirty && FanStarts.size() == Ratios.size() && FanEnds.size() == Ratios.size()) return;
  const ValuePoint& start = ValuePoints[0];
  const ValuePoint& end = ValuePoints[1];
  // Leaves the caches and the flag as they are, so the next call tries again once the points are
  // apart.
  if (!points_apart(start, end)) return;
  FanStarts.assign(Ratios.size(), start);
  FanEnds.clear();
  for (const RatioLevel& level : Ratios) {
    // A move from 100 to 200 at ratio 0.382 passes through 138.2 at the end's X. A falling move
    // works too, since the difference keeps its sign.
    FanEnds.push_back({end.X, start.Y + level.Ratio * (end.Y - start.Y)});
  }
  LinesDirty = false;
}

std::size_t FibonacciFanObject::LineCount() const {
  // Taking the smallest size keeps an index valid in all three lists, even after ComputeFanLines
  // has returned early.
  return std::min({FanStarts.size(), FanEnds.size(), Ratios.size()});
}

bool FibonacciFanObject::HitTest(float x, float y, bool selected) const {
  ComputeFanLines();
  const float tolerance = LineWidth + 2;
  const PointF p{x, y};
  for (std::size_t i = 0; i < LineCount(); ++i) {
    // A ray, not a segment: it counts beyond the fan end too, but not behind the start.
    if (hit_ray(p, DataToScreen(FanStarts[i]), DataToScreen(FanEnds[i]), tolerance)) return true;
  }
  return selected && points_apart(ValuePoints[0], ValuePoints[1]) &&
         hit_segment(p, DataToScreen(ValuePoints[0]), DataToScreen(ValuePoints[1]), tolerance);
}

void FibonacciFanObject::Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
                              const DataProviderPtr&, int, int) {
  ComputeFanLines();
  // Every label in the line colour, whatever the level colours.
  const std::uint32_t labelColor = with_alpha(LineColor);
  for (std::size_t i = 0; i < LineCount(); ++i) {
    PointF start = DataToScreen(FanStarts[i]);
    PointF end = DataToScreen(FanEnds[i]);
    // Kept because clip_line_to_rect changes start and end in place. The label belongs at the
    // move's end, not where the ray meets the pane's edge.
    const PointF through = end;
    clip_line_to_rect(start, end, paneRect);
    painter.DrawLine({level_color(Ratios[i].Color, LineColor), LineWidth, PenStyle}, start, end);
    if (ShowRatio && GetFont()) {
      painter.DrawText(ratio_percent_text(Ratios[i].Ratio),
                       {through.X - 15, through.Y - LineWidth - 13}, labelColor, GetFont());
    }
  }
  if (selected && points_apart(ValuePoints[0], ValuePoints[1])) {
    // The move is one pixel wider than the rays and has the label's colour, so it stands out from
    // them.
    painter.DrawLine({labelColor, LineWidth + 1, kDashDotStyle}, DataToScreen(ValuePoints[0]),
                     DataToScreen(ValuePoints[1]));
  }
}

std::unique_ptr<DrawingObjectBase> FibonacciFanObject::Clone() const {
  return std::make_unique<FibonacciFanObject>(*this);
}

void FibonacciFanObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* fan = dynamic_cast<const FibonacciFanObject*>(&other);
  if (!fan) return;
  CopyBaseFrom(*fan);
  Ratios = fan->Ratios;
  // The flag travels with the caches: if the source was stale, the copy must know that its lines
  // are stale too.
  LinesDirty = fan->LinesDirty;
  FanStarts = fan->FanStarts;
  FanEnds = fan->FanEnds;
  ShowRatio = fan->ShowRatio;
}
