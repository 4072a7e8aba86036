#include "kit/ui_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kit/event.h"
#include "testing/wait.h"

namespace {

using namespace std::chrono_literals;

TEST(QueueDispatcher, RunsJobsFromOtherThreadsOnTheOwnerInPostingOrder) {
  kit::QueueDispatcher dispatcher;
  const auto owner = std::this_thread::get_id();
  std::vector<int> order;
  bool allOnOwner = true;
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i)
      dispatcher.Post([&, i] {
        allOnOwner = allOnOwner && std::this_thread::get_id() == owner;
        order.push_back(i);
      });
  });
  ASSERT_TRUE(dispatcher.RunJobs(50, 10s));
  worker.join();
  EXPECT_TRUE(allOnOwner);
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
  EXPECT_TRUE(dispatcher.IsOwnerThread());
}

TEST(QueueDispatcher, NestedWaitRunsJobsUntilAWorkerSetsTheEvent) {
  kit::QueueDispatcher dispatcher;
  kit::Event done;
  std::atomic<int> ran{0};
  // The worker posts a job and then sets the event only after that job ran,
  // which it can do only if the waiting owner keeps dispatching.
  std::thread worker([&] {
    dispatcher.Post([&] { ++ran; });
    qv::testing::WaitUntil([&] { return ran.load() != 0; }, 10s);
    done.Set();
  });
  EXPECT_TRUE(dispatcher.WaitFor(done, 10s));
  worker.join();
  EXPECT_EQ(ran.load(), 1);
}

TEST(QueueDispatcher, NestedWaitGivesUpAtTheTimeOut) {
  kit::QueueDispatcher dispatcher;
  kit::Event never;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(dispatcher.WaitFor(never, 50ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  // An event set before the wait needs no dispatching at all.
  never.Set();
  EXPECT_TRUE(dispatcher.WaitFor(never, 0ms));
}

TEST(QueueDispatcher, JobsPostedByJobsRunInTheSameDrain) {
  kit::QueueDispatcher dispatcher;
  int ran = 0;
  dispatcher.Post([&] {
    ++ran;
    dispatcher.Post([&] { ++ran; });
  });
  EXPECT_EQ(dispatcher.RunPending(), 2u);
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(dispatcher.QueuedCount(), 0u);
}

// Draining the queue or waiting off the owner thread would run jobs where
// their code does not expect them; debug builds stop there at once.
TEST(QueueDispatcherDeathTest, OwnerThreadOnlyCallsAreCaughtOffIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  kit::QueueDispatcher dispatcher;
  kit::Event never;
  EXPECT_DEBUG_DEATH(std::thread([&] { dispatcher.RunPending(); }).join(), "owner thread");
  EXPECT_DEBUG_DEATH(std::thread([&] { dispatcher.RunJobs(1, 1ms); }).join(), "owner thread");
  EXPECT_DEBUG_DEATH(std::thread([&] { dispatcher.WaitFor(never, 1ms); }).join(), "owner thread");
}

}  // namespace
