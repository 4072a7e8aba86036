#pragma once

#include <wx/colour.h>
#include <cstdint>

// The current theme's colour table: 24 colours as 0x00BBGGRR values, the form
// themes are stored in. The price colours are entries 5, 6 and 7, stored under
// the keys below.
inline constexpr int kThemeColorCount = 24;
inline constexpr int kThemeColorPriceUp = 5;
inline constexpr int kThemeColorPriceDown = 6;
inline constexpr int kThemeColorPriceNoChange = 7;
inline constexpr const char* kThemeKeyPriceUp = "color_price_up";
inline constexpr const char* kThemeKeyPriceDown = "color_price_down";
inline constexpr const char* kThemeKeyPriceNoChange = "color_price_no_change";

// The entry of the index in the current theme (UI thread only). An index
// outside the table gives the no-change entry.
std::uint32_t& get_theme_color(int index);

// Conversions between the stored form and wxColour.
wxColour colorref_to_colour(std::uint32_t value);
std::uint32_t colour_to_colorref(const wxColour& colour);
