#include "qv_orbisk/datacache/market_clock.h"

#include <chrono>
#include <iterator>

#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/market_time.h"

namespace {

// The code under which the clock attaches; the subscription ignores it.
constexpr const char* kMarketTimerCode = "mkt_timer";

}  // namespace

std::int64_t MarketTimerImpl::SystemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

MarketTimerImpl::MarketTimerImpl(Clock clock)
    : impl_(std::make_shared<TimeImpl>(std::move(clock))) {
  impl_->attach_code(kMarketTimerCode);
}

std::int64_t MarketTimerImpl::GetServerTime() const { return impl_->clock() + impl_->offset; }

std::int64_t MarketTimerImpl::GetMarketNow(int market) const {
  return MarketTimeAt(GetServerTime(), market);
}

std::int64_t MarketTimerImpl::MarketTimeAt(std::int64_t now, int market) {
  // The market's offset is the one in force at the instant itself (Sydney's
  // daylight saving changes at a UTC instant).
  return data_module::shift_to_market_time(now, market);
}

MarketTimerImpl::TimeImpl::TimeImpl(Clock clock) : clock(std::move(clock)) {}

MarketTimerImpl::TimeImpl::~TimeImpl() {
  if (is_detached()) return;
  try {
    detach_code();
  } catch (...) {
    // A destructor cannot report; the adapter's own destructor finds it detached.
  }
}

void MarketTimerImpl::TimeImpl::on_records(const_iterator first, const_iterator last, int kind) {
  if (kind == data_module::kRecordDeleted || std::distance(first, last) != 1) return;
  const std::int64_t stamp = first->time;
  if (stamp == 0) return;  // an unreadable stamp says nothing of the server's time
  offset = stamp - clock();
  for_each([stamp](CMarketTimerListener* listener) { listener->OnMarketTime(stamp); });
}
