// Start-up's template synchronisation against the user-data stand-in, in
// this process: the user the requests name, the order of the kinds and their
// progress texts, and the wait that keeps the thread's events going.
#include "qv_orbisk/shell/ui/startup_template_sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/ui_dispatcher.h"
#include "peers/web_service/user_data_endpoints.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/common/http_session.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/template_store_fixture.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/version_sync.h"
#include "testing/wait.h"

namespace {

using namespace std::chrono_literals;

class StartupTemplateSyncTest : public qv::testing::TemplateHomeTest {
 protected:
  void SetUp() override {
    TemplateHomeTest::SetUp();
    peers::WebService::Options options;
    options.handler = endpoints_.Handler();
    service_ = std::make_unique<peers::WebService>(options);
    OptionManagerImpl::instance().SetEnableTemplateSync(1);
    sync_.SetTokenSource([] { return std::string(); });
  }
  void TearDown() override {
    sync_.Shutdown();
    service_.reset();
    OptionManagerImpl::instance().SetEnableTemplateSync(1);
    set_service_account_names({});
    TemplateHomeTest::TearDown();
  }

  StartupTemplateSync Startup() {
    return StartupTemplateSync(sync_, [this](const std::string& text) { texts_.push_back(text); });
  }
  // The kinds the stand-in was asked about, in the order first asked.
  std::vector<std::string> KindsAsked() const {
    std::vector<std::string> kinds;
    for (const auto& call : endpoints_.Calls())
      if (std::find(kinds.begin(), kinds.end(), call.key) == kinds.end())
        kinds.push_back(call.key);
    return kinds;
  }

  peers::UserDataEndpoints endpoints_;
  std::unique_ptr<peers::WebService> service_;
  CVersionSynchronizer sync_;
  std::vector<std::string> texts_;
};

TEST_F(StartupTemplateSyncTest, TheKindsGoInTheirOrderEachAfterItsText) {
  auto startup = Startup();
  startup.SetUser(service_->BaseUrl(), "alice");
  startup.SyncBrokerSettings();
  EXPECT_EQ(KindsAsked(), std::vector<std::string>{"BrokerSetting"});
  EXPECT_TRUE(texts_.empty());
  startup.SyncTemplates();
  EXPECT_EQ(texts_, (std::vector<std::string>{
                        "Synchronize templates...1", "Synchronize templates...2",
                        "Synchronize templates...3", "Synchronize templates...4"}));
  // The layouts on the worker: start-up did not wait for them.
  ASSERT_TRUE(sync_.WaitForWorker(qv::testing::kWaitLimit));
  EXPECT_EQ(KindsAsked(), (std::vector<std::string>{"BrokerSetting", "StockChart",
                                                    "StockChartStudy", "FormulaScript",
                                                    "OrbiskLayout"}));
  for (const auto& call : endpoints_.Calls()) EXPECT_EQ(call.user, "alice");
}

TEST_F(StartupTemplateSyncTest, WithSynchronisationOffNothingIsAskedAndNoTextShown) {
  OptionManagerImpl::instance().SetEnableTemplateSync(0);
  auto startup = Startup();
  startup.SetUser(service_->BaseUrl(), "alice");
  startup.SyncBrokerSettings();
  startup.SyncTemplates();
  sync_.Shutdown();
  EXPECT_TRUE(texts_.empty());
  EXPECT_EQ(service_->Requests().size(), 0u);
}

// A service account works for the alternate user: the requests name that
// user, never the login; any other login names itself.
TEST_F(StartupTemplateSyncTest, AServiceAccountSynchronisesTheAlternateUsersCopies) {
  set_service_account_names({"desk_staff"});
  struct Case {
    const char* login;
    const char* alternate;
    const char* named;
  } cases[] = {
      {"desk_staff", "carol", "carol"},
      {"desk_staff", "", "desk_staff"},
      {"Desk_Staff", "carol", "Desk_Staff"},  // not the service account
      {"alice", "carol", "alice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.login) + " for " + c.alternate);
    LoginProfile profile;
    profile.user_id = c.login;
    profile.alternate_user = c.alternate;
    EXPECT_EQ(template_sync_user(profile), c.named);
  }
  LoginProfile staff;
  staff.user_id = "desk_staff";
  staff.alternate_user = "carol";
  auto startup = Startup();
  startup.SetUser(service_->BaseUrl(), template_sync_user(staff));
  startup.SyncBrokerSettings();
  ASSERT_FALSE(endpoints_.Calls().empty());
  std::set<std::string> users;
  for (const auto& call : endpoints_.Calls()) users.insert(call.user);
  EXPECT_EQ(users, std::set<std::string>{"carol"});
  EXPECT_TRUE(endpoints_.Get("carol", "BrokerSetting"));
  EXPECT_FALSE(endpoints_.Get("desk_staff", "BrokerSetting"));
}

// While a kind is synchronised "now", the thread keeps running what is
// posted to it (the splash paints, the data cache's results arrive), and
// the kind is done when the call returns.
TEST_F(StartupTemplateSyncTest, TheWaitForAKindKeepsTheThreadsEventsGoing) {
  const auto previous = kit::UiDispatcher::Main();
  auto dispatcher = std::make_shared<kit::QueueDispatcher>();
  kit::UiDispatcher::SetMain(dispatcher);
  endpoints_.SetDelay(300ms);
  std::atomic<bool> ran{false};
  dispatcher->Post([&] { ran = true; });
  auto startup = Startup();
  startup.SetUser(service_->BaseUrl(), "alice");
  startup.SyncBrokerSettings();
  kit::UiDispatcher::SetMain(previous);
  EXPECT_TRUE(ran);
  EXPECT_EQ(dispatcher->QueuedCount(), 0u);
  ASSERT_TRUE(endpoints_.Get("alice", "BrokerSetting"));
  EXPECT_EQ(sync_.ServiceRevision("BrokerSetting"), 1);
}

// Once the service has not answered, start-up waits for it no more: the
// kinds still to come are left to the worker, still at work when start-up
// goes on.
TEST_F(StartupTemplateSyncTest, AfterAServiceThatDidNotAnswerTheKindsGoToTheWorker) {
  CHttpSession::SetDefaultRequestTimeLimit(300ms);
  endpoints_.SetDelay(20s);
  auto startup = Startup();
  startup.SetUser(service_->BaseUrl(), "alice");
  startup.SyncBrokerSettings();
  ASSERT_TRUE(sync_.ServiceUnanswered());
  startup.SyncTemplates();
  EXPECT_EQ(texts_.size(), 4u);
  EXPECT_FALSE(sync_.WaitForWorker(0ms)) << "start-up waited for the kinds";
  ASSERT_TRUE(sync_.WaitForWorker(qv::testing::kWaitLimit));
  CHttpSession::SetDefaultRequestTimeLimit(CHttpSession::kDefaultRequestTimeLimit);
  EXPECT_EQ(KindsAsked(), (std::vector<std::string>{"BrokerSetting", "StockChart",
                                                    "StockChartStudy", "FormulaScript",
                                                    "OrbiskLayout"}));
}

// A service that answers too slowly for start-up (a byte now and then keeps
// it inside the request's own limit): start-up waits its deadline, all kinds
// together, then gives the exchange up, says so, and leaves the kinds to the
// worker.
TEST_F(StartupTemplateSyncTest, AServiceTooSlowForTheStartUpIsLeftAtItsDeadline) {
  const auto previous = kit::UiDispatcher::Main();
  auto dispatcher = std::make_shared<kit::QueueDispatcher>();
  kit::UiDispatcher::SetMain(dispatcher);
  endpoints_.SetDelay(20s);
  auto startup = Startup();
  startup.SetDeadline(500ms);
  startup.SetUser(service_->BaseUrl(), "alice");
  const auto start = std::chrono::steady_clock::now();
  startup.SyncBrokerSettings();
  startup.SyncTemplates();
  const auto waited = std::chrono::steady_clock::now() - start;
  kit::UiDispatcher::SetMain(previous);
  EXPECT_LT(waited, 3s);
  EXPECT_GE(waited, 500ms);
  EXPECT_TRUE(startup.GaveUp());
  EXPECT_EQ(std::count(texts_.begin(), texts_.end(), StartupTemplateSync::kGaveUpText), 1);
  EXPECT_EQ(texts_.back(), "Synchronize templates...4");
  // The worker has the kinds; it is not waited for here.
  sync_.CancelExchanges(true);
}

// After start-up gave the service up, the status line says so until the
// service answers again, and then says that; a later silence is told too,
// and a newer message on the line is left as it is.
TEST_F(StartupTemplateSyncTest, TheStatusLineTellsTheServiceFallingSilentAndAnsweringAgain) {
  const auto previous = kit::UiDispatcher::Main();
  auto dispatcher = std::make_shared<kit::QueueDispatcher>();
  kit::UiDispatcher::SetMain(dispatcher);
  CHttpSession::SetDefaultRequestTimeLimit(300ms);
  struct Restore {
    std::shared_ptr<kit::UiDispatcher> main;
    ~Restore() {
      kit::UiDispatcher::SetMain(main);
      CHttpSession::SetDefaultRequestTimeLimit(CHttpSession::kDefaultRequestTimeLimit);
    }
  } restore{previous};
  endpoints_.SetDelay(20s);
  auto startup = Startup();
  startup.SetDeadline(300ms);
  startup.SetUser(service_->BaseUrl(), "alice");
  startup.SyncBrokerSettings();
  ASSERT_TRUE(startup.GaveUp());

  std::string line = "Ready";
  startup.TellOnStatusLine([&] { return line; }, [&](const std::string& text) { line = text; });
  EXPECT_EQ(line, StartupTemplateSync::kGaveUpText);
  // Runs what the synchroniser posts until the line says `text`.
  const auto line_comes_to = [&](const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + qv::testing::kWaitLimit;
    while (line != text && std::chrono::steady_clock::now() < until)
      dispatcher->RunJobs(1, 100ms);
    return line == text;
  };
  const auto check_again = [&](std::chrono::milliseconds delay) {
    endpoints_.SetDelay(delay);
    sync_.Enqueue(kBrokerSettingTemplateKind, true);
  };

  check_again(0ms);
  EXPECT_TRUE(line_comes_to(StartupTemplateSync::kAnswersAgainText)) << line;
  check_again(20s);
  EXPECT_TRUE(line_comes_to(StartupTemplateSync::kNoAnswerText)) << line;

  line = "Connection to the server lost";
  check_again(0ms);
  // The news of the answer comes, and leaves the newer message.
  ASSERT_TRUE(dispatcher->RunJobs(1, qv::testing::kWaitLimit));
  EXPECT_FALSE(sync_.ServiceUnanswered());
  EXPECT_EQ(line, "Connection to the server lost");
}

}  // namespace
