#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "qv_orbisk/scanner/web_service_session.h"

class ScreenerConfig;

// The process's screener web service: one client on the login profile's
// token, and the configuration built once by the start-up job on a worker of
// its own, so no window waits for it. Windows ask Ready() and show that the
// configuration is loading until then.
class ScreenerService {
 public:
  static ScreenerService& instance();

  ScreenerService();
  ~ScreenerService();

  // Where the service is and how its failures reach the user (called on
  // whatever thread failed); before the first Client().
  void Configure(WebServiceClient::Settings settings, WebServiceClient::ErrorReporter reporter);
  WebServiceClient& Client();

  // Starts the start-up job once; `ready` runs on its worker when the
  // configuration stands (at once when it already does).
  void Load(std::function<void()> ready = {});
  bool Ready() const { return ready_; }
  // The configuration; only once Ready().
  ScreenerConfig& Config();

 private:
  std::mutex mutex_;
  WebServiceClient::Settings settings_;
  WebServiceClient::ErrorReporter reporter_;
  HttpSessionTransport transport_;
  std::unique_ptr<WebServiceClient> client_;
  std::vector<std::function<void()>> waiting_;
  bool loading_ = false;
  std::atomic<bool> ready_{false};
  std::thread worker_;
};
