#pragma once
// What the connection layer asks of the windows and of the application: the
// login page of the options sheet, the account message, message boxes and
// count-down notices, the remote error log, closing and restarting the
// program. The program's shell fills these in at start-up; each has a safe
// default (nothing is shown, a question is answered "no"), and tests answer
// them.

#include <chrono>
#include <functional>
#include <string>

namespace kit {
class PropExchange;
}

struct ConnectionShell {
  enum class Icon { Warning, Error, Question };

  // The "Options" sheet with the pages of the mask; shown modally when the
  // flag is set. True when the user confirmed it.
  std::function<bool(unsigned page_mask, bool modal)> show_options_dialog;
  // The account message dialog of that case (shown modally).
  std::function<void(unsigned account_case)> show_account_message;
  std::function<void(const std::string& text, const std::string& caption, Icon icon)> message_box;
  std::function<bool(const std::string& text, const std::string& caption)> ask_yes_no;
  // A notice that presses OK by itself after `seconds`; true for OK.
  std::function<bool(const std::string& caption, const std::string& text, int seconds)> count_down;
  // The string of the resource module.
  std::function<std::string(int id)> load_string;
  // One report to the remote error log (the user id goes with it).
  std::function<void(const std::string& text)> remote_log;
  // Posts the close of the main window (or ends the event loop).
  std::function<void()> close_application;
  // Starts the program afresh once it has closed.
  std::function<void()> restart_application;
  // The main window's status line: what the connection is doing while the
  // user's prices stand still (a reconnection, its end).
  std::function<void(const std::string& text)> show_status;
  // The reconnection's next pass starts after `wait`: the windows count the
  // seconds down ("Connection lost, reconnecting in N s ...").
  std::function<void(std::chrono::milliseconds wait)> show_reconnect_wait;
  // The "Connection" section of the settings, for the alternate user.
  std::function<kit::PropExchange*()> connection_settings;

  // The program's shell. Defaults: the remote log posts to the error-log
  // address of the query pump from a worker thread; the rest do nothing.
  static ConnectionShell& Program();
  // With the defaults filled in.
  ConnectionShell();
};

// The text of string 1082 when the resource module has none: what the user
// is told when the server needs a newer client.
inline constexpr const char* kUpdateRequiredText =
    "This version of Quorvex Orbisk is no longer supported by the server.\n\n"
    "Please update Quorvex Orbisk with your system's package manager and start it again.";
