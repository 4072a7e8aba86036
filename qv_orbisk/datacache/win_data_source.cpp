#include "qv_orbisk/datacache/win_data_source.h"

#include <cassert>
#include <stdexcept>

namespace data_module {
namespace {

// What a blocking job leaves for the waiting thread: written by the worker
// before the event is set, read by the waiter after it. Shared with the
// worker, which may outlive a wait that timed out.
template <class T>
struct JobState {
  kit::Event done;
  T result{};
  std::mutex lock;
  std::shared_ptr<std::exception> error;  // the last report of the source, or the job's own
};

// The source's connection-error handler for the length of one blocking
// call: reports are kept for the caller instead of reaching the connection
// object's handler (the last report wins); the previous handler is put back
// afterwards.
template <class T>
class LocalErrorCallback {
 public:
  LocalErrorCallback(std::shared_ptr<qv::StreamingSource> source,
                     std::shared_ptr<JobState<T>> state)
      : source_(std::move(source)) {
    previous_ = source_->set_connection_error_handler([state](std::exception& e) {
      std::shared_ptr<std::exception> kept;
      if (auto* known = dynamic_cast<qv::DataSource::ExceptionBase*>(&e)) {
        kept = std::shared_ptr<std::exception>(known->clone().release());
      } else {
        kept = std::make_shared<std::runtime_error>(e.what());
      }
      std::lock_guard guard(state->lock);
      state->error = std::move(kept);
      return true;
    });
  }
  ~LocalErrorCallback() { source_->set_connection_error_handler(std::move(previous_)); }
  LocalErrorCallback(const LocalErrorCallback&) = delete;
  LocalErrorCallback& operator=(const LocalErrorCallback&) = delete;

 private:
  std::shared_ptr<qv::StreamingSource> source_;
  qv::DataSource::ErrorHandler previous_;
};

// What a synchronous query collects on the source's worker thread.
struct SyncState {
  kit::Event done;
  std::mutex lock;
  qv::RecordsPtr records = std::make_shared<qv::Records>();
  bool success = false;
  bool finished = false;
  bool abandoned = false;

  void on_result(const qv::AsyncQueryResult& result) {
    {
      std::lock_guard guard(lock);
      if (finished) return;
      success = result.success;
      ++records->replies;
      if (result.records) {
        records->items.insert(records->items.end(), result.records->items.begin(),
                              result.records->items.end());
      }
      if (!result.last && result.success) return;
      finished = true;
    }
    done.Set();
  }

  void abandon() {
    {
      std::lock_guard guard(lock);
      if (finished) return;
      finished = true;
      abandoned = true;
    }
    done.Set();
  }
};

// Travels inside the result callback: when the source lets go of the
// callback before the last reply (the query was dropped with its connection),
// the wait ends.
struct AbandonGuard {
  explicit AbandonGuard(std::shared_ptr<SyncState> state) : state(std::move(state)) {}
  AbandonGuard(const AbandonGuard&) = delete;
  AbandonGuard& operator=(const AbandonGuard&) = delete;
  ~AbandonGuard() { state->abandon(); }
  std::shared_ptr<SyncState> state;
};

}  // namespace

void wait_for_event(const kit::Event& event, std::chrono::milliseconds timeout) {
  bool set = false;
  if (auto dispatcher = ThreadContextCallback::current_dispatcher()) {
    set = dispatcher->WaitFor(event, timeout);
  } else {
    set = event.WaitFor(timeout);
  }
  if (!set) throw std::runtime_error("wait for event timed out");
}

WinDataSource::WinDataSource() : source_(std::make_shared<qv::StreamingSource>()) {}

WinDataSource::~WinDataSource() {
  std::vector<std::thread> workers;
  {
    std::lock_guard guard(workers_lock_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
}

void WinDataSource::query(const qv::Query& query) {
  source_->query(query, [](qv::AsyncQueryResult) {});
}

void WinDataSource::query_back(const qv::Query& query, qv::DataSource::ResultCallback callback,
                               ErrorCallback on_error, std::function<void()> on_unanswered) {
  const ThreadContextQueryCallback delivery(ThreadContextCallback(), std::move(callback),
                                            std::move(on_error), std::move(on_unanswered));
  try {
    source_->query(query, delivery);
  } catch (...) {
    delivery.dismiss();  // the caller hears of the refusal itself
    throw;
  }
}

qv::RecordsPtr WinDataSource::run_sync(const qv::Query& query) {
  std::chrono::milliseconds timeout = source_->sync_timeout();
  bool cut = false;
  if (deadline_ && source_->login_count() == deadline_login_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        *deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      deadline_passed_ = true;
      throw std::runtime_error("Query timed out");
    }
    if (left < timeout) {
      timeout = left;
      cut = true;
    }
  }
  auto state = std::make_shared<SyncState>();
  {
    auto guard = std::make_shared<AbandonGuard>(state);
    source_->query(query,
                   [state, guard](qv::AsyncQueryResult result) { state->on_result(result); });
  }
  bool in_time = true;
  try {
    wait_for_event(state->done, timeout);
  } catch (const std::runtime_error&) {
    in_time = false;
  }
  if (!in_time) {
    state->abandon();  // later replies are dropped
    std::lock_guard guard(state->lock);
    if (state->abandoned) {
      if (cut) deadline_passed_ = true;
      throw std::runtime_error("Query timed out");
    }
  }
  std::lock_guard guard(state->lock);
  if (state->abandoned) throw std::runtime_error("Query ended without a reply");
  if (!state->success) throw std::runtime_error(result_error_text(state->records, "Unknown Error"));
  return state->records;
}

template <class T>
T WinDataSource::run_blocking(std::function<T()> job, std::shared_ptr<std::exception>& error) {
  auto state = std::make_shared<JobState<T>>();
  LocalErrorCallback<T> local(source_, state);
  std::thread worker([state, job = std::move(job)] {
    T result{};
    try {
      result = job();
    } catch (const std::exception& e) {
      // Told to the caller rather than shown on the worker thread.
      std::lock_guard guard(state->lock);
      if (!state->error) state->error = std::make_shared<std::runtime_error>(e.what());
    }
    {
      std::lock_guard guard(state->lock);
      state->result = result;
    }
    state->done.Set();
  });
  {
    std::lock_guard guard(workers_lock_);
    workers_.push_back(std::move(worker));
  }
  bool in_time = true;
  try {
    wait_for_event(state->done, wait_timeout_);
  } catch (const std::runtime_error&) {
    in_time = false;
  }
  std::lock_guard guard(state->lock);
  error = state->error;
  if (!in_time) {
    if (!error) error = std::make_shared<qv::DataSource::ConnectionError>("Connection timed out");
    return T{};
  }
  return state->result;
}

bool WinDataSource::connect(const std::string& host, int port,
                            std::shared_ptr<std::exception>& error) {
  const std::string destination = host + ":" + std::to_string(port);
  auto source = source_;
  return run_blocking<bool>([source, destination] { return source->connect(destination); }, error);
}

long WinDataSource::control(std::string first, std::string second,
                            std::shared_ptr<std::exception>& error) {
  auto source = source_;
  return run_blocking<long>(
      [source, first = std::move(first), second = std::move(second)] {
        return static_cast<long>(source->login(first, second));
      },
      error);
}

WinDataSource::ErrorHandler WinDataSource::set_status_callback(ErrorHandler handler) {
  return source_->set_connection_error_handler(std::move(handler));
}

void WinDataSource::disconnect() { source_->disconnect(); }

}  // namespace data_module
