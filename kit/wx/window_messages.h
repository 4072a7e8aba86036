#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class wxWindow;
class wxThreadEvent;
class wxTimer;

namespace kit {

// One numbered window message with its two parameters.
struct WindowMessage {
  unsigned id = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

class WindowMessageMap;

// Where messages for one window may be posted from any thread. Copies share
// the window's link, which is cut when its message map goes, so posting to a
// window that is gone is refused instead of reaching freed memory.
class MessageTarget {
 public:
  MessageTarget() = default;

  // Queues the message for the window's UI thread; messages from one thread
  // arrive in the order they were posted. False when the window is gone.
  bool PostMessage(unsigned id, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;

 private:
  friend class WindowMessageMap;
  struct Link;
  explicit MessageTarget(std::shared_ptr<Link> link) : link_(std::move(link)) {}
  std::shared_ptr<Link> link_;
};

// A window's handler table for numbered messages, and its timers by id. A
// window holds one as a member (so it goes before the window does); handlers
// run on the UI thread.
class WindowMessageMap {
 public:
  using Handler = std::function<long(std::uintptr_t wParam, std::intptr_t lParam)>;
  using TimerHandler = std::function<void(unsigned id)>;

  explicit WindowMessageMap(wxWindow& window);
  ~WindowMessageMap();
  WindowMessageMap(const WindowMessageMap&) = delete;
  WindowMessageMap& operator=(const WindowMessageMap&) = delete;

  // Sets (or with an empty handler removes) the handler of message `id`.
  void On(unsigned id, Handler handler);
  // Messages without a handler go here when it is set.
  void OnUnhandled(std::function<void(const WindowMessage&)> handler);

  MessageTarget Target() const { return MessageTarget(link_); }
  bool PostMessage(unsigned id, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const {
    return Target().PostMessage(id, wParam, lParam);
  }
  // Runs the handler now, on the calling (UI) thread; 0 when there is none.
  long SendMessage(unsigned id, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

  // Timers: SetTimer starts timer `id` with the period (restarting it when it
  // runs); each expiry calls the timer handler with the id until KillTimer.
  void OnTimer(TimerHandler handler) { timerHandler_ = std::move(handler); }
  bool SetTimer(unsigned id, std::chrono::milliseconds period);
  bool KillTimer(unsigned id);
  bool IsTimerRunning(unsigned id) const;

 private:
  class Timer;
  void HandleEvent(wxThreadEvent& event);
  void Dispatch(const WindowMessage& message);

  wxWindow& window_;
  std::shared_ptr<MessageTarget::Link> link_;
  std::map<unsigned, Handler> handlers_;
  std::function<void(const WindowMessage&)> unhandled_;
  TimerHandler timerHandler_;
  std::map<unsigned, std::unique_ptr<Timer>> timers_;
};

}  // namespace kit
