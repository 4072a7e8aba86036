#pragma once
// The news of a chart's instrument: after a short wait (a chart switched away
// and back within it costs no download) one request to the portal per code,
// the announcements the user may see grouped by type and handed to the
// provider on the user-interface thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "lib_qv_protocol/base/async_activity.h"
#include "qv_orbisk/datacache/thread_context_callback.h"
#include "qv_orbisk/formula/data_provider.h"

class CommonDataProvider;

// Reads a chart-event reply. Items without title or type are dropped, and so
// is an item whose date cannot be a moment; "dow jones" items need their
// rights, "qv express" items are always kept, others only for a user without
// market limits. A malformed document keeps the items read before the fault.
DataProvider::NewsItems parse_chart_news(const std::string& text, bool limitedMarket,
                                         bool dowJonesRight = false, bool marketTalkRight = false);

class ChartNewsDataSource {
 public:
  struct Settings {
    std::chrono::milliseconds wait{3000};
    // Whether the user's market limits the news to the program's own (market
    // bits 2 or 4). Empty: the session's privileges.
    std::function<bool(int market)> limitedMarket;
    // One GET: true with the body for a 2xx answer. Empty: the HTTP session.
    std::function<bool(const std::string& url, std::string& body)> fetch;
  };
  class HTTPNewsDownloader;

  // Throws std::runtime_error "Cannot create callback window" without a
  // dispatcher on the calling thread.
  ChartNewsDataSource() : ChartNewsDataSource(Settings{}) {}
  explicit ChartNewsDataSource(Settings settings);
  ~ChartNewsDataSource();

  void RequestNews(const std::shared_ptr<DataProvider>& provider);
  void CancelNews(const std::shared_ptr<DataProvider>& provider);
  std::size_t DownloaderCount() const { return downloaders_.size(); }

 private:
  data_module::ThreadContextCallback context_;
  std::shared_ptr<const Settings> settings_;
  std::map<std::string, std::shared_ptr<HTTPNewsDownloader>> downloaders_;
};

std::shared_ptr<ChartNewsDataSource> make_chart_news_data_source();
std::shared_ptr<ChartNewsDataSource> make_chart_news_data_source(
    ChartNewsDataSource::Settings settings);

class ChartNewsDataSource::HTTPNewsDownloader {
 public:
  HTTPNewsDownloader(std::string code, std::shared_ptr<CommonDataProvider> provider,
                     data_module::ThreadContextCallback context,
                     std::shared_ptr<const Settings> settings);
  // Cancels the wait and waits for a running worker.
  ~HTTPNewsDownloader();
  void Start();
  const std::shared_ptr<CommonDataProvider>& provider() const { return provider_; }

 private:
  void Run();
  // Waits out the delay; false when cancelled first.
  bool Wait();

  const std::string code_;
  std::shared_ptr<CommonDataProvider> provider_;
  data_module::ThreadContextCallback context_;
  std::shared_ptr<const Settings> settings_;
  const bool limitedMarket_;
  std::mutex mutex_;
  std::condition_variable cancelled_cv_;
  bool cancelled_ = false;
  AsyncActivity activity_;
};
