/*
 * Draws and hit-tests arrows hung from one value point and boxes or ellipses spanned by two. The
 * constants in the unnamed namespace tie a key to a factory while they are initialised, and the
 * factory's arguments fix the direction or the shape and fill. Positions are kept as value points
 * and turned into screen points on each draw and hit test, so a change of scale needs no update
 * here. While a point has no finite screen position, the figure neither draws nor takes a hit.
 */
#include "qv_orbisk/chart/drawing/marker_objects.h"

#include <algorithm>
#include <cmath>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/shape_objects.h"

namespace {

constexpr const char* kArrowColor = "Arrow Color";
constexpr const char* kArrowSize = "Arrow Size";
constexpr const char* kSolid = "Solid";
// The rectangles' hit tolerance, whatever the pen.
constexpr float kBoxReach = 2;

// NaN and infinity both fail, so callers stop before doing arithmetic on such a point.
bool valid(const PointF& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// Left and top edges are in, right and bottom are out. A box whose right lies at or before its
// left contains nothing, which the hollow band in RectangleObject::HitTest relies on for thin
// shapes.
bool in_box(float x, float y, float left, float top, float right, float bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

// The offset of a point of the up arrow from its tip, as it lies on an arrow
// of the direction: down mirrors it, left and right turn it about the tip.
PointF oriented(int direction, PointF tip, float dx, float dy) {
  // With the tip at (100, 200), the offset (-8, 8) of the head's left corner gives (92, 208) up,
  // (92, 192) down, (108, 208) left and (92, 192) right.
  switch (direction) {
    case ArrowObject::kDown:
      return {tip.X + dx, tip.Y - dy};
    case ArrowObject::kLeft:
      return {tip.X + dy, tip.Y - dx};
    case ArrowObject::kRight:
      return {tip.X - dy, tip.Y + dx};
    default:
      return {tip.X + dx, tip.Y + dy};
  }
}

DrawingObjectPtr make_arrow(int direction) { return std::make_shared<ArrowObject>(direction); }
DrawingObjectPtr make_box(int shape, bool solid) {
  return std::make_shared<RectangleObject>(shape, solid);
}

// The arrows have no display name: their instance names are their keys.
[[maybe_unused]] const int kUpRegistered =
    register_drawing_object_type("UpArrow", [] { return make_arrow(ArrowObject::kUp); }, "");
// These variables are not read anywhere: initialising them is what performs the registration.
[[maybe_unused]] const int kDownRegistered =
    register_drawing_object_type("DownArrow", [] { return make_arrow(ArrowObject::kDown); }, "");
[[maybe_unused]] const int kLeftRegistered =
    register_drawing_object_type("LeftArrow", [] { return make_arrow(ArrowObject::kLeft); }, "");
[[maybe_unused]] const int kRightRegistered = register_drawing_object_type(
    "RightArrow", [] { return make_arrow(ArrowObject::kRight); }, "");
[[maybe_unused]] const int kEmptyRectangleRegistered = register_drawing_object_type(
    "EmptyRectangle", [] { return make_box(RectangleObject::kRectangle, false); },
    "Empty Rectangle");
[[maybe_unused]] const int kSolidRectangleRegistered = register_drawing_object_type(
    "SolidRectangle", [] { return make_box(RectangleObject::kRectangle, true); },
    "Solid Rectangle");
// Circles and ovals are one figure: the ellipse in the spanned rectangle.
[[maybe_unused]] const int kEmptyCircleRegistered = register_drawing_object_type(
    "EmptyCircle", [] { return make_box(RectangleObject::kEllipse, false); }, "Empty Circle");
// The oval keys build the same object as the circle keys and share their display name; just the
// key tells them apart.
[[maybe_unused]] const int kEmptyOvalRegistered = register_drawing_object_type(
    "EmptyOval", [] { return make_box(RectangleObject::kEllipse, false); }, "Empty Circle");
[[maybe_unused]] const int kSolidCircleRegistered = register_drawing_object_type(
    "SolidCircle", [] { return make_box(RectangleObject::kEllipse, true); }, "Solid Circle");
[[maybe_unused]] const int kSolidOvalRegistered = register_drawing_object_type(
    "SolidOval", [] { return make_box(RectangleObject::kEllipse, true); }, "Solid Circle");

}  // namespace

// ---- Arrow

ArrowObject::ArrowObject(int direction) : DrawingObjectBase(1), Direction(direction) {
  // Set, not unset: adding the arrow keeps its direction's colour.
  LineColor = direction == kUp     ? 0xFF008000
              : direction == kDown ? 0xFFFF0000
                                   : 0xFF191970;
  ColorUnset = false;
}

// The direction is not exchanged: it comes from the constructor, so the registered key decides it.
void ArrowObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  // The size travels as text, so the field is reassigned on loading and a save leaves it alone.
  std::string size = stream_to_cstring(ArrowSize);
  px.Exchange("ArrowSize", size, "1");
  // Kept to what the pen width takes: not finite or negative is 0.
  if (px.IsLoading()) ArrowSize = text_to_width(size);
}

void ArrowObject::SetProperty(const std::string& name, const PropertyValue& value) {
  // The arrow's colour is the base's line colour under a second name; both names read and write
  // one field, so they cannot drift apart.
  if (name == kArrowColor) {
    DrawingObjectBase::SetProperty(kLineColorProperty, value);
  } else if (name == kArrowSize) {
    ArrowSize = property_as_float(value);
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue ArrowObject::GetProperty(const std::string& name) const {
  if (name == kArrowColor) return LineColor;
  if (name == kArrowSize) return ArrowSize;
  return DrawingObjectBase::GetProperty(name);
}

// Replaces the base's list instead of extending it: line width and style are not offered for an
// arrow, though SetProperty still passes their names on to the base.
std::vector<PropertyItem> ArrowObject::GetProperties() const {
  return {{kArrowColor, LineColor, ColorKind}, {kArrowSize, ArrowSize, FloatKind}};
}

bool ArrowObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  SetValuePoint(index, ScreenToData(x, y));
  return true;
}

std::vector<PointF> ArrowObject::Polygon() const {
  const PointF tip = DataToScreen(ValuePoints[0]);
  if (!valid(tip)) return {};
  // Size 1 gives a box of 16, a head 16 wide and 8 high, and a shaft reaching 1.6 to either side
  // of the middle line.
  const float s = BoxSide(), half = s / 2, shaft = 0.1f * s;
  // Offsets of the up arrow from its tip, with y growing downwards. The first point is repeated at
  // the end to close the outline.
  const PointF up[] = {{-half, half},  {0, 0},      {half, half},   {shaft, half},
                       {shaft, s},     {-shaft, s}, {-shaft, half}, {-half, half}};
  std::vector<PointF> polygon;
  polygon.reserve(std::size(up));
  for (const PointF& p : up) polygon.push_back(oriented(Direction, tip, p.X, p.Y));
  return polygon;
}

bool ArrowObject::HitBox(RectF& box) const {
  const PointF tip = DataToScreen(ValuePoints[0]);
  if (!valid(tip)) return false;
  const float s = BoxSide();
  // The box of the up arrow, below its tip, mirrored or turned likewise.
  const PointF a = oriented(Direction, tip, -s / 2, 0);
  // The two points are opposite corners, and turning can swap which is the lesser, hence the
  // minimum below. A down arrow of size 1 at (100, 200) gives (92, 200) and (108, 184), so the box
  // starts at (92, 184).
  const PointF b = oriented(Direction, tip, s / 2, s);
  box = {std::min(a.X, b.X), std::min(a.Y, b.Y), s, s};
  return true;
}

// The whole square counts, including the empty areas beside the shaft. HitBox must come first, as
// it fills the box that the second test reads.
bool ArrowObject::HitTest(float x, float y, bool) const {
  RectF box;
  return HitBox(box) && in_box(x, y, box.X, box.Y, box.GetRight(), box.GetBottom());
}

void ArrowObject::Draw(FigurePainter& painter, const RectF&, bool, const DataProviderPtr&, int,
                       int) {
  const std::vector<PointF> polygon = Polygon();
  // Filled without a pen, so line width and style have no effect on an arrow.
  if (!polygon.empty()) painter.FillPolygon(LineColor, polygon);
}

std::unique_ptr<DrawingObjectBase> ArrowObject::Clone() const {
  return std::make_unique<ArrowObject>(*this);
}

// An object of another type leaves this one unchanged. The direction is copied too, so an up arrow
// can become a down arrow.
void ArrowObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* arrow = dynamic_cast<const ArrowObject*>(&other);
  if (!arrow) return;
  CopyBaseFrom(*arrow);
  Direction = arrow->Direction;
  ArrowSize = arrow->ArrowSize;
}

// ---- Rectangle and ellipse

RectangleObject::RectangleObject(int shape, bool solid)
    : DrawingObjectBase(2), Shape(shape), Solid(solid ? 1 : 0) {
  LineColor = 0xFF0000FF;
  LineWidth = 1;
}

void RectangleObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  // The shape is left out, as the registered key sets it through the constructor.
  exchange_flag(px, "Solid", Solid, true);
}

void RectangleObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kSolid) {
    // Any nonzero number is stored as 1.
    Solid = property_as_int(value) != 0;
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue RectangleObject::GetProperty(const std::string& name) const {
  if (name == kSolid) return Solid;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> RectangleObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kSolid, Solid, BoolKind});
  return items;
}

bool RectangleObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  PlacePoint(index, x, y);
  return true;
}

bool RectangleObject::Bounds(RectF& rect) const {
  const PointF a = DataToScreen(ValuePoints[0]);
  const PointF b = DataToScreen(ValuePoints[1]);
  if (!valid(a) || !valid(b)) return false;
  // The corners may come in any order: (200, 150) and (100, 100) give a rectangle at (100, 100),
  // 100 wide and 50 high.
  rect = {std::min(a.X, b.X), std::min(a.Y, b.Y), std::fabs(a.X - b.X), std::fabs(a.Y - b.Y)};
  return true;
}

bool RectangleObject::HitTest(float x, float y, bool selected) const {
  RectF r;
  if (!Bounds(r)) return false;
  const float d = kBoxReach;
  const bool outer = in_box(x, y, r.X - d, r.Y - d, r.GetRight() + d, r.GetBottom() + d);
  // For a side of 4 px or less the inner box is empty, so the band covers the whole outer box and
  // a tiny hollow shape can still be picked.
  const bool inner = in_box(x, y, r.X + d, r.Y + d, r.GetRight() - d, r.GetBottom() - d);
  // This holds for ellipses as well: a solid one is hit in the corners of its box, outside the
  // curve.
  if (Solid) return outer;
  const bool band = outer && !inner;
  if (Shape == kRectangle) return band;
  // A selected ellipse also shows its box, so the band around that frame takes hits too.
  return hit_ellipse({x, y}, r, d) || (selected && band);
}

void RectangleObject::Draw(FigurePainter& painter, const RectF&, bool selected,
                           const DataProviderPtr&, int, int) {
  RectF r;
  if (!Bounds(r)) return;
  FigurePen pen = Pen();
  if (Shape == kRectangle) {
    // The fill goes first, or it would cover the inner half of the outline.
    if (Solid) painter.FillRect(shape_fill_color(LineColor), r);
    painter.DrawRect(pen, r);
    return;
  }
  if (Solid) painter.FillEllipse(shape_fill_color(LineColor), r);
  painter.DrawEllipse(pen, r);
  if (selected) {
    // The pen is a local copy, changed after the ellipse is drawn, so just the selection frame
    // takes this style and the object's own is kept.
    pen.DashStyle = 2;
    painter.DrawRect(pen, r);
  }
}

std::unique_ptr<DrawingObjectBase> RectangleObject::Clone() const {
  return std::make_unique<RectangleObject>(*this);
}

// Does nothing for another type. Shape and fill are both taken over, so a rectangle can turn into
// an ellipse.
void RectangleObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* box = dynamic_cast<const RectangleObject*>(&other);
  if (!box) return;
  CopyBaseFrom(*box);
  Shape = box->Shape;
  Solid = box->Solid;
}
