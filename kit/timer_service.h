#pragma once
// Timers and timed waits on one clock that can be replaced: the program runs
// them on the steady clock, tests on a manual clock that moves only when the
// test advances it, so a wait of half an hour passes in no time and no test
// sleeps.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kit {

class Event;
class UiDispatcher;

class TimerService {
 public:
  using Duration = std::chrono::milliseconds;
  using TimePoint = std::chrono::steady_clock::time_point;
  using Job = std::function<void()>;
  using TimerId = std::uint64_t;

  enum class ClockKind { Steady, Manual };

  // Jobs of due timers are posted to `dispatcher` (run on the calling thread
  // at once when it is empty). With the steady clock a worker thread watches
  // the deadlines; with the manual clock only Advance() moves time.
  explicit TimerService(std::shared_ptr<UiDispatcher> dispatcher,
                        ClockKind clock = ClockKind::Steady);
  ~TimerService();
  TimerService(const TimerService&) = delete;
  TimerService& operator=(const TimerService&) = delete;

  // The process-wide service (the program's, on the steady clock, posting to
  // UiDispatcher::Main()); Install replaces it (tests install a manual one).
  static std::shared_ptr<TimerService> Instance();
  static void Install(std::shared_ptr<TimerService> service);

  TimePoint Now() const;

  // Runs `job` once, `delay` from now. Refused (0) after Shutdown().
  TimerId Schedule(Duration delay, Job job);
  // True when the timer was still pending.
  bool Cancel(TimerId id);

  // Waits `delay` on this service's clock. On the dispatcher's owner thread
  // the dispatcher keeps running posted jobs meanwhile. True when the time
  // passed, false when Shutdown() ended the wait first (or had come before).
  bool Wait(Duration delay);

  // Ends every wait at once, drops the pending timers and refuses new ones.
  void Shutdown();
  bool IsShutDown() const;

  // Manual clock only (ignored otherwise): moves time on and fires every timer
  // that falls due, in deadline order.
  void Advance(Duration by);
  // The delays, from now, of the pending timers in deadline order.
  std::vector<Duration> PendingDelays() const;
  // Blocks until at least `count` timers are pending or the limit passes.
  bool WaitForPending(std::size_t count, Duration limit) const;

 private:
  struct Timer {
    TimerId id;
    Job job;
    bool direct = false;  // runs on the firing thread (a wait's own timer)
  };
  struct mutex_held_t {};
  TimePoint Now(mutex_held_t) const;
  void Fire(Timer timer);
  void WatchDeadlines();

  std::shared_ptr<UiDispatcher> dispatcher_;
  const ClockKind clock_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::multimap<TimePoint, Timer> timers_;
  std::vector<std::weak_ptr<Event>> waits_;  // ended by Shutdown()
  TimePoint manual_now_{};
  TimerId next_id_ = 1;
  bool shut_down_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace kit
