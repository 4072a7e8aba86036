/*
 * Carries queries from their issuers to the current data source, and turns failures into a report
 * and, for asynchronous queries with an error callback, a later job on the issuing thread. Reads
 * go straight through and share one look-up inside an open run. Writes pass through send_write and
 * transmit and end in answered, or in keep, from where send_kept_writes starts them again. Two
 * lists guarded by lock_ follow them: kept_writes_ holds what waits to be sent, filed_writes_ what
 * was kept and has no answer yet, which is what the file stores.
 */
#include "qv_orbisk/datacache/query_pump.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <stdexcept>

#include "kit/file_replace.h"

#include "kit/prop_exchange.h"
#include "qv_orbisk/common/https_logger.h"
#include "qv_orbisk/datacache/data_source_provider.h"
#include "qv_orbisk/datacache/error_box.h"
#include "qv_orbisk/datacache/win_data_source.h"
#include "qv_orbisk/session/login_profile.h"

namespace data_module {
namespace {

// Empty without one: a list that subscribes its rows while there is no
// connection asks once per row, and a throw each time would cost more than
// the whole list.
std::shared_ptr<WinDataSource> current_data_source() {
  auto provider = DataSourceProvider::Installed();
  return provider ? provider->GetDataSource() : nullptr;
}
constexpr const char* kNoDataSource = "No data source";

log4cplus::Logger& pump_logger() {
  static log4cplus::Logger logger = log4cplus::Logger::getInstance("orbisk.datacache");
  return logger;
}
constexpr const char* kRunFailed = " catch exception when run pump_async_run function.";
constexpr const char* kRunBackFailed = " catch exception when run pump_async_run back function.";

// The runs open on this thread: the source the first call of the
// outermost run looked up, and which kinds of call (plain, with results)
// have reported a missing source.
struct OpenRun {
  int depth = 0;
  bool looked_up = false;
  std::shared_ptr<WinDataSource> source;
  // Indexed by the `back` argument of source_for: 0 for pump_async_run, 1 for pump_async_run_back.
  // Three queries and two sends without a source in one run thus give two reports.
  bool reported[2] = {false, false};
};
// Per thread, so it needs no lock, and a run on one thread does not affect the queries of another.
thread_local OpenRun t_run;

// A failure that kept a query from being sent reaches its issuer as a failed
// reply would: later, on the issuing thread, never inside its own call.
class FailureJob : public ThreadContextCallback::AsyncJobBase {
 public:
  FailureJob(ErrorCallback on_error, std::string text)
      : on_error_(std::move(on_error)), text_(std::move(text)) {}
  void run() override { on_error_(text_); }

 private:
  ErrorCallback on_error_;
  std::string text_;
};

void tell_issuer(const ErrorCallback& on_error, const std::string& text) {
  if (!on_error) return;
  try {
    ThreadContextCallback context;
    context.post(std::make_unique<FailureJob>(on_error, text));
  } catch (const std::exception&) {
    // A thread without a dispatcher has nobody to tell.
  }
}

}  // namespace

// The number in the token is not read; what counts is whether the shared pointer still exists.
QVQueryCallback::QVQueryCallback() : token_(std::make_shared<int>(0)) {}

QVQueryCallback::QVQueryCallback(const QVQueryCallback&) : token_(std::make_shared<int>(0)) {}

QVQueryCallback& QVQueryCallback::operator=(const QVQueryCallback& other) {
  // Dropping the old token expires the weak pointers held by this object's earlier queries.
  // Self-assignment keeps it, so pending results still arrive.
  if (this != &other) token_ = std::make_shared<int>(0);
  return *this;
}

void QVQueryCallback::query(const qv::Query& query, qv::DataSource::ResultCallback callback,
                            ErrorCallback on_error) {
  if (query.nodes().empty()) return;
  std::weak_ptr<int> token = token_;
  ErrorCallback safe_error;
  // An empty callback stays empty instead of being wrapped, because tell_issuer takes a non-empty
  // one as somebody to tell.
  if (on_error) {
    safe_error = [on_error = std::move(on_error), token](const std::string& text) {
      if (!token.expired()) on_error(text);
    };
  }
  QueryPump::instance().pump_async_run_back(
      query, SafeCallBack(std::move(callback), std::move(token)), std::move(safe_error));
}

void QVQueryCallback::send(const qv::Query& query) { QueryPump::instance().pump_async_run(query); }

void QVQueryCallback::write(const qv::Query& query, std::string change,
                            ErrorCallback on_refused) {
  // Unlike in query, on_refused is not tied to the token: it can run after this object is gone, so
  // it must own what it uses.
  QueryPump::instance().pump_async_write(query, std::move(change), std::move(on_refused));
}

void SafeCallBack::operator()(qv::AsyncQueryResult result) const {
  if (!token_.expired() && callback_) callback_(std::move(result));
}

QueryPump& QueryPump::instance() {
  static QueryPump* const pump = new QueryPump();  // kept for the process
  return *pump;
}

QueryPump::Run::Run() { ++t_run.depth; }

QueryPump::Run::~Run() {
  // Only the end of the outermost run clears the state. That releases the source and lets the next
  // run look up and report afresh. A Run has to end on the thread it began on, as the depth is
  // counted per thread.
  if (--t_run.depth > 0) return;
  t_run = OpenRun{};
}

std::shared_ptr<WinDataSource> QueryPump::source_for(bool back, bool& report) const {
  report = true;
  if (t_run.depth == 0) return current_data_source();
  // A separate flag, because a look-up that found no source must be remembered too. It is set
  // after the look-up, so one that throws is tried again by the next call.
  if (!t_run.looked_up) {
    t_run.source = current_data_source();
    t_run.looked_up = true;
  }
  if (!t_run.source) {
    report = !t_run.reported[back];
    t_run.reported[back] = true;
  }
  return t_run.source;
}

void QueryPump::pump_async_run(const qv::Query& query) {
  bool tell = true;
  try {
    if (auto source = source_for(false, tell)) {
      tell = true;  // a refusal of the source is reported each time
      source->query(query);
      return;
    }
  } catch (...) {
  }
  // Reached without a source as well as after an exception; `tell` is false only when this run has
  // already reported the missing source.
  if (tell) report(kRunFailed);
}

void QueryPump::pump_async_run_back(const qv::Query& query, qv::DataSource::ResultCallback callback,
                                    ErrorCallback on_error) {
  // Stands for the case where no source was found; the handlers below replace it with the text of
  // an exception.
  std::string failure = kNoDataSource;
  bool tell = true;
  try {
    if (auto source = source_for(true, tell)) {
      tell = true;  // a refusal of the source is reported each time
      // on_error is copied, not moved, because tell_issuer below still needs it when this call
      // throws.
      source->query_back(query, std::move(callback), on_error);
      return;
    }
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "Unknown error";
  }
  if (tell) report(kRunBackFailed);
  tell_issuer(on_error, failure);
}

qv::RecordsPtr QueryPump::pump_sync_run(const qv::Query& query, std::string* error) {
  if (error) error->clear();
  try {
    // Looks the source up directly, so an open run neither supplies it nor limits the reports of
    // synchronous calls.
    if (auto source = current_data_source()) return source->run_sync(query);
    if (error) *error = kNoDataSource;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
  } catch (...) {
    if (error) *error = "Unknown Error";
  }
  report(" catch exception when run pump_sync_run back function.");
  return std::make_shared<qv::Records>();
}

void QueryPump::pump_async_write(const qv::Query& query, std::string change,
                                 ErrorCallback on_refused) {
  if (query.nodes().empty()) return;
  // Shared, because the callbacks of a query under way and both lists refer to the same write; the
  // lists find it by pointer, not by content.
  auto write = std::make_shared<Write>();
  write->kept.query = query;
  write->kept.change = std::move(change);
  write->on_refused = std::move(on_refused);
  send_write(write);
}

void QueryPump::send_write(const WritePtr& write) {
  std::shared_ptr<WinDataSource> source = current_data_source();
  if (!source) report(" catch exception when run pump_async_run function.");
  // The server refuses a write before the login: it waits for the login instead.
  if (!source || !source->source().logged_in()) {
    keep(write);
    return;
  }
  // A write that has not been on the wire cannot have been applied, so only one sent before is
  // checked. Without a query for similar rows it is simply sent again.
  const std::optional<qv::Query> rows_like =
      write->kept.sent ? rows_like_insert(write->kept.query) : std::nullopt;
  if (!rows_like) {
    transmit(write, *source);
    return;
  }
  // Sent before and its answer lost: did it reach the server?
  auto rows = std::make_shared<std::size_t>(0);
  try {
    source->query_back(
        *rows_like,
        [this, write, rows](qv::AsyncQueryResult result) {
          // The answer may come in several parts, so the rows are added up until the last one.
          if (result.records) *rows += result.records->size();
          if (!result.last) return;
          // With 2 similar rows before the insert, 3 now mean it was applied, while 2 mean it was
          // lost and goes out again. If the earlier count is not known, 0 is used, so a single
          // similar row counts as applied.
          if (*rows > write->kept.rows_before.value_or(0)) {
            answered(write);  // applied before its answer was lost
            return;
          }
          // The new count is the baseline should this attempt lose its answer too; as it is now
          // set, transmit does not count again.
          write->kept.rows_before = *rows;
          send_write_again(write);
        },
        // A server that will not read the rows back takes the write again.
        [this, write](const std::string&) { send_write_again(write); },
        [this, write] { keep(write); });
  } catch (...) {
    report(" catch exception when run pump_async_run function.");
    keep(write);
  }
}

void QueryPump::send_write_again(const WritePtr& write) {
  // The read-back took time, so the source and the login are checked again before sending.
  std::shared_ptr<WinDataSource> source = current_data_source();
  if (!source || !source->source().logged_in()) {
    keep(write);
    return;
  }
  transmit(write, *source);
}

void QueryPump::transmit(const WritePtr& write, WinDataSource& source) {
  try {
    if (!write->kept.rows_before) {
      // Answered before the insert itself (one connection keeps the order).
      if (const std::optional<qv::Query> rows_like = rows_like_insert(write->kept.query)) {
        // If this count fails, rows_before stays empty and the insert is sent all the same.
        auto rows = std::make_shared<std::size_t>(0);
        source.query_back(
            *rows_like,
            [write, rows](qv::AsyncQueryResult result) {
              if (result.records) *rows += result.records->size();
              if (result.last && !write->kept.rows_before) write->kept.rows_before = *rows;
            },
            [](const std::string&) {}, [] {});
      }
    }
    // Set before the call, so that a write whose sending throws or breaks off is treated as
    // possibly delivered and an insert is read back first next time.
    write->kept.sent = true;
    source.query_back(
        write->kept.query, [this, write](qv::AsyncQueryResult) { answered(write); },
        [this, write](const std::string& reason) {
          // A refusal is an answer too: the write leaves the file first, so it is not sent again
          // at the next login.
          answered(write);
          if (write->on_refused) {
            write->on_refused(reason);
          } else {
            show_error_box("Error", write->kept.change + " was not saved: " + reason);
          }
        },
        [this, write] { keep(write); });
  } catch (...) {
    report(" catch exception when run pump_async_run function.");
    keep(write);
  }
}

void QueryPump::keep(WritePtr write) {
  std::lock_guard guard(lock_);
  // A write that is sent again and lost again is still filed and keeps its place there, but it has
  // left the waiting queue and must join it once more.
  if (std::find(filed_writes_.begin(), filed_writes_.end(), write) == filed_writes_.end()) {
    filed_writes_.push_back(write);
  }
  kept_writes_.push_back(std::move(write));
  save_kept_file();
}

void QueryPump::answered(const WritePtr& write) {
  std::lock_guard guard(lock_);
  const auto it = std::find(filed_writes_.begin(), filed_writes_.end(), write);
  // A write answered at its first attempt was never filed, so the file need not be written.
  if (it == filed_writes_.end()) return;
  filed_writes_.erase(it);
  save_kept_file();
}

void QueryPump::save_kept_file() {
  if (kept_file_.empty()) return;
  std::vector<KeptWrite> writes;
  writes.reserve(filed_writes_.size());
  for (const WritePtr& write : filed_writes_) writes.push_back(write->kept);
  const std::string error =
      kit::SaveKeptFile(kept_file_, kept_writes_text(writes), 0600, kept_writes_problem);
  // A failed save is only logged; the writes stay in memory and the next change of the list tries
  // again.
  if (!error.empty()) {
    LOG4CPLUS_WARN(pump_logger(), "The changes waiting for the server could not be kept in "
                                      << kept_file_.string() << ": " << error);
  }
}

std::size_t QueryPump::keep_writes_in(const std::filesystem::path& file) {
  std::lock_guard guard(lock_);
  if (file == kept_file_) return 0;
  if (!kept_file_.empty()) {
    // The writes of the file before stay in it for their user's next login.
    for (const WritePtr& write : filed_writes_) std::erase(kept_writes_, write);
    filed_writes_.clear();
  }
  kept_file_ = file;
  if (file.empty()) return 0;
  kit::RemoveLeftoverTemporaries(file);
  const kit::KeptFileRead read = kit::ReadKeptFile(file, kept_writes_problem);
  if (read.state == kit::KeptFileRead::State::kMissing) return 0;
  if (read.state != kit::KeptFileRead::State::kWhole) {
    LOG4CPLUS_WARN(pump_logger(), read.Message("The changes waiting for the server", file));
    return 0;
  }
  std::vector<std::string> problems;
  std::vector<KeptWrite> writes = read_kept_writes(read.content, problems);
  for (const std::string& problem : problems) {
    LOG4CPLUS_WARN(pump_logger(), file.string() << ": " << problem);
  }
  // With one write kept before and two read here, filed_writes_ ends up with three, more than the
  // two read, so the file is written again. With none before, the sizes match and the file is left
  // alone.
  for (KeptWrite& kept : writes) {
    auto write = std::make_shared<Write>();
    write->kept = std::move(kept);
    filed_writes_.push_back(write);
    kept_writes_.push_back(std::move(write));
  }
  // Those kept before there was a file join it.
  if (filed_writes_.size() > writes.size()) save_kept_file();
  return writes.size();
}

void QueryPump::send_kept_writes() {
  std::deque<WritePtr> writes;
  {
    std::lock_guard guard(lock_);
    // Taken out under the lock but sent without it, because send_write can call keep, which locks
    // the same non-recursive mutex. Writes kept again meanwhile land in the emptied queue and wait
    // for the next call.
    writes.swap(kept_writes_);
  }
  for (const WritePtr& write : writes) send_write(write);
}

std::size_t QueryPump::kept_write_count() const {
  std::lock_guard guard(lock_);
  return filed_writes_.size();
}

QueryPump::ErrorLog QueryPump::set_error_log(ErrorLog log) {
  std::lock_guard guard(lock_);
  // The swap leaves the previous log in the parameter, so the caller can put it back later.
  std::swap(log, log_);
  return log;
}

void QueryPump::set_error_log_address(std::string address) {
  std::lock_guard guard(lock_);
  address_ = std::move(address);
}

std::string QueryPump::error_log_address() const {
  std::lock_guard guard(lock_);
  return address_;
}

void QueryPump::exchange_settings(kit::PropExchange& px) {
  std::string address = error_log_address();
  px.Exchange("ErrorLogAddress", address, "");
  set_error_log_address(std::move(address));
}

void QueryPump::report(const std::string& message) const {
  ErrorLog log;
  std::string address;
  {
    std::lock_guard guard(lock_);
    // Copied so that the log runs without the lock and may itself call the pump. An installed log
    // takes the place of the request to the address.
    log = log_;
    address = address_;
  }
  try {
    if (log) {
      log(message);
    } else if (!address.empty()) {
      HttpsLogger::instance().PostErrorLogInBackground(message, LoginProfile::instance().user_id,
                                                       address);
    }
  } catch (...) {
    // The report is best effort; the sender goes on either way.
  }
}

}  // namespace data_module
