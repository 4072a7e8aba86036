// The intraday series of a small chart: every trade kept as a tick and
// folded into bars of a fixed period (one minute for the mini chart), and
// the polyline a small chart draws of the bars' closes.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "qv_orbisk/widgets/cell_paint.h"

namespace widget {

// A tick and a bar have the same shape. The time is an OLE date (days since
// 30 December 1899) of the market's wall clock.
struct ChartBar {
  double time = 0;
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  double volume = 0;
};

class CChartDataProvider {
 public:
  // The bar period in seconds (at least one).
  explicit CChartDataProvider(std::int64_t period_seconds = 60);

  // Keeps the tick and folds it into the bars: it extends the last bar while
  // it falls in that bar's period, starts a new bar at the start of its own
  // period when later (periods without ticks get no bar), and changes no bar
  // when earlier than the last bar. A tick whose close is not a number (a
  // trade without a price) only adds its volume to the last bar when it falls
  // in that bar's period.
  void add_tick(const ChartBar& tick);
  void clear();

  std::size_t bar_count() const { return bars_.size(); }
  // 0 is the oldest bar.
  const ChartBar& bar_at(std::size_t i) const { return bars_.at(i); }
  std::size_t tick_count() const { return ticks_.size(); }
  std::int64_t period_seconds() const { return period_; }

 private:
  // Ticks are not kept beyond this many: a day's trades of a busy counter
  // fit, and a feed that never stops cannot grow the list without end.
  static constexpr std::size_t kTickLimit = 200000;
  // The bar of the tick, starting at `start` (in whole seconds).
  void append_bar(const ChartBar& tick, std::int64_t start);

  std::int64_t period_;
  std::deque<ChartBar> ticks_;
  std::deque<ChartBar> bars_;
  std::deque<std::int64_t> bar_starts_;  // each bar's time in whole seconds
};

// The OLE date of a time in whole seconds since 1 January 1970, read as it
// stands (no zone applied), and back to the nearest second.
double ole_time_of_seconds(std::int64_t seconds);
std::int64_t seconds_of_ole_time(double time);

using ChartPoint = CellPoint;

// The points of a small chart's close line in the rectangle (left, top,
// width, height): the first point twice (the line starts where it ends), then
// one per bar, `width / n` apart, the lowest close one pixel above the bottom
// and the highest at the top; equal closes lie on the middle band. Empty
// when there are no bars or the rectangle is less than 2 pixels high.
void close_line_points(const CChartDataProvider& series, int left, int top, int width, int height,
                       std::vector<ChartPoint>& out);

}  // namespace widget
