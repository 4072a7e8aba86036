#include "kit/event.h"

#include <algorithm>
#include <cassert>

namespace kit {

namespace {

// The event whose wakers this thread is calling: a waker that sets the event
// or changes its wakers would wait for the lock its own caller holds.
thread_local const Event* t_waking = nullptr;

}  // namespace

// Set() holds the waker lock from start to end and the destructor takes both
// locks, so an event may be destroyed by a waiter as soon as it sees it set,
// while the setting thread is still on its way out. Wakers run under that
// lock, so RemoveWaker() returns only when no call of that waker is under way.
void Event::Set() {
  assert(t_waking != this && "a waker must not set its own event");
  std::lock_guard wakerLock(wakerMutex_);
  {
    std::lock_guard lock(mutex_);
    set_ = true;
    cv_.notify_all();
  }
  struct Waking {
    const Event* outer = t_waking;
    explicit Waking(const Event* event) { t_waking = event; }
    ~Waking() { t_waking = outer; }
  } waking(this);
  for (auto& [id, waker] : wakers_) waker();
}

Event::~Event() {
  std::lock_guard wakerLock(wakerMutex_);
  std::lock_guard lock(mutex_);
}

void Event::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool Event::IsSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

bool Event::WaitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, timeout, [this] { return set_; });
}

std::size_t Event::AddWaker(Waker waker) const {
  assert(t_waking != this && "a waker must not add wakers to its own event");
  std::lock_guard lock(wakerMutex_);
  const std::size_t id = nextWakerId_++;
  wakers_.emplace_back(id, std::move(waker));
  return id;
}

void Event::RemoveWaker(std::size_t id) const {
  assert(t_waking != this && "a waker must not remove wakers of its own event");
  std::lock_guard lock(wakerMutex_);
  std::erase_if(wakers_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace kit
