#pragma once

#include "kit/ui_dispatcher.h"

namespace kit {

// The program's form: jobs go into the wxWidgets event loop of the thread that
// made the dispatcher (the main thread), and the nested wait dispatches that
// loop's events, so windows stay alive while a blocking call is awaited.
//
// Jobs wait in one queue: the first job after a run of the queue wakes the
// loop, and that one wake-up runs every job that has come by then, in the
// order they were posted (a burst of replies costs one wake-up, not one
// each). In a GUI program the wake-up is a main-loop source of its own,
// which starts no round of idle events through every window. A nested wait
// in WaitFor() runs the queue too.
class WxUiDispatcher : public UiDispatcher {
 public:
  WxUiDispatcher();
  ~WxUiDispatcher() override;

  void Post(Job job) override;
  bool WaitFor(const Event& done, std::chrono::milliseconds timeout) override;

 private:
  class Handler;
  // Runs the queued jobs on the owner thread (also from a job's nested wait,
  // which goes on with the jobs after the waiting one).
  void RunQueued();
  // The same where the toolkit's loop called: an exception of a job reaches
  // the toolkit as one escaping an event handler does.
  void RunQueuedFromTheLoop();
  // Asks the loop for a run of the queue; the caller holds the queue's lock.
  void ScheduleLocked();
  static int OnSource(void* self);

  Handler* handler_;
};

}  // namespace kit
