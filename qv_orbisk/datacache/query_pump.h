#pragma once
// Every object that sends queries derives from QVQueryCallback: its liveness
// token drops results that arrive after the object is gone. The queries go
// through the one QueryPump, which finds the current data source and never
// lets an exception reach the sender: it reports it to the remote error log
// and tells the sender through its error callback, when it gave one. Writes
// of the user's own rows are kept until the server has answered them, so that
// one made while the connection is down is sent after the reconnection, also
// after a restart of the program, and none is applied twice.

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "lib_qv_protocol/source/data_source.h"
#include "qv_orbisk/datacache/kept_writes.h"
#include "qv_orbisk/datacache/thread_context_callback.h"

namespace kit {
class PropExchange;
}

namespace data_module {

class WinDataSource;

class QVQueryCallback {
 public:
  QVQueryCallback();
  // Copies and assignments take a fresh token: queries of the source (or of
  // the target before the assignment) never deliver to this object.
  QVQueryCallback(const QVQueryCallback&);
  QVQueryCallback& operator=(const QVQueryCallback&);
  virtual ~QVQueryCallback() = default;

  // Sends the query; its results (and a failure, to `on_error`) reach this
  // object on the calling thread while it lives. A query without a statement
  // is not sent.
  void query(const qv::Query& query, qv::DataSource::ResultCallback callback,
             ErrorCallback on_error = {});
  // Sends without result callback (unsubscribes).
  void send(const qv::Query& query);
  // Sends a change of the user's own rows through the pump's kept writes
  // (QueryPump::pump_async_write); `change` names it for the user.
  void write(const qv::Query& query, std::string change, ErrorCallback on_refused = {});

 private:
  std::shared_ptr<int> token_;
};

// Forwards results to the inner callback while its issuer's token lives.
class SafeCallBack {
 public:
  SafeCallBack(qv::DataSource::ResultCallback callback, std::weak_ptr<int> token)
      : callback_(std::move(callback)), token_(std::move(token)) {}
  void operator()(qv::AsyncQueryResult result) const;

 private:
  qv::DataSource::ResultCallback callback_;
  std::weak_ptr<int> token_;
};

class QueryPump {
 public:
  // Gets one report text of a failed pump call.
  using ErrorLog = std::function<void(const std::string& message)>;

  static QueryPump& instance();

  // While a run is open on a thread, the queries that thread pumps without
  // waiting (pump_async_run, pump_async_run_back) share one look-up of the
  // data source, made by the first of them, and still leave at once, in
  // order; without a source the failure is reported once for the run (each
  // issuer with an error callback is still told). A list that subscribes the
  // codes of a new scan sends them as one run; each query still goes on the
  // wire as its own. Runs nest: the outermost one counts.
  class Run {
   public:
    Run();
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
  };

  void pump_async_run(const qv::Query& query);
  // The callback runs on the calling thread; a failure, also one that keeps
  // the query from being sent, reaches `on_error` there.
  void pump_async_run_back(const qv::Query& query, qv::DataSource::ResultCallback callback,
                           ErrorCallback on_error = {});
  // The records of the completed query; an empty list after a failure,
  // whose text goes to `error` when given (cleared on success).
  qv::RecordsPtr pump_sync_run(const qv::Query& query, std::string* error = nullptr);

  // A change of the user's own rows (a watchlist, a broker setting, an
  // alert, its history, a transaction) that the server acknowledges: it is
  // kept until the server has answered it. One that ends without an answer
  // (made while the connection was down or not logged in, or lost with a
  // connection that broke) waits for send_kept_writes(); a refusal shows
  // "<change> was not saved: <reason>" in the error box, or reaches
  // `on_refused` when one is given (while this run lasts). `change` names
  // the change for the user, such as "The new watchlist \"Tech\"". Called
  // on the user-interface thread, whose dispatcher carries the answers.
  //
  // No change is applied twice: an insert is preceded by a read-back of the
  // rows like it, and one whose answer was lost is sent again only when the
  // read-back after the login finds no more of them than before (updates and
  // deletes give the same rows when applied again, so they go again as
  // they are).
  void pump_async_write(const qv::Query& query, std::string change,
                        ErrorCallback on_refused = {});
  // Sends every kept write again, in the order they were made (the
  // reconnection and the login call it once logged in).
  void send_kept_writes();
  // The writes kept and not answered yet: waiting, or sent again and under way.
  std::size_t kept_write_count() const;

  // Keeps the writes waiting for the server in this file from now on (the
  // logged-in user's, in the data folder), so that they outlive the program:
  // the file is written (atomically) whenever a write is kept or a kept one
  // is answered. A file other than the current one is read, its writes join
  // the kept ones (those of the file before leave with it, saved there;
  // those kept while there was none join the new one), and their number is
  // returned; the same file again reads nothing. A file that
  // does not read whole is set aside and its problem logged; so is each
  // write in it that does not read. An empty path keeps nothing in a file.
  std::size_t keep_writes_in(const std::filesystem::path& file);

  // The remote error log. By default a report is one request to the
  // error-log address (a setting, empty by default: no request) with the
  // login profile's user id. Returns the log it replaces.
  ErrorLog set_error_log(ErrorLog log);
  void set_error_log_address(std::string address);
  std::string error_log_address() const;
  // Loads or stores the address as "ErrorLogAddress".
  void exchange_settings(kit::PropExchange& px);
  // One report to the remote error log, as the pump's own failures go there
  // (for the data cache's users that catch a failure of their own).
  void post_error_log(const std::string& message) const { report(message); }

 private:
  // Its state changes on the user-interface thread only.
  struct Write {
    KeptWrite kept;
    ErrorCallback on_refused;  // empty: the error box
  };
  using WritePtr = std::shared_ptr<Write>;

  QueryPump() = default;
  // The data source for a call: the open run's, else a look-up of its own.
  // `back` says which call asks; `report` is false when the run has told
  // the error log of a missing source for that call already.
  std::shared_ptr<WinDataSource> source_for(bool back, bool& report) const;
  void report(const std::string& message) const;
  // Sends the write, first reading back whether an insert sent before was
  // applied; one that cannot go now is kept.
  void send_write(const WritePtr& write);
  // Puts the write on the wire (with the read-back that counts the rows like
  // an insert before its first send).
  void transmit(const WritePtr& write, WinDataSource& source);
  // After the read-back: sends the write when still logged in, else keeps it.
  void send_write_again(const WritePtr& write);
  void keep(WritePtr write);
  // The server has answered the write (applied or refused): it leaves the file.
  void answered(const WritePtr& write);
  void save_kept_file();  // with lock_ held

  mutable std::mutex lock_;
  ErrorLog log_;
  std::string address_;
  std::deque<WritePtr> kept_writes_;  // guarded by lock_, in the order made
  // The writes that were kept and are not answered yet (kept or sent
  // again), in the order made, and their file; guarded by lock_.
  std::vector<WritePtr> filed_writes_;
  std::filesystem::path kept_file_;
};

}  // namespace data_module
