#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/data/bar_record.h"
#include "qv_orbisk/chart/data/fundamental_rows.h"
#include "qv_orbisk/formula/data_provider.h"

// The provider of one instrument: daily history, intraday history and live
// trades as raw bars, compressed on demand into the bars of any data cycle
// and kept until the raw bars change. It also sorts the chart's news and
// transaction items into the bars and aligns the fundamental rows to them.
// User-interface thread only.
class CommonDataProvider : public DataProvider, public FundamentalRowsReceiver {
 public:
  // Fetches the chart rows and the shares rows of a code; without one the
  // fundamental data service is asked.
  using FundamentalLoader = std::function<void(const std::string& code,
                                               std::vector<FundamentalRow>& chart,
                                               std::vector<FundamentalRow>& shares)>;

  CommonDataProvider(std::shared_ptr<DataSource> source, std::string code);

  // No notification.
  void SetText(int key, std::string text);
  // History of a cycle: below 1 DAY into the intraday base, else the daily
  // base. A first record of the last stored bar's day updates that bar.
  // Notifies.
  void AddBaseBars(const DataCycle& cycle, const std::vector<BarRecord>& records);
  // The first batch of live trades: the bases lose the bars from the first
  // trade's day (daily) and minute (intraday) on, the live bars are replaced.
  // Notifies; an empty batch changes nothing. Live trades carry no adjusted
  // close: with adjusted prices they are scaled by the factor of the newest
  // history bar (a bar cut here still gives it), so that a split or a
  // dividend in the history leaves no step between yesterday and today.
  void SetLiveTrades(const std::vector<BarRecord>& records);
  // Later batches: a first trade with exactly the last live time merges into
  // that bar. Notifies.
  void AddLiveTrades(const std::vector<BarRecord>& records);
  // No notification. Intraday bars of no volume outside every session are
  // dropped from then on.
  void SetTradeSessions(std::vector<TradeSessionPeriod> sessions);
  // Drops the derived bars and the news and transaction buckets; no
  // notification. The raw bars stay.
  void ClearDerivedSeries();
  void SetFundamentalLoader(FundamentalLoader loader) { fundamentalLoader_ = std::move(loader); }
  // Pairs the rows by position (the date and five values of a chart row, the
  // count of a shares row); LoadFundamentalData does it with the loader's.
  void SetFundamentalRows(const std::vector<FundamentalRow>& chart,
                          const std::vector<FundamentalRow>& shares);
  // Fundamentals that were downloaded for this provider have arrived: loads
  // them and notifies.
  void OnFundamentalDataArrived() override;

  std::vector<double> GetSeries(int fieldId) override;
  const std::vector<double>* FindSeries(int fieldId) override;
  std::size_t BarCount() override;
  std::string GetText(int key) override;
  std::vector<double> GetFundamentalSeries(int index) override;
  void ExtendFundamentalData() override;
  std::vector<double> GetSeriesForCycle(const DataCycle& cycle, int fieldId) override;
  const std::vector<double>* FindSeriesForCycle(const DataCycle& cycle, int fieldId) override;
  NewsBuckets GetNews() override;
  void SetNews(NewsItems items) override;
  TransactionBuckets GetTransactions() override;
  void SetTransactions(TransactionItems items) override;
  void SetDataCycle(const DataCycle& cycle) override { cycle_ = cycle; }
  DataCycle GetDataCycle() override { return cycle_; }
  void SetAdjusted(bool on) override;
  bool IsAdjusted() override { return adjusted_; }
  // The source is held weakly: it holds its providers, and a provider that
  // kept it would keep both (and the downloads' subscriptions) for good.
  std::shared_ptr<DataSource> GetDataSource() override { return source_.lock(); }
  void LoadFundamentalData() override;
  bool IsFundamentalDataEmpty() override { return fundamentalRows_[kFundamentalTime].empty(); }

  // The bars of a cycle, built when missing; valid until the raw bars change.
  struct Bars {
    std::vector<double> volume, open, high, low, close, adjusted, time, interest, shortSell;
    // The adjusted close over the close of the newest bar the history held,
    // when live trades cut that bar; NaN until then.
    double cutFactor = BarRecord::kNaN;
    const std::vector<double>* field(int id) const;
    std::vector<double>* field(int id);
    void append(const BarRecord& r);
    void truncate(std::size_t n);
    std::size_t size() const { return time.size(); }
  };
  const Bars& BarsOf(const DataCycle& cycle);

  // Where the build of a cycle stopped: the raw bars it read and its running
  // values before the last (open) period was written, so that live trades
  // appended later continue it instead of building it again.
  struct BuildState {
    bool valid = false;
    bool adjust = false;
    bool trackInterest = false;
    bool lastEmitted = false;  // the open period was written as the last bar
    std::size_t consumed = 0;
    std::int64_t current = 0;
    double high = 0, low = 0, open = 0, close = 0, interest = 0, volume = 0, shortSell = 0;
  };

 private:
  bool OffSessionEmpty(const BarRecord& r) const;
  // True when the first record merged into the last live bar.
  bool AddLive(const std::vector<BarRecord>& records);
  void DropDerived();
  // The factor that adjusts the live bars after a base: its cut bar's, else
  // its last bar's; 1 when the history gives none.
  double LiveFactor(const Bars& base) const;
  // The time of raw bar i of the source of a cycle: the base, then the live bars.
  template <class Fn>
  void ForEachSourceTime(const DataCycle& cycle, Fn&& fn) const;
  // The buckets of the current cycle, built for the keys that have none.
  template <class Buckets, class Items>
  Buckets BucketsOf(std::map<DataCycle, Buckets>& cache, const Items& items);

  std::vector<TradeSessionPeriod> sessions_;
  std::map<int, std::string> texts_;
  std::map<DataCycle, Bars> derived_;
  std::map<DataCycle, BuildState> buildStates_;
  DataCycle cycle_;
  Bars daily_;
  Bars intraday_;
  Bars live_;
  bool adjusted_ = true;
  std::weak_ptr<DataSource> source_;
  std::map<DataCycle, NewsBuckets> newsBuckets_;
  NewsItems news_;
  std::map<DataCycle, TransactionBuckets> transactionBuckets_;
  TransactionItems transactions_;
  std::map<DataCycle, std::array<std::vector<double>, 7>> fundamentalSeries_;
  std::array<std::vector<double>, 7> fundamentalRows_;
  FundamentalLoader fundamentalLoader_;
};

std::shared_ptr<CommonDataProvider> make_common_data_provider(std::shared_ptr<DataSource> source,
                                                              std::string code);
