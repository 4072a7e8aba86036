#include "qv_orbisk/common/ui/theme_colors.h"

#include <array>

namespace {

// The default theme: green up, red down, white for no change on the dark grids.
std::array<std::uint32_t, kThemeColorCount> MakeDefaultTheme() {
  std::array<std::uint32_t, kThemeColorCount> table{};
  table.fill(0x00C0C0C0);
  table[kThemeColorPriceUp] = 0x0000C000;
  table[kThemeColorPriceDown] = 0x000000FF;
  table[kThemeColorPriceNoChange] = 0x00FFFFFF;
  return table;
}

}  // namespace

std::uint32_t& get_theme_color(int index) {
  static std::array<std::uint32_t, kThemeColorCount> table = MakeDefaultTheme();
  if (index < 0 || index >= kThemeColorCount) index = kThemeColorPriceNoChange;
  return table[static_cast<std::size_t>(index)];
}

wxColour colorref_to_colour(std::uint32_t value) {
  return wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

std::uint32_t colour_to_colorref(const wxColour& colour) {
  return static_cast<std::uint32_t>(colour.Red()) |
         (static_cast<std::uint32_t>(colour.Green()) << 8) |
         (static_cast<std::uint32_t>(colour.Blue()) << 16);
}
