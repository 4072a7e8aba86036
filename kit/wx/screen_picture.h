#pragma once

#include <string>

class wxImage;
class wxRect;
class wxWindow;

namespace kit {

// What the display shows in `area` (screen coordinates), read from the X
// server at each call: a window's picture as a person sees it, taken as often
// as needed (the toolkit's screen device keeps what it read first). An empty
// image when there is no X display or the area is empty.
wxImage ReadScreenArea(const wxRect& area);
// The same area read now and written to `file` as a PNG picture; false when
// nothing could be read or written.
bool SaveScreenArea(const wxRect& area, const std::string& file);
// The client area of a top-level window as the display shows it; an empty
// image until the X server has mapped the window (before that, the area shows
// what lies beneath, and where the toolkit means to put the window may not be
// where the window manager places it). A window that has not painted yet
// shows black there under a window manager.
wxImage ReadClientArea(wxWindow& top);
// True when every pixel of the picture is black or nearly so (or it has
// none): what the display shows of a window that never painted its face.
bool ShowsOnlyBlack(const wxImage& picture);

// Turns off the theme's fades (a control switched off greys out over a
// while), so that a picture read from the display shows the look of now;
// for unattended runs and tests, after the toolkit has started.
void StillPictures();

}  // namespace kit
