#include "kit/wx/wx_ui_dispatcher.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <atomic>
#include <optional>
#include <thread>

#include "kit/event.h"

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

}  // namespace
