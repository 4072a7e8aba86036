#pragma once

#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>

namespace kit {
class Canvas;
}

// The small up or down mark next to a price: made for one drawing from a
// rectangle (left, top, right, bottom in device pixels) and a kind; the
// colour follows from the kind through the theme's price colours, taken when
// the mark is made.
class ChangeArrow {
 public:
  enum Kind {
    kFilledArrowUp = 1,
    kOutlinedArrowUp = 2,
    kFilledArrowDown = 3,
    kOutlinedArrowDown = 4,
    kTriangleUp = 5,
    kTriangleDown = 6,
  };

  ChangeArrow(const wxRect& rect, int kind);
  ChangeArrow(const wxRect& rect, int kind, std::uint32_t color);

  // Whether a mark of the kind draws anything (an unknown kind draws nothing).
  static bool Draws(int kind) { return kind >= kFilledArrowUp && kind <= kTriangleDown; }
  // The corners of the shape in drawing order; empty for a kind that draws nothing.
  std::vector<wxPoint> Points() const;
  void Draw(kit::Canvas& canvas) const;

  int GetWidth() const { return right_ - left_; }
  int GetHeight() const { return bottom_ - top_; }
  std::uint32_t GetColor() const { return color_; }

 private:
  std::uint32_t color_;
  int left_, top_, right_, bottom_;
  int kind_;
};
