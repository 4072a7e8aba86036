// Showing a top-level window for the first time at the size it was given.
// Under a window manager that tells a frame's extents, the toolkit's first
// show of a window that was never allocated realizes it in 2 x 1 and maps it
// only once the extents are known: the map lays the children out in that
// 2 x 1 (a menu bar squeezed into it logs a toolkit critical for its items).
// Given its size before it is realized, the window lays them out at that
// size from the first.
#pragma once

class wxTopLevelWindow;

namespace kit {

// Shows the window; the first time (not realized yet) at its own size.
void ShowAtItsSize(wxTopLevelWindow& window);

// Keeps the inside a window not shown yet was fitted to (its text wrapped,
// its buttons placed for it) through its first show, whatever the window
// manager's borders turn out to be. The toolkit otherwise keeps the window's
// whole size, and when it does not know the borders of such a window yet it
// guesses none and holds the show back until the window manager tells them:
// the inside then loses the borders' width and height. It does not know them
// for the first window of a kind, nor after a window of that kind closes (the
// window manager then reports no borders for it, and the toolkit keeps that).
// With its inside set, the window shows at once at that inside and the
// borders go round it when they come. Sizes set later, by the user or the
// program, are the toolkit's as ever.
void KeepsItsInsideOnShow(wxTopLevelWindow& window);

}  // namespace kit
