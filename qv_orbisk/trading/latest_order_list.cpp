#include "qv_orbisk/trading/latest_order_list.h"

#include <utility>

namespace trading {

bool LatestOrderList::Post(const TradeOrderList& orders) {
  std::lock_guard lock(mutex_);
  // Assigning over the buffer the last take handed back reuses its orders'
  // storage.
  pending_ = orders;
  const bool tell = !waiting_;
  waiting_ = true;
  return tell;
}

bool LatestOrderList::Take(TradeOrderList& out) {
  std::lock_guard lock(mutex_);
  if (!waiting_) return false;
  waiting_ = false;
  std::swap(out, pending_);
  return true;
}

}  // namespace trading
