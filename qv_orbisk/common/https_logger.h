#pragma once

#include <atomic>
#include <chrono>
#include <string>

// The remote error log: one HTTPS request per report to the maker's logger.
// There is one per process; its only state is the time-out setting.
class HttpsLogger {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{5000};

  static HttpsLogger& instance();

  // The longest a report may hold its caller (connecting, sending and
  // waiting for the answer together); a setting of the deployment.
  void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout.count(); }
  std::chrono::milliseconds GetTimeout() const {
    return std::chrono::milliseconds(timeout_.load());
  }

  // Sends the report as <baseUrl><user>&txt= <text>, where the base address
  // ends with "user=" (its server is a setting of the deployment). The user id
  // and the text are percent-encoded, so that blanks, "&" and "#" in them
  // reach the logger as written. The server's answer is not looked at; false
  // only when the request could not be attempted at all.
  //
  // Blocks for up to the time-out: call it from a worker thread (a background
  // task), never from the user-interface thread, which must not wait on a
  // remote server (checked in debug builds).
  bool PostErrorLog(const std::string& text, const std::string& user, const std::string& baseUrl);

  // The same report made by a background task, so that any thread (the
  // user-interface thread included) may report without waiting; the task's
  // thread is owned and joined like every background task's. Best effort:
  // false when no task could be started (no user-interface dispatcher yet).
  bool PostErrorLogInBackground(std::string text, std::string user, std::string baseUrl);

 private:
  HttpsLogger() = default;

  std::atomic<long long> timeout_{kDefaultTimeout.count()};
};
