#include "qv_orbisk/common/background_task.h"

#include <stdexcept>
#include <thread>

#include "kit/ui_dispatcher.h"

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
  std::thread worker([token, runner = this, holder, dispatcher = std::move(dispatcher)] {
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
  worker.detach();
  return true;
}
