/*
 * Draws a base line through two points and a parallel one placed by a third, with an optional line
 * midway between them. ParallelKind decides whether the third point is the middle of the parallel
 * line or the start of a copy scaled by Ratio and joined back to the base line. MovePoint stores
 * data values; HitTest and Draw call RebuildLines to turn them into screen segments before reading
 * the lists, whose order is fixed: base, parallel, connecting. Lengths and right angles are taken
 * in screen pixels.
 */
#include "qv_orbisk/chart/drawing/parallel_object.h"

#include <cmath>
#include <locale>
#include <sstream>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/figure_support.h"

namespace {

constexpr const char* kExtendStart = "Extend Start";
constexpr const char* kExtendEnd = "Extend End";
constexpr const char* kRatio = "Ratio";
constexpr const char* kShowSegment = "Show Segment";
constexpr const char* kShowMiddle = "Show Middle Line";


// P2's offset from the base line P0–P1: P2 minus the foot of the
// perpendicular from P2 onto the line.
PointF perpendicular_offset(PointF p0, PointF p1, PointF p2) {
  const PointF d = p1 - p0;
  const float dd = d.X * d.X + d.Y * d.Y;
  const PointF r = p2 - p0;
  // t is the foot's place along the line, 0 at P0 and 1 at P1. For P0 (0, 0), P1 (10, 0) and P2
  // (4, 3) it is 40 / 100 = 0.4, so the foot is (4, 0) and the offset (0, 3). Equal ends give no
  // direction; t is then 0, which avoids dividing by zero.
  const float t = dd > 0 ? (r.X * d.X + r.Y * d.Y) / dd : 0;
  return p2 - (p0 + t * d);
}

[[maybe_unused]] const int kParallelLineRegistered = register_drawing_object_type(
    "ParallelLine",
    [] {
      return std::make_shared<ParallelLineObject>(ParallelLineObject::kParallelLine, true, true);
    },
    "");
[[maybe_unused]] const int kParallelSegmentRegistered = register_drawing_object_type(
    "ParallelLineSegment",
    [] {
      return std::make_shared<ParallelLineObject>(ParallelLineObject::kParallelSegment, false,
                                                  false);
    },
    "");

}  // namespace

ParallelLineObject::ParallelLineObject(int kind, bool openStart, bool openEnd)
    : DrawingObjectBase(3),
      OpenStart(openStart ? 1 : 0),
      OpenEnd(openEnd ? 1 : 0),
      ParallelKind(kind) {
  LineColor = 0xFFA0522D;
  LineWidth = 1.0f;
}

void ParallelLineObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  exchange_switch(px, "OpenStart", OpenStart, false);
  exchange_switch(px, "OpenEnd", OpenEnd, false);
  exchange_switch(px, "ShowMid", ShowMid, false);
  // Only the segment kind stores the switch and the ratio, as only its connecting line and scaled
  // copy use them.
  if (ParallelKind != kParallelSegment) return;
  exchange_switch(px, "ShowSeg", ShowSeg, true);
  // The ratio travels as text and is parsed below with the classic locale, so that a decimal point
  // reads the same under any global locale.
  std::string ratio = stream_to_cstring(Ratio);
  px.Exchange("Ratio", ratio);
  if (px.IsLoading()) {
    // Read as a double and narrowed; what no float carries reads as 0.
    std::istringstream in(ratio);
    in.imbue(std::locale::classic());
    double value = 0;
    // The range is checked before the cast, since narrowing a double beyond float's range is
    // undefined.
    if (!(in >> value) || !std::isfinite(value) || std::fabs(value) > 3.4e38) value = 0;
    Ratio = static_cast<float>(value);
  }
}

void ParallelLineObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kExtendStart) {
    OpenStart = property_as_int(value) != 0;
  } else if (name == kExtendEnd) {
    OpenEnd = property_as_int(value) != 0;
  } else if (name == kRatio) {
    Ratio = property_as_float(value);
  } else if (name == kShowSegment) {
    ShowSeg = property_as_int(value) != 0;
  } else if (name == kShowMiddle) {
    ShowMid = property_as_int(value) != 0;
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

// Ratio and Show Segment are answered for either kind, though GetProperties lists them for the
// segment only.
PropertyValue ParallelLineObject::GetProperty(const std::string& name) const {
  if (name == kExtendStart) return OpenStart;
  if (name == kExtendEnd) return OpenEnd;
  if (name == kRatio) return Ratio;
  if (name == kShowSegment) return ShowSeg;
  if (name == kShowMiddle) return ShowMid;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> ParallelLineObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kExtendStart, OpenStart, BoolKind});
  items.push_back({kExtendEnd, OpenEnd, BoolKind});
  if (ParallelKind == kParallelSegment) {
    items.push_back({kRatio, Ratio, FloatKind});
    items.push_back({kShowSegment, ShowSeg, BoolKind});
  }
  items.push_back({kShowMiddle, ShowMid, BoolKind});
  return items;
}

bool ParallelLineObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  const ValuePoint placed = ScreenToData(x, y);
  if (index >= 0 && index < GetPointCount()) ValuePoints[static_cast<std::size_t>(index)] = placed;
  // The first click fills both ends of the base line; the third point only
  // ever comes from its own click.
  for (std::size_t i = 0; i < 2; ++i) {
    if (ValuePoints[i] == kUnsetValuePoint) ValuePoints[i] = placed;
  }
  // Skipped while the base line has no length, as it then gives no direction to measure from.
  if (ParallelKind == kParallelLine && !(ValuePoints[2] == kUnsetValuePoint) &&
      !(ValuePoints[0] == ValuePoints[1])) {
    // The third point sits at the middle of the parallel line, so dragging
    // it changes only the distance between the lines.
    const PointF p0 = DataToScreen(ValuePoints[0]);
    const PointF p1 = DataToScreen(ValuePoints[1]);
    const PointF p2 = DataToScreen(ValuePoints[2]);
    // With P0 (0, 0), P1 (10, 0) and P2 (4, 3) this is (5, 0) + (0, 3) = (5, 3): the slide along
    // the line is dropped. Moving a base point centres P2 again too.
    const PointF centre = 0.5f * (p0 + p1) + perpendicular_offset(p0, p1, p2);
    if (finite_point(centre)) ValuePoints[2] = ScreenToData(centre.X, centre.Y);
  }
  return true;
}

void ParallelLineObject::RebuildLines() const {
  const PointF p0 = DataToScreen(ValuePoints[0]);
  const PointF p1 = DataToScreen(ValuePoints[1]);
  if (is_invalid_screen_point(p0) || is_invalid_screen_point(p1) || same_screen_point(p0, p1)) {
    return;
  }
  // Assigning drops the earlier entries, so the base line alone remains while the third point has
  // no screen position.
  SegmentStarts.assign(1, p0);
  SegmentEnds.assign(1, p1);
  const PointF p2 = DataToScreen(ValuePoints[2]);
  if (is_invalid_screen_point(p2)) return;
  const PointF d = p1 - p0;
  if (ParallelKind == kParallelSegment) {
    // With the base (0, 0) to (10, 0), P2 (4, 3) and a ratio of 0.5 the copy ends at (9, 3); a
    // negative ratio points it backwards. The connecting segment must stay third, because HitTest
    // and Draw know it by its index.
    SegmentStarts.push_back(p2);
    SegmentEnds.push_back(p2 + Ratio * d);
    SegmentStarts.push_back(p1);
    SegmentEnds.push_back(p2);
  } else {
    SegmentStarts.push_back(p2 - 0.5f * d);
    SegmentEnds.push_back(p2 + 0.5f * d);
  }
}

bool ParallelLineObject::MiddleLine(PointF& start, PointF& end) const {
  const PointF p0 = DataToScreen(ValuePoints[0]);
  const PointF p1 = DataToScreen(ValuePoints[1]);
  const PointF p2 = DataToScreen(ValuePoints[2]);
  if (is_invalid_screen_point(p0) || is_invalid_screen_point(p1) ||
      is_invalid_screen_point(p2) || same_screen_point(p0, p1)) {
    return false;
  }
  const PointF d = p1 - p0;
  // Half the offset puts the line midway: P2 (4, 3) over the base (0, 0) to (10, 0) gives (0, 1.5)
  // to (10, 1.5).
  const PointF centre = 0.5f * (p0 + p1) + 0.5f * perpendicular_offset(p0, p1, p2);
  start = centre - 0.5f * d;
  end = centre + 0.5f * d;
  return true;
}

void ParallelLineObject::Extend(const RectF& rect, PointF& start, PointF& end) const {
  // The end to be moved goes second, so the start is extended by passing the points in reverse.
  if (OpenStart) clip_line_to_rect(end, start, rect);
  if (OpenEnd) clip_line_to_rect(start, end, rect);
}

// The middle line is not in the lists, so it is not tested.
bool ParallelLineObject::HitTest(float x, float y, bool) const {
  RebuildLines();
  const float tolerance = LineWidth + 2;
  const PointF p{x, y};
  for (std::size_t i = 0; i < SegmentStarts.size() && i < SegmentEnds.size(); ++i) {
    const PointF s = SegmentStarts[i], e = SegmentEnds[i];
    // The connecting segment is never extended, so it is hit only where it
    // is drawn (or would be, with "Show Segment" off).
    const bool connecting = i == 2;
    bool hit;
    if (connecting || (!OpenStart && !OpenEnd)) {
      hit = hit_segment(p, s, e, tolerance);
    } else if (OpenStart && OpenEnd) {
      hit = distance_to_line(p, s, e) < tolerance;
    } else if (OpenStart) {
      hit = hit_ray(p, e, s, tolerance);
    } else {
      hit = hit_ray(p, s, e, tolerance);
    }
    if (hit) return true;
  }
  return false;
}

void ParallelLineObject::Draw(FigurePainter& painter, const RectF& paneRect, bool,
                              const DataProviderPtr&, int, int) {
  RebuildLines();
  const FigurePen pen = Pen();
  const std::size_t count = std::min(SegmentStarts.size(), SegmentEnds.size());
  for (std::size_t i = 0; i < count && i < 2; ++i) {
    // Copies, because Extend moves the points it is given and the lists keep the plain ends.
    PointF s = SegmentStarts[i], e = SegmentEnds[i];
    Extend(paneRect, s, e);
    painter.DrawLine(pen, s, e);
  }
  // Drawn between its own two ends even when the lines are open, to match HitTest.
  if (ParallelKind == kParallelSegment && ShowSeg && count == 3) {
    painter.DrawLine(pen, SegmentStarts[2], SegmentEnds[2]);
  }
  PointF s, e;
  if (ShowMid && MiddleLine(s, e)) {
    Extend(paneRect, s, e);
    painter.DrawLine(pen, s, e);
  }
}

std::unique_ptr<DrawingObjectBase> ParallelLineObject::Clone() const {
  return std::make_unique<ParallelLineObject>(*this);
}

void ParallelLineObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* source = dynamic_cast<const ParallelLineObject*>(&other);
  if (!source) return;
  CopyBaseFrom(*source);
  SegmentStarts = source->SegmentStarts;
  SegmentEnds = source->SegmentEnds;
  Ratio = source->Ratio;
  OpenStart = source->OpenStart;
  OpenEnd = source->OpenEnd;
  // The kind goes along too, so the target may change from one figure to the other.
  ParallelKind = source->ParallelKind;
  ShowSeg = source->ShowSeg;
  ShowMid = source->ShowMid;
}
