/*
 * Packs colours with red in the lowest byte: 0x030201 is red 1, green 2, blue 3. Alpha is dropped.
 */
#include "qv_orbisk/common/ui/theme_colors.h"

wxColour colorref_to_colour(std::uint32_t value) {
  return wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

std::uint32_t colour_to_colorref(const wxColour& colour) {
  return static_cast<std::uint32_t>(colour.Red()) |
         (static_cast<std::uint32_t>(colour.Green()) << 8) |
         (static_cast<std::uint32_t>(colour.Blue()) << 16);
}
