#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kit {

class Event;

// The one way to hop threads: Post() from any thread runs the job later on the
// thread that owns the dispatcher (the user-interface thread in the program).
// WaitFor() is the nested wait of a blocking call made on the owner thread: it
// keeps running posted jobs until the awaited event is set or time runs out.
class UiDispatcher {
 public:
  using Job = std::function<void()>;

  virtual ~UiDispatcher() = default;
  UiDispatcher(const UiDispatcher&) = delete;
  UiDispatcher& operator=(const UiDispatcher&) = delete;

  virtual void Post(Job job) = 0;

  // Call on the owner thread only (asserted in debug builds). True when the
  // event was set in time.
  virtual bool WaitFor(const Event& done, std::chrono::milliseconds timeout) = 0;

  bool IsOwnerThread() const { return std::this_thread::get_id() == owner_; }

  // The process-wide dispatcher of the user-interface thread; the program (or a
  // test) installs it at start-up. Main() is empty until then.
  static void SetMain(std::shared_ptr<UiDispatcher> dispatcher);
  static std::shared_ptr<UiDispatcher> Main();

 protected:
  // The constructing thread becomes the owner.
  UiDispatcher() : owner_(std::this_thread::get_id()) {}

 private:
  std::thread::id owner_;
};

// The test form: posted jobs wait in a queue until the owner thread drains it.
class QueueDispatcher : public UiDispatcher {
 public:
  void Post(Job job) override;
  bool WaitFor(const Event& done, std::chrono::milliseconds timeout) override;

  // Runs every job queued now (and those they post); returns how many ran.
  // This and RunJobs() are for the owner thread only, like WaitFor().
  std::size_t RunPending();

  // Waits up to the time-out for `count` jobs to have run; true when they did.
  bool RunJobs(std::size_t count, std::chrono::milliseconds timeout);

  std::size_t QueuedCount() const;

 private:
  bool RunOne(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  bool woken_ = false;
};

}  // namespace kit
