/*
 * Implements five line tools with one class, whose kind and switches come from factories
 * registered during static initialisation. Value and point of a horizontal line are kept in step
 * in both directions: moving or loading copies the point's Y into LineValue, and Draw writes
 * LineValue back into the point before it computes pixels. Code that changes the point by another
 * route must update LineValue too, or the next Draw restores the old value. Drawing and hit
 * testing both start from the unextended pixel ends that Ends supplies.
 */
#include "qv_orbisk/chart/drawing/line_object.h"

#include <cmath>
#include <cstdio>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/figure_support.h"

namespace {

// SetProperty and GetProperty match on these texts, which are separate from the saved keys such as
// "OpenStart" in DoPropExchange.
constexpr const char* kExtendStart = "Extend Start";
constexpr const char* kExtendEnd = "Extend End";
constexpr const char* kStartArrow = "Start Arrow";
constexpr const char* kEndArrow = "End Arrow";
constexpr const char* kShowValue = "Show Value";
constexpr const char* kLineValue = "Line Value";

DrawingObjectPtr make_line(int kind, bool openStart, bool openEnd, bool startArrow,
                           bool endArrow) {
  return std::make_shared<LineObject>(kind, openStart, openEnd, startArrow, endArrow);
}

[[maybe_unused]] const int kLineRegistered = register_drawing_object_type(
    "Line", [] { return make_line(LineObject::kFreeLine, true, true, false, false); }, "Line");
[[maybe_unused]] const int kLineSegmentRegistered = register_drawing_object_type(
    "LineSegment", [] { return make_line(LineObject::kFreeLine, false, false, false, false); },
    "Line Segment");
[[maybe_unused]] const int kArrowLineRegistered = register_drawing_object_type(
    "ArrowLine", [] { return make_line(LineObject::kFreeLine, false, false, false, true); },
    "Arrow Line");
[[maybe_unused]] const int kHorizontalLineRegistered = register_drawing_object_type(
    "HorizontalLine",
    [] { return make_line(LineObject::kHorizontalLine, true, true, false, false); },
    "Horizontal Line");
// Both extend switches are false here, yet the line spans the pane, because ExtendedEnds ignores
// them for this kind.
[[maybe_unused]] const int kVerticalLineRegistered = register_drawing_object_type(
    "VerticalLine",
    [] { return make_line(LineObject::kVerticalLine, false, false, false, false); },
    "Vertical Line");

}  // namespace

// The base gets 2 for a free line, whose Ends reads ValuePoints[1], and 1 for the other kinds. The
// test uses the parameter because the base is built before LineKind has a value.
LineObject::LineObject(int kind, bool openStart, bool openEnd, bool startArrow, bool endArrow)
    : DrawingObjectBase(kind == kFreeLine ? 2 : 1),
      LineKind(kind),
      OpenStart(openStart ? 1 : 0),
      OpenEnd(openEnd ? 1 : 0),
      StartArrow(startArrow ? 1 : 0),
      EndArrow(endArrow ? 1 : 0) {
  LineColor = kDefaultLineColor;
  LineWidth = 1.0f;
}

void LineObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  if (LineKind == kFreeLine) {
    exchange_switch(px, "OpenStart", OpenStart, false);
    exchange_switch(px, "OpenEnd", OpenEnd, false);
    exchange_switch(px, "StartArrow", StartArrow, false);
    exchange_switch(px, "EndArrow", EndArrow, false);
  } else if (LineKind == kHorizontalLine) {
    exchange_switch(px, "OpenStart", OpenStart, true);
    exchange_switch(px, "OpenEnd", OpenEnd, true);
    exchange_switch(px, "ShowValue", ShowValue, true);
    // LineValue has no saved key of its own, so it is taken from the point once the base exchange
    // is done. Without this the next Draw would write the previous LineValue over the loaded
    // price.
    if (px.IsLoading()) LineValue = ValuePoints[0].Y;
  }
}

void LineObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kExtendStart) {
    OpenStart = property_as_int(value) != 0;
  } else if (name == kExtendEnd) {
    OpenEnd = property_as_int(value) != 0;
  } else if (name == kStartArrow) {
    StartArrow = property_as_int(value) != 0;
  } else if (name == kEndArrow) {
    EndArrow = property_as_int(value) != 0;
  } else if (name == kShowValue) {
    ShowValue = property_as_int(value) != 0;
  } else if (name == kLineValue) {
    // The editor shows and hands back the value as a float: the value it
    // got keeps the full price, only a changed one replaces it.
    const float edited = property_as_float(value);
    // Both sides are compared as floats: 12.3456789 as a double would differ from its own rounded
    // copy and be overwritten by it. The point follows at the next Draw.
    if (edited != static_cast<float>(LineValue)) LineValue = edited;
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue LineObject::GetProperty(const std::string& name) const {
  if (name == kExtendStart) return OpenStart;
  if (name == kExtendEnd) return OpenEnd;
  if (name == kStartArrow) return StartArrow;
  if (name == kEndArrow) return EndArrow;
  if (name == kShowValue) return ShowValue;
  if (name == kLineValue) return static_cast<float>(LineValue);
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> LineObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  if (LineKind == kFreeLine) {
    items.push_back({kExtendStart, OpenStart, BoolKind});
    items.push_back({kExtendEnd, OpenEnd, BoolKind});
    items.push_back({kStartArrow, StartArrow, BoolKind});
    items.push_back({kEndArrow, EndArrow, BoolKind});
  } else if (LineKind == kHorizontalLine) {
    items.push_back({kExtendStart, OpenStart, BoolKind});
    items.push_back({kExtendEnd, OpenEnd, BoolKind});
    items.push_back({kShowValue, ShowValue, BoolKind});
    items.push_back({kLineValue, static_cast<float>(LineValue), FloatKind});
  }
  return items;
}

void LineObject::MirrorLineValue() {
  if (LineKind == kHorizontalLine) LineValue = ValuePoints[0].Y;
}

bool LineObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  PlacePoint(index, x, y);
  MirrorLineValue();
  return true;
}

void LineObject::MoveBy(float dx, float dy, const DataProviderPtr& provider) {
  DrawingObjectBase::MoveBy(dx, dy, provider);
  MirrorLineValue();
}

void LineObject::ApplyLineValue() {
  if (LineKind == kHorizontalLine) ValuePoints[0].Y = LineValue;
}

// A one-point line has no second point to give its direction, so one is made 2 pixels away on the
// screen, which keeps it exactly upright or level whatever the scale.
void LineObject::Ends(PointF& start, PointF& end) const {
  start = DataToScreen(ValuePoints[0]);
  if (LineKind == kFreeLine) {
    end = DataToScreen(ValuePoints[1]);
  } else if (LineKind == kVerticalLine) {
    end = {start.X, start.Y + 2};
  } else {
    end = {start.X + 2, start.Y};
  }
}

void LineObject::ExtendedEnds(const RectF& rect, PointF& start, PointF& end) const {
  Ends(start, end);
  const bool extendStart = LineKind == kVerticalLine || OpenStart;
  const bool extendEnd = LineKind == kVerticalLine || OpenEnd;
  // The second point passed is the one that moves, out to the rectangle's edge on the line from
  // the first. The second call may start from a moved start, since that still lies on the same
  // line.
  if (extendStart) clip_line_to_rect(end, start, rect);
  if (extendEnd) clip_line_to_rect(start, end, rect);
}

bool LineObject::HitTest(float x, float y, bool) const {
  const float tolerance = LineWidth + 2;
  const PointF p{x, y};
  PointF start, end;
  Ends(start, end);
  if (LineKind == kVerticalLine) return std::fabs(x - start.X) < tolerance;
  if (OpenStart && OpenEnd) return distance_to_line(p, start, end) < tolerance;
  // The ray begins at its first point and runs on through the second, so an open start means a ray
  // from the end.
  if (OpenStart) return hit_ray(p, end, start, tolerance);
  if (OpenEnd) return hit_ray(p, start, end, tolerance);
  return hit_segment(p, start, end, tolerance);
}

void LineObject::Draw(FigurePainter& painter, const RectF& paneRect, bool,
                      const DataProviderPtr&, int, int) {
  ApplyLineValue();
  PointF start, end;
  ExtendedEnds(paneRect, start, end);
  if (!finite_point(start) || !finite_point(end)) return;
  const FigurePen pen = Pen();
  painter.DrawLine(pen, start, end);
  // The tip is the last argument. The ends are already extended here, so a head sits at the pane's
  // edge when its side is open.
  if (StartArrow) draw_open_arrow_head(painter, pen, end, start);
  if (EndArrow) draw_open_arrow_head(painter, pen, start, end);

  if (LineKind != kHorizontalLine || !ShowValue || !GetFont()) return;
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", ValuePoints[0].Y);
  const SizeF size = painter.MeasureText(text, GetFont());
  // The text ends 5 scaled pixels before the right edge, with its bottom one line width above the
  // line: at y 50, width 1 and a 12 pixel high text, its top is at 37.
  const PointF origin{paneRect.GetRight() - size.Width - painter.ScaleX(5),
                      start.Y - LineWidth - size.Height};
  painter.DrawText(text, origin, (LineColor & 0x00FFFFFF) | 0x80000000, GetFont());
}

std::unique_ptr<DrawingObjectBase> LineObject::Clone() const {
  return std::make_unique<LineObject>(*this);
}

// An object of another class leaves this one unchanged. A new field has to be added here by hand,
// whereas Clone picks it up through the copy constructor.
void LineObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* line = dynamic_cast<const LineObject*>(&other);
  if (!line) return;
  CopyBaseFrom(*line);
  LineKind = line->LineKind;
  LineValue = line->LineValue;
  OpenStart = line->OpenStart;
  OpenEnd = line->OpenEnd;
  StartArrow = line->StartArrow;
  EndArrow = line->EndArrow;
  ShowValue = line->ShowValue;
}
