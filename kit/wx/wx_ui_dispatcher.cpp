#include "kit/wx/wx_ui_dispatcher.h"

#include <cassert>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include <glib.h>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include "kit/event.h"

namespace kit {

namespace {

// The application object as the console base class: in a program without a
// GUI application object (tools, tests) it is not a wxApp at all.
wxAppConsole* App() { return wxAppConsole::GetInstance(); }

// A GUI application's loop is GLib's main loop; a console one is not.
bool IsGuiLoop() {
  const wxAppConsole* app = App();
  return app && app->IsGUI();
}

}  // namespace

// The queue lives on an event handler of our own rather than on the
// application object, so that the jobs of a dispatcher that goes away are
// dropped with it instead of running against its owner.
class WxUiDispatcher::Handler : public wxEvtHandler {
 public:
  std::mutex lock;
  // Posted and not yet taken; the vectors keep their room, so a warm queue
  // allocates nothing per job.
  std::vector<Job> pending;
  bool scheduled = false;  // a run of the queue is on its way
  unsigned source = 0;     // the main-loop source of that run, if any
  // Owner thread only: the jobs taken by the current run and the next to go.
  std::vector<Job> running;
  std::size_t next = 0;
};

WxUiDispatcher::WxUiDispatcher() : handler_(new Handler) {}

WxUiDispatcher::~WxUiDispatcher() {
  {
    std::lock_guard guard(handler_->lock);
    if (handler_->source != 0) g_source_remove(handler_->source);
    handler_->source = 0;
  }
  // Pending jobs of a destroyed dispatcher are discarded with the handler.
  delete handler_;
}

void WxUiDispatcher::Post(Job job) {
  if (!job) return;
  std::lock_guard guard(handler_->lock);
  handler_->pending.push_back(std::move(job));
  if (!handler_->scheduled) ScheduleLocked();
}

void WxUiDispatcher::ScheduleLocked() {
  Handler& h = *handler_;
  h.scheduled = true;
  if (IsGuiLoop()) {
    // GLib's main context takes sources from any thread and wakes its loop.
    // Below the toolkit's layout (HIGH_IDLE + 10) and redraw (+ 20), so that
    // a flood of replies never starves the screen's frames, and above its
    // idle round (DEFAULT_IDLE), which a run must not wait for.
    constexpr int kPriority = G_PRIORITY_HIGH_IDLE + 30;
    h.source = g_idle_add_full(kPriority, &WxUiDispatcher::OnSource, this, nullptr);
    return;
  }
  // A console loop: one queued call runs the queue at its next round.
  h.CallAfter([this] { RunQueued(); });
  if (App()) App()->WakeUpIdle();
}

int WxUiDispatcher::OnSource(void* self) {
  auto* dispatcher = static_cast<WxUiDispatcher*>(self);
  {
    std::lock_guard guard(dispatcher->handler_->lock);
    dispatcher->handler_->source = 0;
  }
  dispatcher->RunQueuedFromTheLoop();
  return G_SOURCE_REMOVE;
}

void WxUiDispatcher::RunQueuedFromTheLoop() {
  try {
    RunQueued();
  } catch (...) {
    // Not through the C main loop: the toolkit meets it as it meets an
    // exception escaping an event handler.
    handler_->CallAfter([error = std::current_exception()] { std::rethrow_exception(error); });
    if (App()) App()->WakeUpIdle();
  }
}

void WxUiDispatcher::RunQueued() {
  Handler& h = *handler_;
  // One run takes the jobs that have come by its start; those that come
  // meanwhile ask for the next run, so a flood of them leaves the loop its
  // paints and input between runs.
  if (h.next == h.running.size()) {
    h.running.clear();
    h.next = 0;
    std::lock_guard guard(h.lock);
    h.running.swap(h.pending);
    // A source already asked for stays the one run to come.
    if (h.source == 0) h.scheduled = false;
  }
  while (h.next < h.running.size()) {
    // Moved out first: a nested wait in the job goes on with the next one.
    Job job = std::move(h.running[h.next++]);
    try {
      job();
    } catch (...) {
      // The jobs after it still run, at the loop's next round.
      std::lock_guard guard(h.lock);
      if (!h.scheduled) ScheduleLocked();
      throw;
    }
  }
}

bool WxUiDispatcher::WaitFor(const Event& done, std::chrono::milliseconds timeout) {
  // Another thread would dispatch the owner's event loop from the outside.
  assert(IsOwnerThread() && "WaitFor is for the dispatcher's owner thread only");
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const std::size_t waker = done.AddWaker([] { wxWakeUpIdle(); });

  // A nested wait may start before the main loop runs (start-up login), so it
  // brings a loop of its own when none is active.
  std::unique_ptr<wxEventLoopBase> ownLoop;
  std::unique_ptr<wxEventLoopActivator> activator;
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (!loop && App() && App()->GetTraits()) {
    ownLoop.reset(App()->GetTraits()->CreateEventLoop());
    if (ownLoop) {
      activator = std::make_unique<wxEventLoopActivator>(ownLoop.get());
      loop = ownLoop.get();
    }
  }
  bool result = false;
  for (;;) {
    if (App()) App()->ProcessPendingEvents();
    RunQueuedFromTheLoop();
    if (done.IsSet()) {
      result = true;
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    if (loop) {
      loop->DispatchTimeout(static_cast<unsigned long>(left));
    } else {
      // No loop can be had (no application object): wait on the event itself.
      done.WaitFor(std::chrono::milliseconds(left));
    }
  }
  done.RemoveWaker(waker);
  return result;
}

}  // namespace kit
