#pragma once

#include "kit/ui_dispatcher.h"

namespace kit {

// The program's form: jobs go into the wxWidgets event loop of the thread that
// made the dispatcher (the main thread), and the nested wait dispatches that
// loop's events, so windows stay alive while a blocking call is awaited.
//
// Jobs wait in one queue: the first job after a run of the queue wakes the
// loop, and that one wake-up runs every job that has arrived by then, in the
// order they were posted. Under a burst of replies (hundreds a second) the
// loop wakes at most once a frame, so no job waits longer than a frame; in a
// GUI program the wake-up is a main-loop source of its own, which starts no
// round of idle events through every window. While the owner waits in
// WaitFor() jobs run as soon as they come.
class WxUiDispatcher : public UiDispatcher {
 public:
  // The least time between two runs of the queue while jobs keep coming.
  static constexpr int kFrameMilliseconds = 16;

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
  void ScheduleLocked(bool at_once);
  static int OnSource(void* self);

  Handler* handler_;
};

}  // namespace kit
