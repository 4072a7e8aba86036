/*
 * Turns errors on the server connection into one notice on the user-interface thread, after which
 * the program closes and, for some kinds, restarts. The exception is mapped to a kind, packed with
 * its message and server name into a job and posted to the dispatcher; the poster gets an event
 * that is set when the job is over. Copies of the manager share one State, whose latch admits one
 * job at a time. Only a successful reconnect releases the latch and lets the program go on.
 */
#include "qv_orbisk/session/connection/connect_error_manager.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "kit/event.h"
#include "kit/timer_service.h"
#include "kit/ui_dispatcher.h"
#include "lib_qv_protocol/query/query.h"
#include "lib_qv_protocol/source/data_source.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/datacache/win_data_source.h"
#include "qv_orbisk/session/connect_status_manager.h"
#include "qv_orbisk/session/connection/connection_endpoints.h"
#include "qv_orbisk/session/connection/connection_shell.h"
#include "qv_orbisk/session/connection/data_silence.h"
#include "qv_orbisk/session/connection/user_fields.h"
#include "qv_orbisk/session/login_profile.h"

using DS = qv::DataSource;

// Held by shared pointer, so the copy that travels inside a posted job works on the same latch as
// the others. The dispatcher is held weakly: a manager does not keep it alive, and show_msg has to
// check that it still exists.
struct CConnectErrorManager::State {
  std::weak_ptr<kit::UiDispatcher> dispatcher;
  bool latch = false;  // user-interface thread only
  // Atomic so that IsClosing can be asked from threads other than the one that runs the jobs.
  std::atomic<bool> closing{false};
};

namespace {

std::mutex g_manager_mutex;
std::optional<CConnectErrorManager> g_manager;

constexpr int kReconnectPasses = 10;
constexpr std::chrono::milliseconds kRestartPause{30000};

std::string format_server_text(const char* format, const std::string& a, const std::string& b) {
  // The first call only measures and the second writes. The string has room for size characters
  // plus its terminator, hence the + 1. A negative result, which means a formatting error, gives
  // an empty text.
  const int size = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, format, a.c_str(), b.c_str());
  return text;
}

}  // namespace

int connection_error_kind(const std::exception& error) {
  // The first match wins, so a class derived from another one tested here must come before its
  // base.
  if (dynamic_cast<const DS::WrongProtocolVersion*>(&error))
    return CConnectErrorManager::kUpdateRequired;
  if (dynamic_cast<const DS::WrongStatusError*>(&error)) return CConnectErrorManager::kWrongStatus;
  if (dynamic_cast<const DS::ConnectionError*>(&error)) return CConnectErrorManager::kNetworkError;
  // Code 0 means forced out and 1 means restart. Any other code is handled like an unknown error:
  // a warning, then the program closes.
  if (const auto* control = dynamic_cast<const DS::ControlError*>(&error)) {
    if (control->code == 0) return CConnectErrorManager::kForcedOut;
    if (control->code == 1) return CConnectErrorManager::kRestart;
    return CConnectErrorManager::kOtherError;
  }
  if (dynamic_cast<const DS::ChangeUser*>(&error)) return CConnectErrorManager::kChangeUser;
  return CConnectErrorManager::kOtherError;
}

CConnectErrorManager::CConnectErrorManager(std::shared_ptr<kit::UiDispatcher> dispatcher)
    : state_(std::make_shared<State>()) {
  // Without a given dispatcher the main one is used. If there is none either, construction fails
  // here instead of leaving a manager that could never post a job.
  if (!dispatcher) dispatcher = kit::UiDispatcher::Main();
  if (!dispatcher) throw std::runtime_error("Cannot create callback window");
  state_->dispatcher = dispatcher;
}

CConnectErrorManager CConnectErrorManager::instance() {
  std::lock_guard guard(g_manager_mutex);
  // Built on first use. If the constructor throws, the optional stays empty and the next call
  // tries again. The caller gets a copy, so the mutex is needed only for the hand-over.
  if (!g_manager) g_manager.emplace();
  return *g_manager;
}

void CConnectErrorManager::Install(const CConnectErrorManager& manager) {
  std::lock_guard guard(g_manager_mutex);
  // Later calls of instance get the new manager, while copies handed out earlier keep their old
  // State and latch.
  g_manager = manager;
}

bool CConnectErrorManager::IsClosing() const { return state_->closing; }

bool CConnectErrorManager::OnConnectionError(std::exception& error,
                                             const std::string& server_name) {
  ConnectionShell& shell = ConnectionShell::Program();
  try {
    // Only a connection error with the keep-connection setting on leads to reconnecting;
    // everything else gets the notice for its kind. The event is dropped in both cases, so this
    // returns without waiting for the job.
    if (dynamic_cast<DS::ConnectionError*>(&error) &&
        ConnectionSettings::instance().KeepConnection()) {
      shell.remote_log("OnConnectionError Reconnect and server name is " + server_name);
      Reconnect(error.what(), server_name);
      return true;
    }
    ProcessExceptions(error, server_name);
  } catch (...) {
    shell.remote_log("catch exception at OnConnectionError function");
  }
  return true;
}

std::shared_ptr<kit::Event> CConnectErrorManager::ProcessExceptions(
    std::exception& error, const std::string& server_name) {
  try {
    return show_msg(connection_error_kind(error), error.what(), server_name);
  } catch (...) {
    ConnectionShell::Program().remote_log("catch exception at ProcessExceptions function");
  }
  return nullptr;
}

std::shared_ptr<kit::Event> CConnectErrorManager::Reconnect(const std::string& message,
                                                            const std::string& server_name) {
  return show_msg(kReconnect, message, server_name);
}

// Returns null when nothing was posted, because the dispatcher is gone or posting threw. A caller
// must check for that before waiting on the event.
std::shared_ptr<kit::Event> CConnectErrorManager::show_msg(int kind, const std::string& message,
                                                           const std::string& server_name) {
  try {
    const auto dispatcher = state_->dispatcher.lock();
    if (!dispatcher) return nullptr;
    auto done = std::make_shared<kit::Event>();
    // The job carries copies of the manager and the texts, because the caller's exception and
    // manager may be gone by the time it runs.
    dispatcher->Post(
        [manager = *this, job = AsyncMsgJob{kind, message, server_name}, done]() mutable {
          // Whatever the job does, the interactive connect waiting for it goes on.
          struct SetOnExit {
            kit::Event& event;
            // Declared outside the try below, so the event is set after an error box has been
            // closed. It is also set when run returns at once because another job holds the latch.
            ~SetOnExit() { event.Set(); }
          } set_on_exit{*done};
          // run catches what its own steps throw. These handlers are for what comes from outside
          // its try block, such as closing or restarting the application.
          try {
            job.run(manager);
          } catch (const std::exception& e) {
            ConnectionShell::Program().message_box(
                std::string("Error : ") + e.what() + ". Please restart this application!",
                "Quorvex Orbisk", ConnectionShell::Icon::Question);
          } catch (...) {
            ConnectionShell::Program().message_box(
                "Error when running callback. Please restart this application!", "Quorvex Orbisk",
                ConnectionShell::Icon::Question);
          }
        });
    return done;
  } catch (...) {
    ConnectionShell::Program().remote_log(kind == kReconnect
                                              ? "catch exception at Reconnect function"
                                              : "catch exception at show_msg function");
  }
  return nullptr;
}

bool CConnectErrorManager::ShowNetworkError(const std::string& message,
                                            const std::string& display_name) {
  // The remainder of 0 to 19 plus 20 gives a countdown of 20 to 39 seconds: a random 47 gives 7 +
  // 20 = 27.
  const int seconds = static_cast<int>(ConnectionSettings::instance().NextRandom() % 20) + 20;
  return ConnectionShell::Program().count_down(
      "Network Connection Error",
      format_server_text(
          "Detail: %s\n\nServer: %s\n\nPlease click OK to restart, or Cancel to exit", message,
          display_name),
      seconds);
}

// Looks for a record with this ID whose Mem_Access does not begin with "01". The query runs
// synchronously, so the caller is held up until it ends. A failed query or a null result reads the
// same as a user who does not exist.
bool CConnectErrorManager::QueryUserExists(const std::string& name) {
  qv::Query query(qv::ALL_MARKETS);
  query.select({qv::FieldID(user_fields::ID)})
      .domain(user_fields::kUsersDomain)
      .where((qv::make_field_expr(user_fields::ID) == qv::make_string_expr(name)) &&
             !qv::like(qv::make_field_expr(user_fields::Mem_Access), qv::make_string_expr("01%")));
  try {
    const qv::RecordsPtr records = ConnectionEndpoints::instance().GetDataSource()->run_sync(query);
    return records && !records->empty();
  } catch (...) {
    return false;
  }
}

void CConnectErrorManager::AsyncMsgJob::run(CConnectErrorManager& manager) {
  State& state = *manager.state_;
  // The waits further down keep the window alive, so another posted job can start in the middle of
  // this one. It returns here without a notice, which keeps one loss from stacking up several.
  if (state.latch) return;
  state.latch = true;
  ConnectionShell& shell = ConnectionShell::Program();
  CConnectStatusManager& status = CConnectStatusManager::instance();
  ConnectionEndpoints& endpoints = ConnectionEndpoints::instance();
  bool restart = false;
  try {
    const CConnectServerPtr server = endpoints.FindByName(server_name);
    const std::string display = server->GetDisplayName();
    // The endpoints are closed before the status is set (closing sets status
    // 0), so the status shows why while the notice is up.
    switch (kind) {
      case kUpdateRequired: {
        // The server's word never deletes a file or starts a program here: the
        // user is told to update through the system's package manager.
        endpoints.CloseAll();
        status.SetStatus(CConnectStatusManager::kUpdateRequired, "");
        // The built-in text stands in when the string resource is empty. restart stays false, so
        // the program only closes after this notice.
        std::string text = shell.load_string(1082);
        if (text.empty()) text = kUpdateRequiredText;
        shell.message_box(text, "Quorvex Orbisk", ConnectionShell::Icon::Warning);
        break;
      }
      case kNetworkError:
        shell.remote_log(" can't connect to server " + display);
        endpoints.CloseAll();
        // No status is set here, since closing the endpoints has already made it 0. The user's
        // answer to the countdown decides about the restart.
        restart = manager.ShowNetworkError(message, display);
        break;
      case kWrongStatus:
        // No notice is shown for this kind and the endpoints are not closed here; the reason goes
        // into the status text, and the program closes after the switch.
        status.SetStatus(CConnectStatusManager::kDisconnected, message);
        break;
      case kForcedOut:
        endpoints.CloseAll();
        status.SetStatus(CConnectStatusManager::kForcedOut, message);
        // The answer to the countdown is ignored: after being forced out the program closes
        // without a restart.
        shell.count_down("Warning", message.empty() ? "You are forced out by server." : message,
                         15);
        break;
      case kRestart:
        endpoints.CloseAll();
        status.SetStatus(CConnectStatusManager::kRestartPending, message);
        // With a message there is a 60-second countdown, without one a silent pause of 30 seconds.
        // Both end in a restart, whatever the user answers.
        if (!message.empty()) {
          shell.count_down("Restart", format_server_text("%s.\n\nServer: %s\n\n", message, display),
                           60);
        } else {
          // The pause before the restart keeps the window alive.
          kit::TimerService::Instance()->Wait(kRestartPause);
        }
        restart = true;
        break;
      case kChangeUser:
        endpoints.CloseAll();
        status.SetStatus(CConnectStatusManager::kRestartPending, "");
        restart = true;
        break;
      case kReconnect: {
        // The passes below depend on this status: they connect only while it is disconnected, and
        // take a change to logged in as success even if it was made elsewhere.
        status.SetStatus(CConnectStatusManager::kDisconnected, message);
        // The prices on screen stand still from here: the status line says
        // since when, and what the reconnection is doing.
        // Since the last data received, not since the loss was noticed.
        const auto source = server->GetDataSource();
        // Built once before the passes, so each status line names the same last update. Without a
        // source the time text is given an empty optional.
        const std::string since =
            " (last update " +
            last_update_time_text(source ? source->source().last_data_received() : std::nullopt,
                                  std::chrono::system_clock::now()) +
            ")";
        shell.show_status("Connection to the server lost" + since + "; reconnecting ...");
        const std::shared_ptr<kit::TimerService> timers = kit::TimerService::Instance();
        // Passes 0 to 9 wait and try; pass 10 only reports the failure. The check stands at the
        // top so that the continue below is counted as well.
        for (int pass = 0;; ++pass) {
          if (pass == kReconnectPasses) {
            shell.remote_log(" fail to reconnect  " + display + " !!!");
            shell.show_status("Reconnection to the server failed" + since + ".");
            restart = manager.ShowNetworkError(message, display);
            break;
          }
          shell.remote_log(LoginProfile::instance().user_id + " try " + std::to_string(pass) +
                           " times reconnect to " + server_name + " !");
          // The wait grows by 30 seconds a pass: 30001 ms before the first try, 60001 before the
          // second and 300001 before the tenth, about 27.5 minutes in all.
          const std::chrono::milliseconds wait(pass * 30000 + 30001);
          if (shell.show_reconnect_wait) shell.show_reconnect_wait(wait);
          if (!timers->Wait(wait)) {
            // The program is shutting down: the passes end without a restart.
            shell.remote_log(" catch exception at reconnection function !!!");
            restart = false;
            break;
          }
          // Only this one server is reconnected from here. For any other name the passes just
          // wait, and the tenth is followed by the network error notice.
          if (server_name != kSIServerName) continue;
          shell.show_status("Reconnecting to the server, attempt " + std::to_string(pass + 1) +
                            " of " + std::to_string(kReconnectPasses) + since + " ...");
          bool success = false;
          bool refused = false;
          // The status may have changed during the wait, so a connection is opened only if the
          // session is still down.
          if (status.GetStatus() == CConnectStatusManager::kDisconnected) {
            success = server->Connect(false, false);
            // Login runs only after Connect has succeeded, and success then takes its result.
            // Connect true and Login false give success false and refused true; a failed Connect
            // leaves both false.
            refused = success && !(success = server->Login());
          }
          if (success || status.GetStatus() == CConnectStatusManager::kLoggedIn) {
            shell.remote_log(" success to reconnect " + server->GetDisplayName() + " !!!");
            shell.show_status("Connected to the server again at " +
                              status_time_of_day(std::time(nullptr)) + ".");
            // The user's changes made while the connection was down go now.
            data_module::QueryPump::instance().send_kept_writes();
            // Without this, later errors would be ignored for the rest of the session. The return
            // skips the closing below. It comes after the kept writes, so an exception from those
            // goes to the handler and closes the program.
            state.latch = false;
            return;
          }
          if (refused) {
            shell.show_status("The server refused the reconnection" + since + "; reconnecting ...");
          }
        }
        break;
      }
      default:
        // Takes kOtherError and any kind without a case of its own.
        endpoints.CloseAll();
        shell.count_down("Warning", message, 15);
        break;
    }
  } catch (...) {
    shell.remote_log("catch exception at run function");
    // A failure part way through still closes the program, but cancels a restart that was already
    // decided.
    restart = false;
  }
  // Set before the close request, so that code running during the close already finds IsClosing
  // true.
  state.closing = true;
  shell.close_application();
  if (restart) shell.restart_application();
}

void change_user(const std::string& new_user) {
  ConnectionShell& shell = ConnectionShell::Program();
  CConnectErrorManager manager = CConnectErrorManager::instance();
  // Asked before anything is changed: an unknown name ends here with the session untouched.
  if (!manager.QueryUserExists(new_user)) {
    shell.message_box("Invalid user name: " + new_user, "Error", ConnectionShell::Icon::Error);
    return;
  }
  const std::string question =
      "Change User from \"" + LoginProfile::instance().user_id + "\" to \"" + new_user + "\"";
  if (!shell.ask_yes_no(question, "Information")) return;
  // Saved now because the job posted below closes and restarts the program. With no settings at
  // hand the saving is skipped and the change still goes ahead.
  if (kit::PropExchange* settings = shell.connection_settings()) {
    LoginProfile::instance().SaveAlternateUser(*settings, new_user);
  }
  // The error object is never thrown; it only selects the kind. connection_error_kind maps it to
  // kChangeUser, and the job then closes the endpoints, sets the status to restart pending and
  // restarts without asking again.
  DS::ChangeUser change("");
  manager.ProcessExceptions(change, kSIServerName);
}
