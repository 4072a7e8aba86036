// What of a window's update area its child windows leave open (see
// UpdateHiddenByChildren in canvas.h, which asks whether they leave any).
#pragma once

#include <wx/region.h>
#include <wx/window.h>

namespace kit {

// The area of `window` to be painted now, as the rectangles the toolkit
// asked for: the update region of a paint is their bounding box, which for
// two strips that changed in one frame spans all that lies between them.
// Outside a paint, the update region.
wxRegion UpdateArea(const wxWindow& window);

// Which child windows count as covering their parent's area.
enum class ChildCover {
  Opaque,      // every shown child that does not let its parent show through
  SelfPainted  // only those that paint each pixel of theirs (wxBG_STYLE_PAINT):
               // the toolkit's own controls may leave round corners to it
};

// The part of the area of `window` to be painted now that its shown child
// windows do not cover; empty when they hide all of it.
wxRegion UpdateOutsideChildren(const wxWindow& window, ChildCover cover = ChildCover::Opaque);

// UpdateHiddenByChildren and SkipPaintHiddenByChildren (canvas.h) for the
// children that `cover` counts.
bool UpdateHiddenByChildren(const wxWindow& window, ChildCover cover);
void SkipPaintHiddenByChildren(wxEvtHandler& painter, const wxWindow& window, ChildCover cover);

}  // namespace kit
