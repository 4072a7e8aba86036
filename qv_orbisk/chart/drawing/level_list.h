// The level lists of the ratio- and interval-based figures: their saved form
// (one section per level with "Val" and "Col"), the colour a level draws
// in, the colour of its labels and the percentage text of a ratio.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "qv_orbisk/chart/drawing/property_value.h"

namespace kit {
class PropExchange;
}

// The level colour that means "the figure's line colour".
inline constexpr std::uint32_t kLineColorLevel = 0x00FFFFFF;

// Levels of the ratios, each in the line colour.
std::vector<RatioLevel> ratio_levels(std::initializer_list<float> ratios);
std::vector<IntervalLevel> interval_levels(std::initializer_list<int> values);

// The colour a level draws in: its own, or the line colour for kLineColorLevel.
inline std::uint32_t level_color(std::uint32_t level, std::uint32_t lineColor) {
  return level == kLineColorLevel ? lineColor : level;
}
// The colour with its alpha replaced (labels and construction lines: 0xC0).
inline std::uint32_t with_alpha(std::uint32_t color, std::uint32_t alpha = 0xC0) {
  return (color & 0x00FFFFFF) | (alpha << 24);
}
// A ratio as its label writes it: the ratio times 100 with one decimal and a
// percent sign ("38.2%", "200.0%").
std::string ratio_percent_text(float ratio);

// Saves or loads a ratio list as the sections `key`, each with "Val" (the
// ratio as a stream writes a float) and "Col" (the colour as the unsigned
// decimal of its 32-bit value). Loading empties the list first, skips a
// section without a "Val" or with one that is no finite number, and gives a
// section without "Col" `missingColor` (the figures pass the line colour as
// just loaded); a colour that does not parse gives 0.
void exchange_ratio_levels(kit::PropExchange& px, std::string_view key,
                           std::vector<RatioLevel>& levels, std::uint32_t missingColor);
// The same for an interval list, whose "Val" is an int, 1 when missing.
void exchange_interval_levels(kit::PropExchange& px, std::string_view key,
                              std::vector<IntervalLevel>& levels, std::uint32_t missingColor);
