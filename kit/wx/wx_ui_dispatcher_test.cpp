#include "kit/wx/wx_ui_dispatcher.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <glib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/event.h"
#include "testing/gui/gui_harness.h"

namespace {

using namespace std::chrono_literals;

// The GUI test main has started wxWidgets already; run without it, the
// console application object and its loop serve the dispatcher as the GUI
// one does. Starting wxWidgets a second time would break its clean-up.
class WxUiDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!wxTheApp) init_.emplace();
  }
  bool WxReady() const { return !init_ || init_->IsOk(); }

  std::optional<wxInitializer> init_;
};

TEST_F(WxUiDispatcherTest, NestedWaitRunsJobsPostedFromAWorkerOnTheOwner) {
  ASSERT_TRUE(WxReady());
  kit::WxUiDispatcher dispatcher;
  kit::Event done;
  const auto owner = std::this_thread::get_id();
  std::atomic<bool> onOwner{false};
  std::thread worker([&] {
    dispatcher.Post([&] {
      onOwner = std::this_thread::get_id() == owner;
      done.Set();
    });
  });
  EXPECT_TRUE(dispatcher.WaitFor(done, 10s));
  worker.join();
  EXPECT_TRUE(onOwner.load());
}

TEST_F(WxUiDispatcherTest, NestedWaitWakesWhenAWorkerSetsTheEvent) {
  ASSERT_TRUE(WxReady());
  kit::WxUiDispatcher dispatcher;
  kit::Event done;
  std::thread worker([&] { done.Set(); });
  EXPECT_TRUE(dispatcher.WaitFor(done, 10s));
  worker.join();
  kit::Event never;
  EXPECT_FALSE(dispatcher.WaitFor(never, 30ms));
}

// Counts the idle rounds the application runs while it lives.
class IdleRounds {
 public:
  IdleRounds() { wxTheApp->Bind(wxEVT_IDLE, &IdleRounds::OnIdle, this); }
  ~IdleRounds() { wxTheApp->Unbind(wxEVT_IDLE, &IdleRounds::OnIdle, this); }
  int count() const { return count_; }

 private:
  void OnIdle(wxIdleEvent& event) {
    ++count_;
    event.Skip();
  }
  int count_ = 0;
};

// Runs GLib's main loop, as the program's own loop does, until the condition
// holds (or the GUI wait limit passed).
bool IterateUntil(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + qv::testing::gui::kGuiWaitLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

// Replies that come from two receiving threads while the loop is busy run
// at its next wake-up, each thread's in the order it posted them, none lost
// or run twice, and without a round of idle events through every window.
TEST_F(WxUiDispatcherTest, JobsThatCameMeanwhileRunTogetherInOrderWithoutAnIdleRound) {
  ASSERT_TRUE(WxReady());
  if (!wxTheApp->IsGUI()) GTEST_SKIP() << "the GUI loop's case";
  qv::testing::gui::Flush();
  kit::WxUiDispatcher dispatcher;
  constexpr int kEach = 300;
  std::vector<std::pair<int, int>> ran;  // (thread, number), the owner's only
  const auto post_all = [&](int thread) {
    for (int i = 0; i < kEach; ++i) dispatcher.Post([&ran, thread, i] { ran.emplace_back(thread, i); });
  };
  std::thread first(post_all, 0), second(post_all, 1);
  first.join();
  second.join();
  IdleRounds idle;
  ASSERT_TRUE(IterateUntil([&] { return !ran.empty(); }));
  ASSERT_EQ(ran.size(), 2u * kEach) << "one wake-up runs every job that has come";
  EXPECT_EQ(idle.count(), 0);
  int next[2] = {0, 0};
  for (const auto& [thread, number] : ran) EXPECT_EQ(number, next[thread]++);
}

// A run takes the jobs that had come by its start: one posted meanwhile (a
// flood that never stops) waits for the next run, and the loop gets its
// paints and input between the two.
TEST_F(WxUiDispatcherTest, JobsPostedDuringARunWaitForTheNext) {
  ASSERT_TRUE(WxReady());
  if (!wxTheApp->IsGUI()) GTEST_SKIP() << "the GUI loop's case";
  kit::WxUiDispatcher dispatcher;
  std::vector<std::string> ran;
  std::thread worker([&] {
    dispatcher.Post([&] {
      ran.push_back("first");
      dispatcher.Post([&] { ran.push_back("posted by the first"); });
    });
  });
  worker.join();
  ASSERT_TRUE(IterateUntil([&] { return !ran.empty(); }));
  EXPECT_EQ(ran, std::vector<std::string>{"first"});
  ASSERT_TRUE(IterateUntil([&] { return ran.size() == 2; }));
  EXPECT_EQ(ran.back(), "posted by the first");
}

// A job that waits for a blocking call's answer lets the jobs after it run
// meanwhile, each once and in order: the wait runs what has come before it
// looks at its answer again.
TEST_F(WxUiDispatcherTest, ANestedWaitInAJobGoesOnWithTheJobsAfterIt) {
  ASSERT_TRUE(WxReady());
  kit::WxUiDispatcher dispatcher;
  kit::Event answered;
  std::vector<std::string> ran;
  std::thread worker([&] {
    dispatcher.Post([&] {
      ran.push_back("wait");
      EXPECT_TRUE(dispatcher.WaitFor(answered, 10s));
      ran.push_back("answered");
    });
    dispatcher.Post([&] { ran.push_back("second"); });
    dispatcher.Post([&] {
      ran.push_back("answer");
      answered.Set();
    });
    dispatcher.Post([&] { ran.push_back("last"); });
  });
  worker.join();
  kit::Event all_done;
  dispatcher.Post([&] { all_done.Set(); });
  ASSERT_TRUE(dispatcher.WaitFor(all_done, 10s));
  EXPECT_EQ(ran, (std::vector<std::string>{"wait", "second", "answer", "last", "answered"}));
}

// Jobs still queued when their dispatcher goes are dropped, never run
// against it.
TEST_F(WxUiDispatcherTest, JobsOfADispatcherThatGoesAreDroppedUnrun) {
  ASSERT_TRUE(WxReady());
  bool ran = false;
  {
    kit::WxUiDispatcher dispatcher;
    kit::Event done;
    dispatcher.Post([&] { done.Set(); });
    ASSERT_TRUE(dispatcher.WaitFor(done, 10s));
    std::thread worker([&] { dispatcher.Post([&] { ran = true; }); });
    worker.join();
  }
  EXPECT_FALSE(qv::testing::gui::RunUntil([&] { return ran; }, 50ms));
}

}  // namespace
