#pragma once
// The theme's colour table (qv_orbisk/common/theme_color_table.h) seen from
// window code: conversions between its stored form and wxColour.

#include <wx/colour.h>

#include <cstdint>

#include "qv_orbisk/common/theme_color_table.h"

wxColour colorref_to_colour(std::uint32_t value);
std::uint32_t colour_to_colorref(const wxColour& colour);
