#include "qv_orbisk/channels/task_watchlist.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/channels/watchlist_test_fixture.h"
#include "testing/log_capture.h"

namespace qv::channels {
namespace {

using testing::kAlice;

// Keeps the finished task, as the ticker list does.
struct Runner : CAsyncRunner {
  void OnTaskDone(std::unique_ptr<CTaskTemplate> task) override {
    done.reset(dynamic_cast<CTaskWatchlist*>(task.release()));
  }
  std::unique_ptr<CTaskWatchlist> done;
};

class TaskWatchlistTest : public testing::WatchlistLiveTest {
 protected:
  bool finished() {
    return run_until([this] { return runner.done != nullptr; });
  }
  Runner runner;
};

TEST_F(TaskWatchlistTest, TheFirstDeliveryWakesTheTask) {
  folder(7, kAlice, "Banks", 1, "<D05.SI>");
  WatchlistContainerChannel container(kWatchlistContainerCode, "Portfolio");
  ASSERT_EQ(container.state(), WatchlistContainerChannel::waiting);
  runner.Run(std::make_unique<CTaskWatchlist>(std::deque<std::string>{"*9WL07", "D05.SI"},
                                              &container, std::chrono::minutes(10)));
  // The mediator's tick delivers the folders; the task ends long before its limit.
  ASSERT_TRUE(settle([this] { return runner.done != nullptr; }));
  EXPECT_FALSE(runner.done->gave_up());
  EXPECT_EQ(container.state(), WatchlistContainerChannel::ready);
  EXPECT_EQ(runner.done->get_codes(), (std::deque<std::string>{"*9WL07", "D05.SI"}));
}

TEST_F(TaskWatchlistTest, ItGivesUpAtItsLimitOrDoesNotWaitAtAll) {
  qv::testing::LogCapture log("qv.channels");
  // Never ticked: the folders never arrive.
  auto container = std::make_shared<WatchlistContainerChannel>(kWatchlistContainerCode, "Portfolio");
  runner.Run(std::make_unique<CTaskWatchlist>(std::deque<std::string>{"A"}, container.get(),
                                              std::chrono::milliseconds(20)));
  ASSERT_TRUE(finished());
  EXPECT_TRUE(runner.done->gave_up());
  EXPECT_TRUE(log.contains(log4cplus::WARN_LOG_LEVEL, "did not arrive within 20 ms"));
  EXPECT_EQ(container->state(), WatchlistContainerChannel::waiting);

  // The container of the repository, with the limit of the setting.
  testing::ScopedChannelSettings settings;
  settings.set("WatchlistWaitSeconds", 0);
  ChannelRepository::instance().add_root(container);
  runner.done.reset();
  runner.Run(std::make_unique<CTaskWatchlist>(std::deque<std::string>{"B"}));
  ASSERT_TRUE(finished());
  EXPECT_TRUE(runner.done->gave_up());

  // No container: done at once, nothing given up.
  ChannelRepository::instance().clear();
  runner.done.reset();
  runner.Run(std::make_unique<CTaskWatchlist>(std::deque<std::string>{"C"}));
  ASSERT_TRUE(finished());
  EXPECT_FALSE(runner.done->gave_up());
  EXPECT_EQ(runner.done->get_codes(), (std::deque<std::string>{"C"}));

  // A container that is ready: done at once as well.
  container->set_state(WatchlistContainerChannel::ready);
  runner.done.reset();
  runner.Run(std::make_unique<CTaskWatchlist>(std::deque<std::string>{"D"}, container.get(),
                                              std::chrono::minutes(10)));
  ASSERT_TRUE(finished());
  EXPECT_FALSE(runner.done->gave_up());
}

}  // namespace
}  // namespace qv::channels
