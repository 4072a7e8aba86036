/*
 * Connects channels to the data mediator and holds the small state object on which threads wait.
 * Subscribe and unsubscribe calls are overloaded by monitor type and go to whichever mediator
 * channel_mediator() returns at that moment, so a subscription should be ended under the mediator
 * that took it.
 */
#include "qv_orbisk/channels/monitor_channel.h"

#include "kit/kit_error.h"
#include "kit/prop_exchange.h"
#include "kit/settings_store.h"
#include "qv_orbisk/datacache/data_mediator.h"

namespace qv::channels {
namespace {

CDataMediator*& installed_mediator() {
  static CDataMediator* mediator = nullptr;
  return mediator;
}

}  // namespace

// Returns the mediator installed before, so a caller can put it back; null brings back the shared
// instance.
CDataMediator* set_channel_mediator(CDataMediator* mediator) {
  CDataMediator* previous = installed_mediator();
  installed_mediator() = mediator;
  return previous;
}

CDataMediator& channel_mediator() {
  CDataMediator* mediator = installed_mediator();
  return mediator ? *mediator : CDataMediator::instance();
}

// The fallback also serves when no section is opened, and an error part way through discards
// whatever was read.
int channel_setting(const char* key, int fallback) {
  int value = fallback;
  try {
    auto section = kit::ApplicationSettings().OpenSection("Channels", true);
    if (section) section->Exchange(key, value, fallback);
  } catch (const kit::Error&) {
    return fallback;  // no settings store yet: the default serves
  }
  return value;
}

bool subscribe_channel_monitor(const data_module::InstrumentQuerySubscription& key,
                               InstrumentQueryMonitor& monitor) {
  return channel_mediator().subscribe_instrument_query(key, monitor);
}
void unsubscribe_channel_monitor(InstrumentQueryMonitor& monitor) {
  channel_mediator().unsubscribe_instrument_query(monitor);
}
bool subscribe_channel_monitor(const data_module::InstrumentGroupSubscription& key,
                               InstrumentGroupMonitor& monitor) {
  return channel_mediator().subscribe_instrument_group(key, monitor);
}
void unsubscribe_channel_monitor(InstrumentGroupMonitor& monitor) {
  channel_mediator().unsubscribe_instrument_group(monitor);
}
bool subscribe_channel_monitor(const data_module::SingletonSubscription& key,
                               AlertMonitor& monitor) {
  return channel_mediator().subscribe_alert(key, monitor);
}
void unsubscribe_channel_monitor(AlertMonitor& monitor) {
  channel_mediator().unsubscribe_alert(monitor);
}

void ChannelState::store(int value) {
  // Storing the value already held wakes nobody.
  if (value_.load(std::memory_order_relaxed) == value) return;
  {
    // Under the lock, so that a waiter between its check and its sleep
    // cannot miss the change.
    std::lock_guard<std::mutex> guard(lock_);
    value_.store(value, std::memory_order_release);
  }
  changed_.notify_all();
}

// Returns true at once if the value already differs, and false if it is still `value` when the
// limit runs out. The predicate is checked again after each wake-up, so a spurious one does not
// end the wait.
bool ChannelState::wait_while(int value, std::chrono::steady_clock::duration limit) const {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, limit, [&] { return value_.load() != value; });
}

}  // namespace qv::channels
