// Adapters that turn attaching an instrument-code observer to a code into a
// subscription of a data-cache monitor. A view derives from an adapter, calls
// attach_code / detach_code (or is linked to a source) and receives its data
// through the monitor's record callback; it never calls the data mediator.
#pragma once

#include <string>
#include <utility>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/attachable_observer.h"

// How a monitor of type M is subscribed through the data mediator. The data
// cache specialises it for each monitor type it serves, with
//   static void subscribe(const Key& key, M& monitor);
//   static void unsubscribe(M& monitor);
// where Key is what the adapter gives: the instrument code (code adapters), a
// qv::Market (market adapters) or nothing (singleton adapters: subscribe(M&)).
template <class M>
struct MonitorSubscription;

namespace qv2::detail {

// How each adapter kind turns the code it is given into a subscription.
struct SubscribeByCode {
  template <class M>
  static void subscribe(const std::string& code, M& monitor) {
    MonitorSubscription<M>::subscribe(code, monitor);
  }
};

struct SubscribeSingleton {
  template <class M>
  static void subscribe(const std::string& /*code*/, M& monitor) {
    MonitorSubscription<M>::subscribe(monitor);
  }
};

struct SubscribeByMarket {
  template <class M>
  static void subscribe(const std::string& code, M& monitor) {
    MonitorSubscription<M>::subscribe(qv::market_of_instrument(code), monitor);
  }
};

}  // namespace qv2::detail

// The adapter: a linkable instrument-code observer and a monitor M in one. Its
// subscription never outlives it: when destroyed while attached it unsubscribes
// its monitor, without running any hook of a derived class.
template <class M, class Subscribe>
class MonitorObserverAdapter : public qv2::LinkableObserver, public M {
 public:
  template <class... Args>
  explicit MonitorObserverAdapter(Args&&... args) : M(std::forward<Args>(args)...) {}

  ~MonitorObserverAdapter() override {
    if (is_detached()) return;
    try {
      MonitorSubscription<M>::unsubscribe(monitor());
    } catch (...) {
      // A destructor cannot report; the monitor part goes away with us anyway.
    }
    forget_code();
  }

  M& monitor() noexcept { return *this; }

 protected:
  void attach(const std::string& code) override { Subscribe::subscribe(code, monitor()); }
  void detach() override { MonitorSubscription<M>::unsubscribe(monitor()); }
};

// Subscribes the monitor to the code itself.
template <class M>
using CodeObserverAdapter = MonitorObserverAdapter<M, qv2::detail::SubscribeByCode>;
// Ignores the code: the monitor's data are one per user.
template <class M>
using SingletonObserveraAdapter = MonitorObserverAdapter<M, qv2::detail::SubscribeSingleton>;
// Subscribes the monitor to the market of the code.
template <class M>
using MarketObserveraAdapter = MonitorObserverAdapter<M, qv2::detail::SubscribeByMarket>;
