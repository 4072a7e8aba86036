#include "lib_qv_protocol/base/async_activity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <stdexcept>

#include "testing/wait.h"

using namespace std::chrono_literals;

namespace {

// A body that runs until the test opens its gate.
struct Gate {
  std::promise<void> opened;
  std::shared_future<void> wait = opened.get_future().share();
};

TEST(AsyncActivity, StartWithoutBodyStaysIdle) {
  AsyncActivity activity;
  activity.Start();
  EXPECT_EQ(activity.state(), AsyncActivity::kIdle);
  EXPECT_TRUE(activity.WaitForEnd(0ms));
}

TEST(AsyncActivity, RunsBodyOnceAndReturnsToIdle) {
  AsyncActivity activity;
  std::atomic<int> runs{0};
  Gate gate;
  activity.body = [&] {
    ++runs;
    gate.wait.wait();
  };
  activity.Start();
  EXPECT_EQ(activity.state(), AsyncActivity::kRunning);
  activity.Start();  // ignored while the first run is in progress
  EXPECT_FALSE(activity.WaitForEnd(10ms));
  gate.opened.set_value();
  ASSERT_TRUE(activity.WaitForEnd(5s));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(activity.state(), AsyncActivity::kIdle);

  activity.Start();  // an ended run can be followed by another
  ASSERT_TRUE(activity.WaitForEnd(5s));
  EXPECT_EQ(runs, 2);
}

// Join returns only once the run has ended, without asking it to stop; the
// activity starts again afterwards.
TEST(AsyncActivity, JoinWaitsForTheRunAndLeavesTheActivityReusable) {
  AsyncActivity activity;
  std::atomic<int> runs{0};
  std::atomic<bool> finished{false};
  Gate gate;
  activity.body = [&] {
    ++runs;
    gate.wait.wait();
    finished = activity.state() == AsyncActivity::kRunning;
  };
  activity.Start();
  auto joined = std::async(std::launch::async, [&] { activity.Join(); });
  EXPECT_EQ(joined.wait_for(20ms), std::future_status::timeout);
  gate.opened.set_value();
  ASSERT_EQ(joined.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(finished) << "the run was asked to stop";
  activity.Join();  // nothing to join: returns at once
  activity.Start();
  activity.Join();
  EXPECT_EQ(runs, 2);
}

TEST(AsyncActivity, DestructorStopsALoopingBodyAndWaits) {
  std::atomic<bool> saw_closing{false};
  std::atomic<bool> returned{false};
  {
    AsyncActivity activity;
    std::promise<void> started;
    activity.body = [&] {
      started.set_value();
      qv::testing::WaitUntil([&] { return activity.state() != AsyncActivity::kRunning; });
      saw_closing = activity.state() == AsyncActivity::kClosing;
      returned = true;
    };
    activity.Start();
    started.get_future().wait();
  }
  EXPECT_TRUE(returned);
  EXPECT_TRUE(saw_closing);
}

TEST(AsyncActivity, RequestStopEndsACooperatingBody) {
  AsyncActivity activity;
  activity.body = [&] {
    qv::testing::WaitUntil([&] { return activity.state() != AsyncActivity::kRunning; });
  };
  activity.Start();
  activity.RequestStop();
  EXPECT_TRUE(activity.WaitForEnd(5s));
  activity.RequestStop();  // idle: nothing changes
  EXPECT_EQ(activity.state(), AsyncActivity::kIdle);
}

TEST(AsyncActivity, DestroyingAnIdleActivityReturnsAtOnce) {
  AsyncActivity never_started;
  AsyncActivity ended;
  ended.body = [] {};
  ended.Start();
  ASSERT_TRUE(ended.WaitForEnd(5s));
}

TEST(AsyncActivityDeathTest, AnErrorEscapingTheBodyEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        AsyncActivity activity;
        activity.body = [] { throw std::runtime_error("body failed"); };
        activity.Start();
        activity.WaitForEnd();
        // The worker ends the process; a process still alive later fails the test.
        std::promise<void>().get_future().wait_for(30s);
        std::exit(0);
      },
      "");
}

}  // namespace
