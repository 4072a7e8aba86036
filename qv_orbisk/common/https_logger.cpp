#include "qv_orbisk/common/https_logger.h"

#include <cassert>
#include <memory>

#include "kit/ui_dispatcher.h"
#include "qv_orbisk/common/http_session.h"
#include "qv_orbisk/common/url_escape.h"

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
