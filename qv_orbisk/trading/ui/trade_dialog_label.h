// The error line of the trading dialogs: a label that shows a text in red,
// written as the dialogs' coloured text block and shown as Pango markup, so
// that whatever the hub or the user wrote in it is shown as text.
#pragma once

#include <string>

class wxStaticText;

namespace trading {

// Shows `text` in red in the label, wrapped to its width and as tall as the
// lines need (the dialog's Fit() makes the room); the empty text empties it.
void show_red_text(wxStaticText& label, const std::string& text);

// The text the label shows, without its markup.
std::string shown_text(const wxStaticText& label);

}  // namespace trading
