#pragma once

#include <algorithm>

#include <wx/window.h>

namespace kit {

// A window of the kind Window (wxSpinCtrl) that is never laid out smaller
// than its least size (its min size, else its best size): a tool bar or a
// sizer short of room squeezes its items below that, and the toolkit's spin
// box, given less than its entry and buttons need, logs a critical at each
// layout and draws them over one another. Short of room, the window reaches
// past its parent's edge, cut off there as the parent's other items are.
template <class Window>
class KeepsItsLeastSize : public Window {
 public:
  using Window::Window;

 protected:
  void DoSetSize(int x, int y, int width, int height, int flags) override {
    const wxSize least = this->GetEffectiveMinSize();
    if (width >= 0) width = std::max(width, least.x);
    if (height >= 0) height = std::max(height, least.y);
    Window::DoSetSize(x, y, width, height, flags);
  }
};

}  // namespace kit
