#pragma once
// The application's face of the streaming source, one per server
// connection. Asynchronous queries deliver their results on the issuing
// thread; the blocking operations (connect, login, synchronous query) keep
// that thread's dispatcher running while a worker thread or the network does
// the work, so the user interface stays alive and may start nested waits.
// Every blocking wait has a time limit.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/event.h"
#include "lib_qv_protocol/source/streaming_source.h"
#include "qv_orbisk/datacache/thread_context_callback.h"

namespace data_module {

// Waits until the event is set, running the calling thread's dispatcher
// meanwhile (a plain wait on a thread that has none). std::runtime_error
// "wait for event timed out" when the time-out passes first.
void wait_for_event(const kit::Event& event, std::chrono::milliseconds timeout);

class WinDataSource {
 public:
  using ErrorHandler = qv::DataSource::ErrorHandler;

  // The longest wait of connect() and control() by default: longer than the
  // source's own handshake and query limits, so that their errors come first.
  static constexpr std::chrono::seconds kDefaultWaitTimeout{90};

  WinDataSource();
  // Waits for workers still running a connect or a login.
  ~WinDataSource();
  WinDataSource(const WinDataSource&) = delete;
  WinDataSource& operator=(const WinDataSource&) = delete;

  // Sends a query whose results are ignored; the source's refusals (such as
  // "Login first") reach the caller.
  void query(const qv::Query& query);

  // Sends a query whose results reach `callback` on the calling thread; a
  // failed query reaches `on_error` there (the "Error" box without one); a
  // query that ended without a reply reaches `on_unanswered` when given.
  void query_back(const qv::Query& query, qv::DataSource::ResultCallback callback,
                  ErrorCallback on_error = {}, std::function<void()> on_unanswered = {});

  // The records of every reply in arrival order. std::runtime_error with the
  // server's text (or "Unknown Error") for a refused query, "Query ended
  // without a reply" when the query was dropped (its connection lost), and
  // "Query timed out" past the source's synchronous time-out.
  qv::RecordsPtr run_sync(const qv::Query& query);

  // Connects to host:port. False with the source's error in `error` on
  // failure; a wait past the time-out also gives false, with a
  // ConnectionError "Connection timed out".
  bool connect(const std::string& host, int port, std::shared_ptr<std::exception>& error);

  // The login exchange with the two texts; the user's number, 0 when the
  // server knows no such user or the exchange failed (its error in `error`).
  long control(std::string first, std::string second, std::shared_ptr<std::exception>& error);

  // Installs the source's connection-error handler; returns the previous one.
  ErrorHandler set_status_callback(ErrorHandler handler);

  // Leaves the server: the logged-in state ends and the connection closes;
  // the installed connection-error handler stays. Queries in flight end.
  void disconnect();

  void set_wait_timeout(std::chrono::milliseconds timeout) { wait_timeout_ = timeout; }
  // A deadline for every synchronous query of the source from now on (a
  // start-up step's): a wait ends by it at the latest, and past it a query
  // fails with "Query timed out" without being sent. It holds for the
  // current login only: a reconnection's queries (its login's own among
  // them) are not the step's. nullopt: none. Setting it clears
  // deadline_passed(). Calling thread only, as run_sync.
  void set_wait_deadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
    deadline_ = deadline;
    deadline_login_ = source_->login_count();
    deadline_passed_ = false;
  }
  // True when a query failed for the deadline since it was set.
  bool deadline_passed() const { return deadline_passed_; }
  // The streaming source, for its settings (time-outs, check periods).
  qv::StreamingSource& source() { return *source_; }

 private:
  template <class T>
  T run_blocking(std::function<T()> job, std::shared_ptr<std::exception>& error);

  std::shared_ptr<qv::StreamingSource> source_;
  std::chrono::milliseconds wait_timeout_ = kDefaultWaitTimeout;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::uint64_t deadline_login_ = 0;  // the login the deadline holds for
  bool deadline_passed_ = false;
  std::mutex workers_lock_;
  std::vector<std::thread> workers_;
};

}  // namespace data_module
