// The order list handed from the hub's reader thread to the user-interface
// thread: the reader posts every list it has, the windows take only the
// latest, once per paint tick, so a burst of execution reports costs one
// refresh of the rows instead of one per report.
#pragma once

#include <mutex>

#include "qv_orbisk/trading/trade_records.h"

namespace trading {

class LatestOrderList {
 public:
  // Any thread. Keeps a copy of `orders` in place of a list not yet taken;
  // true when nothing was waiting before, that is when the user-interface
  // thread has to be told (later posts before the take ride on that notice).
  bool Post(const TradeOrderList& orders);
  // The user-interface thread. Puts the latest posted list into `out` and
  // true, or false (and `out` untouched) when nothing came since the last
  // take. The buffers are swapped, so steady posting reuses their storage.
  bool Take(TradeOrderList& out);

 private:
  std::mutex mutex_;
  TradeOrderList pending_;
  bool waiting_ = false;
};

}  // namespace trading
