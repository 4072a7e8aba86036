#pragma once

#include <chrono>
#include <limits>

// One bar or trade as the downloaders and the live trades hand it to a
// provider. Every field is a quiet NaN until set; time is an OLE date in the
// market's wall-clock time.
struct BarRecord {
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  double open = kNaN;
  double high = kNaN;
  double low = kNaN;
  double close = kNaN;
  double volume = kNaN;
  double adjusted_close = kNaN;
  double time = kNaN;
  double open_interest = kNaN;
  double short_sell_volume = kNaN;
};

// One intraday trading session, as times of day. A session whose start is
// after its end runs over midnight; one whose start equals its end holds
// nothing.
struct TradeSessionPeriod {
  std::chrono::seconds start{0};
  std::chrono::seconds end{0};
};
