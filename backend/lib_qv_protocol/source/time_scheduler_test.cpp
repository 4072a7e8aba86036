#include "lib_qv_protocol/source/time_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "testing/wait.h"

namespace qv::utility {
namespace {

// Counts the runs of each job and lets the test wait for a count.
class RunLog {
 public:
  std::function<void()> job(int index) {
    return [this, index] {
      std::lock_guard guard(lock_);
      ++runs_[index];
      changed_.notify_all();
    };
  }
  bool wait_for(int index, int count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, qv::testing::kWaitLimit, [&] { return runs_[index] >= count; });
  }
  int runs(int index) {
    std::lock_guard guard(lock_);
    return runs_[index];
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int runs_[3] = {0, 0, 0};
};

TEST(TimeScheduler, RunsOneShotJobsOnceAndRepeatsPeriodicOnes) {
  RunLog log;
  TimeScheduler<> scheduler;
  scheduler.start();
  const auto now = TimeScheduler<>::Clock::now();
  scheduler.schedule({log.job(0), 0.0, 0.0, now});   // once, at once
  scheduler.schedule({log.job(1), 0.01, 0.0, now});  // every 10 ms
  scheduler.schedule({[] { throw std::runtime_error("a failing job"); }, 0.01, 0.0, now});
  scheduler.schedule({log.job(2), -1.0, 3600.0, now});  // not due within the test
  ASSERT_TRUE(log.wait_for(1, 3));                      // repeats despite the failing neighbour
  scheduler.stop();
  EXPECT_EQ(log.runs(0), 1);
  EXPECT_EQ(log.runs(2), 0);
}

TEST(TimeScheduler, StopEndsAWorkerThatWaitsForADistantJob) {
  RunLog log;
  TimeScheduler<> scheduler;
  scheduler.start();
  scheduler.schedule({log.job(0), 0.0, 86400.0, TimeScheduler<>::Clock::now()});
  scheduler.schedule({log.job(1), 0.0, 0.0, TimeScheduler<>::Clock::now()});
  ASSERT_TRUE(log.wait_for(1, 1));  // a job posted while the worker waits is taken at once
  scheduler.stop();                 // returns although the first job is a day away
  EXPECT_FALSE(scheduler.running());
  EXPECT_EQ(log.runs(0), 0);
}

}  // namespace
}  // namespace qv::utility
