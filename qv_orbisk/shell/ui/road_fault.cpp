/*
 * Runs one fault case as a state machine that the caller advances by calling Tick until it returns
 * kPassed or kFailed. A tick looks at the hooks, takes at most one step and returns instead of
 * waiting, so the terminal can go on working in between. phase_ runs from 0 to 4: send the fault,
 * wait for the user to be told, picture it and send "pass", wait for recovery, picture that.
 * since_ restarts at each message to the proxy, so each wait is timed from its own cause.
 */
#include "qv_orbisk/shell/ui/road_fault.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "qv_orbisk/session/connection/connection_endpoints.h"

namespace {

// An unset variable reads as empty text, since a std::string must not be built from a null
// pointer.
std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Cuts to whole seconds, 2.9 s giving 2, and serves the printed lines; the limits in Tick compare
// the exact durations.
long long seconds_since(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                          since)
      .count();
}

// How long recovery may take: a cut connection's first reconnection pass
// comes 30 s after the loss.
constexpr std::chrono::seconds kRecoveryLimit{90};

}  // namespace

std::unique_ptr<RoadFault> RoadFault::FromEnvironment(Hooks hooks) {
  const std::string fault = env_text("QV_SMOKE_FAULT");
  if (fault.empty()) return nullptr;
  const std::string proxy = env_text("QV_SMOKE_FAULT_PROXY");
  if (fault != "silent" && fault != "cut") {
    std::cerr << "QV_SMOKE_FAULT: no such case \"" << fault << "\" (silent, cut)" << std::endl;
    return nullptr;
  }
  // A silent server is told after the silence limit; a cut one within a second.
  const std::chrono::seconds promised =
      fault == "silent" ? ConnectionSettings::instance().DataSilenceLimit() + std::chrono::seconds(2)
                        : std::chrono::seconds(2);
  // The constructor is private, which std::make_unique could not reach.
  return std::unique_ptr<RoadFault>(new RoadFault(fault, proxy, promised, std::move(hooks)));
}

RoadFault::RoadFault(std::string fault, std::string proxy_input, std::chrono::seconds promised,
                     Hooks hooks)
    : fault_(std::move(fault)),
      proxy_input_(std::move(proxy_input)),
      promised_(promised),
      hooks_(std::move(hooks)) {}

bool RoadFault::Tell(const std::string& mode) {
  // With O_NONBLOCK, opening a FIFO that nobody reads fails at once instead of hanging the run.
  const int fd = ::open(proxy_input_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::cerr << "fault " << fault_ << ": cannot reach the proxy at \"" << proxy_input_ << "\""
              << std::endl;
    return false;
  }
  const std::string line = mode + "\n";
  // One line per message, such as "cut" and a newline; a short or failed write counts as not told.
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return written;
}

RoadFault::State RoadFault::Tick() {
  // Read once per tick, so the text that is printed is the text that was tested.
  const std::string status = hooks_.status_text();
  switch (phase_) {
    case 0:
      if (!hooks_.logged_in()) return State::kWaiting;
      if (!Tell(fault_)) return State::kFailed;
      std::cout << "fault " << fault_ << ": the data server goes " << fault_ << std::endl;
      since_ = std::chrono::steady_clock::now();
      phase_ = 1;
      return State::kWaiting;
    case 1: {
      // The silent message must open the status line, because a time follows it; the cut message
      // may stand anywhere in it.
      const bool told = fault_ == "silent"
                            ? status.rfind("Last update ", 0) == 0
                            : status.find("Connection to the server lost") != std::string::npos;
      if (!told) {
        if (std::chrono::steady_clock::now() - since_ <= promised_) return State::kWaiting;
        std::cerr << "fault " << fault_ << ": not told within " << promised_.count()
                  << " s; the status line says \"" << status << "\"" << std::endl;
        return State::kFailed;
      }
      std::cout << "fault " << fault_ << ": \"" << status << "\" after " << seconds_since(since_)
                << " s (promised " << promised_.count() << " s), market clock "
                << (hooks_.clock_amber() ? "amber" : "as before") << std::endl;
      // The clock must already be amber on the tick that first sees the message; there is no
      // further wait for it.
      if (!hooks_.clock_amber()) return State::kFailed;
      phase_ = 2;
      return State::kWaiting;
    }
    case 2:
      // A tick after the repaint it asks for.
      if (!repainted_) {
        repainted_ = true;
        hooks_.picture("");
        return State::kWaiting;
      }
      // Cleared so that the last phase can use the same flag for its own repaint and picture.
      repainted_ = false;
      hooks_.picture("fault-" + fault_);
      if (!Tell("pass")) return State::kFailed;
      std::cout << "fault " << fault_ << ": the data server is good again" << std::endl;
      since_ = std::chrono::steady_clock::now();
      phase_ = 3;
      return State::kWaiting;
    case 3: {
      // Silent needs exactly "Ready", while cut accepts text after its prefix and also needs the
      // login back. In both cases the clock must have left amber.
      const bool recovered = fault_ == "silent"
                                 ? status == "Ready" && !hooks_.clock_amber()
                                 : hooks_.logged_in() &&
                                       status.rfind("Connected to the server again", 0) == 0 &&
                                       !hooks_.clock_amber();
      if (!recovered) {
        if (std::chrono::steady_clock::now() - since_ <= kRecoveryLimit) return State::kWaiting;
        std::cerr << "fault " << fault_ << ": no recovery within " << kRecoveryLimit.count()
                  << " s; the status line says \"" << status << "\"" << std::endl;
        return State::kFailed;
      }
      std::cout << "fault " << fault_ << ": recovered after " << seconds_since(since_) << " s, \""
                << status << "\"" << std::endl;
      phase_ = 4;
      return State::kWaiting;
    }
    default:
      if (!repainted_) {
        repainted_ = true;
        hooks_.picture("");
        return State::kWaiting;
      }
      hooks_.picture("fault-" + fault_ + "-recovered");
      return State::kPassed;
  }
}
