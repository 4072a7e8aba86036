// Channels fed by a data-cache subscription instead of a list of their own.
// Such a channel is at the same time the monitor of its subscription: it
// subscribes when its first listener arrives, rebuilds its entries from what
// the data cache delivers, tells its listeners, and unsubscribes (silently)
// when its last listener leaves. Operations that need the channel's data can
// wait in a queue until the first delivery. User-interface thread only, apart
// from the state, which a worker may read and wait on.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/datacache/account_monitors.h"
#include "qv_orbisk/datacache/instrument_group_monitors.h"
#include "qv_orbisk/datacache/instrument_query_group.h"

class CDataMediator;

namespace qv::channels {

// The data mediator the channels subscribe and write through: the program's
// one, unless another is installed (tests); returns the one it replaces.
CDataMediator* set_channel_mediator(CDataMediator* mediator);
CDataMediator& channel_mediator();

// A whole-number setting of the section "Channels"; `fallback` when there is
// no settings store or no usable value. User-interface thread.
int channel_setting(const char* key, int fallback);

// The subscription of a channel's monitor, one pair per monitor kind.
bool subscribe_channel_monitor(const data_module::InstrumentQuerySubscription& key,
                               InstrumentQueryMonitor& monitor);
void unsubscribe_channel_monitor(InstrumentQueryMonitor& monitor);
bool subscribe_channel_monitor(const data_module::InstrumentGroupSubscription& key,
                               InstrumentGroupMonitor& monitor);
void unsubscribe_channel_monitor(InstrumentGroupMonitor& monitor);
bool subscribe_channel_monitor(const data_module::SingletonSubscription& key,
                               AlertMonitor& monitor);
void unsubscribe_channel_monitor(AlertMonitor& monitor);

// The subscription state of a monitor-fed channel. Written on the
// user-interface thread; a worker may read it and wait for it to change.
class ChannelState {
 public:
  enum : int { kIdle = 0, kReady = 1, kWaiting = 2 };

  int load() const noexcept { return value_.load(std::memory_order_acquire); }
  void store(int value);
  // Waits while the state is `value`, at most `limit`; true when it left it.
  bool wait_while(int value, std::chrono::steady_clock::duration limit) const;

 private:
  std::atomic<int> value_{kIdle};
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
};

template <class M>
class MonitorChannel : public SubscribableChannel, public M {
 public:
  using Key = typename M::KeyType;
  // The records a delivery hands over ([first, last) of on_records).
  using record_iterator = typename M::const_iterator;
  static constexpr int idle = ChannelState::kIdle;
  static constexpr int ready = ChannelState::kReady;
  static constexpr int waiting = ChannelState::kWaiting;

  MonitorChannel(std::string code, std::string caption, std::string description = {})
      : SubscribableChannel(std::move(code), std::move(caption), std::move(description)) {}
  // Unsubscribes; queued operations are dropped without running.
  ~MonitorChannel() override {
    if (M::registration_id() > 0) unsubscribe_channel_monitor(monitor());
  }

  // The key of the channel's subscription.
  virtual Key make_request() const = 0;

  // Links the listener and sends it the current entries; the first one of
  // an idle channel starts the subscription (the entries are emptied
  // silently, the rebuilt list follows the first delivery).
  void attach(ChannelListener* listener) override {
    SubscribableChannel::attach(listener);
    if (state() == idle) start_subscription();
  }
  // Unlinks the listener; with none left the subscription ends and the
  // entries are emptied, telling nobody. Queued operations stay queued.
  void detach(ChannelListener* listener) override {
    SubscribableChannel::detach(listener);
    if (listener_count() != 0) return;
    unsubscribe_channel_monitor(monitor());
    contents_.clear();
    state_->store(idle);
  }

  // Runs the operation now when the channel is ready; else queues it until
  // the first delivery, subscribing when the channel is idle.
  void run_or_defer(std::function<void()> operation) {
    if (state() == ready) {
      operation();
      return;
    }
    pending_operations_.push_back(std::move(operation));
    if (state() == idle) start_subscription();
  }

  // Going from waiting to ready runs the queued operations in order; ready
  // from idle or ready changes nothing.
  void set_state(int value) {
    if (value != ready) {
      state_->store(value);
      return;
    }
    if (state() != waiting) return;
    state_->store(ready);
    std::deque<std::function<void()>> queued;
    queued.swap(pending_operations_);
    for (auto& operation : queued) operation();
  }

  int state() const noexcept { return state_->load(); }
  // Shared with whoever waits on another thread for the first delivery.
  std::shared_ptr<const ChannelState> state_signal() const noexcept { return state_; }
  std::size_t pending_count() const noexcept { return pending_operations_.size(); }

 protected:
  M& monitor() noexcept { return *this; }
  // Subscribes under the current key in whatever state (the data mediator
  // first takes the monitor out of its previous group).
  void subscribe_now() { subscribe_channel_monitor(make_request(), monitor()); }
  void start_subscription() {
    contents_.clear();
    state_->store(waiting);
    subscribe_now();
  }

 private:
  std::deque<std::function<void()>> pending_operations_;
  std::shared_ptr<ChannelState> state_ = std::make_shared<ChannelState>();
};

}  // namespace qv::channels
