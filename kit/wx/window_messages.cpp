#include "kit/wx/window_messages.h"

#include <wx/event.h>
#include <wx/timer.h>
#include <wx/window.h>

namespace kit {

namespace {
wxDEFINE_EVENT(EVT_KIT_WINDOW_MESSAGE, wxThreadEvent);
}

// The link between posting threads and the window: the window's event
// handler, cleared under the lock when the map goes.
struct MessageTarget::Link {
  std::mutex lock;
  wxEvtHandler* handler = nullptr;
};

bool MessageTarget::PostMessage(unsigned id, std::uintptr_t wParam, std::intptr_t lParam) const {
  if (!link_) return false;
  std::lock_guard guard(link_->lock);
  if (!link_->handler) return false;
  auto* event = new wxThreadEvent(EVT_KIT_WINDOW_MESSAGE);
  event->SetPayload(WindowMessage{id, wParam, lParam});
  // wxQueueEvent is safe from any thread and keeps the order of one poster.
  wxQueueEvent(link_->handler, event);
  return true;
}

class WindowMessageMap::Timer : public wxTimer {
 public:
  Timer(WindowMessageMap& map, unsigned id) : map_(map), id_(id) {}
  void Notify() override {
    if (map_.timerHandler_) map_.timerHandler_(id_);
  }

 private:
  WindowMessageMap& map_;
  unsigned id_;
};

WindowMessageMap::WindowMessageMap(wxWindow& window)
    : window_(window), link_(std::make_shared<MessageTarget::Link>()) {
  link_->handler = &window_;
  window_.Bind(EVT_KIT_WINDOW_MESSAGE, &WindowMessageMap::HandleEvent, this);
}

WindowMessageMap::~WindowMessageMap() {
  {
    std::lock_guard guard(link_->lock);
    link_->handler = nullptr;
  }
  timers_.clear();
  // Messages already queued for the window find no handler and are dropped.
  window_.Unbind(EVT_KIT_WINDOW_MESSAGE, &WindowMessageMap::HandleEvent, this);
}

void WindowMessageMap::On(unsigned id, Handler handler) {
  if (handler) {
    handlers_[id] = std::move(handler);
  } else {
    handlers_.erase(id);
  }
}

void WindowMessageMap::OnUnhandled(std::function<void(const WindowMessage&)> handler) {
  unhandled_ = std::move(handler);
}

long WindowMessageMap::SendMessage(unsigned id, std::uintptr_t wParam, std::intptr_t lParam) {
  auto it = handlers_.find(id);
  if (it == handlers_.end()) return 0;
  // A copy: the handler may replace itself.
  Handler handler = it->second;
  return handler(wParam, lParam);
}

void WindowMessageMap::HandleEvent(wxThreadEvent& event) {
  Dispatch(event.GetPayload<WindowMessage>());
}

void WindowMessageMap::Dispatch(const WindowMessage& message) {
  if (handlers_.count(message.id)) {
    SendMessage(message.id, message.wParam, message.lParam);
  } else if (unhandled_) {
    unhandled_(message);
  }
}

bool WindowMessageMap::SetTimer(unsigned id, std::chrono::milliseconds period) {
  if (period.count() <= 0) return false;
  auto& timer = timers_[id];
  if (!timer) timer = std::make_unique<Timer>(*this, id);
  return timer->Start(static_cast<int>(period.count()));
}

bool WindowMessageMap::KillTimer(unsigned id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  // Stopped, not destroyed: a handler may kill the timer that is calling it.
  it->second->Stop();
  return true;
}

bool WindowMessageMap::IsTimerRunning(unsigned id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second->IsRunning();
}

}  // namespace kit
