#include "qv_orbisk/trading/ui/trade_dialog_label.h"

#include <algorithm>
#include <sstream>

#include <wx/stattext.h>

#include "qv_orbisk/trading/text_block_markup.h"

namespace trading {

namespace {

// The text broken at blanks into lines no wider than the label; a word wider
// than that stands on a line of its own.
std::string wrap_to(const wxStaticText& label, const std::string& text, int width, int& lines) {
  std::istringstream words(text);
  std::string out, line, word;
  lines = 0;
  while (words >> word) {
    const std::string longer = line.empty() ? word : line + " " + word;
    if (line.empty() || label.GetTextExtent(wxString::FromUTF8(longer)).x <= width) {
      line = longer;
      continue;
    }
    out += line + "\n";
    ++lines;
    line = word;
  }
  if (!line.empty()) {
    out += line;
    ++lines;
  }
  return out;
}

}  // namespace

void show_red_text(wxStaticText& label, const std::string& text) {
  if (text.empty()) {
    label.SetLabelText(wxString());
    return;
  }
  // The line keeps its width and grows as tall as the wrapped text needs;
  // the dialog's Fit() then makes room for it.
  const int width = std::max(label.GetSize().x, label.GetMinSize().x);
  int lines = 1;
  const std::string wrapped = wrap_to(label, text, width, lines);
  label.SetLabelMarkup(wxString::FromUTF8(text_block_to_pango(text_block_run("Red", wrapped))));
  const int height = lines * label.GetCharHeight() + label.GetCharHeight() / 2;
  if (height > label.GetMinSize().y) label.SetMinSize(wxSize(width, height));
}

std::string shown_text(const wxStaticText& label) {
  // The lines as one text again.
  std::string text = label.GetLabelText().utf8_string();
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace trading
