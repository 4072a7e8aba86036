#pragma once

#include <utility>

#include <wx/window.h>

namespace kit {

// The scroll bars of a window that scrolls through the toolkit's own
// scrolled window (a window made with wxHSCROLL or wxVSCROLL).

// Bars of its own instead of the toolkit's fading overlay bars, which show
// only while the pointer is at the window's edge.
void UseSteadyScrollBars(wxWindow& window);

// Given less room than its bars need (a pane squeezed to a sliver, a window
// in its first layout), the window shows no bars: a bar shorter than its
// slider is a toolkit error, and there is nothing to see on it. The wheel
// and the keys still scroll. Call it with the new size before the toolkit
// lays the window out in it (from DoSetSize).
void FitScrollBars(wxWindow& window, int width, int height);

// A window of the kind Window (wxWindow, wxScrolledWindow) with steady bars
// of its own (UseSteadyScrollBars) that fit the size it is made with and
// each new size (FitScrollBars). The toolkit's overlay bars also fail on a
// window moved to a parent not yet on screen (a docking pane going to its
// holder) and scrolled there: their fade then runs on bars the toolkit has
// taken down, an error at each step of its timer.
template <class Window>
class FitsItsScrollBars : public Window {
 public:
  // The window's own constructors; one that makes the window fits its bars
  // at once (its first layout comes before any later size).
  template <class... Args>
  explicit FitsItsScrollBars(Args&&... args) : Window(std::forward<Args>(args)...) {
    if (!this->GetHandle()) return;  // made later by Create
    UseSteadyScrollBars(*this);
    FitScrollBars(*this, -1, -1);
  }

  // The window's own Create (for a window made in two steps), fitting its
  // bars once made.
  template <class... Args>
  bool Create(Args&&... args) {
    if (!Window::Create(std::forward<Args>(args)...)) return false;
    UseSteadyScrollBars(*this);
    FitScrollBars(*this, -1, -1);
    return true;
  }

 protected:
  void DoSetSize(int x, int y, int width, int height, int flags) override {
    FitScrollBars(*this, width, height);
    Window::DoSetSize(x, y, width, height, flags);
  }
};

}  // namespace kit
