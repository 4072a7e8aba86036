#pragma once
// The start-up's steps that wait on the data server (the instrument lists,
// the channel catalogue): each has a deadline (the "StartupStepTimeLimit"
// setting), so a server that answers the login and then stays silent never
// keeps the splash screen for ever. Past the deadline the user is told which
// step did not answer and chooses to retry or quit, in the "Network
// Connection Error" box. A connection lost before or during a step is
// waited for: the step runs (again) once the reconnection has logged in, so
// no query of the start-up is dropped. Headless: the hooks are the shell's.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct StartupStepHooks {
  using TimePoint = std::chrono::steady_clock::time_point;
  std::function<bool()> logged_in;
  // Accepted logins so far: a change during a step means it ran across a
  // reconnection.
  std::function<std::uint64_t()> login_count;
  // True once the connection layer decided to close the program.
  std::function<bool()> closing;
  // Waits, running the dispatcher, until logged in, closing, or `limit`
  // passed; true when logged in.
  std::function<bool(std::chrono::milliseconds limit)> wait_for_login;
  // The deadline of the source's synchronous queries (nullopt: none), and
  // whether one failed for it since it was set.
  std::function<void(std::optional<TimePoint>)> set_deadline;
  std::function<bool()> deadline_passed;
  std::function<TimePoint()> now;
  // The box with the text: true for OK (retry), false for Cancel (quit).
  std::function<bool(const std::string& caption, const std::string& text)> ask_retry;
  // The server's display name ("host:port") for the box.
  std::function<std::string()> server_name;
};

// The box's text for a step that did not answer within `seconds`.
std::string startup_step_unanswered_text(const std::string& step, long long seconds,
                                         const std::string& server);

// Runs `step` (true when it did its work) as described above; false when
// the user chose to quit or the program is closing.
bool run_startup_server_step(const StartupStepHooks& hooks, const std::string& step_name,
                             std::chrono::seconds limit, const std::function<bool()>& step);
