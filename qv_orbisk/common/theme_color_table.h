#pragma once
// The current theme's colour table: 24 colours as 0x00BBGGRR values, the form
// themes are stored in. Every grid, label, arrow and chart reads its colours
// here; the appearance settings load and store it. UI thread only.

#include <cstdint>

using ThemeColor = std::uint32_t;  // 0x00BBGGRR
inline constexpr int kThemeColorCount = 24;
// The text colour ("color_text").
inline constexpr int kThemeColorText = 1;
// The price colours: up, down and unchanged.
inline constexpr int kThemeColorPriceUp = 5;
inline constexpr int kThemeColorPriceDown = 6;
inline constexpr int kThemeColorPriceNoChange = 7;

// Entry n (0..23) of the current table; callers may write through it.
// std::out_of_range for another n.
ThemeColor& get_theme_color(int n);
ThemeColor get_default_theme_color(int n);
void reset_theme_colors();
// Each channel raised (at most 255) or lowered (at least 0) by the amount,
// which is limited to 250.
ThemeColor lighten_color(ThemeColor color, int amount);
ThemeColor darken_color(ThemeColor color, int amount);
// The red, green and blue differences add up to at most the limit.
bool is_color_near(ThemeColor a, ThemeColor b, int limit);
