#pragma once
// What the status line says about the age of the prices on screen. The data
// server's protocol has no heartbeat: a server that stops sending keeps the
// connection open and the prices still. So the time of the last data reply
// is what is known, and the user is told it ("Last update hh:mm:ss") once
// nothing has come for the silence limit during market hours, the same time
// a lost connection names. Outside market hours still prices are normal and
// nothing is marked.

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

// The time of day of a status line ("14:05:09") in the home market's time,
// as the status bar's clock shows it.
std::string status_time_of_day(std::time_t time);

// "hh:mm:ss" of the last data reply, or of `fallback` when none came yet.
std::string last_update_time_text(std::optional<std::chrono::system_clock::time_point> last_data,
                                  std::chrono::system_clock::time_point fallback);

// True when the market's wall time (its fields as the market reads them)
// falls on one of `days` (weekday digits, 0 Sunday) within [open, close)
// minutes of the day.
bool in_market_hours(const std::tm& market_wall, int open_minute, int close_minute,
                     const std::string& days = "12345");

// Decides, once a second on the user-interface thread, whether the data
// stands still. Headless: the caller reads the clock, the source and the
// market's time, and shows the text.
class DataSilenceWatch {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  struct Inputs {
    TimePoint now;
    std::optional<TimePoint> last_data;
    bool logged_in = false;
    bool market_hours = false;
    std::chrono::seconds limit{30};
  };

  // What to show after a check: set when the state changed.
  struct Change {
    bool silent = false;
    std::string status;  // "Last update hh:mm:ss" when silent, "Ready" when live again
  };

  // The change this check makes, if any. A connection that is down is the
  // reconnection's to tell: the watch goes quiet (live) without a change.
  std::optional<Change> Check(const Inputs& inputs);
  bool silent() const { return silent_; }

 private:
  bool silent_ = false;
  std::optional<TimePoint> since_;  // the login's first check, while no data came
};
