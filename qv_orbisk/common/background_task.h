#pragma once

#include <memory>

// One piece of work run on a worker thread by a CAsyncRunner.
class CTaskTemplate {
 public:
  virtual ~CTaskTemplate() = default;
  virtual void Execute() = 0;  // runs on the worker thread
};

// The owner of background tasks. Run() starts each task on a thread of its
// own; when the task is done, OnTaskDone() gets it on the user-interface thread
// (the thread of kit::UiDispatcher::Main()), but only while the runner is alive
// and has not renewed its token since the task started. A task whose Execute()
// throws is not delivered. Tasks that are not delivered are freed. The worker
// threads are owned by the process, not detached: each is joined once done,
// and every one still running is waited for at exit (or by JoinTasks()).
class CAsyncRunner {
 public:
  CAsyncRunner();
  virtual ~CAsyncRunner();
  // A copy has a token of its own: it never receives its source's completions.
  CAsyncRunner(const CAsyncRunner&);
  CAsyncRunner& operator=(const CAsyncRunner&);

  // Throws std::runtime_error "Cannot create callback window" when no
  // user-interface dispatcher is installed, and std::system_error when no
  // thread can be started.
  bool Run(std::unique_ptr<CTaskTemplate> task);

  // Drops the completions of every task started before.
  void RenewToken();

  // Waits until the worker thread of every task started so far has ended.
  // Not from a task's own Execute(): it would wait for itself.
  static void JoinTasks();

 protected:
  // The callee owns the task from here on.
  virtual void OnTaskDone(std::unique_ptr<CTaskTemplate> task) = 0;

 private:
  std::shared_ptr<int> token_;
};
