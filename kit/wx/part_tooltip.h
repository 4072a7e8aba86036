// Tooltips of the parts of one window: a header's columns, a toolbar's
// buttons. The toolkit keeps a window's tooltip where it first came up while
// the pointer stays in the window, so moving on to the next column or button
// left the first one's balloon standing away from the pointer with the new
// text. Here the tooltip belongs to the part under the pointer: it goes when
// the pointer leaves that part, and the next part's comes up at the pointer.
// The text stays the window's own tooltip, which the owner sets for the part
// under the pointer as before. User-interface thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <wx/gdicmn.h>

class wxAuiToolBar;
class wxWindow;

namespace kit {

// The part of `window` at a point of its client area (an empty rectangle:
// no part, the whole window's tooltip as the toolkit has it).
using ToolTipPartAt = std::function<wxRect(const wxPoint& client)>;

// Ties the window's tooltip to its parts; given again it replaces the last
// one. Lives as long as the window.
void SetToolTipParts(wxWindow& window, ToolTipPartAt part_at);
// A toolbar's parts are its buttons and controls.
void SetToolTipPartsOfToolBar(wxAuiToolBar& bar);

// The toolkit's tooltip balloon on the screen now, its text and where it
// stands (for the checks of tests and road runs); none when none shows.
struct ShownToolTip {
  std::string text;
  wxRect rect;
};
std::optional<ShownToolTip> FindShownToolTip();

}  // namespace kit
