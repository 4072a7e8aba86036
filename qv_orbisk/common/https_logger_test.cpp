#include "qv_orbisk/common/https_logger.h"

#include <gtest/gtest.h>

#include "peers/web_service/web_service.h"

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

}  // namespace
