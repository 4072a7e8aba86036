#pragma once
// An instrument's fundamentals (earnings, net asset value, net tangible
// assets, cash flow, dividend, shares outstanding) as rows aligned to its
// daily bars, from the web service and the portal. One counter at a time, the
// one the chart set last. Scanner workers may ask too: the state is locked.
// Asked on the user-interface thread, a download runs on a worker and the
// provider that asked is told when the rows arrive, so the thread never waits.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib_qv_protocol/base/async_activity.h"
#include "qv_orbisk/chart/data/fundamental_rows.h"

class DataProvider;

class FundamentalDataService {
 public:
  // The web service's fixed address; the token goes only below it, over https.
  static constexpr const char* kDefaultBaseUrl = "https://screener.quorvex.example/web_services/v3";

  struct Settings {
    std::string baseUrl = kDefaultBaseUrl;
    // The login's web token (read when a request is made).
    std::function<std::string()> token;
    // One GET with an optional "Authorization" value (empty: none); true with
    // the body for a 2xx answer. Empty: the program's HTTP session.
    std::function<bool(const std::string& url, const std::string& authorization, std::string& body)>
        fetch;
  };

  static FundamentalDataService& instance();

  FundamentalDataService() = default;
  ~FundamentalDataService();
  FundamentalDataService(const FundamentalDataService&) = delete;
  FundamentalDataService& operator=(const FundamentalDataService&) = delete;

  void Configure(Settings settings);

  // A new code, or refresh, empties the caches.
  void SetCounter(const std::string& code, bool refresh);
  // Aligns to these daily bar times; a common provider among them loads its
  // rows (at once when cached or off the user-interface thread, else once a
  // worker has downloaded them).
  void LoadFor(const std::vector<double>& barTimes, const std::shared_ptr<DataProvider>& provider);
  // The aligned rows, downloaded when not cached. On the user-interface
  // thread an uncached request answers what is held and starts the download.
  std::deque<FundamentalRow> RequestChartData();
  std::deque<FundamentalRow> RequestSharesOutstanding();

  // The body of a 2xx answer, else empty. The token is attached only to
  // addresses below the https base address.
  std::string HttpGet(const std::string& url) const;
  bool TokenGoesTo(const std::string& url) const;

  // Reading the replies: the first line skipped, only lines ending in a line
  // feed, trimmed, split at commas (empty fields count).
  static std::vector<FundamentalRow> ParseChartReply(const std::string& text);
  static std::vector<FundamentalRow> ParseSharesReply(const std::string& text);
  // One row per bar time: the latest row dated at or before it (chart); the
  // next dated row once its date is reached, one per bar (shares).
  static std::deque<FundamentalRow> AlignChartRows(const std::vector<FundamentalRow>& rows,
                                                   const std::vector<double>& barTimes);
  static std::deque<FundamentalRow> AlignSharesRows(const std::vector<FundamentalRow>& rows,
                                                    const std::vector<double>& barTimes);

  // Waits for a background download (tests and shutdown).
  bool WaitForDownload(std::chrono::milliseconds timeout) const;

 private:
  struct Downloaded {
    bool chartOk = false;
    bool sharesOk = false;
    std::vector<FundamentalRow> chart;
    std::vector<FundamentalRow> shares;
  };
  Downloaded Download(const std::string& counter, bool chart, bool shares) const;
  // Stores what a download brought, when the counter is still the same.
  void Store(const std::string& counter, std::uint64_t generation, const Downloaded& d);
  void StartBackground();
  std::deque<FundamentalRow> Request(bool chart);

  mutable std::mutex mutex_;
  Settings settings_;
  std::string counter_;
  std::uint64_t generation_ = 0;  // moves on with every SetCounter that empties
  std::shared_ptr<FundamentalRowsReceiver> provider_;
  std::vector<double> barTimes_;
  std::deque<FundamentalRow> shares_;
  std::deque<FundamentalRow> chart_;
  AsyncActivity download_;
};
