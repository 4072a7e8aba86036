/*
 * Draws and hit-tests two trend lines held as four data points, 0 and 1 for the first line, 2 and
 * 3 for the second. Drawing and hit testing both start with ComputeLines, which turns the points
 * into screen starts and ends kept in two parallel, mutable lists. Those lists hold the lines
 * without their extension, which each caller applies itself from the two switches. Since the
 * geometry is derived anew each time, moving a point or flipping a switch only has to store the
 * new value.
 */
#include "qv_orbisk/chart/drawing/sym_triangle_object.h"

#include <algorithm>
#include <cmath>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/shape_objects.h"

namespace {

constexpr const char* kExtendStart = "Extend Start";
constexpr const char* kExtendEnd = "Extend End";

bool finite_point(const PointF& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// The constant is never read; its initialiser is there for the side effect of registering the type
// and its factory.
[[maybe_unused]] const int kSymTriangleRegistered = register_drawing_object_type(
    "SymmetricalTriangle", [] { return std::make_shared<SymTriangleObject>(0); },
    "Symmetrical Triangle");

}  // namespace

SymTriangleObject::SymTriangleObject(int) : DrawingObjectBase(4) {
  LineColor = 0xFF0000FF;
  LineWidth = 1;
}

void SymTriangleObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  // The names exchanged here differ from the property names used in SetProperty, so the two sets
  // can't be swapped for each other.
  exchange_flag(px, "OpenStart", OpenStart, false);
  exchange_flag(px, "OpenEnd", OpenEnd, false);
}

void SymTriangleObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kExtendStart) {
    OpenStart = property_as_int(value) != 0;
  } else if (name == kExtendEnd) {
    // Despite its name this switch belongs to the second line: Extended reads it for index 1, and
    // it prolongs that line's start, not its end.
    OpenEnd = property_as_int(value) != 0;
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue SymTriangleObject::GetProperty(const std::string& name) const {
  if (name == kExtendStart) return OpenStart;
  if (name == kExtendEnd) return OpenEnd;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> SymTriangleObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kExtendStart, OpenStart, BoolKind});
  items.push_back({kExtendEnd, OpenEnd, BoolKind});
  return items;
}

bool SymTriangleObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  SetValuePoint(index, ScreenToData(x, y));
  return true;
}

void SymTriangleObject::ComputeLines() const {
  const PointF q0 = DataToScreen(ValuePoints[0]);
  const PointF q1 = DataToScreen(ValuePoints[1]);
  if (is_invalid_screen_point(q0) || is_invalid_screen_point(q1) || same_screen_point(q0, q1)) {
    return;
  }
  // The first line alone is stored before the second is looked at, so each later return leaves
  // this result and drops a second line from an earlier call.
  StartPoints = {q0};
  EndPoints = {q1};
  if (ValuePoints[2] == kUnsetValuePoint || ValuePoints[3] == kUnsetValuePoint ||
      ValuePoints[2] == ValuePoints[3]) {
    return;
  }
  const PointF q2 = DataToScreen(ValuePoints[2]);
  const PointF q3 = DataToScreen(ValuePoints[3]);
  // A vertical line divides by zero here, and the infinity or NaN carries through to the apex,
  // where the finite test catches it.
  const double s1 = (double(q1.Y) - q0.Y) / (double(q1.X) - q0.X);
  const double s2 = (double(q3.Y) - q2.Y) / (double(q3.X) - q2.X);
  const double k1 = q0.Y - q0.X * s1;
  // Equates the two line equations, k1 being the first line's height at x 0. With (0,100)-(50,150)
  // and (10,300)-(60,250) the slopes are 1 and -1, k1 is 100, and the apex is (310 - 100) / 2 =
  // 105, at height 205.
  const double apexX = (q2.Y - q2.X * s2 - k1) / (s1 - s2);
  const double apexY = apexX * s1 + k1;
  // Parallel or vertical lines meet nowhere on the pane: no finite apex
  // leaves the first line alone, as lines that meet on the left do.
  if (!std::isfinite(apexX) || !std::isfinite(apexY)) return;
  if (std::max(q1.X, q3.X) > apexX) return;
  const float left = std::min(q0.X, q2.X);
  const PointF apex{static_cast<float>(apexX), static_cast<float>(apexY)};
  // Each line is carried along its own slope to the shared left edge; in the example the second
  // starts at (0,310).
  StartPoints = {{left, static_cast<float>((left - q0.X) * s1 + q0.Y)},
                 {left, static_cast<float>((left - q2.X) * s2 + q2.Y)}};
  EndPoints = {apex, apex};
}

void SymTriangleObject::DrawnLine(std::size_t index, const RectF& rect, PointF& start,
                                  PointF& end) const {
  start = StartPoints[index];
  end = EndPoints[index];
  // Away from the apex, beyond the start.
  if (Extended(index)) clip_line_to_rect(end, start, rect);
}

bool SymTriangleObject::HitTest(float x, float y, bool) const {
  ComputeLines();
  const float tolerance = LineWidth + 2;
  for (std::size_t i = 0; i < StartPoints.size(); ++i) {
    // The ray takes the end first and runs through the start, matching the direction in which
    // DrawnLine prolongs the line.
    const bool hit = Extended(i) ? hit_ray({x, y}, EndPoints[i], StartPoints[i], tolerance)
                                 : hit_segment({x, y}, StartPoints[i], EndPoints[i], tolerance);
    if (hit) return true;
  }
  return false;
}

void SymTriangleObject::Draw(FigurePainter& painter, const RectF& paneRect, bool,
                             const DataProviderPtr&, int, int) {
  ComputeLines();
  const FigurePen pen = Pen();
  for (std::size_t i = 0; i < StartPoints.size(); ++i) {
    PointF start, end;
    DrawnLine(i, paneRect, start, end);
    if (finite_point(start) && finite_point(end)) painter.DrawLine(pen, start, end);
  }
}

std::unique_ptr<DrawingObjectBase> SymTriangleObject::Clone() const {
  return std::make_unique<SymTriangleObject>(*this);
}

void SymTriangleObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* triangle = dynamic_cast<const SymTriangleObject*>(&other);
  // An object of another type leaves this one unchanged.
  if (!triangle) return;
  CopyBaseFrom(*triangle);
  OpenStart = triangle->OpenStart;
  OpenEnd = triangle->OpenEnd;
  StartPoints = triangle->StartPoints;
  EndPoints = triangle->EndPoints;
}
