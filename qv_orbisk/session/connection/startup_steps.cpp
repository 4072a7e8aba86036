#include "qv_orbisk/session/connection/startup_steps.h"

namespace {

constexpr const char* kCaption = "Network Connection Error";

}  // namespace

std::string startup_step_unanswered_text(const std::string& step, long long seconds,
                                         const std::string& server) {
  return "Detail: The server did not answer \"" + step + "\" within " + std::to_string(seconds) +
         " s.\n\nServer: " + server + "\n\nPlease click OK to retry, or Cancel to exit";
}

bool run_startup_server_step(const StartupStepHooks& hooks, const std::string& step_name,
                             std::chrono::seconds limit, const std::function<bool()>& step) {
  const auto ask = [&] {
    return hooks.ask_retry(kCaption,
                           startup_step_unanswered_text(step_name, limit.count(),
                                                        hooks.server_name()));
  };
  for (;;) {
    // A reconnection under way: the step waits for its login (the
    // reconnection's own passes are bounded, and end in a box of their own).
    while (!hooks.logged_in()) {
      if (hooks.closing()) return false;
      if (hooks.wait_for_login(limit)) break;
    }
    const std::uint64_t logins = hooks.login_count();
    hooks.set_deadline(hooks.now() + limit);
    bool done = false;
    try {
      done = step();
    } catch (...) {
      hooks.set_deadline(std::nullopt);
      throw;
    }
    const bool late = hooks.deadline_passed();
    hooks.set_deadline(std::nullopt);
    if (hooks.closing()) return false;
    // The connection broke during the step: it runs again after the login.
    if (!hooks.logged_in() || hooks.login_count() != logins) continue;
    if (done && !late) return true;
    if (!ask()) return false;
  }
}
