/*
 * Folds a stream of trades into fixed-period bars and turns the bars' closes into pixel points.
 * Times arrive as OLE dates, but periods are worked out in whole seconds, so bar limits are
 * compared without rounding error. The first priced tick sets the grid, counted from its midnight,
 * and later bars start a whole number of periods after the last one. The line code then reads the
 * finished bars and keeps no state of its own.
 */
#include "qv_orbisk/widgets/chart_data_provider.h"

#include <algorithm>
#include <cmath>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/ole_date.h"

namespace widget {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Whole days below the seconds (also before 1970).
std::int64_t floor_day(std::int64_t seconds) {
  // Division cuts toward zero, so -30 seconds gives day 0 with remainder -30 and is moved down to
  // day -1; exactly -86400 has no remainder and stays at -1.
  std::int64_t day = seconds / kSecondsPerDay;
  if (seconds % kSecondsPerDay < 0) --day;
  return day;
}

}  // namespace

double ole_time_of_seconds(std::int64_t seconds) {
  return static_cast<double>(seconds) / kSecondsPerDay + static_cast<double>(ole_date::kUnixEpochDay);
}

std::int64_t seconds_of_ole_time(double time) {
  // Rounded, not cut: a day fraction is seldom exact in a double, and a hair below a full second
  // would otherwise lose that second.
  return std::llround((time - static_cast<double>(ole_date::kUnixEpochDay)) * kSecondsPerDay);
}

// The period is a divisor in add_tick, so zero or less is raised to 1.
CChartDataProvider::CChartDataProvider(std::int64_t period_seconds)
    : period_(std::max<std::int64_t>(1, period_seconds)) {}

void CChartDataProvider::clear() {
  ticks_.clear();
  bars_.clear();
  bar_starts_.clear();
}

// bars_ and bar_starts_ run in parallel and must grow together; add_tick reads the back of both as
// one bar.
void CChartDataProvider::append_bar(const ChartBar& tick, std::int64_t start) {
  ChartBar bar = tick;
  bar.time = ole_time_of_seconds(start);
  bars_.push_back(bar);
  bar_starts_.push_back(start);
}

void CChartDataProvider::add_tick(const ChartBar& tick) {
  if (!std::isfinite(tick.time)) return;
  // Dropping the oldest tick leaves the bars as they are, since they already hold its share.
  if (ticks_.size() == kTickLimit) ticks_.pop_front();
  ticks_.push_back(tick);
  const std::int64_t at = seconds_of_ole_time(tick.time);
  if (!std::isfinite(tick.close)) {
    // A trade without a price: volume for the bar of its period, no price.
    if (!bars_.empty() && at >= bar_starts_.back() && at < bar_starts_.back() + period_) {
      bars_.back().volume += tick.volume;
    }
    return;
  }
  if (bars_.empty()) {
    // The start of the period that holds the tick, counted from midnight.
    const std::int64_t midnight = floor_day(at) * kSecondsPerDay;
    // With 60-second periods, 09:00:05 is 32405 seconds after midnight; 32405 / 60 * 60 is 32400,
    // so the bar starts at 09:00:00.
    append_bar(tick, midnight + (at - midnight) / period_ * period_);
    return;
  }
  const std::int64_t last = bar_starts_.back();
  if (at < last) return;
  if (at < last + period_) {
    ChartBar& bar = bars_.back();
    bar.high = std::max(bar.high, tick.high);
    bar.low = std::min(bar.low, tick.low);
    bar.close = tick.close;
    bar.volume += tick.volume;
    return;
  }
  // Counted from the last bar, not from midnight: after a bar at 09:01:00, a tick at 09:04:05 is
  // 185 seconds on, which cuts to 180 and starts 09:04:00.
  append_bar(tick, last + (at - last) / period_ * period_);
}

void close_line_points(const CChartDataProvider& series, int left, int top, int width, int height,
                       std::vector<ChartPoint>& out) {
  out.clear();
  const std::size_t n = series.bar_count();
  if (n == 0 || height < 2) return;
  double low = series.bar_at(0).close;
  double high = low;
  for (std::size_t i = 1; i < n; ++i) {
    low = std::min(low, series.bar_at(i).close);
    high = std::max(high, series.bar_at(i).close);
  }
  // Equal closes would make the scale divide by zero; a range of 1 around them puts the line
  // halfway up.
  if (is_zero(high - low)) {
    low -= 0.5;
    high += 0.5;
  }
  const double step = static_cast<double>(width) / static_cast<double>(n);
  // The closes span height - 2 pixels: the lowest lands on bottom - 1 and the highest on top + 1.
  const double scale = (height - 2) / (high - low);
  const int bottom = top + height;
  auto y_of = [&](double close) {
    return static_cast<int>(bottom - 1 - (close - low) * scale + 0.5);
  };
  out.reserve(n + 1);
  out.push_back({left, y_of(series.bar_at(0).close)});
  for (std::size_t i = 0; i < n; ++i)
    out.push_back({static_cast<int>(left + static_cast<double>(i) * step + 0.5),
                   y_of(series.bar_at(i).close)});
}

}  // namespace widget
