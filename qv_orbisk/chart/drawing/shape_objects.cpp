/*
 * Implements the arc, triangle and ellipse drawing tools and registers them under their saved type
 * names. The shapes keep their points in data coordinates and work out the screen geometry anew
 * for each hit test and each draw, so nothing has to be refreshed when the pane scrolls or scales.
 * Drawing stops early when a point has no finite screen position. The empty and solid variants of
 * a triangle or an ellipse share one class and differ in a flag that is saved, edited and copied
 * with the figure.
 */
#include "qv_orbisk/chart/drawing/shape_objects.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"

namespace {

constexpr const char* kSolid = "Solid";
constexpr const char* kRatio = "Ratio";
// The shapes' hit tolerance, whatever the pen.
constexpr float kShapeReach = 2;
constexpr std::uint32_t kShapeColor = 0xFF0000FF;

// False for NaN and infinite coordinates, which would otherwise spread through the sizes and
// angles computed from them.
bool valid(const PointF& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// Twice the triangle's area, from the cross product of two edges. The absolute value makes the
// order of the corners irrelevant, and working in double keeps float rounding out of the products.
// For (0,0), (4,0), (0,3) it gives 12.
double doubled_area(const PointF& a, const PointF& b, const PointF& c) {
  return std::fabs((double(b.X) - a.X) * (double(c.Y) - a.Y) -
                   (double(c.X) - a.X) * (double(b.Y) - a.Y));
}

// The constants exist for their initialisers, which register the types during static
// initialisation. The first string is the type's key and the last its display text; each factory
// call makes a new object.
[[maybe_unused]] const int kArcRegistered =
    register_drawing_object_type("Arc", [] { return std::make_shared<ArcObject>(); }, "Arc");
[[maybe_unused]] const int kEmptyTriangleRegistered = register_drawing_object_type(
    "EmptyTriangle", [] { return std::make_shared<TriangleObject>(false); }, "Empty Triangle");
[[maybe_unused]] const int kSolidTriangleRegistered = register_drawing_object_type(
    "SolidTriangle", [] { return std::make_shared<TriangleObject>(true); }, "Solid Triangle");
[[maybe_unused]] const int kEmptyEllipseRegistered = register_drawing_object_type(
    "EmptyEllipse", [] { return std::make_shared<EllipseObject>(false); }, "Empty Ellipse");
[[maybe_unused]] const int kSolidEllipseRegistered = register_drawing_object_type(
    "SolidEllipse", [] { return std::make_shared<EllipseObject>(true); }, "Solid Ellipse");

// Read and edited ratios below the smallest (0, negative, not a number)
// become the smallest.
float sane_ratio(float ratio) {
  // Written as a "greater than" test because a comparison with NaN is false, which sends NaN to
  // the smallest ratio as well.
  return ratio > EllipseObject::kMinRatio ? ratio : EllipseObject::kMinRatio;
}

}  // namespace

// Passes an int member through the exchange as a bool. Whatever the int held, it comes back as
// exactly 0 or 1, and def is the value used for a missing key.
void exchange_flag(kit::PropExchange& px, const char* key, int& value, bool def) {
  bool on = value != 0;
  px.Exchange(key, on, def);
  value = on ? 1 : 0;
}

// ---- Arc

ArcObject::ArcObject() : DrawingObjectBase(2) {
  LineColor = kShapeColor;
  LineWidth = 1;
}

// The point goes where the mouse is, without snapping to bars, so the provider is not needed.
bool ArcObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  PlacePoint(index, x, y);
  return true;
}

// Finds the full ellipse of which the arc is one half, and the angle at which that half starts.
// With the first point at (10, 100) and the second at (50, 60), the ellipse is 40 wide and 80 high
// from (10, 60), its centre at height 100, and the upper half is drawn. With the heights swapped
// it starts at y = 20 with its centre at 60, and the lower half is drawn. The outputs are left
// alone when it returns false.
bool ArcObject::ArcEllipse(RectF& ellipse, float& startDegrees) const {
  const PointF p1 = DataToScreen(ValuePoints[0]);
  const PointF p2 = DataToScreen(ValuePoints[1]);
  if (!valid(p1) || !valid(p2)) return false;
  const float left = std::min(p1.X, p2.X), width = std::fabs(p1.X - p2.X);
  const float top = std::min(p1.Y, p2.Y), height = std::fabs(p1.Y - p2.Y);
  // The chord lies at the first point's height, the apex at the second's.
  if (p1.Y > p2.Y) {
    ellipse = {left, top, width, 2 * height};
    startDegrees = 180;
  } else {
    ellipse = {left, top - height, width, 2 * height};
    startDegrees = 0;
  }
  return true;
}

bool ArcObject::HitTest(float x, float y, bool selected) const {
  RectF ellipse;
  float start = 0;
  if (!ArcEllipse(ellipse, start)) return false;
  const PointF p1 = DataToScreen(ValuePoints[0]);
  const PointF p2 = DataToScreen(ValuePoints[1]);
  const float left = std::min(p1.X, p2.X), width = std::fabs(p1.X - p2.X);
  const float top = std::min(p1.Y, p2.Y), height = std::fabs(p1.Y - p2.Y);
  // The box of the drawn half leaves out the other half of the ellipse.
  if (!(x >= left - kShapeReach && x < left + width + kShapeReach && y >= top - kShapeReach &&
        y < top + height + kShapeReach)) {
    return false;
  }
  if (hit_ellipse({x, y}, ellipse, kShapeReach)) return true;
  // The line between the two points is drawn only while selected, so it can be hit only then. It
  // is the diagonal of the arc's box, not its chord.
  return selected && hit_segment({x, y}, p1, p2, kShapeReach);
}

void ArcObject::Draw(FigurePainter& painter, const RectF&, bool selected, const DataProviderPtr&,
                     int, int) {
  RectF ellipse;
  float start = 0;
  if (!ArcEllipse(ellipse, start)) return;
  FigurePen pen = Pen();
  // The sweep is 180 degrees in both cases; the start angle alone picks the half.
  painter.DrawArc(pen, ellipse, start, 180);
  if (selected) {
    // Changed after the arc is drawn, so the arc keeps the figure's own line style.
    pen.DashStyle = 3;
    painter.DrawLine(pen, DataToScreen(ValuePoints[0]), DataToScreen(ValuePoints[1]));
  }
}

std::unique_ptr<DrawingObjectBase> ArcObject::Clone() const {
  return std::make_unique<ArcObject>(*this);
}

void ArcObject::CopyFrom(const DrawingObjectBase& other) {
  // A figure of another type leaves this one unchanged. The arc has no fields beyond those of the
  // base.
  if (const auto* arc = dynamic_cast<const ArcObject*>(&other)) CopyBaseFrom(*arc);
}

// ---- Triangle

TriangleObject::TriangleObject(bool solid) : DrawingObjectBase(3), Solid(solid ? 1 : 0) {
  LineColor = kShapeColor;
  LineWidth = 1;
}

void TriangleObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  // A missing key loads as solid, whichever variant was created, so an empty triangle depends on
  // its saved "Solid" to stay empty.
  exchange_flag(px, "Solid", Solid, true);
}

void TriangleObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kSolid) {
    // Stored as 0 or 1, so any nonzero value reads back as 1.
    Solid = property_as_int(value) != 0;
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue TriangleObject::GetProperty(const std::string& name) const {
  if (name == kSolid) return Solid;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> TriangleObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kSolid, Solid, BoolKind});
  return items;
}

bool TriangleObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  PlacePoint(index, x, y);
  return true;
}

// All corners or none: one point without a screen position empties the list, which the callers
// detect by its size.
std::vector<PointF> TriangleObject::Corners() const {
  std::vector<PointF> corners;
  for (const ValuePoint& point : ValuePoints) {
    const PointF screen = DataToScreen(point);
    if (!valid(screen)) return {};
    corners.push_back(screen);
  }
  return corners;
}

bool TriangleObject::HitTest(float x, float y, bool) const {
  const std::vector<PointF> c = Corners();
  if (c.size() != 3) return false;
  const PointF p{x, y};
  if (Solid) {
    // Inside when the three triangles the point makes with the edges add up
    // to the whole.
    const double whole = doubled_area(c[0], c[1], c[2]);
    // For the triangle (0,0), (4,0), (0,3) the whole is 12. The point (1, 1) gives 4 + 5 + 3 = 12
    // and is inside; (4, 3) gives 12 + 12 + 12 = 36 and is outside.
    const double parts =
        doubled_area(p, c[0], c[1]) + doubled_area(p, c[1], c[2]) + doubled_area(p, c[0], c[2]);
    if (std::fabs(parts / 2 - whole / 2) < 1e-7) return true;
  }
  // An empty triangle is hit on its edges only. For a solid one this adds the 2 px reach outside
  // the edges.
  return hit_segment(p, c[0], c[1], kShapeReach) || hit_segment(p, c[1], c[2], kShapeReach) ||
         hit_segment(p, c[0], c[2], kShapeReach);
}

void TriangleObject::Draw(FigurePainter& painter, const RectF&, bool, const DataProviderPtr&,
                          int, int) {
  const std::vector<PointF> corners = Corners();
  if (corners.size() != 3) return;
  painter.DrawPolygon(Pen(), corners);
  if (Solid) painter.FillPolygon(shape_fill_color(LineColor), corners);
}

std::unique_ptr<DrawingObjectBase> TriangleObject::Clone() const {
  return std::make_unique<TriangleObject>(*this);
}

void TriangleObject::CopyFrom(const DrawingObjectBase& other) {
  // Solid and empty triangles are the same class, so copying between them also takes over the
  // fill.
  const auto* triangle = dynamic_cast<const TriangleObject*>(&other);
  if (!triangle) return;
  CopyBaseFrom(*triangle);
  Solid = triangle->Solid;
}

// ---- Ellipse

EllipseObject::EllipseObject(bool solid) : DrawingObjectBase(2), Solid(solid ? 1 : 0) {
  LineColor = kShapeColor;
  LineWidth = 1;
}

void EllipseObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  exchange_flag(px, "Solid", Solid, true);
  // The ratio travels through the exchange as text, and the member is written back only when
  // loading, so saving cannot change it.
  std::string ratio = stream_to_cstring(Ratio);
  // A saved ellipse without a ratio takes the default one.
  px.Exchange("Ratio", ratio, stream_to_cstring(kDefaultRatio));
  if (px.IsLoading()) {
    // A key that is present but empty also gives the default, while a number that is too small is
    // raised to the smallest ratio.
    Ratio = ratio.empty() ? kDefaultRatio : sane_ratio(text_to_width(ratio));
  }
}

void EllipseObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kSolid) {
    Solid = property_as_int(value) != 0;
  } else if (name == kRatio) {
    // Limited here as on loading, because Geometry divides by the ratio.
    Ratio = sane_ratio(property_as_float(value));
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue EllipseObject::GetProperty(const std::string& name) const {
  if (name == kSolid) return Solid;
  if (name == kRatio) return Ratio;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> EllipseObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kSolid, Solid, BoolKind});
  items.push_back({kRatio, Ratio, FloatKind});
  return items;
}

bool EllipseObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  PlacePoint(index, x, y);
  return true;
}

// The segment between the points is one axis of the ellipse, and the other axis is its length
// divided by the ratio. The rectangle is the unrotated box around the middle, to be turned by the
// angle. For (0, 0) and (30, 40) with a ratio of 2 the length is 50, the other axis 25, the box
// starts at (-10, 7.5) and the angle is about 53.13 degrees.
bool EllipseObject::Geometry(float& angleDegrees, RectF& rect) const {
  const PointF p1 = DataToScreen(ValuePoints[0]);
  const PointF p2 = DataToScreen(ValuePoints[1]);
  if (!valid(p1) || !valid(p2)) return false;
  const double dx = double(p1.X) - p2.X, dy = double(p1.Y) - p2.Y;
  double angle = std::atan2(std::fabs(dy), std::fabs(dx)) * 180 / std::numbers::pi;
  // Rising to the right on the screen turns the other way; a vertical axis
  // with the first point lower stays at +90.
  if (!(dy / dx > 0)) angle = -angle;
  angleDegrees = static_cast<float>(angle);
  const float length = static_cast<float>(std::hypot(dx, dy));
  const float minor = length / Ratio;
  const PointF mid{(p1.X + p2.X) / 2, (p1.Y + p2.Y) / 2};
  rect = {mid.X - length / 2, mid.Y - minor / 2, length, minor};
  return true;
}

bool EllipseObject::HitTest(float x, float y, bool) const {
  // The target is the axis between the two points, for solid and empty ellipses alike; the outline
  // and the inside do not count.
  return hit_segment({x, y}, DataToScreen(ValuePoints[0]), DataToScreen(ValuePoints[1]),
                     kShapeReach);
}

void EllipseObject::Draw(FigurePainter& painter, const RectF&, bool selected,
                         const DataProviderPtr&, int, int) {
  float angle = 0;
  RectF rect;
  if (!Geometry(angle, rect)) return;
  FigurePen pen = Pen();
  const PointF mid{rect.X + rect.Width / 2, rect.Y + rect.Height / 2};
  {
    // The rotation lasts as long as this object, so the block around it decides what is turned. It
    // stays empty for a level axis, which needs no turning.
    std::optional<FigureRotation> turn;
    if (std::fabs(angle) > 0 && std::fabs(angle) < 360) turn.emplace(painter, mid, angle);
    if (Solid) painter.FillEllipse(shape_fill_color(LineColor), rect);
    painter.DrawEllipse(pen, rect);
    // Set after the outline, so the new dash style applies to the selection box and the axis line.
    pen.DashStyle = 2;
    if (selected) painter.DrawRect(pen, rect);
  }
  // Drawn after the rotation has ended, because these end points are already true screen positions
  // and would otherwise be turned a second time.
  if (selected) painter.DrawLine(pen, DataToScreen(ValuePoints[0]), DataToScreen(ValuePoints[1]));
}

std::unique_ptr<DrawingObjectBase> EllipseObject::Clone() const {
  return std::make_unique<EllipseObject>(*this);
}

void EllipseObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* ellipse = dynamic_cast<const EllipseObject*>(&other);
  if (!ellipse) return;
  CopyBaseFrom(*ellipse);
  Solid = ellipse->Solid;
  // Needs no limiting, since the other ellipse's ratio was limited when it was loaded or edited.
  Ratio = ellipse->Ratio;
}
