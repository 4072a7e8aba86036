/*
 * Moves query results from whichever thread delivers them to the thread that made the callback. A
 * ThreadContextQueryCallback wraps each result in a job, ThreadContextCallback posts it through a
 * weak reference to the dispatcher, and run_job() stops exceptions there. Copies of a query
 * callback share one EndWatch, whose destructor posts a closing notice unless a copy was called or
 * dismissed first. A thread needs a dispatcher before it makes a ThreadContextCallback.
 */
#include "qv_orbisk/datacache/thread_context_callback.h"

#include <atomic>
#include <stdexcept>

#include "qv_orbisk/datacache/error_box.h"

namespace data_module {
namespace {

// One slot per thread; it keeps the bound dispatcher alive until the thread rebinds, unbinds or
// ends.
thread_local std::shared_ptr<kit::UiDispatcher> bound_dispatcher;

// Owns copies of both callbacks and the result, so it can run after the query callback itself is
// gone.
class QueryResultJob : public ThreadContextCallback::AsyncJobBase {
 public:
  QueryResultJob(qv::DataSource::ResultCallback callback, ErrorCallback on_error,
                 qv::AsyncQueryResult result)
      : callback_(std::move(callback)),
        on_error_(std::move(on_error)),
        result_(std::move(result)) {}

  void run() override {
    if (result_.success) {
      // A success without a callback is dropped silently.
      if (callback_) callback_(result_);
      return;
    }
    const std::string text = result_error_text(result_.records, "Unknown error");
    if (on_error_) {
      on_error_(text);
    } else {
      show_error_box("Error", text);
    }
  }

 private:
  qv::DataSource::ResultCallback callback_;
  ErrorCallback on_error_;
  qv::AsyncQueryResult result_;
};

}  // namespace

ThreadContextCallback::ThreadContextCallback() : dispatcher_(current_dispatcher()) {
  // A weak pointer made from a null shared pointer counts as expired, so this catches a thread
  // without a dispatcher.
  if (dispatcher_.expired()) throw std::runtime_error("Cannot create callback window");
}

std::shared_ptr<kit::UiDispatcher> ThreadContextCallback::current_dispatcher() {
  if (bound_dispatcher) return bound_dispatcher;
  auto main = kit::UiDispatcher::Main();
  // Any other thread must not get the main dispatcher, or its results would run on the wrong
  // thread.
  if (main && main->IsOwnerThread()) return main;
  return nullptr;
}

void ThreadContextCallback::bind_thread(std::shared_ptr<kit::UiDispatcher> dispatcher) {
  bound_dispatcher = std::move(dispatcher);
}

bool ThreadContextCallback::post(std::unique_ptr<AsyncJobBase> job) const {
  // The locked pointer keeps the dispatcher alive until Post() returns, even if its owner lets go
  // meanwhile.
  auto dispatcher = dispatcher_.lock();
  if (!dispatcher) return false;
  // The dispatcher's jobs must be copyable; the job itself is owned once.
  std::shared_ptr<AsyncJobBase> owned(std::move(job));
  dispatcher->Post([owned] { run_job(*owned); });
  return true;
}

void ThreadContextCallback::run_job(AsyncJobBase& job) {
  try {
    job.run();
  } catch (const std::exception& e) {
    show_error_box(kProgramCaption,
                   std::string("Error : ") + e.what() + ". Please restart this application!");
  } catch (...) {
    show_error_box(kProgramCaption,
                   "Error when running callback. Please restart this application!");
  }
}

std::string result_error_text(const qv::RecordsPtr& records, const char* fallback) {
  if (records && !records->empty() && !records->front().fields.empty()) {
    return qv::field_value_to_string(records->front().fields.front().second);
  }
  return fallback;
}

// Calls the function unchecked, so it must not be empty; EndWatch tests it before making this job.
class UnansweredJob : public ThreadContextCallback::AsyncJobBase {
 public:
  explicit UnansweredJob(std::function<void()> on_unanswered)
      : on_unanswered_(std::move(on_unanswered)) {}
  void run() override { on_unanswered_(); }

 private:
  std::function<void()> on_unanswered_;
};

// Destroyed with the last copy of the query callback, on whatever thread drops it, so the
// destructor only posts and never calls a handler directly.
struct ThreadContextQueryCallback::EndWatch {
  EndWatch(ThreadContextCallback context, ErrorCallback on_error,
           std::function<void()> on_unanswered)
      : context(std::move(context)),
        on_error(std::move(on_error)),
        on_unanswered(std::move(on_unanswered)) {}
  // A copy would run the destructor a second time and could post a second notice.
  EndWatch(const EndWatch&) = delete;
  EndWatch& operator=(const EndWatch&) = delete;
  ~EndWatch() {
    // Pairs with the release stores in dismiss() and operator(), which may run on another thread.
    if (answered.load(std::memory_order_acquire)) return;
    if (on_unanswered) {
      context.post(std::make_unique<UnansweredJob>(on_unanswered));
      return;
    }
    auto records = std::make_shared<qv::Records>();
    // Shaped like a failed reply, so result_error_text() finds the message in the first field. The
    // null callback passed below is never reached, because the result is marked as failed.
    qv::Records::Record record;
    record.fields.emplace_back(qv::FieldID{11}, std::string("Query ended without a reply"));
    records->items.push_back(std::move(record));
    context.post(std::make_unique<QueryResultJob>(
        nullptr, on_error, qv::AsyncQueryResult(true, true, false, std::move(records))));
  }

  ThreadContextCallback context;
  ErrorCallback on_error;
  std::function<void()> on_unanswered;
  std::atomic<bool> answered{false};
};

ThreadContextQueryCallback::ThreadContextQueryCallback(ThreadContextCallback context,
                                                       qv::DataSource::ResultCallback callback,
                                                       ErrorCallback on_error,
                                                       std::function<void()> on_unanswered)
    : context_(std::move(context)), callback_(std::move(callback)), on_error_(std::move(on_error)) {
  // With neither handler there is no watch, and a query that ends unanswered ends silently.
  if (on_error_ || on_unanswered) {
    watch_ = std::make_shared<EndWatch>(context_, on_error_, std::move(on_unanswered));
  }
}

void ThreadContextQueryCallback::dismiss() const {
  if (watch_) watch_->answered.store(true, std::memory_order_release);
}

void ThreadContextQueryCallback::operator()(qv::AsyncQueryResult result) const {
  // Set before posting, so a result dropped for want of a dispatcher still counts as an answer.
  if (watch_) watch_->answered.store(true, std::memory_order_release);
  // The callbacks are copied, not moved, because one query can deliver several results.
  context_.post(std::make_unique<QueryResultJob>(callback_, on_error_, std::move(result)));
}

}  // namespace data_module
