#pragma once

#include <string>
#include <vector>

#include <wx/gdicmn.h>

// The layout rules of the two small dialogs, in pixels, from the sizes of
// their texts. Lengths given for 96 dots per inch are scaled by the display's
// factors.
struct DialogScale {
  double x = 1.0, y = 1.0;
  int sx(int n) const { return static_cast<int>(n * x); }
  int sy(int n) const { return static_cast<int>(n * y); }
};

struct InputBoxLayout {
  wxRect icon, prompt, edit, ok, cancel;
  wxSize client;
};

// captionWidth: the caption's text width; prompt: the prompt's text size;
// icon: the icon's size.
InputBoxLayout layout_input_box(const DialogScale& scale, int captionWidth, wxSize prompt,
                                wxSize icon);

struct CountDownLayout {
  wxRect icon, message, ok, cancel;
  wxSize client;
};

// lines: the size of each line of the message; captionWidth: the caption's
// text width; icon: the icon's size.
CountDownLayout layout_count_down_dialog(const DialogScale& scale, const std::vector<wxSize>& lines,
                                         int captionWidth, wxSize icon);

// The message's lines: split at each "\n", the last running to the end.
std::vector<std::string> split_message_lines(const std::string& message);
