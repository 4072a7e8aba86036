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

}  // namespace kit
