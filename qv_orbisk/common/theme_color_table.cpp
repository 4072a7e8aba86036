/*
 * Keeps a mutable colour table that starts as a copy of a constant default table, plus per-channel
 * arithmetic on colours. Callers change entries through the reference they are given, and a reset
 * copies the defaults back over every entry, so references stay valid and show the default values.
 */
#include "qv_orbisk/common/theme_color_table.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr std::array<ThemeColor, kThemeColorCount> kDefaultColors = {
    0x000000, 0x000000, 0xFFFFFF, 0xFAE6E6, 0xFFFFFF, 0x008000, 0x3C14DC, 0x00CCCC,
    0x32CD32, 0xCBC0FF, 0xFFFFFF, 0xFF0000, 0x0000FF, 0xEBCE87, 0xCBC0FF, 0xC0C0C0,
    0x00FFFF, 0xB4B4B4, 0x00FFFF, 0xFFFFFF, 0x00FF00, 0x0080FA, 0x00C800, 0x0000FF,
};

std::array<ThemeColor, kThemeColorCount> g_colors = kDefaultColors;

int ClampAmount(int amount) { return std::clamp(amount, 0, 250); }

}  // namespace

// A negative n becomes a huge size_t, so at() rejects it just as it rejects 24.
ThemeColor& get_theme_color(int n) { return g_colors.at(static_cast<std::size_t>(n)); }
ThemeColor get_default_theme_color(int n) { return kDefaultColors.at(static_cast<std::size_t>(n)); }
void reset_theme_colors() { g_colors = kDefaultColors; }

ThemeColor lighten_color(ThemeColor color, int amount) {
  const int a = ClampAmount(amount);
  ThemeColor out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    // 0xFAE6E6 raised by 20 gives 0xFFFAFA: 230 becomes 250, while 250 would be 270 and stops at
    // 255.
    const int channel = static_cast<int>((color >> shift) & 0xFF) + a;
    out |= static_cast<ThemeColor>(std::min(channel, 255)) << shift;
  }
  return out;
}

ThemeColor darken_color(ThemeColor color, int amount) {
  const int a = ClampAmount(amount);
  ThemeColor out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int channel = static_cast<int>((color >> shift) & 0xFF);
    out |= static_cast<ThemeColor>(channel <= a ? 0 : channel - a) << shift;
  }
  return out;
}

bool is_color_near(ThemeColor a, ThemeColor b, int limit) {
  int sum = 0;
  for (int shift = 0; shift < 24; shift += 8)
    sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
  return sum <= limit;
}
