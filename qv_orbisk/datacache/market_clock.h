#pragma once
// The market clock: what time it is on the server. Every owner (the main
// frame's clock, list views, charts) keeps its own MarketTimerImpl; all of
// them share the data cache's one market-time subscription, and each keeps
// the difference between the server's last stamp (its UTC clock) and the
// machine's clock. The machine's zone plays no part.
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/datacache/reference_groups.h"

// Told each server time stamp the clock takes (seconds, as the market-time
// records carry them).
class CMarketTimerListener : public LinkableObject<0> {
 public:
  virtual ~CMarketTimerListener() = default;
  virtual void OnMarketTime(std::int64_t server_time) = 0;
};

class MarketTimerImpl {
 public:
  // The machine's clock in seconds since 1970-01-01 00:00:00 UTC.
  using Clock = std::function<std::int64_t()>;
  static std::int64_t SystemNow();

  // Subscribes to the market time stamp at once.
  explicit MarketTimerImpl(Clock clock = &MarketTimerImpl::SystemNow);

  // The server's UTC clock: the machine's clock moved by the offset of the
  // last stamp (none yet: 0).
  std::int64_t GetServerTime() const;
  // The market's time now (the server's clock plus the market's offset), in
  // the form of every market time (data_module::format_market_time shows it).
  std::int64_t GetMarketNow(int market) const;
  // The market's time at the UTC instant `now`.
  static std::int64_t MarketTimeAt(std::int64_t now, int market);
  std::int64_t offset() const noexcept { return impl_->offset; }

  void AttachListener(CMarketTimerListener* listener) {
    impl_->SubjectSourceImpl<CMarketTimerListener>::attach(listener);
  }
  void DetachListener(CMarketTimerListener* listener) {
    impl_->SubjectSourceImpl<CMarketTimerListener>::detach(listener);
  }

  // The listener list and the market-timer monitor in one. A delivery of
  // exactly one record that is not a deletion sets the offset and goes to the
  // listeners; any other is ignored.
  class TimeImpl : public SubjectSourceImpl<CMarketTimerListener>,
                   public SingletonObserveraAdapter<MarketTimerMonitor> {
   public:
    using SubjectSourceImpl<CMarketTimerListener>::attach;
    using SubjectSourceImpl<CMarketTimerListener>::detach;

    // Out of line: the subscription it makes is the data mediator's.
    explicit TimeImpl(Clock clock);
    // Leaves the subscription while the listener list still exists.
    ~TimeImpl() override;
    void on_records(const_iterator first, const_iterator last, int kind) override;

    Clock clock;
    std::int64_t offset = 0;
  };

 private:
  std::shared_ptr<TimeImpl> impl_;
};
