/*
 * Checks the getters of singleton.h with three small types, each having a slot of its own, so one
 * test's object doesn't disturb another's. One test races eight threads to the first call, one
 * lets the constructor fail twice, and one destroys the object and asks again. Static counters in
 * the types show how often a constructor ran.
 */
#include "qv_orbisk/panels/singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Counts its constructions; the constructor is slow enough for a second
// thread to arrive while the first one builds.
struct Service : qv::Singleton<Service> {
  // Holds the construction open until two threads have announced themselves, or for five seconds
  // at most, so that others can reach the getter while the object is half built. The value is set
  // last, so a thread reading 0 would have seen an unfinished object.
  Service() {
    ++constructions;
    std::unique_lock<std::mutex> lock(gate_mutex);
    gate.wait_for(lock, std::chrono::seconds(5), [] { return waiting >= 2; });
    value = 42;
  }
  int value = 0;
  static inline std::atomic<int> constructions{0};
  static inline std::mutex gate_mutex;
  static inline std::condition_variable gate;
  static inline int waiting = 0;
};

TEST(SingletonGetter, ThreadsCallingFirstShareOneObjectFromOneConstruction) {
  constexpr int kThreads = 8;
  std::vector<Service*> seen(kThreads);
  std::vector<std::thread> threads;
  std::atomic<int> started{0};
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ++started;
      {
        // The count changes under the mutex the constructor waits with, so its wake-up cannot be
        // lost between check and wait.
        std::lock_guard<std::mutex> lock(Service::gate_mutex);
        ++Service::waiting;
      }
      Service::gate.notify_all();
      Service& s = qv::get_instance<Service>();
      EXPECT_EQ(s.value, 42);  // the whole object is visible
      seen[i] = &s;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(Service::constructions, 1);
  for (Service* p : seen) EXPECT_EQ(p, seen[0]);
}

struct Flaky {
  Flaky() {
    // Attempts 1 and 2 throw and the third succeeds, so the slot has to stay empty twice.
    if (++attempts < 3) throw std::runtime_error("not yet");
  }
  static inline int attempts = 0;
};

TEST(SingletonGetter, AThrowingConstructorIsRetriedOnTheNextCall) {
  EXPECT_THROW(qv::get_instance<Flaky>(), std::runtime_error);
  EXPECT_FALSE(qv::instance_slot<Flaky>().created());
  EXPECT_THROW(qv::get_instance<Flaky>(), std::runtime_error);
  Flaky& made = qv::get_instance<Flaky>();
  EXPECT_EQ(&qv::get_instance<Flaky>(), &made);
  EXPECT_EQ(Flaky::attempts, 3);
}

struct Resettable {
  Resettable() { ++made; }
  static inline int made = 0;
};

TEST(SingletonGetter, AfterResetTheGetterMakesAFreshObject) {
  qv::get_instance<Resettable>();
  qv::get_instance<Resettable>();
  EXPECT_EQ(Resettable::made, 1);
  qv::reset_instance<Resettable>();
  EXPECT_FALSE(qv::instance_slot<Resettable>().created());
  qv::get_instance<Resettable>();
  EXPECT_EQ(Resettable::made, 2);
}

}  // namespace
