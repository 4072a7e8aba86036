// The text figures' fonts on the toolkit: the default font, the one-line
// saved form of the program's font object and fonts read back from it. The
// chart installs it once, before any text figure is made.
#pragma once

#include "qv_orbisk/chart/drawing/text_object.h"

TextFontCodec kit_text_font_codec();
// Hands kit_text_font_codec() to the text figures.
void install_kit_text_fonts();
