/*
 * The number parser is tested alone with a table of bodies; the other tests run the whole check
 * against a local web service. Check() builds a new AnnouncementCheck for each call and so plays
 * one program start, while the settings, the service and the recorded windows last for the whole
 * test. A second Check() therefore meets the number the first one stored. The check's result
 * arrives through the dispatcher queue, which the test has to run itself.
 */
#include "qv_orbisk/shell/announcement_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/shell_open.h"
#include "kit/ui_dispatcher.h"
#include "qv_orbisk/shell/memory_settings_fixture.h"
#include "qv_orbisk/shell/program_news_fixture.h"
#include "testing/wait.h"

namespace {

using Outcome = AnnouncementCheck::Outcome;

// 2147483647 is the largest int and 2147483648 the first number beyond it; 4294967295 would become
// -1 if it were cut to 32 bits. "4 2" shows that blanks are dropped at the ends only.
TEST(AnnouncementNumberTest, OnlyPositiveDecimalsAreNumbers) {
  struct Case {
    const char* body;
    std::optional<int> number;
  } cases[] = {
      {"42", 42},           {" 42\r\n", 42},       {"0042", 42},         {"2147483647", 2147483647},
      {"0", std::nullopt},  {"-5", std::nullopt},  {"+5", std::nullopt}, {"5a", std::nullopt},
      {"4 2", std::nullopt}, {"", std::nullopt},   {"  ", std::nullopt}, {"none", std::nullopt},
      {"2147483648", std::nullopt}, {"4294967295", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_announcement_number(c.body), c.number) << c.body;
}

// Records the windows made instead of opening them.
class FakeWindows : public BrowserWindowFactory {
 public:
  std::unique_ptr<BrowserWindow> create_window(const std::string& title,
                                               const std::string& url) override {
    // Recorded before the failure is decided, so a refused window counts as asked for too.
    made.emplace_back(title, url);
    if (fail) return nullptr;
    return std::make_unique<BrowserWindow>();
  }
  std::vector<std::pair<std::string, std::string>> made;
  bool fail = false;
};

class AnnouncementCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be in place before a check starts, since Check() waits for the result on this queue.
    kit::UiDispatcher::SetMain(dispatcher_);
    ASSERT_TRUE(news_.ok());
    settings_.set_site(news_.base_url());
  }
  void TearDown() override { kit::UiDispatcher::SetMain(nullptr); }

  // One start of the program's check: its outcome once the answer is in.
  Outcome Check() {
    AnnouncementCheck check(windows_);
    // A list rather than a single value, so that a missing or a repeated callback shows up in the
    // comparison below.
    std::vector<Outcome> reported;
    check.set_on_done([&](Outcome outcome) { reported.push_back(outcome); });
    EXPECT_TRUE(check.start());
    // The worker may have finished already, but its result is not handled until RunJobs() runs the
    // queued job.
    EXPECT_EQ(check.outcome(), Outcome::pending);
    EXPECT_TRUE(dispatcher_->RunJobs(1, qv::testing::kWaitLimit));
    EXPECT_EQ(reported, std::vector<Outcome>{check.outcome()});
    // The window has to be looked at here: it belongs to the local check and is gone after the
    // return. Later assertions can use only what FakeWindows recorded.
    EXPECT_EQ(check.window() != nullptr, check.outcome() == Outcome::shown);
    return check.outcome();
  }
  void Store(int number) {
    settings_.OpenSection(kAnnouncementSection, false)->Exchange(kAnnouncementKey, number);
  }
  int Stored() {
    // -1: never stored.
    int number = 0;
    settings_.OpenSection(kAnnouncementSection, true)->Exchange(kAnnouncementKey, number, -1);
    return number;
  }
  std::string Page(const std::string& id) {
    // Compared letter for letter with the address the check builds, so the spelling of the type
    // value counts.
    return news_.base_url() + "/home/redirect.html?&type=annoucement&id=" + id;
  }

  std::shared_ptr<kit::QueueDispatcher> dispatcher_ = std::make_shared<kit::QueueDispatcher>();
  qv::testing::MemorySettings settings_;
  qv::testing::ProgramNewsService news_;
  FakeWindows windows_;
};

TEST_F(AnnouncementCheckTest, ALargerNumberIsStoredAndShownOnce) {
  Store(6);
  news_.endpoints.SetAnnouncement("7");
  EXPECT_EQ(Check(), Outcome::shown);
  EXPECT_EQ(Stored(), 7);
  using Made = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(windows_.made, (Made{{"Announcement", Page("7")}}));
  // The next start with the same answer, and one with the stored number's
  // predecessor, open nothing.
  EXPECT_EQ(Check(), Outcome::not_new);
  // 5 is below the stored 7, and the line end after it also takes the trimming through the whole
  // check.
  news_.endpoints.SetAnnouncement("5\n");
  EXPECT_EQ(Check(), Outcome::not_new);
  EXPECT_EQ(windows_.made.size(), 1u);
  EXPECT_EQ(Stored(), 7);
  // One request for each of the three checks: a successful answer is not asked for twice, and a
  // stored number does not spare the request.
  EXPECT_EQ(news_.service().CountRequests("/home/redirect.html?&type=announcement_id"), 3u);
}

TEST_F(AnnouncementCheckTest, AnswersThatAreNoPositiveNumberChangeNothing) {
  Store(3);
  // Each body fails in the parser, before the settings are read, so the stored 3 plays no part in
  // the outcome.
  for (const char* body : {"0", "Maintenance tonight", "-1", "-2147483648", "4294967295", ""}) {
    news_.endpoints.SetAnnouncement(body);
    EXPECT_EQ(Check(), Outcome::not_a_number) << body;
  }
  EXPECT_TRUE(windows_.made.empty());
  EXPECT_EQ(Stored(), 3);
}

TEST_F(AnnouncementCheckTest, ANegativeNumberStoredBeforeBlocksNothing) {
  // A profile of a release that stored the negative answer it had opened.
  Store(-1);
  news_.endpoints.SetAnnouncement("2");
  // The stored -1 reads as 0, and 2 is greater than that.
  EXPECT_EQ(Check(), Outcome::shown);
  EXPECT_EQ(Stored(), 2);
}

TEST_F(AnnouncementCheckTest, NoWindowStillStoresTheNumber) {
  windows_.fail = true;
  news_.endpoints.SetAnnouncement("9");
  EXPECT_EQ(Check(), Outcome::no_window);
  EXPECT_EQ(Stored(), 9);
  // The 9 was stored before the window failed, so 9 <= 9 ends the second check without another
  // try.
  EXPECT_EQ(Check(), Outcome::not_new);
}

TEST_F(AnnouncementCheckTest, AnUnreachablePortalEndsTheCheck) {
  unsigned short closed = 0;
  {
    // Started only to obtain a port number; the service is destroyed at the end of the block, so
    // that the check finds nobody listening there.
    peers::WebService gone({});
    closed = gone.Port();
  }
  settings_.set_site("https://127.0.0.1:" + std::to_string(closed));
  EXPECT_EQ(Check(), Outcome::unreachable);
  // An answer other than success, and a certificate that is not trusted.
  settings_.set_site(news_.base_url() + "/status/500");
  EXPECT_EQ(Check(), Outcome::unreachable);
  settings_.set_site(news_.base_url());
  news_.endpoints.SetAnnouncement("8");
  // Comes after the status 500 case, which needs a trusted connection to receive its answer at
  // all. The 8 set above would be new, so accepting this answer would show as a stored number and
  // a window.
  CHttpSession::SetDefaultCaFile({});
  EXPECT_EQ(Check(), Outcome::unreachable);
  EXPECT_TRUE(windows_.made.empty());
  EXPECT_EQ(Stored(), -1);
}

TEST_F(AnnouncementCheckTest, ThePageGoesToTheSystemBrowserUntilAWebViewExists) {
  std::vector<std::string> opened;
  auto previous = kit::SetShellOpenFunction([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  // Check() always uses the fake windows, so this test goes through the steps itself with the real
  // factory.
  SystemBrowserWindowFactory browser;
  AnnouncementCheck check(browser);
  news_.endpoints.SetAnnouncement("12");
  ASSERT_TRUE(check.start());
  ASSERT_TRUE(dispatcher_->RunJobs(1, qv::testing::kWaitLimit));
  // The replacement refers to the local list of opened addresses and must not be called once the
  // test has returned.
  kit::SetShellOpenFunction(std::move(previous));
  // The factory has to return a window object even though the page opens elsewhere; a null one
  // would give no_window.
  EXPECT_EQ(check.outcome(), Outcome::shown);
  EXPECT_EQ(opened, std::vector<std::string>{Page("12")});
}

}  // namespace
