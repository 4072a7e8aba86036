#pragma once

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace qv {

// Lets callbacks that other threads call (bus deliveries, socket
// completions, timer jobs) reach their owner only while it lives. The owner
// hands out callables made by `bind`; they hold the gate weakly and call the
// owner's member under the gate's lock. `close` shuts them out for good and
// waits for a call in progress on another thread, so that the owner may be
// destroyed right after it.
//
// The lock is recursive: a callback may be called inside another one of the
// same owner (a receive satisfied at once completes inside the previous
// receive's completion), and the owner may close its gate from inside one of
// its own callbacks.
template <class Owner>
class CallbackGate {
 public:
  explicit CallbackGate(Owner* owner) : state_(std::make_shared<State>(owner)) {}
  CallbackGate(const CallbackGate&) = delete;
  CallbackGate& operator=(const CallbackGate&) = delete;
  ~CallbackGate() { close(); }

  // A callable that forwards its arguments to `(owner->*member)(...)` while
  // the gate is open; once it is closed, it does nothing and returns a
  // value-initialised result.
  template <class Member>
  auto bind(Member member) const {
    return [state = std::weak_ptr<State>(state_), member](auto&&... args) {
      using Result =
          decltype((std::declval<Owner*>()->*member)(std::forward<decltype(args)>(args)...));
      if (auto held = state.lock()) {
        std::lock_guard guard(held->lock);
        if (held->owner) return (held->owner->*member)(std::forward<decltype(args)>(args)...);
      }
      if constexpr (!std::is_void_v<Result>) return Result{};
    };
  }

  void close() {
    std::lock_guard guard(state_->lock);
    state_->owner = nullptr;
  }

  bool is_open() const {
    std::lock_guard guard(state_->lock);
    return state_->owner != nullptr;
  }

 private:
  struct State {
    explicit State(Owner* owner) : owner(owner) {}
    std::recursive_mutex lock;
    Owner* owner;
  };

  std::shared_ptr<State> state_;
};

}  // namespace qv
