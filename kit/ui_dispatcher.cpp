#include "kit/ui_dispatcher.h"

#include <cassert>

#include "kit/event.h"

namespace kit {

namespace {

std::mutex g_mainMutex;
std::shared_ptr<UiDispatcher> g_main;

}  // namespace

void UiDispatcher::SetMain(std::shared_ptr<UiDispatcher> dispatcher) {
  std::lock_guard lock(g_mainMutex);
  g_main = std::move(dispatcher);
}

std::shared_ptr<UiDispatcher> UiDispatcher::Main() {
  std::lock_guard lock(g_mainMutex);
  return g_main;
}

void QueueDispatcher::Post(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  cv_.notify_all();
}

std::size_t QueueDispatcher::QueuedCount() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

// Runs the front job without holding the lock, so that the job may post.
bool QueueDispatcher::RunOne(std::unique_lock<std::mutex>& lock) {
  if (jobs_.empty()) return false;
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  lock.unlock();
  if (job) job();
  lock.lock();
  return true;
}

// Jobs run on the owner thread only: drained anywhere else, they would run on
// a thread their code does not expect, and a nested wait would wait for
// itself.
std::size_t QueueDispatcher::RunPending() {
  assert(IsOwnerThread() && "jobs run on the dispatcher's owner thread only");
  std::unique_lock lock(mutex_);
  std::size_t ran = 0;
  while (RunOne(lock)) ++ran;
  return ran;
}

bool QueueDispatcher::RunJobs(std::size_t count, std::chrono::milliseconds timeout) {
  assert(IsOwnerThread() && "jobs run on the dispatcher's owner thread only");
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  std::size_t ran = 0;
  while (ran < count) {
    if (RunOne(lock)) {
      ++ran;
      continue;
    }
    if (!cv_.wait_until(lock, deadline, [this] { return !jobs_.empty(); })) return false;
  }
  return true;
}

bool QueueDispatcher::WaitFor(const Event& done, std::chrono::milliseconds timeout) {
  assert(IsOwnerThread() && "WaitFor is for the dispatcher's owner thread only");
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The event's waker wakes this wait when a worker sets the event.
  const std::size_t waker = done.AddWaker([this] {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    cv_.notify_all();
  });
  bool result = false;
  {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (RunOne(lock)) {
      }
      if (done.IsSet()) {
        result = true;
        break;
      }
      if (!cv_.wait_until(lock, deadline, [this] { return woken_ || !jobs_.empty(); })) {
        result = done.IsSet();
        break;
      }
      woken_ = false;
    }
    woken_ = false;
  }
  done.RemoveWaker(waker);
  return result;
}

}  // namespace kit
