#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "qv_orbisk/scanner/web_service_session.h"

class ScreenerConfig;

// The process's screener web service: one client on the login profile's
// token, and the configuration, loaded by the start-up job on a worker of
// its own so that no window waits for it. Windows ask Ready() and show that
// the configuration is loading until then, or that it could not be loaded.
class ScreenerService {
 public:
  static ScreenerService& instance();

  ScreenerService();
  ~ScreenerService();

  // Where the service is and how its failures reach the user (called on
  // whatever thread failed); before the first Client().
  void Configure(WebServiceClient::Settings settings, WebServiceClient::ErrorReporter reporter);
  WebServiceClient& Client();

  // Starts the start-up job unless the configuration stands or a job runs.
  // The job asks the service on its worker; what it fetched is taken on the
  // user-interface thread (kit::UiDispatcher::Main(); the worker's own when
  // there is none), where `done` then runs, told whether the configuration
  // came; at once, with true, when it stood already. A load that failed
  // leaves the service not ready and the next Load asks again.
  void Load(std::function<void(bool loaded)> done = {});
  bool Ready() const { return ready_; }
  // The configuration, on the user-interface thread; filled once Ready().
  ScreenerConfig& Config();

 private:
  // On the user-interface thread: the job's outcome taken, the waiting told.
  void Finish(ScreenerConfig& fetched, bool loaded);

  std::mutex mutex_;
  WebServiceClient::Settings settings_;
  WebServiceClient::ErrorReporter reporter_;
  HttpSessionTransport transport_;
  std::unique_ptr<WebServiceClient> client_;
  std::unique_ptr<ScreenerConfig> config_;
  std::vector<std::function<void(bool)>> waiting_;
  bool loading_ = false;
  std::atomic<bool> ready_{false};
  std::thread worker_;
};
