#pragma once

#include <wx/event.h>

class wxWindow;

// A hook that watches the events of an existing window: a pushed event
// handler, so that several hooks can watch one window in a chain, the one
// hooked last seeing each event first. Every hook of a window is popped when
// the window starts to die, before the window's own handler sees the
// destruction, so no hook outlives its window's handler chain.
class CSubclassWnd : public wxEvtHandler {
 public:
  CSubclassWnd() = default;
  ~CSubclassWnd() override;
  CSubclassWnd(const CSubclassWnd&) = delete;
  CSubclassWnd& operator=(const CSubclassWnd&) = delete;

  // Hooks the window (after unhooking from any other), or unhooks with none.
  bool HookWindow(wxWindow* window);
  bool IsHooked() const { return window_ != nullptr; }
  wxWindow* GetHookedWindow() const { return window_; }

  // The number of hooks on the window; 0 when it has none.
  static std::size_t HookCount(const wxWindow* window);

 protected:
  // Sees each event of the window before the hooks below it and the window;
  // true stops the event here, false (the default) passes it on.
  virtual bool WindowProc(wxEvent& event);

 private:
  bool TryBefore(wxEvent& event) override;
  void Unhook();

  wxWindow* window_ = nullptr;
};
