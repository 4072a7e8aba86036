/*
 * Turns a rectangle and a kind into a small up or down mark. The constructor fixes the edges and
 * the colour, Points works out the corners from them, and Draw paints those corners either as a
 * line or as a filled shape. Kinds outside the known range still get a colour but have no corners,
 * so nothing is painted.
 */
#include "qv_orbisk/common/ui/change_arrow.h"

#include "kit/wx/canvas.h"
#include "qv_orbisk/common/ui/theme_colors.h"

namespace {

int ThemeEntryOf(int kind) {
  switch (kind) {
    case ChangeArrow::kFilledArrowUp:
    case ChangeArrow::kOutlinedArrowUp:
    case ChangeArrow::kTriangleUp:
      return kThemeColorPriceUp;
    case ChangeArrow::kFilledArrowDown:
    case ChangeArrow::kOutlinedArrowDown:
    case ChangeArrow::kTriangleDown:
      return kThemeColorPriceDown;
    default:
      return kThemeColorPriceNoChange;
  }
}

}  // namespace

ChangeArrow::ChangeArrow(const wxRect& rect, int kind)
    : ChangeArrow(rect, kind, get_theme_color(ThemeEntryOf(kind))) {}

ChangeArrow::ChangeArrow(const wxRect& rect, int kind, std::uint32_t color)
    : color_(color),
      left_(rect.GetLeft()),
      top_(rect.GetTop()),
      right_(rect.GetLeft() + rect.GetWidth()),
      bottom_(rect.GetTop() + rect.GetHeight()),
      kind_(kind) {}

std::vector<wxPoint> ChangeArrow::Points() const {
  const int L = left_, T = top_, R = right_, B = bottom_;
  const int W = R - L, H = B - T;
  const int M = (L + R) / 2;
  if (kind_ >= kFilledArrowUp && kind_ <= kOutlinedArrowDown) {
    const int e = static_cast<int>(W * 0.4);
    // The neck lies half the width below the top, whatever the height. In a 10 by 10 box at the
    // origin, e is 4 and Y is 5, so the shaft runs from x = 4 to 6.
    const int Y = static_cast<int>(W * 0.5 + T + 0.4);
    const bool up = kind_ <= kOutlinedArrowUp;
    const int tip = up ? T : B, shaftEnd = up ? B : T;
    // The first corner is repeated at the end because an outlined arrow is drawn as a polyline,
    // which does not close itself.
    return {{L, Y},     {M, tip}, {R, Y}, {R - e, Y}, {R - e, shaftEnd}, {L + e, shaftEnd},
            {L + e, Y}, {L, Y}};
  }
  if (kind_ == kTriangleUp || kind_ == kTriangleDown) {
    const int d = static_cast<int>(H * 0.2);
    const int k = static_cast<int>(W * 0.1);
    const int base = kind_ == kTriangleUp ? B - d : T + d;
    const int tip = kind_ == kTriangleUp ? T + d : B - d;
    return {{L + k, base}, {M, tip}, {R - k, base}, {L + k, base}};
  }
  return {};
}

void ChangeArrow::Draw(kit::Canvas& canvas) const {
  const std::vector<wxPoint> points = Points();
  if (points.empty()) return;
  const wxColour colour = colorref_to_colour(color_);
  if (kind_ == kOutlinedArrowUp || kind_ == kOutlinedArrowDown) {
    canvas.SetPen(colour);
    canvas.SetNoBrush();
    canvas.Polyline(points);
  } else {
    canvas.SetPen(colour);
    canvas.SetBrush(colour);
    canvas.Polygon(points, kit::Canvas::Fill::Winding);
  }
}
