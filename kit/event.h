#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace kit {

// A manual-reset event: once set it stays set until reset. Besides waiting on
// it directly, a dispatcher that runs a nested wait registers a waker, so a
// worker thread that sets the event also wakes the waiting owner thread.
class Event {
 public:
  using Waker = std::function<void()>;

  Event() = default;
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;

  // Blocks the calling thread until the event is set or the time-out passes;
  // true when it was set.
  bool WaitFor(std::chrono::milliseconds timeout) const;

  // Wakers are called every time the event is set; a waker must not set the
  // same event or add or remove its wakers (asserted in debug builds).
  std::size_t AddWaker(Waker waker) const;
  void RemoveWaker(std::size_t id) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  bool set_ = false;
  mutable std::mutex wakerMutex_;  // guards the wakers and their calls
  mutable std::size_t nextWakerId_ = 1;
  mutable std::vector<std::pair<std::size_t, Waker>> wakers_;
};

}  // namespace kit
