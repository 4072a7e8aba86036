#include "qv_orbisk/common/background_task.h"

#include <cassert>
#include <functional>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "kit/ui_dispatcher.h"

namespace {

thread_local bool t_isTaskThread = false;

// The worker threads of every runner. A finished worker is joined when the
// next task starts; those still running are joined by JoinAll(), which the
// process runs at exit at the latest.
class TaskThreads {
 public:
  ~TaskThreads() { JoinAll(); }

  void Start(std::function<void()> body) {
    std::lock_guard lock(mutex_);
    JoinFinished();
    const auto worker = workers_.emplace(workers_.end());
    try {
      // The worker marks itself done under the lock, so not before this
      // assignment is complete.
      worker->thread = std::thread([this, worker, body = std::move(body)] {
        t_isTaskThread = true;
        body();
        std::lock_guard done(mutex_);
        worker->done = true;
      });
    } catch (...) {
      workers_.erase(worker);
      throw;
    }
  }

  void JoinAll() {
    assert(!t_isTaskThread && "a task cannot wait for the task threads");
    std::list<Worker> running;
    {
      std::lock_guard lock(mutex_);
      running.splice(running.end(), workers_);
    }
    // Joined without the lock: the workers take it to mark themselves done.
    for (auto& worker : running) worker.thread.join();
  }

 private:
  struct Worker {
    std::thread thread;
    bool done = false;
  };

  // Under the lock. A worker marked done has only its return left.
  void JoinFinished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (!it->done) {
        ++it;
        continue;
      }
      it->thread.join();
      it = workers_.erase(it);
    }
  }

  std::mutex mutex_;
  std::list<Worker> workers_;
};

TaskThreads& Threads() {
  static TaskThreads threads;
  return threads;
}

}  // namespace

CAsyncRunner::CAsyncRunner() : token_(std::make_shared<int>(0)) {}

CAsyncRunner::~CAsyncRunner() = default;

CAsyncRunner::CAsyncRunner(const CAsyncRunner&) : token_(std::make_shared<int>(0)) {}

CAsyncRunner& CAsyncRunner::operator=(const CAsyncRunner& other) {
  if (this != &other) RenewToken();
  return *this;
}

void CAsyncRunner::RenewToken() { token_ = std::make_shared<int>(0); }

bool CAsyncRunner::Run(std::unique_ptr<CTaskTemplate> task) {
  auto dispatcher = kit::UiDispatcher::Main();
  if (!dispatcher) throw std::runtime_error("Cannot create callback window");
  if (!task) throw std::invalid_argument("no task to run");

  std::weak_ptr<int> token = token_;
  // The task travels in a shared holder because posted jobs must be copyable;
  // only one side touches it at a time (the worker, then the owner's thread).
  auto holder = std::make_shared<std::unique_ptr<CTaskTemplate>>(std::move(task));
  Threads().Start([token, runner = this, holder, dispatcher = std::move(dispatcher)] {
    try {
      (*holder)->Execute();
      dispatcher->Post([token, runner, holder] {
        // Checked on the owner's thread, where the runner is destroyed too.
        if (const auto alive = token.lock()) {
          try {
            runner->OnTaskDone(std::move(*holder));
          } catch (...) {
            // An owner's failure is its own; the dispatcher goes on.
          }
        }
        // Freed here, on the owner's thread, when nobody took it; not
        // whenever the worker thread happens to drop its copy of the holder.
        holder->reset();
      });
    } catch (...) {
      // A failed task is not delivered; the holder frees it.
    }
  });
  return true;
}

void CAsyncRunner::JoinTasks() { Threads().JoinAll(); }
