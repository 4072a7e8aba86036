/*
 * Draws and hit-tests a set of curves scaled by Ratios around a two-point move. Draw and HitTest
 * first ask Ends for the screen positions, then pass them to DrawCurves and HitCurves, which loop
 * over the levels. Those loops call the virtual CurveBounds, LabelOrigin and DrawCurve, so the arc
 * reuses them and changes only the geometry and the painter call. Nothing is cached: curves are
 * worked out afresh from ValuePoints and Ratios at each call. Both types enter the drawing
 * registry through static initialisers.
 */
#include "qv_orbisk/chart/drawing/fib_circle_object.h"

#include <algorithm>
#include <cmath>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/fib_shared.h"
#include "qv_orbisk/chart/drawing/level_list.h"

namespace {

constexpr const char* kShowRatio = "Show Ratio";
constexpr const char* kRatios = "Ratios";
// The point of an ellipse at 45 degrees from its centre, in half-axes.
constexpr float kDiagonal = 0.707f;

// The int exists so that its initialiser runs the registration during static initialisation,
// before any figure is asked for by its key.
[[maybe_unused]] const int kCircleRegistered = register_drawing_object_type(
    "FiboCircle", [] { return std::make_shared<FibonacciCircleObject>(); }, "Fibonacci Circle");
[[maybe_unused]] const int kArcRegistered = register_drawing_object_type(
    "FiboArc", [] { return std::make_shared<FibonacciArcObject>(); }, "Fibonacci Arc");

}  // namespace

FibonacciCircleObject::FibonacciCircleObject()
    : DrawingObjectBase(2), Ratios(ratio_levels({0.382f, 0.618f, 1, 1.382f, 1.618f, 2})) {
  // These are base class members, so they are assigned in the body; an initialiser list cannot
  // name them.
  LineColor = kFibonacciLineColor;
  LineWidth = 1.0f;
}

void FibonacciCircleObject::DoPropExchange(kit::PropExchange& px, int mode) {
  // The base goes first because LineColor is handed to exchange_ratio_levels below. On loading it
  // must already hold the file's colour, which a level saved without one takes.
  DrawingObjectBase::DoPropExchange(px, mode);
  exchange_switch(px, "ShowRatio", ShowRatio, true);
  exchange_ratio_levels(px, "Ratio", Ratios, LineColor);
}

void FibonacciCircleObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kShowRatio) {
    ShowRatio = property_as_int(value);
  } else if (name == kRatios) {
    // The list is replaced as a whole. A value holding some other type leaves the present levels
    // untouched.
    if (const auto* levels = std::get_if<std::vector<RatioLevel>>(&value)) Ratios = *levels;
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue FibonacciCircleObject::GetProperty(const std::string& name) const {
  if (name == kShowRatio) return ShowRatio;
  if (name == kRatios) return Ratios;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> FibonacciCircleObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kShowRatio, ShowRatio, BoolKind});
  items.push_back({kRatios, Ratios, RatioListKind});
  return items;
}

bool FibonacciCircleObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  return PlacePoint(index, x, y);
}

// Both outputs are written even when the result is false, so callers must check it before using
// them.
bool FibonacciCircleObject::Ends(PointF& first, PointF& second) const {
  first = DataToScreen(ValuePoints[0]);
  second = DataToScreen(ValuePoints[1]);
  // One sum tests all four coordinates: a NaN or infinity in any of them survives the additions,
  // and opposite infinities give NaN.
  return !is_invalid_screen_point(first) && !is_invalid_screen_point(second) &&
         std::isfinite(first.X + first.Y + second.X + second.Y);
}

// For (100, 100), (200, 150) and ratio 0.382 the half-axes are 38.2 and 19.1, giving {61.8, 80.9,
// 76.4, 38.2}. A second point to the left or above makes dx or dy negative, and with it the width
// or height, hence normalized_rect.
RectF FibonacciCircleObject::CurveBounds(PointF first, PointF second, float ratio) const {
  const float dx = second.X - first.X, dy = second.Y - first.Y;
  return normalized_rect(
      {first.X - ratio * dx, first.Y - ratio * dy, 2 * ratio * dx, 2 * ratio * dy});
}

// The differences keep their signs, so the label falls in the quadrant of the second point. Ratio
// 1 with (100, 100) and (200, 150) gives (170.7, 135.35).
PointF FibonacciCircleObject::LabelOrigin(PointF first, PointF second, float ratio) const {
  return {first.X + kDiagonal * ratio * (second.X - first.X),
          first.Y + kDiagonal * ratio * (second.Y - first.Y)};
}

void FibonacciCircleObject::DrawCurve(FigurePainter& painter, const FigurePen& pen,
                                      const RectF& bounds) const {
  painter.DrawEllipse(pen, bounds);
}

FigurePen FibonacciCircleObject::DrawCurves(FigurePainter& painter, PointF first,
                                            PointF second) const {
  // The curves are always solid.
  FigurePen pen{LineColor, LineWidth, 0};
  // Only the pen's colour changes from level to level. After the loop it still holds the last one,
  // which is how the returned pen carries it to the construction lines.
  for (const RatioLevel& level : Ratios) {
    pen.Color = level_color(level.Color, LineColor);
    DrawCurve(painter, pen, CurveBounds(first, second, level.Ratio));
    // Without a font the curves are still drawn, just unlabelled.
    if (ShowRatio && GetFont()) {
      painter.DrawText(ratio_percent_text(level.Ratio), LabelOrigin(first, second, level.Ratio),
                       with_alpha(pen.Color), GetFont());
    }
  }
  return pen;
}

bool FibonacciCircleObject::HitCurves(const PointF& p, PointF first, PointF second,
                                      float tolerance) const {
  // Uses the same CurveBounds as the drawing, so hits follow the shape on screen. An empty list
  // gives false, leaving only the construction lines to hit.
  return std::any_of(Ratios.begin(), Ratios.end(), [&](const RatioLevel& level) {
    return hit_ellipse(p, CurveBounds(first, second, level.Ratio), tolerance);
  });
}

bool FibonacciCircleObject::HitTest(float x, float y, bool selected) const {
  PointF first, second;
  if (!Ends(first, second)) return false;
  // The margin grows with the line: 2 px at the default width of 1.
  const float tolerance = LineWidth + 1;
  const PointF p{x, y};
  if (HitCurves(p, first, second, tolerance)) return true;
  // The two guides are the vertical and horizontal half-axes of the ratio 1 ellipse. They count
  // only when selected, as Draw shows them only then; keep the two methods in step.
  return selected && (hit_segment(p, {first.X, second.Y}, first, tolerance) ||
                      hit_segment(p, first, {second.X, first.Y}, tolerance));
}

void FibonacciCircleObject::Draw(FigurePainter& painter, const RectF&, bool selected,
                                 const DataProviderPtr&, int, int) {
  PointF first, second;
  if (!Ends(first, second)) return;
  FigurePen pen = DrawCurves(painter, first, second);
  if (!selected) return;
  // The guides keep the width and colour of the returned pen and differ only in dash.
  pen.DashStyle = kDashDotStyle;
  painter.DrawLine(pen, {first.X, second.Y}, first);
  painter.DrawLine(pen, first, {second.X, first.Y});
}

std::unique_ptr<DrawingObjectBase> FibonacciCircleObject::Clone() const {
  return std::make_unique<FibonacciCircleObject>(*this);
}

// Does no type check of its own; each CopyFrom decides first which figures it accepts.
void FibonacciCircleObject::CopyLevelsFrom(const FibonacciCircleObject& other) {
  CopyBaseFrom(other);
  Ratios = other.Ratios;
  ShowRatio = other.ShowRatio;
}

void FibonacciCircleObject::CopyFrom(const DrawingObjectBase& other) {
  // An arc derives from the circle and so passes this cast. Any figure that fails it leaves this
  // one unchanged.
  if (const auto* circle = dynamic_cast<const FibonacciCircleObject*>(&other)) {
    CopyLevelsFrom(*circle);
  }
}

RectF FibonacciArcObject::CurveBounds(PointF first, PointF second, float ratio) const {
  // The radius is measured in screen pixels, so the curve is a true circle whatever the scales of
  // the two axes. Points (100, 100) and (200, 150) give 111.8 at ratio 1.
  const float radius = ratio * std::hypot(second.X - first.X, second.Y - first.Y);
  return normalized_rect({second.X - radius, second.Y - radius, 2 * radius, 2 * radius});
}

PointF FibonacciArcObject::LabelOrigin(PointF first, PointF second, float ratio) const {
  // The step from first to second is as long as the ratio 1 radius, so scaling it by the ratio
  // lands on the circle without kDiagonal. In the same example ratio 1 gives (300, 200).
  return {second.X + ratio * (second.X - first.X), second.Y + ratio * (second.Y - first.Y)};
}

void FibonacciArcObject::DrawCurve(FigurePainter& painter, const FigurePen& pen,
                                   const RectF& bounds) const {
  painter.DrawArc(pen, bounds, 0, 360);
}

// Selection is ignored because Draw shows the move in either state.
bool FibonacciArcObject::HitTest(float x, float y, bool) const {
  PointF first, second;
  if (!Ends(first, second)) return false;
  const float tolerance = LineWidth + 1;
  const PointF p{x, y};
  return HitCurves(p, first, second, tolerance) || hit_segment(p, first, second, tolerance);
}

void FibonacciArcObject::Draw(FigurePainter& painter, const RectF&, bool, const DataProviderPtr&,
                              int, int) {
  PointF first, second;
  if (!Ends(first, second)) return;
  // The move itself, selected or not, in the last level's colour.
  FigurePen pen = DrawCurves(painter, first, second);
  pen.DashStyle = kDashDotStyle;
  painter.DrawLine(pen, first, second);
}

std::unique_ptr<DrawingObjectBase> FibonacciArcObject::Clone() const {
  // Needs its own override: the inherited Clone would build a plain circle.
  return std::make_unique<FibonacciArcObject>(*this);
}

void FibonacciArcObject::CopyFrom(const DrawingObjectBase& other) {
  // The narrower cast turns a plain circle away, although a circle accepts an arc.
  if (const auto* arc = dynamic_cast<const FibonacciArcObject*>(&other)) CopyLevelsFrom(*arc);
}
