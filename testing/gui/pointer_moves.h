// The pointer moved over the display as a hand moves it, for the tests of
// what follows the pointer (tooltips, hot buttons).
#pragma once

#include <wx/gdicmn.h>

namespace qv::testing::gui {

// From `from` to `to` on the screen in `steps` small moves, each one seen by
// the windows under it before the next.
void MovePointer(const wxPoint& from, const wxPoint& to, int steps = 12);

}  // namespace qv::testing::gui
