#include "qv_orbisk/common/https_logger.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>

#include "kit/ui_dispatcher.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/common/background_task.h"

namespace {

TEST(HttpsLogger, ReportsReachTheLoggerAsWrittenWhateverTheyHold) {
  peers::WebService service({});
  const std::string base = service.BaseUrl() + "/logger.pl?user=";
  struct Case {
    std::string user;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"trader1", "plain"},
      {"a b&c=d", "Error : x & y = 50% #3? +1 / \"q\""},
      {"ü", "line one\r\nline two\ttabbed ñ"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(HttpsLogger::instance().PostErrorLog(c.text, c.user, base));
  const auto reports = service.ErrorReports();
  ASSERT_EQ(reports.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(reports[i].user, cases[i].user);
    // The value after "txt=" starts with the blank the logger always got.
    EXPECT_EQ(reports[i].text, " " + cases[i].text);
    EXPECT_EQ(reports[i].target.find_first_of(" &#", reports[i].target.find("txt=")),
              std::string::npos)
        << reports[i].target;
  }
  // An unreachable logger costs the caller nothing but the attempt.
  service.Stop();
  EXPECT_TRUE(HttpsLogger::instance().PostErrorLog("x", "u", base));
  EXPECT_EQ(&HttpsLogger::instance(), &HttpsLogger::instance());
}

// A server that takes connections and never answers: a listening socket
// that nobody accepts on (the system completes the connections).
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no listening socket";
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { Close(); }
  // Closing resets the waiting connections, which ends a request stuck on one.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/logger.pl?user=";
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(HttpsLogger, AReportToALoggerThatNeverAnswersEndsAtItsTimeOut) {
  SilentListener silent;
  HttpsLogger& logger = HttpsLogger::instance();
  EXPECT_EQ(logger.GetTimeout(), HttpsLogger::kDefaultTimeout);
  logger.SetTimeout(std::chrono::milliseconds(300));
  auto posted = std::async(std::launch::async, [&] {
    return logger.PostErrorLog("stuck", "trader1", silent.BaseUrl());
  });
  const bool ended = posted.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  silent.Close();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(posted.get());
  logger.SetTimeout(HttpsLogger::kDefaultTimeout);
}

TEST(HttpsLoggerDeathTest, TheUserInterfaceThreadMayNotPostReports) {
  EXPECT_DEBUG_DEATH(
      {
        kit::UiDispatcher::SetMain(std::make_shared<kit::QueueDispatcher>());
        HttpsLogger::instance().PostErrorLog("x", "u", "http://127.0.0.1:1/logger.pl?user=");
      },
      "worker thread");
  kit::UiDispatcher::SetMain(nullptr);
}

}  // namespace

namespace {

// The user-interface thread reports through a background task: the call
// returns at once, the report still reaches the logger, and nothing waits
// on the server.
TEST(HttpsLogger, TheUserInterfaceThreadReportsInTheBackground) {
  peers::WebService service({});
  const std::string base = service.BaseUrl() + "/logger.pl?user=";
  kit::UiDispatcher::SetMain(std::make_shared<kit::QueueDispatcher>());
  EXPECT_TRUE(HttpsLogger::instance().PostErrorLogInBackground("from the window", "trader1", base));
  CAsyncRunner::JoinTasks();
  kit::UiDispatcher::SetMain(nullptr);
  const auto reports = service.ErrorReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].user, "trader1");
  EXPECT_EQ(reports[0].text, " from the window");
}

// Without a user-interface dispatcher no task can start: the report is
// dropped and the caller told so.
TEST(HttpsLogger, ABackgroundReportWithoutADispatcherIsRefused) {
  kit::UiDispatcher::SetMain(nullptr);
  EXPECT_FALSE(HttpsLogger::instance().PostErrorLogInBackground(
      "x", "u", "http://127.0.0.1:1/logger.pl?user="));
}

}  // namespace
