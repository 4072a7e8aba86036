#pragma once

#include <string>

// The remote error log: one HTTPS request per report to the maker's logger.
// The object has no state; there is one per process.
class HttpsLogger {
 public:
  static HttpsLogger& instance();

  // Sends the report as <baseUrl><user>&txt= <text>, where the base address
  // ends with "user=" (its server is a setting of the deployment). The user id
  // and the text are percent-encoded, so that blanks, "&" and "#" in them
  // reach the logger as written. The server's answer is not looked at; false
  // only when the request could not be attempted at all.
  bool PostErrorLog(const std::string& text, const std::string& user, const std::string& baseUrl);

 private:
  HttpsLogger() = default;
};
