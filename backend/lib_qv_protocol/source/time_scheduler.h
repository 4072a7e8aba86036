#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <vector>

#include "lib_qv_protocol/base/async_activity.h"

namespace qv::utility {

// Runs a job by calling its function; every exception is discarded.
struct DummyRunner {
  template <class Function>
  void operator()(Function& function) const {
    try {
      if (function) function();
    } catch (...) {
    }
  }
};

// A small timer thread: jobs run once after a delay, or repeat with a period.
// Posting a job wakes the worker at once; with no job due it sleeps until the
// nearest one (at most a day).
template <class Function = std::function<void()>, class Runner = DummyRunner>
class TimeScheduler {
 public:
  using Clock = std::chrono::steady_clock;

  struct Job {
    Function function;
    double period = 0.0;  // seconds; above 0 the job repeats
    double delay = 0.0;   // seconds from `ticks` until the job is due
    Clock::time_point ticks = Clock::now();
  };

  static constexpr double kLongestWait = 86400.0;

  TimeScheduler() {
    activity_.body = [this] { run(); };
  }
  TimeScheduler(const TimeScheduler&) = delete;
  TimeScheduler& operator=(const TimeScheduler&) = delete;
  ~TimeScheduler() { stop(); }

  void start() { activity_.Start(); }

  void schedule(Job job) {
    {
      std::lock_guard guard(lock_);
      posted_.push_back(std::move(job));
    }
    changed_.notify_all();
  }

  // Ends the worker and waits for it. Must not run on the worker itself.
  void stop() {
    activity_.RequestStop();
    {
      std::lock_guard guard(lock_);  // the worker cannot miss the wake-up
    }
    changed_.notify_all();
    activity_.WaitForEnd();
  }

  bool running() const { return activity_.state() == AsyncActivity::kRunning; }

 private:
  void run() {
    std::vector<Job> jobs;
    while (running()) {
      try {
        double min_wait = kLongestWait;
        for (std::size_t i = 0; i < jobs.size() && running();) {
          Job& job = jobs[i];
          const double elapsed = std::chrono::duration<double>(Clock::now() - job.ticks).count();
          double remaining;
          if (elapsed >= job.delay) {
            runner_(job.function);
            if (job.period <= 0.0) {
              jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(i));
              continue;
            }
            job.ticks = Clock::now();
            job.delay = job.period;
            remaining = job.period;
          } else {
            remaining = job.delay - elapsed;
          }
          if (remaining < min_wait) min_wait = remaining;
          ++i;
        }
        std::unique_lock guard(lock_);
        changed_.wait_for(guard, std::chrono::duration<double>(min_wait),
                          [this] { return !posted_.empty() || !running(); });
        while (!posted_.empty()) {
          jobs.push_back(std::move(posted_.front()));
          posted_.pop_front();
        }
      } catch (const std::exception& e) {
        std::cerr << "Error occurred during scheduling timer:" << e.what() << std::endl;
      } catch (...) {
        std::cerr << "Unknown error occurred during schedule timer." << std::endl;
      }
    }
  }

  AsyncActivity activity_;
  Runner runner_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Job> posted_;
};

}  // namespace qv::utility
