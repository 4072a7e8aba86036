#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace qv {

// The protocol library's blocking FIFO: producers push from any thread, a
// consumer pops and waits while the queue is empty. Unbounded. An empty
// reference is a valid item; owners push one to wake a waiting consumer.
template <class T>
class SyncQueue {
 public:
  void push(T item) {
    {
      std::lock_guard guard(lock_);
      items_.push_back(std::move(item));
    }
    ready_.notify_one();
  }

  // Waits without limit for an item and takes it.
  T pop() {
    std::unique_lock guard(lock_);
    ready_.wait(guard, [this] { return !items_.empty(); });
    return take_front();
  }

  // Waits at most `timeout` for an item; true when one was taken into `out`.
  bool try_pop(T& out, std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    if (!ready_.wait_for(guard, timeout, [this] { return !items_.empty(); })) return false;
    out = take_front();
    return true;
  }

  bool empty() const {
    std::lock_guard guard(lock_);
    return items_.empty();
  }

  std::size_t size() const {
    std::lock_guard guard(lock_);
    return items_.size();
  }

 private:
  T take_front() {
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

  mutable std::mutex lock_;
  std::condition_variable ready_;
  std::deque<T> items_;
};

}  // namespace qv
