#include "kit/wx/wx_ui_dispatcher.h"

#include <cassert>
#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include "kit/event.h"

namespace kit {

namespace {

// The application object as the console base class: in a program without a
// GUI application object (tools, tests) it is not a wxApp at all.
wxAppConsole* App() { return wxAppConsole::GetInstance(); }

}  // namespace

// Posted jobs are queued on an event handler of our own rather than on the
// application object, so that the jobs of a dispatcher that goes away are
// dropped with it instead of running against its owner.
class WxUiDispatcher::Handler : public wxEvtHandler {};

WxUiDispatcher::WxUiDispatcher() : handler_(new Handler) {}

WxUiDispatcher::~WxUiDispatcher() {
  // Pending jobs of a destroyed dispatcher are discarded with the handler.
  delete handler_;
}

void WxUiDispatcher::Post(Job job) {
  // CallAfter queues the job thread-safely for the owner's loop.
  handler_->CallAfter([job = std::move(job)] {
    if (job) job();
  });
  if (App()) App()->WakeUpIdle();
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
