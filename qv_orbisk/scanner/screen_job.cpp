/*
 * Runs screens one after another on a worker thread. Start and Cancel change a single pending slot
 * under the mutex, and the worker takes the request from it, runs it unlocked and delivers the
 * outcome if the runner still accepts its sequence number. A newer Start replaces a request that
 * has not begun.
 */
#include "qv_orbisk/scanner/screen_job.h"

#include <utility>

ScreenJob::ScreenJob(WebServiceClient& client, Delivery delivery)
    : runner_(client), delivery_(std::move(delivery)), worker_([this] { Work(); }) {}

ScreenJob::~ScreenJob() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the worker cannot miss it between testing its condition and going to
    // sleep.
    ending_ = true;
    pending_.reset();
  }
  runner_.Cancel();
  changed_.notify_all();
  // The delivery function must not destroy the job: it runs on this worker, which cannot join
  // itself.
  worker_.join();
}

void ScreenJob::Start(const std::string& xml, const std::string& marketName, int market) {
  {
    std::lock_guard lock(mutex_);
    // A new number stops whatever runs; its outcome is no longer accepted.
    pending_ = Request{runner_.Begin(), xml, marketName, market};
  }
  changed_.notify_all();
}

void ScreenJob::Cancel() {
  {
    std::lock_guard lock(mutex_);
    pending_.reset();
  }
  runner_.Cancel();
}

bool ScreenJob::Busy() const {
  std::lock_guard lock(mutex_);
  return running_ || pending_.has_value();
}

void ScreenJob::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || pending_.has_value(); });
    if (ending_) return;
    Request request = std::move(*pending_);
    pending_.reset();
    running_ = true;
    // Unlocked during the run and the delivery, so Start, Cancel and Busy need not wait for the
    // service. running_ stays true meanwhile, so Busy still answers true inside a delivery.
    lock.unlock();
    ScreenRunner::Outcome outcome = runner_.Run(request.sequence, request.xml, request.marketName);
    if (runner_.Accept(outcome) && delivery_)
      delivery_(Result{std::move(outcome.result), std::move(outcome.error), request.market});
    lock.lock();
    running_ = false;
  }
}
