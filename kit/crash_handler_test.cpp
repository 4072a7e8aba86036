#include "kit/crash_handler.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "testing/temp_folder.h"

namespace {

constexpr const char* kLabel = "Orbisk 6.12.0 Build 858";

// Each failure runs in a child process (a death test); the report is then
// read in the parent.
class CrashHandlerTest : public qv::testing::TempFolderTest {
 protected:
  std::filesystem::path Report() const { return kit::CrashHandler::ReportPath(Folder(), kLabel); }
};

[[noreturn]] void segfault() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  std::abort();
}

[[noreturn]] void uncaught() {
  // An exception that leaves a noexcept function ends in std::terminate.
  std::function<void()> thrower = [] { throw std::runtime_error("password=hunter2"); };
  [&]() noexcept { thrower(); }();
  std::abort();
}

TEST_F(CrashHandlerTest, AbortSegfaultAndTerminateLeaveAnOwnerOnlyReportOfStackFrames) {
  // A forked child, so that it writes into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    const char* name;
    void (*crash)();
    int signal;
  } cases[] = {{"abort", [] { std::abort(); }, SIGABRT},
               {"segfault", segfault, SIGSEGV},
               {"terminate", uncaught, SIGABRT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Report());
    EXPECT_EXIT(
        {
          kit::CrashHandler handler(Folder(), kLabel);
          c.crash();
        },
        ::testing::KilledBySignal(c.signal), "");
    ASSERT_TRUE(std::filesystem::exists(Report()));
    struct stat info {};
    ASSERT_EQ(::stat(Report().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(Report().string() + ".part"));
    const std::optional<std::string> frames = kit::CrashHandler::ReadPendingReport(Report());
    ASSERT_TRUE(frames.has_value());
    EXPECT_NE(frames->find("#0 "), std::string::npos) << *frames;
    EXPECT_NE(frames->find("#3 "), std::string::npos) << *frames;
    // Frames only: nothing of the program's data goes into the report.
    EXPECT_EQ(frames->find("hunter2"), std::string::npos);
  }
}

TEST_F(CrashHandlerTest, AfterShutdownBeganOrAfterAnOrderlyEndNothingIsWritten) {
  // A forked child, so that it writes into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        kit::CrashHandler handler(Folder(), kLabel);
        handler.RestoreSilent();
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_FALSE(std::filesystem::exists(Report()));
  {
    kit::CrashHandler handler(Folder(), kLabel);
    EXPECT_TRUE(std::filesystem::exists(Report().string() + ".part"));
  }
  EXPECT_FALSE(std::filesystem::exists(Report().string() + ".part"));
  EXPECT_FALSE(kit::CrashHandler::ReadPendingReport(Report()).has_value());
}

TEST(CrashHandlerNames, TheLabelNamesTheReportAndAnEmptyOneIsApplication) {
  EXPECT_EQ(kit::CrashHandler::ReportPath("/s", kLabel), "/s/Orbisk 6.12.0 Build 858.dmp");
  EXPECT_EQ(kit::CrashHandler::ReportPath("/s", ""), "/s/Application.dmp");
  EXPECT_EQ(kit::CrashHandler::ReportPath("/s", "../x"), "/s/.._x.dmp");
  EXPECT_EQ(kit::CrashHandler::SavedText("/s/a.dmp"),
            "Saved dump file to '/s/a.dmp',\nplease send to us this file. Thank you!");
}

}  // namespace
