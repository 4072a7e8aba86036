/*
 * Keeps pending timers in a multimap ordered by deadline and fires them from a worker thread that
 * sleeps until the earliest one or, on the manual clock, from the thread that calls Advance().
 * Firing takes the timer out under mutex_, then releases the lock and posts the job to the
 * dispatcher or runs it on the spot. A timed wait is a timer too: its job sets an event the waiter
 * blocks on, and Shutdown() sets those events itself.
 */
#include "kit/timer_service.h"

#include <algorithm>
#include <utility>

#include "kit/event.h"
#include "kit/ui_dispatcher.h"

namespace kit {
namespace {

std::mutex g_instance_mutex;
std::shared_ptr<TimerService> g_instance;

// How long one nested dispatcher wait lasts before the loop looks again; the
// event wakes it far earlier in every ordinary case.
constexpr std::chrono::hours kWaitSlice{1};

}  // namespace

TimerService::TimerService(std::shared_ptr<UiDispatcher> dispatcher, ClockKind clock)
    : dispatcher_(std::move(dispatcher)), clock_(clock) {
  if (clock_ == ClockKind::Steady) worker_ = std::thread([this] { WatchDeadlines(); });
}

TimerService::~TimerService() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so the worker cannot check the flag, miss the change and then sleep
    // through the notification that Shutdown() sends next.
    stopping_ = true;
  }
  Shutdown();
  if (worker_.joinable()) worker_.join();
}

std::shared_ptr<TimerService> TimerService::Instance() {
  std::lock_guard lock(g_instance_mutex);
  // The main dispatcher is read once, here: if SetMain() has not run by the first call, this
  // service keeps an empty one and its jobs run on the worker thread.
  if (!g_instance) g_instance = std::make_shared<TimerService>(UiDispatcher::Main());
  return g_instance;
}

void TimerService::Install(std::shared_ptr<TimerService> service) {
  std::lock_guard lock(g_instance_mutex);
  g_instance = std::move(service);
}

TimerService::TimePoint TimerService::Now() const {
  std::lock_guard lock(mutex_);
  return Now(mutex_held_t{});
}

TimerService::TimerId TimerService::Schedule(Duration delay, Job job) {
  TimerId id = 0;
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return 0;
    // Ids start at 1, which leaves 0 free to mean refused. Timers with equal deadlines fire in the
    // order they were added, as the multimap keeps it.
    id = next_id_++;
    timers_.emplace(Now(mutex_held_t{}) + delay, Timer{id, std::move(job), false});
  }
  changed_.notify_all();
  return id;
}

// Searches by id one by one, since the map is ordered by deadline. A timer already taken out for
// firing is not found, so after false its job may still be queued on the dispatcher and run later.
bool TimerService::Cancel(TimerId id) {
  std::lock_guard lock(mutex_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.id == id) {
      timers_.erase(it);
      return true;
    }
  }
  return false;
}

bool TimerService::Wait(Duration delay) {
  // The timer sets the event from the thread that fires it, so the wait ends
  // whichever thread moves the clock.
  auto done = std::make_shared<Event>();
  auto passed = std::make_shared<bool>(false);
  TimerId id = 0;
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return false;
    id = next_id_++;
    timers_.emplace(Now(mutex_held_t{}) + delay, Timer{id,
                                                       [done, passed] {
                                                         *passed = true;
                                                         done->Set();
                                                       },
                                                       true});
    // Registered in the same locked step as its timer, so Shutdown() either finds this wait or has
    // already made the check above refuse it.
    waits_.push_back(done);
  }
  changed_.notify_all();
  const bool nested = dispatcher_ && dispatcher_->IsOwnerThread();
  while (!done->IsSet()) {
    if (nested) {
      dispatcher_->WaitFor(*done, kWaitSlice);
    } else {
      done->WaitFor(kWaitSlice);
    }
  }
  std::lock_guard lock(mutex_);
  std::erase_if(waits_, [&](const std::weak_ptr<Event>& wait) {
    const auto event = wait.lock();
    return !event || event == done;
  });
  // A shutdown that comes after the timer fired but before this line still makes the answer false.
  return *passed && !shut_down_;
}

void TimerService::Shutdown() {
  std::vector<std::shared_ptr<Event>> waits;
  {
    std::lock_guard lock(mutex_);
    shut_down_ = true;
    timers_.clear();
    for (const auto& wait : waits_) {
      if (auto event = wait.lock()) waits.push_back(std::move(event));
    }
  }
  changed_.notify_all();
  // Set outside the lock, because a woken waiter needs mutex_ to finish Wait().
  for (const auto& event : waits) event->Set();
}

bool TimerService::IsShutDown() const {
  std::lock_guard lock(mutex_);
  return shut_down_;
}

void TimerService::Advance(Duration by) {
  if (clock_ != ClockKind::Manual) return;
  // Timers fire one deadline at a time, the clock standing at each, so a job
  // that schedules another timer sees the time it fired at.
  TimePoint target;
  {
    std::lock_guard lock(mutex_);
    target = manual_now_ + by;
  }
  for (;;) {
    Timer timer;
    {
      std::lock_guard lock(mutex_);
      if (timers_.empty() || timers_.begin()->first > target) {
        manual_now_ = target;
        break;
      }
      // A timer scheduled with a negative delay has a deadline already behind the clock; max keeps
      // the clock from stepping back to it.
      manual_now_ = std::max(manual_now_, timers_.begin()->first);
      timer = std::move(timers_.begin()->second);
      timers_.erase(timers_.begin());
    }
    changed_.notify_all();
    Fire(std::move(timer));
  }
  changed_.notify_all();
}

std::vector<TimerService::Duration> TimerService::PendingDelays() const {
  std::lock_guard lock(mutex_);
  const TimePoint now = Now(mutex_held_t{});
  std::vector<Duration> delays;
  for (const auto& [deadline, timer] : timers_) {
    // The cast cuts toward zero, so on the steady clock a timer with 9.9 ms left shows as 9 ms.
    delays.push_back(std::chrono::duration_cast<Duration>(deadline - now));
  }
  return delays;
}

bool TimerService::WaitForPending(std::size_t count, Duration limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return timers_.size() >= count; });
}

TimerService::TimePoint TimerService::Now(mutex_held_t) const {
  return clock_ == ClockKind::Steady ? std::chrono::steady_clock::now() : manual_now_;
}

void TimerService::Fire(Timer timer) {
  // A wait's own timer (it only sets an event) and every job without a
  // dispatcher run here; the rest run on the dispatcher's thread.
  if (dispatcher_ && !timer.direct) {
    dispatcher_->Post(std::move(timer.job));
  } else {
    timer.job();
  }
}

void TimerService::WatchDeadlines() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (timers_.empty()) {
      changed_.wait(lock);
      continue;
    }
    // A copy, because Cancel() or Shutdown() may erase the entry while the wait below has the lock
    // released. After any wake-up the loop starts over, as the earliest timer may have changed.
    const TimePoint next = timers_.begin()->first;
    if (std::chrono::steady_clock::now() < next) {
      changed_.wait_until(lock, next);
      continue;
    }
    Timer timer = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    lock.unlock();
    Fire(std::move(timer));
    lock.lock();
  }
}

}  // namespace kit
