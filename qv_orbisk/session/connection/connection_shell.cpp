#include "qv_orbisk/session/connection/connection_shell.h"

#include <thread>

#include "qv_orbisk/common/https_logger.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/session/login_profile.h"

namespace {

// The report is a blocking request, so it is made on a thread of its own,
// never on the user-interface thread; reports are best effort.
void post_remote_log(const std::string& text) {
  const std::string address = data_module::QueryPump::instance().error_log_address();
  if (address.empty()) return;
  std::thread([text, address, user = LoginProfile::instance().user_id] {
    try {
      HttpsLogger::instance().PostErrorLog(text, user, address);
    } catch (...) {
    }
  }).detach();
}

}  // namespace

ConnectionShell::ConnectionShell()
    : show_options_dialog([](unsigned, bool) { return false; }),
      show_account_message([](unsigned) {}),
      message_box([](const std::string&, const std::string&, Icon) {}),
      ask_yes_no([](const std::string&, const std::string&) { return false; }),
      count_down([](const std::string&, const std::string&, int) { return true; }),
      load_string([](int) { return std::string(); }),
      remote_log(post_remote_log),
      close_application([] {}),
      restart_application([] {}),
      connection_settings([]() -> kit::PropExchange* { return nullptr; }) {}

ConnectionShell& ConnectionShell::Program() {
  static ConnectionShell shell;
  return shell;
}
