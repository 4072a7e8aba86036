#include "qv_orbisk/scanner/screener_service.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "kit/ui_dispatcher.h"
#include "peers/web_service/screener_endpoints.h"
#include "qv_orbisk/scanner/screener_config.h"
#include "qv_orbisk/session/login_profile.h"
#include "testing/wait.h"

namespace {

// The web service down at the first load and up at the second: the first
// leaves the service not ready with nothing taken, the second asks again.
// What the worker fetched is taken only on the dispatcher's thread; once the
// configuration stands, a load is told at once and asks nothing.
TEST(ScreenerServiceLoadTest, AFailedLoadLeavesItNotReadyAndTheNextLoadAsksAgain) {
  auto dispatcher = std::make_shared<kit::QueueDispatcher>();
  kit::UiDispatcher::SetMain(dispatcher);
  peers::ScreenerStandIn web;
  web.endpoints.AddUser("alice", "Secret");
  LoginProfile::instance().user_id = "alice";
  LoginProfile::instance().password_digest = LoginProfile::MakePasswordDigest("Secret");
  WebServiceClient::Settings settings;
  settings.baseUrl = web.ServiceUrl();
  web.Stop();

  std::mutex mutex;
  std::vector<std::string> reports;
  ScreenerService service;
  service.Configure(settings, [&](const std::string& caption, const std::string&) {
    std::lock_guard lock(mutex);
    reports.push_back(caption);
  });
  std::vector<bool> told;
  const auto tell = [&told](bool loaded) { told.push_back(loaded); };

  service.Load(tell);
  service.Load(tell);  // joins the load under way
  ASSERT_TRUE(dispatcher->RunJobs(1, qv::testing::kWaitLimit));
  EXPECT_EQ(told, (std::vector<bool>{false, false}));
  EXPECT_FALSE(service.Ready());
  EXPECT_TRUE(service.Config().GetFaGroups().empty());
  {
    std::lock_guard lock(mutex);
    // One box for the token login and the four requests that failed with it.
    EXPECT_EQ(reports, (std::vector<std::string>{"Error in token login"}));
  }

  web.Start();
  told.clear();
  service.Load(tell);
  ASSERT_TRUE(qv::testing::WaitUntil([&] { return dispatcher->QueuedCount() == 1; }));
  EXPECT_FALSE(service.Ready());
  EXPECT_TRUE(service.Config().GetFaGroups().empty()) << "taken before this thread's turn";
  dispatcher->RunPending();
  EXPECT_EQ(told, (std::vector<bool>{true}));
  EXPECT_TRUE(service.Ready());
  ASSERT_EQ(service.Config().GetFaGroups().size(), 1u);
  EXPECT_EQ(service.Config().GetFaGroups()[0].name, "fa");
  EXPECT_EQ(service.Config().GetCriterionFormTemplate("faPE"), "tmpl_times_for_years");

  const std::size_t asked = web.Web()->Requests().size();
  service.Load(tell);
  EXPECT_EQ(told, (std::vector<bool>{true, true}));
  EXPECT_EQ(web.Web()->Requests().size(), asked);
  kit::UiDispatcher::SetMain(nullptr);
}

}  // namespace
