#include "qv_orbisk/road/road_fault.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/session/connection/connection_endpoints.h"
#include "qv_orbisk/session/version_sync.h"
#include "qv_orbisk/shell/ui/startup_template_sync.h"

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
// The web service (the template synchronisation's) is bad from the start.
bool is_web_case(const std::string& fault) { return fault.rfind("web-", 0) == 0; }

// How long the start-up may hold the splash for a web service that does not
// answer: the template synchronisation's deadline and the steps around it.
constexpr std::chrono::seconds kWebStartupLimit =
    StartupTemplateSync::kDefaultDeadline + std::chrono::seconds(5);
std::chrono::steady_clock::time_point g_web_sync_started;
std::chrono::steady_clock::duration g_web_sync_held{};

// The cut-kept case: the alert a trader sets while the connection is down.
constexpr const char* kAlertSetWhileDown = "Set while the connection was down";
// The write-break cases: the alert whose change the server breaks the
// connection at.
constexpr const char* kAlertSetAsItBroke = "Set as the connection broke";
std::size_t g_alerts_before = 0;

bool is_write_break_case(const std::string& fault) { return fault.rfind("write-break-", 0) == 0; }

// The alerts that hold the text of the one set while down (or as it broke).
std::size_t alerts_described(const char* description) {
  std::size_t count = 0;
  for (const data_module::Alert& alert : CAlertManager::GetInstance()->GetAlertsOf(0))
    count += alert.description == description ? 1 : 0;
  return count;
}
std::size_t alerts_set_while_down() { return alerts_described(kAlertSetWhileDown); }

// A price far above the market's on `code`, so that it waits in the list,
// untriggered.
void set_waiting_alert(const std::string& code, const char* description) {
  data_module::Alert alert(code);
  alert.condition = qv::make_field_expr(41) >= qv::make_double_expr(999.0) &&
                    qv::make_field_expr(30) == qv::make_code_expr(code);
  alert.description = description;
  CAlertManager::GetInstance()->CreateAlert(alert);
}

// The code of the Singapore stock a trader knows as `name`; empty when the
// market lists none.
std::string singapore_code_named(const std::string& name) {
  for (const data_module::InstrumentEntry& entry :
       CDataMediator::instance().instrument_engine().get_instruments_of_market(static_cast<int>(qv::SI)))
    if (entry.short_name == name) return entry.code;
  return {};
}

// The alerts are counted while the connection is good, before the cut.
void set_alert_while_down(const std::string& fault) {
  // On a stock the market lists, so that its row shows the name a trader
  // knows, as the other rows do.
  const std::string code = singapore_code_named("D05");
  set_waiting_alert(code.empty() ? "D05.SI" : code, kAlertSetWhileDown);
  std::cout << "fault " << fault << ": an alert set while the connection is down, "
            << data_module::QueryPump::instance().kept_write_count()
            << " change(s) waiting for the server" << std::endl;
}

// When a start-up case's peer went bad, and whether its splash was pictured.
std::chrono::steady_clock::time_point g_startup_fault_since;
bool g_startup_fault_told = false;

}  // namespace

std::unique_ptr<RoadFault> RoadFault::FromEnvironment(Hooks hooks) {
  const std::string fault = env_text("QV_SMOKE_FAULT");
  if (fault.empty()) return nullptr;
  if (fault != "silent" && fault != "cut" && fault != "cut-close" && fault != "cut-kept" &&
      fault != "cut-kept-restart" && fault != "kept-restarted" && fault != "startup-silent" &&
      fault != "startup-cut" && fault != "web-silent" && fault != "web-trickle" &&
      !is_write_break_case(fault)) {
    std::cerr << "QV_SMOKE_FAULT: no such case \"" << fault
              << "\" (silent, cut, cut-close, cut-kept, cut-kept-restart, kept-restarted,"
                 " write-break-before, write-break-after, startup-silent, startup-cut,"
                 " web-silent, web-trickle)"
              << std::endl;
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
  if (is_web_case(fault)) {
    // From the first exchange with the service to the main frame.
    if (step == "template sync") g_web_sync_started = std::chrono::steady_clock::now();
    if (step == "main frame" && g_web_sync_started != std::chrono::steady_clock::time_point{})
      g_web_sync_held = std::chrono::steady_clock::now() - g_web_sync_started;
    return;
  }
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
      if (is_web_case(fault_)) {
        // The main frame is up: the start-up must not have waited long for
        // the service, and its status line must say that it gave up.
        const double held = std::chrono::duration<double>(g_web_sync_held).count();
        std::cout << "fault " << fault_ << ": the start-up waited " << held
                  << " s for the template service (at most " << kWebStartupLimit.count()
                  << " s); the status line says \"" << status << "\"" << std::endl;
        if (g_web_sync_held > kWebStartupLimit || status != StartupTemplateSync::kGaveUpText)
          return State::kFailed;
        phase_ = 2;
        return State::kWaiting;
      }
      if (fault_ == "kept-restarted") {
        // Started again after a close with the alert waiting: the change
        // kept in the file must reach the server once.
        since_ = std::chrono::steady_clock::now();
        phase_ = 3;
        return State::kWaiting;
      }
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
      if (fault_.rfind("cut-kept", 0) == 0 || is_write_break_case(fault_)) {
        // The count before the break is the server's whole list, not the
        // part of it that has come by the login.
        if (!CAlertManager::GetInstance()->HasWholeList()) return State::kWaiting;
        g_alerts_before = CAlertManager::GetInstance()->GetAlertCount();
      }
      if (is_write_break_case(fault_)) {
        // The stand-in breaks the connection at the change made here: before
        // it is applied, or once it is and before its answer goes out.
        const std::string code = singapore_code_named("D05");
        if (code.empty()) {
          std::cerr << "fault " << fault_ << ": the market lists no D05" << std::endl;
          return State::kFailed;
        }
        set_waiting_alert(code, kAlertSetAsItBroke);
        std::cout << "fault " << fault_ << ": an alert set on " << code
                  << ", the data server breaks the connection at it" << std::endl;
        since_ = std::chrono::steady_clock::now();
        phase_ = 1;
        return State::kWaiting;
      }
      if (!qv2::TellRoadFaultProxy(fault_, fault_.rfind("cut", 0) == 0 ? "cut" : fault_))
        return State::kFailed;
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
      if (fault_.rfind("cut-kept", 0) == 0) {
        set_alert_while_down(fault_);
        if (data_module::QueryPump::instance().kept_write_count() == 0) return State::kFailed;
      }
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
      if (is_write_break_case(fault_)) {
        // The alert list, open, reads as the alerts while the connection is
        // down, the new one among them.
        const qv2::RoadProbe* list = qv2::FindRoadProbe(0, "alert-list");
        if (list && list->ready && !list->ready()) {
          std::cerr << "fault " << fault_ << ": the alert list's rows are blank while the "
                    << "connection is down" << std::endl;
          return State::kFailed;
        }
      }
      if (fault_ == "cut-kept-restart") {
        // The user closes the terminal with the alert still waiting; the
        // next start must send it (the run's second start).
        std::cout << "fault cut-kept-restart: closing with "
                  << data_module::QueryPump::instance().kept_write_count()
                  << " change(s) waiting for the server" << std::endl;
        return State::kPassed;
      }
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
      std::cout << "fault " << fault_ << ": the "
                << (is_web_case(fault_) ? "web service" : "data server") << " is good again"
                << std::endl;
      since_ = std::chrono::steady_clock::now();
      phase_ = 3;
      return State::kWaiting;
    case 3: {
      // A web service good again: the synchronisation behind the main
      // frame gets its answers, and the status line no longer says it waits.
      const bool recovered = fault_ == "kept-restarted" ? hooks_.logged_in()
                             : is_web_case(fault_)
                                 ? !CVersionSynchronizer::instance().ServiceUnanswered() &&
                                       CVersionSynchronizer::instance().WaitForWorker(
                                           std::chrono::milliseconds(0)) &&
                                       status == StartupTemplateSync::kAnswersAgainText
                             : fault_ == "silent"
                                 ? status == "Ready" && !hooks_.clock_amber()
                                 : hooks_.logged_in() &&
                                       status.rfind("Connected to the server again", 0) == 0 &&
                                       !hooks_.clock_amber();
      // The alert set while down reached the server once, and came back.
      const bool kept_arrived =
          fault_ == "kept-restarted"
              ? data_module::QueryPump::instance().kept_write_count() == 0 &&
                    alerts_set_while_down() == 1
              : is_write_break_case(fault_)
                  ? data_module::QueryPump::instance().kept_write_count() == 0 &&
                        CAlertManager::GetInstance()->GetAlertCount() == g_alerts_before + 1 &&
                        alerts_described(kAlertSetAsItBroke) == 1
              : fault_ != "cut-kept" ||
                    (data_module::QueryPump::instance().kept_write_count() == 0 &&
                     CAlertManager::GetInstance()->GetAlertCount() == g_alerts_before + 1);
      if (!recovered || !kept_arrived) {
        if (std::chrono::steady_clock::now() - since_ <= kRecoveryLimit) return State::kWaiting;
        if (!kept_arrived)
          std::cerr << "fault " << fault_ << ": " << CAlertManager::GetInstance()->GetAlertCount()
                    << " alerts after the reconnection, " << g_alerts_before
                    << " before the one set while down" << std::endl;
        std::cerr << "fault " << fault_ << ": no recovery within " << kRecoveryLimit.count()
                  << " s; the status line says \"" << status << "\"" << std::endl;
        return State::kFailed;
      }
      std::cout << "fault " << fault_ << ": recovered after " << seconds_since(since_) << " s, \""
                << status << "\"" << std::endl;
      if (fault_ == "kept-restarted")
        std::cout << "fault kept-restarted: the alert set before the restart is on the server once"
                  << std::endl;
      if (is_write_break_case(fault_))
        std::cout << "fault " << fault_ << ": the alert set as the connection broke is on the "
                  << "server once (" << g_alerts_before << " alerts before it, "
                  << CAlertManager::GetInstance()->GetAlertCount() << " now)" << std::endl;
      if (fault_ == "cut-kept")
        std::cout << "fault " << fault_ << ": the alert set while down is on the server once ("
                  << g_alerts_before << " alerts before it, "
                  << CAlertManager::GetInstance()->GetAlertCount() << " now)" << std::endl;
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
