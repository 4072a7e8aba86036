#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "testing/wait.h"

namespace qv::testing {

// Items that arrive on other threads (completions, callbacks, reports), kept
// in arrival order and waited for with a time limit.
template <class T>
class Collector {
 public:
  void push(T item) {
    // Notified under the lock: a waiter may destroy the collector as soon as
    // it sees the item.
    std::lock_guard guard(lock_);
    items_.push_back(std::move(item));
    changed_.notify_all();
  }

  bool wait_for(std::size_t count, std::chrono::milliseconds limit = kWaitLimit) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, limit, [&] { return items_.size() >= count; });
  }

  std::vector<T> items() const {
    std::lock_guard guard(lock_);
    return items_;
  }

  std::size_t size() const {
    std::lock_guard guard(lock_);
    return items_.size();
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<T> items_;
};

}  // namespace qv::testing
