/*
 * Moves the pointer along a straight line, handling events after each step.
 */
#include "testing/gui/pointer_moves.h"

#include <wx/uiaction.h>

#include "testing/gui/gui_harness.h"

namespace qv::testing::gui {

void MovePointer(const wxPoint& from, const wxPoint& to, int steps) {
  wxUIActionSimulator pointer;
  for (int i = 0; i <= steps; ++i) {
    // Multiplying first keeps precision: 30 pixels in 12 steps puts step 5 at 12, not 10.
    pointer.MouseMove(from + wxPoint((to.x - from.x) * i / steps, (to.y - from.y) * i / steps));
    Flush();
  }
}

}  // namespace qv::testing::gui
