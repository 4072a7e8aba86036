/*
 * Checks the timer service on the manual clock, where only Advance() moves time, and briefly on
 * the steady one. The test thread builds the queue dispatcher and so owns it, which makes the
 * fixture's waits on that thread nested ones; a second thread then has to move the clock or shut
 * the service down.
 */
#include "kit/timer_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kit/ui_dispatcher.h"

namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

class ManualTimerTest : public ::testing::Test {
 protected:
  std::shared_ptr<kit::QueueDispatcher> dispatcher_ = std::make_shared<kit::QueueDispatcher>();
  kit::TimerService timers_{dispatcher_, kit::TimerService::ClockKind::Manual};
};

TEST_F(ManualTimerTest, DueJobsRunOnTheDispatcherInDeadlineOrderAndOnlyWhenTimeReachesThem) {
  std::vector<int> order;
  timers_.Schedule(300ms, [&] { order.push_back(3); });
  timers_.Schedule(100ms, [&] { order.push_back(1); });
  const auto cancelled = timers_.Schedule(200ms, [&] { order.push_back(2); });
  timers_.Schedule(1000ms, [&] { order.push_back(4); });
  EXPECT_EQ(timers_.PendingDelays(), (std::vector<Ms>{100ms, 200ms, 300ms, 1000ms}));
  EXPECT_TRUE(timers_.Cancel(cancelled));
  EXPECT_FALSE(timers_.Cancel(cancelled));

  // Stops at 299 ms: the 100 ms timer is due, the 200 ms one is cancelled and the 300 ms one is 1
  // ms short.
  timers_.Advance(299ms);
  dispatcher_->RunPending();
  EXPECT_EQ(order, (std::vector<int>{1}));
  timers_.Advance(1ms);
  dispatcher_->RunPending();
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  EXPECT_EQ(timers_.PendingDelays(), (std::vector<Ms>{700ms}));
}

TEST_F(ManualTimerTest, AWaitKeepsTheDispatcherRunningUntilTheClockIsAdvancedPastIt) {
  std::atomic<int> posted_ran{0};
  std::thread driver([&] {
    // Advancing before the wait has registered its timer would only push the deadline further on
    // and leave the wait hanging.
    ASSERT_TRUE(timers_.WaitForPending(1, 5s));
    dispatcher_->Post([&] { ++posted_ran; });
    // Half an hour on the manual clock, in two steps: the first falls short.
    timers_.Advance(29min);
    timers_.Advance(1min + 1ms);
  });
  EXPECT_TRUE(timers_.Wait(30min + 1ms));
  driver.join();
  // The wait may find its event already set and never drain the queue, so the posted job can still
  // be waiting here.
  dispatcher_->RunPending();
  EXPECT_EQ(posted_ran.load(), 1);
  EXPECT_TRUE(timers_.PendingDelays().empty());
}

TEST_F(ManualTimerTest, ShutdownEndsAWaitInProgressAndRefusesLaterOnes) {
  std::thread driver([&] {
    ASSERT_TRUE(timers_.WaitForPending(1, 5s));
    timers_.Shutdown();
  });
  EXPECT_FALSE(timers_.Wait(1h));
  driver.join();
  EXPECT_TRUE(timers_.IsShutDown());
  EXPECT_FALSE(timers_.Wait(1ms));
  EXPECT_EQ(timers_.Schedule(1ms, [] {}), 0u);
}

TEST(SteadyTimer, AShortTimerFiresOnTheDispatcherAndAWaitWithoutDispatcherEnds) {
  auto dispatcher = std::make_shared<kit::QueueDispatcher>();
  kit::TimerService timers(dispatcher);
  bool fired = false;
  timers.Schedule(10ms, [&] { fired = true; });
  EXPECT_TRUE(dispatcher->RunJobs(1, 5s));
  EXPECT_TRUE(fired);

  // Without a dispatcher the wait blocks on the event itself, which the worker thread sets.
  kit::TimerService plain(nullptr);
  EXPECT_TRUE(plain.Wait(10ms));
}

}  // namespace
