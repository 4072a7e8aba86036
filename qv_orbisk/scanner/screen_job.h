#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "qv_orbisk/scanner/web_service_session.h"

// The screener window's screen, run on a worker of its own so the window
// stays responsive: one screen at a time; a screen asked for while the last
// one is still ending waits until it has ended, then runs; Cancel stops the
// one in flight (its web request given up at once) and its outcome is never
// delivered. Delivery happens on the worker: the owner hands it on to its
// own thread. Destruction stops what runs and returns once the worker ended.
class ScreenJob {
 public:
  struct Result {
    std::string result;  // the service's JSON, empty on failure
    std::string error;   // empty on success
    int market = 0;
  };
  // Runs one screen on the worker; the default runs it through the runner.
  using Delivery = std::function<void(const Result& result)>;

  ScreenJob(WebServiceClient& client, Delivery delivery);
  ~ScreenJob();
  ScreenJob(const ScreenJob&) = delete;
  ScreenJob& operator=(const ScreenJob&) = delete;

  // The criteria XML for the market (its service name "sgx"...; its number
  // comes back with the result).
  void Start(const std::string& xml, const std::string& marketName, int market);
  void Cancel();
  // A screen is running or waiting to run.
  bool Busy() const;

 private:
  struct Request {
    std::uint64_t sequence = 0;
    std::string xml;
    std::string marketName;
    int market = 0;
  };
  void Work();

  ScreenRunner runner_;
  Delivery delivery_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Request> pending_;
  bool running_ = false;
  bool ending_ = false;
  std::thread worker_;
};
