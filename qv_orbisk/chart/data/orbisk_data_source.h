#pragma once
// The chart data source of the program: one provider per instrument code,
// filled once by a downloader that fetches the daily and intraday history on
// a worker thread and then follows the instrument's live trades in the data
// cache. Everything but the download runs on the user-interface thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib_qv_protocol/base/async_activity.h"
#include "qv_orbisk/chart/data/common_data_provider.h"
#include "qv_orbisk/chart/data/data_source.h"
#include "qv_orbisk/datacache/thread_context_callback.h"
#include "qv_orbisk/datacache/time_sales_group.h"

class MarketTimerImpl;

// What the data source reads of the session, the data cache and the web;
// each member left empty takes the program's own.
struct ChartDataServices {
  std::function<bool()> restrictedAccount;          // feature privilege 5
  std::function<bool(int market)> marketBit2;       // intraday history up to today
  std::function<bool(int market)> marketBit4;       // three years of daily history
  std::function<bool()> mergePreTradeTiming;        // "MergePreTradeTiming"
  std::function<bool()> marriedDeals;               // "EnableMarriedDealDynamicChart"
  std::function<std::int64_t(int market)> marketNow;  // the market clock
  // The instrument's quantity unit and descriptive text.
  std::function<void(const std::string& code, double& unit, std::string& text)> instrument;
  // One GET: true with the body for a 2xx answer; false otherwise.
  std::function<bool(const std::string& url, std::string& body)> fetch;
  std::function<bool(const data_module::TimeSalesSubscription&, TimeSalesMonitor&)> subscribe;
  std::function<void(TimeSalesMonitor&)> unsubscribe;

  // The program's own for every empty member; the clock is `timer` when given.
  static ChartDataServices Complete(ChartDataServices given, const MarketTimerImpl* timer = nullptr);
};

// The caption and text of the box that reports a failing chart job.
inline constexpr const char* kChartJobErrorText = "Callback error when pumping http chart data";

class OrbiskDataSource : public DataSource {
 public:
  class DataDownloader;

  // Throws std::runtime_error "Cannot create callback window" when the
  // calling thread has no dispatcher.
  OrbiskDataSource(bool intradaySource, ChartDataServices services);
  ~OrbiskDataSource() override;

  std::shared_ptr<DataProvider> GetDataProvider(const std::string& code, const DataCycle& cycle,
                                                int range, bool refresh) override;
  void ReleaseDataProvider(const std::shared_ptr<DataProvider>& provider, bool drop) override;

  // For tests and diagnostics: the entries held, and a code's use count.
  std::size_t EntryCount() const { return entries_.size(); }
  int UseCount(const std::string& code) const;
  std::shared_ptr<DataDownloader> DownloaderOf(const std::string& code) const;

 private:
  struct ProviderEntry {
    std::shared_ptr<CommonDataProvider> provider;
    std::shared_ptr<DataDownloader> downloader;
    int uses = 0;
  };

  void PruneRetired();

  std::map<std::string, ProviderEntry> entries_;
  // Downloaders replaced while their worker still ran, kept until it ends.
  std::vector<std::shared_ptr<DataDownloader>> retired_;
  data_module::ThreadContextCallback context_;
  bool intradaySource_;
  std::shared_ptr<const ChartDataServices> services_;
};

std::shared_ptr<OrbiskDataSource> make_orbisk_data_source(bool intradaySource,
                                                          ChartDataServices services = {});

// Fetches one instrument's history once and merges its live trades.
class OrbiskDataSource::DataDownloader : public std::enable_shared_from_this<DataDownloader>,
                                         public TimeSalesMonitor {
 public:
  DataDownloader(std::string code, bool mergePreTradeTiming, bool marriedDeals, bool intraday,
                 std::shared_ptr<CommonDataProvider> provider,
                 data_module::ThreadContextCallback context,
                 std::shared_ptr<const ChartDataServices> services);
  ~DataDownloader() override;

  void Start();
  // Ends the live part (the worker finishes its downloads); history stays.
  void Stop();
  // Subscribes the live trades unless they are already subscribed.
  void Register();
  void Unregister();
  // Waits for the worker's end (not from the worker).
  bool WaitForWorker(std::chrono::milliseconds timeout) const;
  void on_records(const_iterator first, const_iterator last, int kind) override;

  // One attempt of a mode (0 daily, 1 intraday); worker thread.
  bool FetchHistory(std::vector<BarRecord>& records, int mode,
                    std::vector<TradeSessionPeriod>& sessions) const;

  bool merge_pre_trade_timing() const { return mergePreTradeTiming_; }
  bool married_deals() const { return marriedDeals_; }
  void set_intraday(bool on) { intraday_.store(on); }
  bool failed() const { return failed_.load(); }
  bool registered() const { return registered_; }
  // The number of attempts made so far (both modes).
  int attempts() const { return attempts_.load(); }
  // True once the worker has handed over everything it will.
  bool finished() const { return activity_.state() == AsyncActivity::kIdle; }

 private:
  void Run();
  void LoadHistory(int mode);

  const std::string code_;
  double unit_ = 1;
  std::atomic<bool> intraday_;
  const bool mergePreTradeTiming_;
  const bool marriedDeals_;
  std::shared_ptr<CommonDataProvider> provider_;
  data_module::ThreadContextCallback context_;
  std::shared_ptr<const ChartDataServices> services_;
  // User-interface thread only.
  bool registered_ = false;
  bool liveApplied_ = false;
  // The trade id of the newest trade handed to the provider (every trade of
  // the subscription is of this one code), to find it in a complete set.
  std::optional<std::int64_t> lastAppliedId_;
  // Written by the worker, read on the user-interface thread.
  std::atomic<bool> failed_{false};
  std::atomic<int> attempts_{0};
  AsyncActivity activity_;
};
