// The getters of the process-wide services: each service is created on the
// first call, from whichever thread makes it, and afterwards reached without
// a lock.
#pragma once

#include <atomic>
#include <mutex>

namespace qv {

// The empty base that names the pattern in a service's type; it carries no
// data and no virtual operations.
template <class T>
class Singleton {};

// One getter's state: the object pointer and the lock that serialises the
// creation. Constant-initialised, so a getter's static needs no guard of its
// own and can be reached before and after any other static.
template <class T>
class InstanceSlot {
 public:
  constexpr InstanceSlot() = default;
  InstanceSlot(const InstanceSlot&) = delete;
  InstanceSlot& operator=(const InstanceSlot&) = delete;

  // The object, made by `make` (returning a new T*) on the first call. The
  // pointer is published with a release store after the construction has
  // completed and read with acquire, so a thread that sees it also sees the
  // whole object. An exception from `make` leaves the pointer null and
  // reaches the caller; the next call tries again.
  template <class Make>
  T* get(Make&& make) {
    if (T* p = object_.load(std::memory_order_acquire)) return p;
    return create(make);
  }

  // Deletes the object, so that the next call creates a fresh one. Only for a
  // service that the shutdown destroys while no other thread uses it.
  void reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    delete object_.exchange(nullptr, std::memory_order_acq_rel);
  }

  bool created() const noexcept { return object_.load(std::memory_order_acquire) != nullptr; }

 private:
  template <class Make>
  T* create(Make& make) {
    std::lock_guard<std::mutex> lock(mutex_);
    T* p = object_.load(std::memory_order_relaxed);
    if (!p) {
      p = make();
      object_.store(p, std::memory_order_release);
    }
    return p;
  }

  std::atomic<T*> object_{nullptr};
  std::mutex mutex_;
};

// The slot of T's getter: one per type and process.
template <class T>
InstanceSlot<T>& instance_slot() {
  static constinit InstanceSlot<T> slot;
  return slot;
}

// The getter behind every T::instance(): the one T, made with its default
// constructor on first use, never destroyed (apart from reset_instance).
template <class T>
T& get_instance() {
  return *instance_slot<T>().get([] { return new T(); });
}

// Destroys T's object (the channel manager at shutdown); the getter then
// creates a fresh one when it is called again.
template <class T>
void reset_instance() {
  instance_slot<T>().reset();
}

}  // namespace qv
