/*
 * Works out where the labels of a row go and how changes are worded and coloured. The row layout
 * first adds up the widths and finds the tallest label, has label_spacing turn the mode into a
 * first offset and a gap, then walks from left to right until a label does not fit.
 */
#include "qv_orbisk/widgets/label_layout.h"

#include <algorithm>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/theme_color_table.h"

namespace widget {

LabelSpacing label_spacing(int mode, int count, int total_width, int room) {
  // One gap fewer than labels: two labels of 50 need 100 + 6 - 3 = 103.
  const int needed = total_width + kLabelGap * count - kLabelGap;
  LabelSpacing spacing;
  switch (mode) {
    case kLabelsLeft:
      break;
    case kLabelsRight:
      spacing.offset = std::max(0, room - needed);
      break;
    case kLabelsSpread:
      // When the labels do not fit, offset 0 and the standard gap remain, as in the left mode.
      if (needed < room) {
        spacing.gap = (room - total_width) / (count + 1);
        spacing.offset = spacing.gap;
      }
      break;
    default:
      // Serves the justify mode and any unknown one. A single label has no gap to widen, and the
      // count test also keeps the division from being by zero.
      if (count > 1 && needed < room)
        spacing.gap =
            std::clamp((room - total_width - kLabelGap) / (count - 1), kLabelGap, kMaxJustifiedGap);
      break;
  }
  return spacing;
}

void lay_out_label_row(const std::vector<LabelExtent>& sizes, const LabelBox& box, int mode,
                       LabelRowLayout& out) {
  out.origins.clear();
  out.width = 0;
  out.height = 0;
  if (sizes.empty()) return;
  int total = 0;
  for (const LabelExtent& size : sizes) {
    // Width and height take in all labels, including those that turn out not to be drawn.
    total += size.width;
    out.height = std::max(out.height, size.height);
  }
  const LabelSpacing spacing =
      label_spacing(mode, static_cast<int>(sizes.size()), total, box.Width());
  int x = spacing.offset;
  for (const LabelExtent& size : sizes) {
    const int left = box.left + x;
    const int top = box.top + std::max(0, (out.height - size.height) / 2);
    const int corner_x = left + size.width;
    const int corner_y = top + size.height;
    const bool inside = corner_x >= box.left && corner_x < box.right && corner_y >= box.top &&
                        corner_y < box.bottom;
    if (!inside) break;
    out.origins.push_back({left, top});
    x += size.width + spacing.gap;
  }
  // After the last drawn label x has moved one gap too far. With nothing drawn, x is still the
  // offset, which in the spread mode can equal the gap, and the width is 0.
  out.width = x > spacing.gap ? x - spacing.gap : 0;
}

LabelRowLayout lay_out_label_row(const std::vector<LabelExtent>& sizes, const LabelBox& box,
                                 int mode) {
  LabelRowLayout layout;
  lay_out_label_row(sizes, box, mode, layout);
  return layout;
}

std::string change_text(double value, int precision) {
  if (is_zero(value)) return "-";
  return format_signed_number(value, precision);
}

std::string percent_change_text(double value, int precision) {
  if (is_zero(value)) return "-";
  return format_signed_number(value, precision) + "%";
}

int change_color_index(double value) {
  if (value > 0) return kThemeColorPriceUp;
  if (value < 0) return kThemeColorPriceDown;
  return kThemeColorText;
}

}  // namespace widget
