#include "qv_orbisk/scanner/screener_service.h"

#include <utility>

#include "qv_orbisk/scanner/screener_config.h"
#include "qv_orbisk/session/login_profile.h"

ScreenerService& ScreenerService::instance() {
  static ScreenerService service;
  return service;
}

ScreenerService::ScreenerService() = default;

ScreenerService::~ScreenerService() {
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

void ScreenerService::Load(std::function<void()> ready) {
  WebServiceClient& client = Client();
  std::lock_guard lock(mutex_);
  if (ready_) {
    if (ready) ready();
    return;
  }
  if (ready) waiting_.push_back(std::move(ready));
  if (loading_) return;
  loading_ = true;
  worker_ = std::thread([this, &client] {
    screener_startup_job(client);
    std::vector<std::function<void()>> waiting;
    {
      std::lock_guard done(mutex_);
      ready_ = true;
      waiting.swap(waiting_);
    }
    for (auto& callback : waiting) callback();
  });
}

ScreenerConfig& ScreenerService::Config() { return ScreenerConfig::instance(Client()); }
