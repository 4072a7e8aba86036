/*
 * Mixes colours channel by channel in int, so sums may leave the byte range before they are
 * narrowed.
 */
#include "qv_orbisk/widgets/task_panel_colors.h"

#include <algorithm>
#include <cmath>

namespace widget {

namespace {
// Wraps where Between clamps: (0 + 0 - 255) / 2 is -127, which becomes 129.
std::uint8_t LowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t Between(int from, int to, double fraction) {
  // Halfway from 160 to 255 is 207.5, rounded to 208.
  return static_cast<std::uint8_t>(
      std::clamp(static_cast<int>(std::lround(from + (to - from) * fraction)), 0, 255));
}
}  // namespace

Rgb ToolboxTint(Rgb face, Rgb highlight) {
  const int r = face.red, g = face.green, b = face.blue;
  const int m = r >= g && r >= b ? r : std::min({r, g, b});
  return {LowByte((highlight.red + r) / 2), LowByte((highlight.green + 2 * g - m) / 2),
          LowByte((highlight.blue + 2 * b - m) / 2)};
}

Rgb MixColours(Rgb from, Rgb to, double fraction) {
  return {Between(from.red, to.red, fraction), Between(from.green, to.green, fraction),
          Between(from.blue, to.blue, fraction)};
}

}  // namespace widget
