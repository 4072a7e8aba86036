#pragma once
// Carries query results from the protocol library's worker thread back to
// the thread that issued the query (the user-interface thread), whose
// objects take no locks. The issuing thread is bound to its UI dispatcher
// when the callback is made; a result becomes a job (message 1760 of the
// program's callback window) that the dispatcher runs on that thread.

#include <functional>
#include <memory>
#include <string>

#include "kit/ui_dispatcher.h"
#include "lib_qv_protocol/source/data_source.h"

namespace data_module {

// The number of the callback message that carries result jobs.
inline constexpr int kCallbackMessage = 1760;

// How a failed query reaches its issuer: the server's text, or "Unknown error".
using ErrorCallback = std::function<void(const std::string& message)>;

class ThreadContextCallback {
 public:
  class AsyncJobBase {
   public:
    virtual ~AsyncJobBase() = default;
    virtual void run() = 0;
  };

  // Binds to the calling thread's dispatcher (see current_dispatcher());
  // std::runtime_error "Cannot create callback window" when it has none.
  ThreadContextCallback();

  // The dispatcher of the calling thread: the one bound to it with
  // bind_thread(), else the main dispatcher when this thread owns it, else
  // none.
  static std::shared_ptr<kit::UiDispatcher> current_dispatcher();
  // Gives the calling thread a dispatcher of its own (empty to unbind).
  static void bind_thread(std::shared_ptr<kit::UiDispatcher> dispatcher);

  // Hands the job to the bound thread; it runs there with run_job(). A job
  // whose thread's dispatcher is gone is freed unrun; false then.
  bool post(std::unique_ptr<AsyncJobBase> job) const;

  // Runs the job; an exception escaping it is shown once in the error box
  // ("Error : <text>. Please restart this application!") and goes no further.
  static void run_job(AsyncJobBase& job);

 private:
  std::weak_ptr<kit::UiDispatcher> dispatcher_;
};

// The text of a failed result: the first field of its first record, else
// `fallback`.
std::string result_error_text(const qv::RecordsPtr& records, const char* fallback);

// The result callback handed to the streaming source: called on its worker
// thread, it posts the result to the issuing thread. There a success reaches
// `callback`; a failure reaches `on_error` with the server's text, or, for
// an issuer that gave none, the "Error" box. When the source lets go of the
// callback before any reply came (the query was refused or dropped with its
// connection), `on_error` is told "Query ended without a reply", or
// `on_unanswered` is called instead when given (an issuer that sends the
// query again); a query that was answered at least once (a cancelled
// subscription) ends silently.
class ThreadContextQueryCallback {
 public:
  ThreadContextQueryCallback(ThreadContextCallback context, qv::DataSource::ResultCallback callback,
                             ErrorCallback on_error = {}, std::function<void()> on_unanswered = {});

  void operator()(qv::AsyncQueryResult result) const;

  // No end notice for this query: its refusal reaches the issuer otherwise.
  void dismiss() const;

 private:
  struct EndWatch;

  ThreadContextCallback context_;
  qv::DataSource::ResultCallback callback_;
  ErrorCallback on_error_;
  std::shared_ptr<EndWatch> watch_;  // shared by the copies; not by the jobs
};

}  // namespace data_module
