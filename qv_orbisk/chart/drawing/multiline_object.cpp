/*
 * Projects one segment forward by repeating it end to end on the screen. Joints turns the two
 * stored data points into screen points and appends the copies; Draw and HitTest both call it
 * afresh, so what is picked matches what is drawn and no screen geometry is kept between calls. An
 * edited count is floored at 1, a loaded one is kept as stored, and Joints bounds it where it is
 * used.
 */
#include "qv_orbisk/chart/drawing/multiline_object.h"

#include <algorithm>
#include <cmath>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/shape_objects.h"

namespace {

constexpr const char* kSegmentCount = "Segment Count";
constexpr const char* kShowSegment = "Show Segment";
// Half the length of a joint's tick.
constexpr float kTickHalf = 15;
// More copies than any pane could show: a damaged count costs no more.
constexpr int kMaxSegments = 10000;

// Nothing reads the constant; it exists so that its initialiser runs the registration.
[[maybe_unused]] const int kMultiLineRegistered = register_drawing_object_type(
    "MultiLineSegment", [] { return std::make_shared<LineSegmentObject>(); },
    "Multiline Segment");

}  // namespace

LineSegmentObject::LineSegmentObject() : DrawingObjectBase(2) {
  LineColor = kDefaultLineColor;
  LineWidth = 1;
}

// A missing count reads as 0, which Joints draws as one segment; a missing switch turns the ticks
// on, unlike in a new figure.
void LineSegmentObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  px.Exchange("SegCount", SegCount, 0);
  exchange_flag(px, "ShowSeg", ShowSeg, true);
}

void LineSegmentObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kSegmentCount) {
    SegCount = std::max(property_as_int(value), 1);
  } else if (name == kShowSegment) {
    ShowSeg = property_as_int(value) != 0;
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue LineSegmentObject::GetProperty(const std::string& name) const {
  if (name == kSegmentCount) return SegCount;
  if (name == kShowSegment) return ShowSeg;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> LineSegmentObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kSegmentCount, SegCount, IntKind});
  items.push_back({kShowSegment, ShowSeg, BoolKind});
  return items;
}

bool LineSegmentObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  PlacePoint(index, x, y);
  return true;
}

std::vector<PointF> LineSegmentObject::Joints() const {
  const PointF p1 = DataToScreen(ValuePoints[0]);
  const PointF p2 = DataToScreen(ValuePoints[1]);
  if (!std::isfinite(p1.X) || !std::isfinite(p1.Y) || !std::isfinite(p2.X) ||
      !std::isfinite(p2.Y)) {
    return {};
  }
  const int segments = std::clamp(SegCount, 1, kMaxSegments);
  const float dx = p2.X - p1.X, dy = p2.Y - p1.Y;
  std::vector<PointF> joints{p1, p2};
  joints.reserve(static_cast<std::size_t>(segments) + 1);
  // Each end is the one before plus the first segment's step: (100, 200) and (150, 180) with a
  // count of 3 add (200, 160) and (250, 140). The loop starts at 1 because the first segment is
  // already in the list.
  for (int i = 1; i < segments; ++i) joints.push_back({joints.back().X + dx, joints.back().Y + dy});
  return joints;
}

// Only the segments are tested, not the ticks; with no joints the loop does not run and nothing is
// hit.
bool LineSegmentObject::HitTest(float x, float y, bool) const {
  const std::vector<PointF> joints = Joints();
  const float tolerance = LineWidth + 2;
  for (std::size_t i = 1; i < joints.size(); ++i) {
    if (hit_segment({x, y}, joints[i - 1], joints[i], tolerance)) return true;
  }
  return false;
}

void LineSegmentObject::Draw(FigurePainter& painter, const RectF&, bool, const DataProviderPtr&,
                             int, int) {
  const std::vector<PointF> joints = Joints();
  const FigurePen pen = Pen();
  FigurePen tick = pen;
  tick.DashStyle = 1;
  // Ticks go on every joint, the first and last included, so there is one more tick than segments.
  for (std::size_t i = 0; i < joints.size(); ++i) {
    if (i > 0) painter.DrawLine(pen, joints[i - 1], joints[i]);
    if (ShowSeg) {
      const PointF at = joints[i];
      painter.DrawLine(tick, {at.X - kTickHalf, at.Y}, {at.X + kTickHalf, at.Y});
    }
  }
}

std::unique_ptr<DrawingObjectBase> LineSegmentObject::Clone() const {
  return std::make_unique<LineSegmentObject>(*this);
}

void LineSegmentObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* segment = dynamic_cast<const LineSegmentObject*>(&other);
  if (!segment) return;
  CopyBaseFrom(*segment);
  SegCount = segment->SegCount;
  ShowSeg = segment->ShowSeg;
}
