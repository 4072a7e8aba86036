#pragma once

#include <string>

class wxImage;
class wxRect;

namespace kit {

// What the display shows in `area` (screen coordinates), read from the X
// server at each call: a window's picture as a person sees it, taken as often
// as needed (the toolkit's screen device keeps what it read first). An empty
// image when there is no X display or the area is empty.
wxImage ReadScreenArea(const wxRect& area);
// The same area read now and written to `file` as a PNG picture; false when
// nothing could be read or written.
bool SaveScreenArea(const wxRect& area, const std::string& file);

// Turns off the theme's fades (a control switched off greys out over a
// while), so that a picture read from the display shows the look of now;
// for unattended runs and tests, after the toolkit has started.
void StillPictures();

}  // namespace kit
