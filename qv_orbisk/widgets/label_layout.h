// How a row of labels is laid out in a rectangle, and what the change labels
// say: the rules of the label container without any drawing, so that they
// are tested with plain sizes.
#pragma once

#include <string>
#include <vector>

#include "qv_orbisk/widgets/cell_paint.h"

namespace widget {

// The modes of a label row.
enum LabelMode : int {
  kLabelsLeft = 0,     // from the left edge, 3 pixels apart
  kLabelsRight = 1,    // flush with the right edge, 3 pixels apart
  kLabelsSpread = 2,   // equal room before, between and after the labels
  kLabelsJustify = 3,  // first at the left, gaps widened up to 80 pixels
};

inline constexpr int kLabelGap = 3;
inline constexpr int kMaxJustifiedGap = 80;

struct LabelExtent {
  int width = 0;
  int height = 0;
};

// A row's rectangle by its edges; right and bottom lie outside it.
using LabelBox = CellRect;

struct LabelRowLayout {
  // The top-left corner of each drawn label, in order.
  std::vector<CellPoint> origins;
  int drawn() const { return static_cast<int>(origins.size()); }
  // The width the drawn labels use (the leading offset of modes 1 and 2
  // counted, the last gap not) and the height of the tallest label.
  int width = 0;
  int height = 0;
};

// The offset of the first label and the gap after each.
struct LabelSpacing {
  int offset = 0;
  int gap = kLabelGap;
};
LabelSpacing label_spacing(int mode, int count, int total_width, int room);

// Lays out labels of the measured sizes in `box`. A label is drawn only when
// its bottom-right corner lies inside the box (right and bottom edges
// excluded); the first one that does not fit ends the row.
LabelRowLayout lay_out_label_row(const std::vector<LabelExtent>& sizes, const LabelBox& box,
                                 int mode);
// The same into a reused result, for layouts on every paint.
void lay_out_label_row(const std::vector<LabelExtent>& sizes, const LabelBox& box, int mode,
                       LabelRowLayout& out);

// The signed text of a change: "-" for zero, else "+1,234.5" / "-0.50"; a
// negative precision gives up to three decimals without trailing zeros.
std::string change_text(double value, int precision);
// The same with "%" after a non-zero value.
std::string percent_change_text(double value, int precision);
// The theme colour index of a change: price up (5) above zero, price down
// (6) below it, the text colour (1) at exactly zero. The test is exact, so
// a change too small to show still takes its direction's colour.
int change_color_index(double value);

}  // namespace widget
