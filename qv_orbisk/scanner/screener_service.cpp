/*
 * Loads the screener configuration on a worker thread and tells the waiting callers how it went.
 * Load queues the callback and starts a worker if none is loading; the worker fills a
 * configuration of its own and hands it to Finish, which takes it over and runs the callbacks.
 * Configure has to come before the first Client or Load, because the client is built once from the
 * settings held then.
 */
#include "qv_orbisk/scanner/screener_service.h"

#include <utility>

#include "kit/ui_dispatcher.h"
#include "qv_orbisk/scanner/screener_config.h"
#include "qv_orbisk/session/login_profile.h"

ScreenerService& ScreenerService::instance() {
  static ScreenerService service;
  return service;
}

ScreenerService::ScreenerService() : config_(std::make_unique<ScreenerConfig>()) {}

ScreenerService::~ScreenerService() {
  // The worker uses this object, and destroying a joinable std::thread would end the process.
  if (worker_.joinable()) worker_.join();
}

void ScreenerService::Configure(WebServiceClient::Settings settings,
                                WebServiceClient::ErrorReporter reporter) {
  std::lock_guard lock(mutex_);
  settings_ = std::move(settings);
  reporter_ = std::move(reporter);
}

WebServiceClient& ScreenerService::Client() {
  std::lock_guard lock(mutex_);
  if (!client_)
    client_ = std::make_unique<WebServiceClient>(LoginProfile::instance(), transport_, settings_,
                                                 reporter_);
  return *client_;
}

void ScreenerService::Load(std::function<void(bool loaded)> done) {
  // Client locks mutex_ itself, so it is called before the lock below; one thread cannot take a
  // std::mutex twice.
  WebServiceClient& client = Client();
  std::thread ended;
  {
    std::unique_lock lock(mutex_);
    if (ready_) {
      lock.unlock();
      if (done) done(true);
      return;
    }
    if (done) waiting_.push_back(std::move(done));
    if (loading_) return;
    loading_ = true;
    // A failed job's worker has handed on its outcome and only returns.
    ended = std::move(worker_);
    worker_ = std::thread([this, &client] {
      // Filled apart: open windows read the process's configuration on
      // their own thread, and it changes only there.
      auto fetched = std::make_shared<ScreenerConfig>();
      const bool loaded = screener_startup_job(client, *fetched);
      auto finish = [this, fetched, loaded] { Finish(*fetched, loaded); };
      if (auto dispatcher = kit::UiDispatcher::Main())
        dispatcher->Post(std::move(finish));
      else
        finish();
    });
  }
  // Joined without the lock, since the old worker may still be running callbacks that need mutex_.
  if (ended.joinable()) {
    // Asked again from a callback on that very worker (no dispatcher).
    if (ended.get_id() == std::this_thread::get_id())
      ended.detach();
    else
      ended.join();
  }
}

void ScreenerService::Finish(ScreenerConfig& fetched, bool loaded) {
  std::vector<std::function<void(bool)>> waiting;
  {
    std::lock_guard lock(mutex_);
    if (loaded && !ready_) {
      *config_ = std::move(fetched);
      ready_ = true;
    }
    loading_ = false;
    // Swapped out so that callbacks run unlocked and may call Load again.
    waiting.swap(waiting_);
  }
  for (auto& done : waiting) done(loaded);
}

ScreenerConfig& ScreenerService::Config() { return *config_; }
