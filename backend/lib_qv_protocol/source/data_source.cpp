#include "lib_qv_protocol/source/data_source.h"

#include <condition_variable>
#include <stdexcept>

namespace qv {

namespace {

// The state a blocking query shares with the callback that collects its
// replies. The callback may outlive the wait (a reply after a time-out), so
// the state is shared, never on the waiting thread's stack.
struct SyncState {
  std::mutex lock;
  std::condition_variable done_event;
  RecordsPtr records = std::make_shared<Records>();
  bool done = false;
  bool success = false;
  bool abandoned = false;  // every copy of the callback was dropped unanswered

  void on_result(const AsyncQueryResult& result) {
    std::lock_guard guard(lock);
    if (done) return;
    success = result.success;
    ++records->replies;
    if (result.records) {
      records->items.insert(records->items.end(), result.records->items.begin(),
                            result.records->items.end());
    }
    if (result.last || !result.success) {
      done = true;
      done_event.notify_all();
    }
  }

  void abandon() {
    std::lock_guard guard(lock);
    if (done) return;
    done = abandoned = true;
    done_event.notify_all();
  }
};

// Travels inside the callback: when the last copy of the callback goes (the
// query was refused, its packet rejected, its service destroyed) before the
// last reply came, the wait ends.
struct AbandonGuard {
  explicit AbandonGuard(std::shared_ptr<SyncState> state) : state(std::move(state)) {}
  AbandonGuard(const AbandonGuard&) = delete;
  AbandonGuard& operator=(const AbandonGuard&) = delete;
  ~AbandonGuard() { state->abandon(); }
  std::shared_ptr<SyncState> state;
};

}  // namespace

RecordsPtr DataSource::query_sync(const Query& query) {
  bool accepted = false;
  return query_sync(query, accepted);
}

RecordsPtr DataSource::query_sync(const Query& query, bool& accepted) {
  accepted = false;
  auto state = std::make_shared<SyncState>();
  {
    auto guard = std::make_shared<AbandonGuard>(state);
    this->query(query, [state, guard](AsyncQueryResult result) { state->on_result(result); });
  }
  std::unique_lock lock(state->lock);
  const bool answered =
      state->done_event.wait_for(lock, sync_timeout_, [&] { return state->done; });
  if (!answered) state->done = true;  // later replies are dropped
  RecordsPtr records = state->records;
  const bool success = state->success;
  const bool abandoned = state->abandoned;
  lock.unlock();

  if (!answered || abandoned) {
    QueryError error(answered ? "Query ended without a reply" : "Query timed out");
    report_error(error);
    return records;
  }
  if (!success) {
    std::string text = "Unknown error";
    if (!records->empty() && !records->front().fields.empty()) {
      text = field_value_to_string(records->front().fields.front().second);
    }
    QueryError error(text);
    report_error(error);
    return records;
  }
  accepted = true;
  return records;
}

DataSource::ErrorHandler DataSource::set_connection_error_handler(ErrorHandler handler) {
  std::lock_guard guard(handler_lock_);
  std::swap(handler, error_handler_);
  return handler;
}

bool DataSource::report_error(std::exception& error) {
  ErrorHandler handler;
  {
    std::lock_guard guard(handler_lock_);
    handler = error_handler_;
  }
  if (handler) return handler(error);
  throw std::runtime_error(error.what());
}

}  // namespace qv
