/*
 * Gives a new shell its starting hooks: dialogs show nothing, yes/no questions come back as no,
 * and the count-down counts as OK at once. The remote log is the default that does real work,
 * handing the text and the current user id to a background post.
 */
#include "qv_orbisk/session/connection/connection_shell.h"

#include "qv_orbisk/common/https_logger.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/session/login_profile.h"

namespace {

// The report is a blocking request, so a background task makes it, never the
// user-interface thread; reports are best effort.
void post_remote_log(const std::string& text) {
  const std::string address = data_module::QueryPump::instance().error_log_address();
  // With no error-log address the report is dropped silently, so callers need not check first.
  if (address.empty()) return;
  HttpsLogger::instance().PostErrorLogInBackground(text, LoginProfile::instance().user_id, address);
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
      show_status([](const std::string&) {}),
      connection_settings([]() -> kit::PropExchange* { return nullptr; }) {}

// The one shared, changeable shell, built on first use; replacing a hook here changes it for
// everyone.
ConnectionShell& ConnectionShell::Program() {
  static ConnectionShell shell;
  return shell;
}
