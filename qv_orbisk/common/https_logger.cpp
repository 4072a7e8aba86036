/*
 * Sends error reports as GET requests, either directly on the calling thread or through a
 * background task that makes the same call. The task owns its strings, so the caller's may go away
 * at once.
 */
#include "qv_orbisk/common/https_logger.h"

#include <cassert>
#include <memory>
#include <utility>

#include "kit/ui_dispatcher.h"
#include "qv_orbisk/common/background_task.h"
#include "qv_orbisk/common/http_session.h"
#include "qv_orbisk/common/url_escape.h"

// The object is not deleted, so a report made while the process shuts down still finds it.
HttpsLogger& HttpsLogger::instance() {
  // Made on first use (thread-safe) and kept until exit.
  static HttpsLogger* logger = new HttpsLogger;
  return *logger;
}

bool HttpsLogger::PostErrorLog(const std::string& text, const std::string& user,
                               const std::string& baseUrl) {
  assert(!(kit::UiDispatcher::Main() && kit::UiDispatcher::Main()->IsOwnerThread()) &&
         "the error log is posted from a worker thread only");
  try {
    // The blank after "txt=" is part of the reported value, as the logger has
    // always received it.
    const std::string url =
        baseUrl + url_escape(user, true) + "&txt=" + url_escape(" " + text, true);
    CHttpSession session;
    // Read once, so both limits below agree even if SetTimeout runs meanwhile. The idle time-outs
    // alone would let a trickling server hold the thread longer; the request limit caps the total,
    // 5000 ms by default.
    const auto timeout = GetTimeout();
    session.SetTimeouts(static_cast<unsigned long>(timeout.count()));
    session.SetRequestTimeLimit(timeout);
    std::string scratch;
    session.Get(url, scratch);
    return true;
  } catch (...) {
    return false;
  }
}

namespace {

class ErrorLogTask : public CTaskTemplate {
 public:
  ErrorLogTask(std::string text, std::string user, std::string baseUrl)
      : text_(std::move(text)), user_(std::move(user)), base_url_(std::move(baseUrl)) {}
  void Execute() override { HttpsLogger::instance().PostErrorLog(text_, user_, base_url_); }

 private:
  std::string text_;
  std::string user_;
  std::string base_url_;
};

// Nothing comes back from a report, so its completion is dropped.
class ErrorLogRunner : public CAsyncRunner {
 protected:
  void OnTaskDone(std::unique_ptr<CTaskTemplate>) override {}
};

}  // namespace

bool HttpsLogger::PostErrorLogInBackground(std::string text, std::string user,
                                           std::string baseUrl) {
  // One runner, made on the first call, serves all later reports.
  static ErrorLogRunner runner;
  try {
    return runner.Run(
        std::make_unique<ErrorLogTask>(std::move(text), std::move(user), std::move(baseUrl)));
  } catch (const std::exception&) {
    return false;
  }
}
