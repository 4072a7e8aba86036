#include "qv_orbisk/common/ui/subclass_wnd.h"

#include <wx/window.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Each hooked window's hooks, the last hooked at the back. UI thread only.
std::map<const wxWindow*, std::vector<CSubclassWnd*>>& HookMap() {
  static std::map<const wxWindow*, std::vector<CSubclassWnd*>> map;
  return map;
}

}  // namespace

CSubclassWnd::~CSubclassWnd() { Unhook(); }

bool CSubclassWnd::HookWindow(wxWindow* window) {
  Unhook();
  if (!window) return true;
  window->PushEventHandler(this);
  window_ = window;
  HookMap()[window].push_back(this);
  return true;
}

std::size_t CSubclassWnd::HookCount(const wxWindow* window) {
  auto it = HookMap().find(window);
  return it == HookMap().end() ? 0 : it->second.size();
}

void CSubclassWnd::Unhook() {
  if (!window_) return;
  window_->RemoveEventHandler(this);
  auto it = HookMap().find(window_);
  if (it != HookMap().end()) {
    auto& hooks = it->second;
    hooks.erase(std::remove(hooks.begin(), hooks.end(), this), hooks.end());
    if (hooks.empty()) HookMap().erase(it);
  }
  window_ = nullptr;
}

bool CSubclassWnd::WindowProc(wxEvent&) { return false; }

bool CSubclassWnd::TryBefore(wxEvent& event) {
  if (event.GetEventType() == wxEVT_DESTROY && window_ && event.GetEventObject() == window_) {
    // The window is dying: every hook lets go first (the top one sees the
    // event), then the window's own handler gets it.
    wxWindow* window = window_;
    std::vector<CSubclassWnd*> hooks = HookMap()[window];
    if (!hooks.empty() && hooks.back() == this) {
      WindowProc(event);
      for (auto h = hooks.rbegin(); h != hooks.rend(); ++h) (*h)->Unhook();
      window->ProcessWindowEventLocally(event);
      return true;
    }
  }
  if (WindowProc(event)) return true;
  return wxEvtHandler::TryBefore(event);
}
