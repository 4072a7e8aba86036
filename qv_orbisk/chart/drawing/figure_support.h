// Small pieces the figure classes share: the saved form of an on/off switch
// and of a ratio level list, the pen colour of a level, colours with another
// alpha, finite screen points.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "qv_orbisk/chart/drawing/geometry.h"
#include "qv_orbisk/chart/drawing/property_value.h"

namespace kit {
class PropExchange;
}

// The colour a level means: its own, or the line colour for 0x00FFFFFF.
constexpr std::uint32_t level_color(std::uint32_t levelColor, std::uint32_t lineColor) {
  return levelColor == 0x00FFFFFF ? lineColor : levelColor;
}

// A colour with its alpha byte replaced.
constexpr std::uint32_t with_alpha(std::uint32_t color, std::uint8_t alpha) {
  return (color & 0x00FFFFFF) | (static_cast<std::uint32_t>(alpha) << 24);
}

// A list of sections `name`, each {"Val": the ratio, "Col": the decimal
// text of the unsigned ARGB colour}. Loading empties the list first, skips
// a section without a usable value and reads a missing colour as the line
// colour.
void exchange_ratio_levels(kit::PropExchange& px, std::string_view name,
                           std::vector<RatioLevel>& levels, std::uint32_t lineColor);

// An int used as a bool, saved as a boolean.
void exchange_switch(kit::PropExchange& px, std::string_view key, int& value, bool def);

// Both coordinates finite: a point the painter can draw.
inline bool finite_point(const PointF& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// Screen points as vectors: the figures' constructions add, subtract and
// scale them.
inline PointF operator+(PointF a, PointF b) { return {a.X + b.X, a.Y + b.Y}; }
inline PointF operator-(PointF a, PointF b) { return {a.X - b.X, a.Y - b.Y}; }
inline PointF operator*(float k, PointF a) { return {k * a.X, k * a.Y}; }
