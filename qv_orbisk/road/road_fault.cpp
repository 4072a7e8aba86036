#include "qv_orbisk/road/road_fault.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/session/connection/connection_endpoints.h"

namespace {

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

long long seconds_since(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                          since)
      .count();
}

// How long recovery may take: a cut connection's first reconnection pass
// comes 30 s after the loss.
constexpr std::chrono::seconds kRecoveryLimit{90};

bool is_startup_case(const std::string& fault) { return fault.rfind("startup-", 0) == 0; }

// When a start-up case's peer went bad, and whether its splash was pictured.
std::chrono::steady_clock::time_point g_startup_fault_since;
bool g_startup_fault_told = false;

}  // namespace

std::unique_ptr<RoadFault> RoadFault::FromEnvironment(Hooks hooks) {
  const std::string fault = env_text("QV_SMOKE_FAULT");
  if (fault.empty()) return nullptr;
  if (fault != "silent" && fault != "cut" && fault != "cut-close" && fault != "startup-silent" &&
      fault != "startup-cut") {
    std::cerr << "QV_SMOKE_FAULT: no such case \"" << fault
              << "\" (silent, cut, cut-close, startup-silent, startup-cut)" << std::endl;
    return nullptr;
  }
  // A silent server is told after the silence limit; a cut one within a second.
  const std::chrono::seconds promised =
      fault == "silent" ? ConnectionSettings::instance().DataSilenceLimit() + std::chrono::seconds(2)
                        : std::chrono::seconds(2);
  return std::unique_ptr<RoadFault>(new RoadFault(fault, promised, std::move(hooks)));
}

RoadFault::RoadFault(std::string fault, std::chrono::seconds promised, Hooks hooks)
    : fault_(std::move(fault)), promised_(promised), hooks_(std::move(hooks)) {}

void RoadFault::StartupStep(const std::string& step) {
  const std::string fault = env_text("QV_SMOKE_FAULT");
  if (!is_startup_case(fault) || step != env_text("QV_STARTUP_FAULT_STEP")) return;
  const std::string mode = fault.substr(8);
  if (!qv2::TellRoadFaultProxy(fault, mode)) return;
  g_startup_fault_since = std::chrono::steady_clock::now();
  std::cout << "fault " << fault << ": the data server goes " << mode << " at the start-up step \""
            << step << "\"" << std::endl;
}

bool RoadFault::SplashTold(const std::string& text,
                           const std::function<void(const std::string& name)>& picture) {
  const std::string fault = env_text("QV_SMOKE_FAULT");
  if (!is_startup_case(fault) || g_startup_fault_told ||
      g_startup_fault_since == std::chrono::steady_clock::time_point{})
    return false;
  const bool told = fault == "startup-cut" ? text.rfind("Connection lost, reconnecting in ", 0) == 0
                                           : text.rfind("The server did not answer ", 0) == 0;
  if (!told) return false;
  g_startup_fault_told = true;
  std::cout << "fault " << fault << ": the splash screen says \"" << text << "\" after "
            << seconds_since(g_startup_fault_since) << " s" << std::endl;
  picture("fault-" + fault);
  if (qv2::TellRoadFaultProxy(fault, "pass"))
    std::cout << "fault " << fault << ": the data server is good again" << std::endl;
  return true;
}

RoadFault::State RoadFault::Tick() {
  const std::string status = hooks_.status_text();
  switch (phase_) {
    case 0:
      if (!hooks_.logged_in()) return State::kWaiting;
      if (is_startup_case(fault_)) {
        // The start-up has ended logged in: its splash must have told the fault.
        if (!g_startup_fault_told) {
          std::cerr << "fault " << fault_ << ": the splash screen never told it" << std::endl;
          return State::kFailed;
        }
        std::cout << "fault " << fault_ << ": recovered after "
                  << seconds_since(g_startup_fault_since) << " s, logged in" << std::endl;
        phase_ = 4;
        return State::kWaiting;
      }
      if (!qv2::TellRoadFaultProxy(fault_, fault_ == "cut-close" ? "cut" : fault_)) return State::kFailed;
      std::cout << "fault " << fault_ << ": the data server goes " << fault_ << std::endl;
      since_ = std::chrono::steady_clock::now();
      phase_ = 1;
      return State::kWaiting;
    case 1: {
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
      repainted_ = false;
      hooks_.picture("fault-" + fault_);
      if (fault_ == "cut-close") {
        // The user closes the terminal while it waits to reconnect: the run
        // times the exit from here.
        std::cout << "fault cut-close: closing while reconnecting at "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count()
                  << " ms" << std::endl;
        return State::kPassed;
      }
      if (!qv2::TellRoadFaultProxy(fault_, "pass")) return State::kFailed;
      std::cout << "fault " << fault_ << ": the data server is good again" << std::endl;
      since_ = std::chrono::steady_clock::now();
      phase_ = 3;
      return State::kWaiting;
    case 3: {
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
