#include "qv_orbisk/datacache/query_pump.h"

#include <stdexcept>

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
constexpr const char* kRunFailed = " catch exception when run pump_async_run function.";
constexpr const char* kRunBackFailed = " catch exception when run pump_async_run back function.";

// The runs open on this thread: the source the first call of the
// outermost run looked up, and which kinds of call (plain, with results)
// have reported a missing source.
struct OpenRun {
  int depth = 0;
  bool looked_up = false;
  std::shared_ptr<WinDataSource> source;
  bool reported[2] = {false, false};
};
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

QVQueryCallback::QVQueryCallback() : token_(std::make_shared<int>(0)) {}

QVQueryCallback::QVQueryCallback(const QVQueryCallback&) : token_(std::make_shared<int>(0)) {}

QVQueryCallback& QVQueryCallback::operator=(const QVQueryCallback& other) {
  if (this != &other) token_ = std::make_shared<int>(0);
  return *this;
}

void QVQueryCallback::query(const qv::Query& query, qv::DataSource::ResultCallback callback,
                            ErrorCallback on_error) {
  if (query.nodes().empty()) return;
  std::weak_ptr<int> token = token_;
  ErrorCallback safe_error;
  if (on_error) {
    safe_error = [on_error = std::move(on_error), token](const std::string& text) {
      if (!token.expired()) on_error(text);
    };
  }
  QueryPump::instance().pump_async_run_back(
      query, SafeCallBack(std::move(callback), std::move(token)), std::move(safe_error));
}

void QVQueryCallback::send(const qv::Query& query) { QueryPump::instance().pump_async_run(query); }

void QVQueryCallback::write(const qv::Query& query, std::string change) {
  QueryPump::instance().pump_async_write(query, std::move(change));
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
  if (--t_run.depth > 0) return;
  t_run = OpenRun{};
}

std::shared_ptr<WinDataSource> QueryPump::source_for(bool back, bool& report) const {
  report = true;
  if (t_run.depth == 0) return current_data_source();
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
  if (tell) report(kRunFailed);
}

void QueryPump::pump_async_run_back(const qv::Query& query, qv::DataSource::ResultCallback callback,
                                    ErrorCallback on_error) {
  std::string failure = kNoDataSource;
  bool tell = true;
  try {
    if (auto source = source_for(true, tell)) {
      tell = true;  // a refusal of the source is reported each time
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

void QueryPump::pump_async_write(const qv::Query& query, std::string change) {
  if (query.nodes().empty()) return;
  send_write(std::make_shared<const Write>(Write{query, std::move(change)}));
}

void QueryPump::send_write(const WritePtr& write) {
  std::shared_ptr<WinDataSource> source = current_data_source();
  if (!source) report(" catch exception when run pump_async_run function.");
  // The server refuses a write before the login: it waits for the login instead.
  if (!source || !source->source().logged_in()) {
    keep(write);
    return;
  }
  try {
    source->query_back(
        write->query, [](qv::AsyncQueryResult) {},
        [write](const std::string& reason) {
          show_error_box("Error", write->change + " was not saved: " + reason);
        },
        [write] { QueryPump::instance().keep(write); });
  } catch (...) {
    report(" catch exception when run pump_async_run function.");
    keep(write);
  }
}

void QueryPump::keep(WritePtr write) {
  std::lock_guard guard(lock_);
  kept_writes_.push_back(std::move(write));
}

void QueryPump::send_kept_writes() {
  std::deque<WritePtr> writes;
  {
    std::lock_guard guard(lock_);
    writes.swap(kept_writes_);
  }
  for (const WritePtr& write : writes) send_write(write);
}

std::size_t QueryPump::kept_write_count() const {
  std::lock_guard guard(lock_);
  return kept_writes_.size();
}

QueryPump::ErrorLog QueryPump::set_error_log(ErrorLog log) {
  std::lock_guard guard(lock_);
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
