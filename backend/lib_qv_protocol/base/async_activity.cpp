#include "lib_qv_protocol/base/async_activity.h"

#include <cassert>
#include <exception>

AsyncActivity::~AsyncActivity() {
  // Waiting here for the own run would never end.
  assert(!IsOwnThread() && "an activity destroyed on its own thread");
  RequestStop();
  Join();
}

void AsyncActivity::Join() {
  WaitForEnd();
  std::thread finished;
  {
    std::lock_guard guard(lock_);
    finished = std::move(worker_);
  }
  if (finished.joinable()) finished.join();
}

void AsyncActivity::Start() {
  std::thread previous;
  {
    std::lock_guard guard(lock_);
    if (state_.load() != kIdle || !body) return;
    state_.store(kRunning, std::memory_order_release);
    previous = std::move(worker_);  // a run that has ended; joined below
    try {
      worker_ = std::thread([this] { Run(); });
    } catch (...) {
      state_.store(kIdle, std::memory_order_release);
      worker_ = std::move(previous);
      throw;
    }
  }
  if (previous.joinable()) previous.join();
}

void AsyncActivity::RequestStop() {
  std::lock_guard guard(lock_);
  int running = kRunning;
  state_.compare_exchange_strong(running, kClosing);
}

bool AsyncActivity::WaitForEnd(std::chrono::milliseconds timeout) const {
  std::unique_lock guard(lock_);
  return done_event_.wait_for(guard, timeout, [this] { return state_.load() == kIdle; });
}

bool AsyncActivity::IsOwnThread() const {
  std::lock_guard guard(lock_);
  return worker_.get_id() == std::this_thread::get_id();
}

void AsyncActivity::WaitForEnd() const {
  assert((state() == kIdle || !IsOwnThread()) && "an activity waiting for its own run");
  std::unique_lock guard(lock_);
  done_event_.wait(guard, [this] { return state_.load() == kIdle; });
}

void AsyncActivity::Run() {
  auto finish = [this] {
    std::lock_guard guard(lock_);
    state_.store(kIdle, std::memory_order_release);
    done_event_.notify_all();
  };
  try {
    body();
  } catch (...) {
    // The run counts as ended before the error leaves the thread. An error
    // escaping a body is fatal (bodies catch their own), as for any thread.
    finish();
    std::rethrow_exception(std::current_exception());
  }
  finish();
}
