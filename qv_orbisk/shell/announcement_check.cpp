/*
 * A worker task fetches the portal's answer, and the rest of the check happens when the finished
 * task comes back to OnTaskDone(). The task's public status and body carry the result across;
 * decide() turns them into an outcome, reading and writing the settings and making the window on
 * the way. The task itself touches neither settings nor windows. The number has to be stored
 * before the window is made, and the callback runs last, when outcome and window are both in
 * place.
 */
#include "qv_orbisk/shell/announcement_check.h"

#include <charconv>
#include <chrono>
#include <exception>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "kit/settings_store.h"
#include "qv_orbisk/common/http_session.h"
#include "qv_orbisk/shell/redirect_links.h"

namespace {

log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.shell.announcement");
  return instance;
}

// The redirect types of the announcement's number and of its page.
constexpr int kNumberType = 11;
constexpr int kPageType = 12;

// A portal that accepts the connection but never answers would otherwise hold
// the worker, and with it the program's exit, which waits for its workers.
constexpr std::chrono::milliseconds kRequestLimit{10'000};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Asks the portal for the latest number; the session's result convention.
class AnnouncementTask : public CTaskTemplate {
 public:
  explicit AnnouncementTask(std::string url) : url_(std::move(url)) {}
  void Execute() override {
    CHttpSession session;
    session.SetOption(CHttpSession::INTERNET_OPTION_CONNECT_TIMEOUT,
                      AnnouncementCheck::kConnectTimeoutMs);
    session.SetOption(CHttpSession::INTERNET_OPTION_CONNECT_RETRIES,
                      AnnouncementCheck::kConnectRetries);
    session.SetRequestTimeLimit(kRequestLimit);
    // The session makes one attempt per request; the retry is made here, and
    // only when no connection came about.
    for (int attempt = 0; attempt <= AnnouncementCheck::kConnectRetries; ++attempt) {
      // Drops whatever a failed attempt left, so that the body belongs to the last attempt alone.
      body.clear();
      status = session.Get(url_, body);
      // Any other status, success included, ends the loop at once. With one retry there are at
      // most two requests, and the second one's status stands even if it failed too.
      if (status != CHttpSession::ERROR_INTERNET_CANNOT_CONNECT &&
          status != CHttpSession::ERROR_INTERNET_TIMEOUT)
        break;
    }
  }
  int status = 0;
  std::string body;

 private:
  std::string url_;
};

}  // namespace

std::optional<int> parse_announcement_number(std::string_view body) {
  while (!body.empty() && blank(body.front())) body.remove_prefix(1);
  while (!body.empty() && blank(body.back())) body.remove_suffix(1);
  // The empty test has to come first, because front() needs a character.
  if (body.empty() || body.front() < '0' || body.front() > '9') return std::nullopt;
  int number = 0;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), number);
  // "5a" converts to 5 but stops before the 'a', "2147483648" reports out of range, and "0"
  // converts cleanly and is refused by the last test. Leading zeros pass: "0042" is 42.
  if (error != std::errc() || end != body.data() + body.size() || number <= 0) return std::nullopt;
  return number;
}

int stored_announcement_number() {
  auto px = kit::ApplicationSettings().OpenSection(kAnnouncementSection, true);
  int stored = 0;
  px->Exchange(kAnnouncementKey, stored);
  return stored > 0 ? stored : 0;
}

bool AnnouncementCheck::start() {
  outcome_ = Outcome::pending;
  // Building the address is inside the try as well. After an exception the outcome stays pending
  // and the callback is not called from here, so the caller has only the false to go by.
  try {
    return Run(std::make_unique<AnnouncementTask>(
        build_redirect_url(kNumberType, std::nullopt, false)));
  } catch (const std::exception& error) {
    LOG4CPLUS_WARN(logger(), "The announcement check cannot start: " << error.what());
    return false;
  }
}

void AnnouncementCheck::OnTaskDone(std::unique_ptr<CTaskTemplate> task) {
  auto* check = dynamic_cast<AnnouncementTask*>(task.get());
  if (!check) return;
  // The task is owned here until the method returns, which keeps the status and body valid for
  // decide().
  outcome_ = decide(check->status, check->body);
  if (on_done_) on_done_(outcome_);
}

AnnouncementCheck::Outcome AnnouncementCheck::decide(int status, const std::string& body) {
  if (status != CHttpSession::kSuccess) {
    LOG4CPLUS_INFO(logger(), "The announcement check got no answer (" << status << ")");
    return Outcome::unreachable;
  }
  const std::optional<int> number = parse_announcement_number(body);
  if (!number) {
    LOG4CPLUS_INFO(logger(), "The announcement answer is no number: \"" << body.substr(0, 40)
                                                                        << "\"");
    return Outcome::not_a_number;
  }
  // If the settings fail, no window is made: a number that was not kept would be offered again at
  // the next start.
  try {
    kit::SettingsStore& settings = kit::ApplicationSettings();
    if (*number <= stored_announcement_number()) return Outcome::not_new;
    // Stored before anything is shown: the page is offered once per number.
    int value = *number;
    // Exchange() works on a variable it may also fill, as in stored_announcement_number(), hence
    // the copy of the const number.
    settings.OpenSection(kAnnouncementSection, false)->Exchange(kAnnouncementKey, value);
    settings.Flush();
  } catch (const std::exception& error) {
    LOG4CPLUS_WARN(logger(), "The announcement number cannot be kept: " << error.what());
    return Outcome::not_new;
  }
  window_ = factory_.create_window(
      kAnnouncementTitle, build_redirect_url(kPageType, std::to_string(*number), false));
  // Without a window the number stays stored, so the same answer gives not_new next time.
  return window_ ? Outcome::shown : Outcome::no_window;
}

// The caller owns the check and, through it, the window object, which goes when the check is
// destroyed.
std::unique_ptr<AnnouncementCheck> start_announcement_check() {
  auto check = std::make_unique<AnnouncementCheck>(program_browser_windows());
  if (!check->start()) return nullptr;
  return check;
}
