#include "qv_orbisk/session/connection/data_silence.h"

#include "qv_orbisk/datacache/market_time.h"

// In the home market's time, as the status bar's clock and every list show
// it, whatever the machine's zone.
std::string status_time_of_day(std::time_t time) {
  std::int64_t market = time;
  return data_module::format_market_time(data_module::shift_to_market_time(market, 0), "%H:%M:%S");
}

std::string last_update_time_text(std::optional<std::chrono::system_clock::time_point> last_data,
                                  std::chrono::system_clock::time_point fallback) {
  return status_time_of_day(std::chrono::system_clock::to_time_t(last_data.value_or(fallback)));
}

bool in_market_hours(const std::tm& market_wall, int open_minute, int close_minute,
                     const std::string& days) {
  if (market_wall.tm_wday < 0 || market_wall.tm_wday > 6 ||
      days.find(static_cast<char>('0' + market_wall.tm_wday)) == std::string::npos)
    return false;
  const int minute = market_wall.tm_hour * 60 + market_wall.tm_min;
  return minute >= open_minute && minute < close_minute;
}

std::optional<DataSilenceWatch::Change> DataSilenceWatch::Check(const Inputs& in) {
  if (!in.logged_in) {
    // The reconnection tells the user; a new login starts a new count.
    silent_ = false;
    since_.reset();
    return std::nullopt;
  }
  if (!since_) since_ = in.now;
  // Before any data, the silence counts from the login's first check.
  const TimePoint heard = in.last_data ? std::max(*in.last_data, *since_) : *since_;
  const bool silent = in.market_hours && in.now - heard >= in.limit;
  if (silent == silent_) return std::nullopt;
  silent_ = silent;
  if (!silent) return Change{false, "Ready"};
  return Change{true, "Last update " + last_update_time_text(in.last_data, heard)};
}
