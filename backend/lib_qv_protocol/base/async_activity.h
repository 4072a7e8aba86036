#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A one-shot background task: runs its body on a fresh worker thread and lets
// the owner learn, through a done event, when the run has ended.
//
// The state word tells owners and bodies where the task is:
//   1 (idle)     at construction and after every run, normal or not;
//   0 (running)  from a successful Start until the body returns or throws;
//   2 (closing)  a stop was requested while running.
// A long-running body loops while the state is 0 and returns once it is not.
//
// The destructor asks a running body to stop, waits for the run to end and
// joins the worker thread, so an activity never outlives its thread's use of
// it. It must not run on the activity's own worker thread.
class AsyncActivity {
 public:
  enum : int { kRunning = 0, kIdle = 1, kClosing = 2 };

  AsyncActivity() = default;
  AsyncActivity(const AsyncActivity&) = delete;
  AsyncActivity& operator=(const AsyncActivity&) = delete;
  ~AsyncActivity();

  // The work of one run. Assign it while the activity is idle.
  std::function<void()> body;

  int state() const { return state_.load(std::memory_order_acquire); }

  // Starts a run when the activity is idle and has a body; does nothing
  // otherwise (a running body is never started twice). When the thread cannot
  // be created the state goes back to idle and the error passes to the caller.
  void Start();

  // Asks a running body to return: changes the state from running to closing.
  void RequestStop();

  // Waits until no run is in progress. Returns false when `timeout` passed
  // first; without a time-out it waits as long as the run takes, and must not
  // be called from the body's own thread (checked in debug builds).
  bool WaitForEnd(std::chrono::milliseconds timeout) const;
  void WaitForEnd() const;

  // Waits as WaitForEnd() does, then joins the thread of the last run, so
  // that no thread of the activity is left when it returns. A later Start
  // makes a new one.
  void Join();

  // True on the thread of the current (or last) run.
  bool IsOwnThread() const;

 private:
  void Run();

  std::atomic<int> state_{kIdle};
  mutable std::mutex lock_;                     // guards the state changes and `worker_`
  mutable std::condition_variable done_event_;  // signalled when a run ends
  std::thread worker_;
};
