// The coloured captions of the trade dialogs. They are written as text blocks,
// "<TextBlock><Run Foreground='Red'>Cancel Sell</Run></TextBlock>", whose run
// texts come from the hub or the user; the labels show them as Pango markup
// (wxStaticText::SetLabelMarkup). This is the one place that turns the first
// into the second.
#pragma once

#include <string>
#include <string_view>

namespace trading {

// "<TextBlock><Run Foreground='<colour>'>" + text + "</Run></TextBlock>".
std::string text_block_run(std::string_view colour, std::string_view text);

// The Pango markup of a text block: each run a <span> with its colour (a
// colour name of the dialogs or "#RRGGBB"; another value is left out) and
// "FontWeight='Bold'" as bold; everything else, tags it does not know
// included, is shown as text. Texts are escaped and broken UTF-8 is replaced
// by U+FFFD, so the result is always markup Pango accepts.
std::string text_block_to_pango(std::string_view text_block);

}  // namespace trading
