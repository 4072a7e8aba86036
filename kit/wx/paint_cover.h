// What of a window's update area its child windows leave open (see
// UpdateHiddenByChildren in canvas.h, which asks whether they leave any).
#pragma once

#include <wx/region.h>
#include <wx/window.h>

namespace kit {

// The part of the area of `window` to be painted now that its shown, opaque
// child windows do not cover; empty when they hide all of it.
wxRegion UpdateOutsideChildren(const wxWindow& window);

}  // namespace kit
