/*
 * Delivers results from a worker thread and checks where, and whether, the callbacks run. Jobs
 * wait in a dispatcher until the test runs them, so each test can look at the queue before and
 * after. The cases cover successes, failures with and without an error handler, exceptions thrown
 * by callbacks, a second thread with its own dispatcher, and a dispatcher that is gone before the
 * result arrives.
 */
#include "qv_orbisk/datacache/thread_context_callback.h"

#include <gtest/gtest.h>

#include <thread>

#include "qv_orbisk/datacache/datacache_test_fixture.h"

namespace data_module {
namespace {

using testing::kWaitLimit;

// Without fields the record list stays empty, which is the case that brings out the fallback text.
qv::AsyncQueryResult result_of(bool success, std::vector<qv::FieldValue> first_fields = {}) {
  auto records = std::make_shared<qv::Records>();
  if (!first_fields.empty()) {
    qv::Records::Record record;
    for (auto& value : first_fields) record.fields.emplace_back(qv::FieldID{11}, value);
    records->items.push_back(record);
  }
  return qv::AsyncQueryResult(true, true, success, records);
}

// Calls the callback from a worker thread, as the protocol library does.
void deliver_from_worker(const ThreadContextQueryCallback& callback, qv::AsyncQueryResult result) {
  // Joining before returning means the job has been posted by the time the test looks, and the
  // references captured here stay valid.
  std::thread worker([&] { callback(result); });
  worker.join();
}

class ThreadContextCallbackTest : public testing::DispatcherTest {};

TEST_F(ThreadContextCallbackTest, ResultsRunOnTheIssuingThreadOnly) {
  std::vector<std::thread::id> ran_on;
  ThreadContextQueryCallback callback(ThreadContextCallback(), [&](qv::AsyncQueryResult) {
    ran_on.push_back(std::this_thread::get_id());
  });
  deliver_from_worker(callback, result_of(true));
  deliver_from_worker(callback, result_of(true));
  EXPECT_TRUE(ran_on.empty());  // nothing ran on the worker
  // The same callback was called twice, and each call queued a job of its own.
  EXPECT_EQ(dispatcher_->QueuedCount(), 2u);
  EXPECT_EQ(dispatcher_->RunPending(), 2u);
  EXPECT_EQ(ran_on, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
}

TEST_F(ThreadContextCallbackTest, FailuresReachTheIssuerOrTheErrorBox) {
  struct Case {
    const char* name;
    std::vector<qv::FieldValue> fields;
    bool with_error_callback;
    std::vector<std::string> told;   // what the error callback got
    std::vector<std::string> boxes;  // what the box showed
  };
  // Only the first field of the first record is told: 42 followed by "x" gives "42". An empty
  // record list gives "Unknown error", in the handler or in the box.
  const Case cases[] = {
      {"reason to issuer", {std::string("Unknown domain 4")}, true, {"Unknown domain 4"}, {}},
      {"number as text", {42LL, std::string("x")}, true, {"42"}, {}},
      {"no records to issuer", {}, true, {"Unknown error"}, {}},
      {"box without callback", {std::string("Refused")}, false, {}, {"Error: Refused"}},
      {"unknown error box", {}, false, {}, {"Error: Unknown error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Boxes pile up over the loop, so the count so far marks where this case's own begin.
    const std::size_t shown = boxes_.size();
    std::vector<std::string> told;
    int results = 0;
    ErrorCallback on_error;
    if (c.with_error_callback) on_error = [&](const std::string& text) { told.push_back(text); };
    ThreadContextQueryCallback callback(
        ThreadContextCallback(), [&](qv::AsyncQueryResult) { ++results; }, on_error);
    deliver_from_worker(callback, result_of(false, c.fields));
    dispatcher_->RunPending();
    // A failed result must never reach the result callback, whether or not there is an error
    // handler.
    EXPECT_EQ(results, 0);
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(box_texts(shown), c.boxes);
  }
}

TEST_F(ThreadContextCallbackTest, AnExceptionInACallbackIsReportedOnceAndLaterResultsArrive) {
  int calls = 0;
  ThreadContextQueryCallback callback(ThreadContextCallback(), [&](qv::AsyncQueryResult) {
    // Only the first call throws; the second shows that the same callback still works afterwards.
    if (++calls == 1) throw std::runtime_error("bad record");
  });
  // An int is not a std::exception, so this takes the catch-all branch and gets the message
  // without a reason.
  ThreadContextQueryCallback odd(ThreadContextCallback(), [](qv::AsyncQueryResult) { throw 7; });
  deliver_from_worker(callback, result_of(true));
  deliver_from_worker(callback, result_of(true));
  deliver_from_worker(odd, result_of(true));
  // All three jobs run although two of them throw, because run_job() lets nothing out to the
  // dispatcher.
  EXPECT_EQ(dispatcher_->RunPending(), 3u);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(box_texts(),
            (std::vector<std::string>{
                "Quorvex Orbisk: Error : bad record. Please restart this application!",
                "Quorvex Orbisk: Error when running callback. Please restart this application!"}));
}

TEST_F(ThreadContextCallbackTest, EachThreadHasItsOwnDispatcher) {
  // A thread that has none cannot issue queries with a callback.
  std::thread([] {
    EXPECT_THROW(
        {
          try {
            // This new thread has bound nothing and does not own the main dispatcher, so the
            // constructor throws.
            ThreadContextCallback context;
          } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Cannot create callback window");
            // Thrown again so that EXPECT_THROW can check the type after the text was checked
            // here.
            throw;
          }
        },
        std::runtime_error);
  }).join();

  // A second thread with a dispatcher of its own gets its results there.
  std::thread::id second_id, ran_on;
  std::thread second([&] {
    auto own = std::make_shared<kit::QueueDispatcher>();
    // Must come before the ThreadContextCallback below, which looks up the binding once, when it
    // is made.
    ThreadContextCallback::bind_thread(own);
    second_id = std::this_thread::get_id();
    ThreadContextQueryCallback callback(ThreadContextCallback(), [&](qv::AsyncQueryResult) {
      ran_on = std::this_thread::get_id();
    });
    deliver_from_worker(callback, result_of(true));
    // The job runs on this second thread, inside RunJobs(), not on the worker that delivered the
    // result.
    EXPECT_TRUE(own->RunJobs(1, kWaitLimit));
    ThreadContextCallback::bind_thread(nullptr);
  });
  second.join();
  // Both ids were written on the second thread; reading them after the join needs no lock.
  EXPECT_EQ(ran_on, second_id);
  EXPECT_EQ(dispatcher_->QueuedCount(), 0u);
}

TEST_F(ThreadContextCallbackTest, ResultsForAThreadWhoseDispatcherIsGoneAreDropped) {
  bool ran = false;
  auto own = std::make_shared<kit::QueueDispatcher>();
  ThreadContextCallback::bind_thread(own);
  ThreadContextQueryCallback callback(ThreadContextCallback(),
                                      [&](qv::AsyncQueryResult) { ran = true; });
  // The binding and the local pointer both own the dispatcher, so both must let go before it is
  // destroyed. The callback holds only a weak reference and does not keep it alive.
  ThreadContextCallback::bind_thread(nullptr);
  own.reset();
  deliver_from_worker(callback, result_of(true));
  EXPECT_FALSE(ran);
  // The result was dropped, not sent to the fixture's dispatcher instead.
  EXPECT_EQ(dispatcher_->QueuedCount(), 0u);
}

}  // namespace
}  // namespace data_module
