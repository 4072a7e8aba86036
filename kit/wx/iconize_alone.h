// Iconizing one window of the program's own without its owner. A window
// manager iconifies a transient window's whole family: openbox, for one, takes
// the owner down with it (and that owner's owner), so a floating window
// minimised that way takes the main window too. While iconized alone the
// window is no transient of its owner; restored, it is again (it stays above
// its owner and leaves with it).
#pragma once

#include <optional>

class wxTopLevelWindow;

namespace kit {

void IconizeAlone(wxTopLevelWindow& window);
void RestoreIconizedAlone(wxTopLevelWindow& window);

// A window that stays above its owner (wxFRAME_FLOAT_ON_PARENT) but is shown
// before the owner is on the screen, as a layout's floating windows are at
// the start: the window manager finds no owner then and later lets the owner
// cover it. Once the owner is on the screen the window names it again. Call
// it when making the window; nothing when the owner already shows.
void StaysAboveItsOwner(wxTopLevelWindow& window);

// Whether the window manager stacks `upper` above `lower` (its list of the
// windows it manages, bottom first); nothing without a window manager's list
// or while either window is not in it.
std::optional<bool> StackedAbove(wxTopLevelWindow& upper, wxTopLevelWindow& lower);

}  // namespace kit
