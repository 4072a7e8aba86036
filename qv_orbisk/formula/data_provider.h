#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/common/data_cycle.h"
#include "qv_orbisk/common/link_object_container.h"

class DataSource;
struct ChartNewsItem;
namespace data_module {
struct Transaction;
}

// Told by a provider after its data changed (new history or live bars, new
// news or transaction items, the adjusted flag switched); listeners re-read
// what they need. One list node: a listener follows one provider at a time.
class DataProviderListener : public LinkableObject<0> {
 public:
  virtual ~DataProviderListener() = default;
  virtual void OnDataChanged() = 0;
};

// The one source of bar series: one instrument's bars as parallel series of
// doubles, one per field id, for the current data cycle or any other, with the
// instrument's texts, its news and transaction items sorted into the bars and
// its fundamental series. Charts draw from it, the formula runtime reads it.
// Bar times are OLE dates in the market's wall-clock time, stamped with the
// start of their period. Everything runs on the user-interface thread.
//
// The operations past the runtime's first five have working defaults (an
// empty provider of one cycle), so that fixed providers need only the series.
class DataProvider : public SubjectSourceImpl<DataProviderListener> {
 public:
  // Field ids of the bar series.
  enum Field : int {
    kVolume = 0,
    kOpen = 1,
    kHigh = 2,
    kLow = 3,
    kClose = 4,
    kAdjustedClose = 5,  // kept with the raw bars only
    kBarTime = 6,
    kOpenInterest = 7,
    kShortSellVolume = 15,
  };
  // Keys of the instrument texts.
  enum TextKey : int { kCode = 8, kName = 9 };
  // Fundamental series ids.
  enum FundamentalId : int {
    kEarnings = 0,
    kNetAssetValue = 1,
    kNetTangibleAssets = 2,
    kCashFlow = 3,
    kDividend = 4,
    kSharesOutstanding = 5,
  };
  // Index of the fundamental time axis among the fundamental series.
  static constexpr int kFundamentalTime = 6;

  // Items travel shared and untouched; a provider reads only their times.
  using NewsItemPtr = std::shared_ptr<const ChartNewsItem>;
  using TransactionPtr = std::shared_ptr<const data_module::Transaction>;
  // Items by news type / activity type, each list in time order.
  using NewsItems = std::map<std::string, std::vector<NewsItemPtr>>;
  using TransactionItems = std::map<int, std::vector<TransactionPtr>>;
  // Per key, a list parallel to the bars (entry i: the items of bar i); it may
  // be shorter than the bars, a missing trailing entry meaning no items.
  using NewsBuckets = std::map<std::string, std::vector<std::vector<NewsItemPtr>>>;
  using TransactionBuckets = std::map<int, std::vector<std::vector<TransactionPtr>>>;

  DataProvider() = default;
  // A copy is a new provider: it has no listeners.
  DataProvider(const DataProvider&) : SubjectSourceImpl<DataProviderListener>() {}
  DataProvider& operator=(const DataProvider&) { return *this; }
  ~DataProvider() override = default;

  // One value per bar of the current data cycle, oldest first; empty for a
  // field the provider does not hold.
  virtual std::vector<double> GetSeries(int fieldId) = 0;
  // The series held by the provider, read in place, or nullptr when the
  // provider does not keep it as a vector (then GetSeries is asked). Valid
  // until the provider's data change.
  virtual const std::vector<double>* FindSeries(int /*fieldId*/) { return nullptr; }
  // The number of bars of the current data cycle.
  virtual std::size_t BarCount() {
    if (const std::vector<double>* times = FindSeries(kBarTime)) {
      return times->size();
    }
    return GetSeries(kBarTime).size();
  }
  // The instrument text of a key; empty when absent.
  virtual std::string GetText(int key) = 0;
  // A fundamental series aligned to the current data cycle; empty when no
  // fundamental data are loaded.
  virtual std::vector<double> GetFundamentalSeries(int /*index*/) { return {}; }
  // Appends one point to the stored fundamental data so that they reach the
  // last bar; does nothing when none are stored.
  virtual void ExtendFundamentalData() {}

  // The series of a field for another cycle; the current cycle stays.
  virtual std::vector<double> GetSeriesForCycle(const DataCycle& cycle, int fieldId) {
    return cycle == GetDataCycle() ? GetSeries(fieldId) : std::vector<double>{};
  }
  // The same read in place, or nullptr (then GetSeriesForCycle is asked);
  // valid until the provider's data change.
  virtual const std::vector<double>* FindSeriesForCycle(const DataCycle& cycle, int fieldId) {
    return cycle == GetDataCycle() ? FindSeries(fieldId) : nullptr;
  }
  virtual NewsBuckets GetNews() { return {}; }
  // Replaces the news items and notifies.
  virtual void SetNews(NewsItems /*items*/) {}
  virtual TransactionBuckets GetTransactions() { return {}; }
  // Replaces the transaction items and notifies.
  virtual void SetTransactions(TransactionItems /*items*/) {}
  // Makes a cycle current without notifying: the caller recalculates itself.
  virtual void SetDataCycle(const DataCycle& /*cycle*/) {}
  virtual DataCycle GetDataCycle() { return DataCycle{}; }
  // Chooses adjusted prices; a change notifies.
  virtual void SetAdjusted(bool /*on*/) {}
  virtual bool IsAdjusted() { return true; }
  // The data source that made the provider; empty for providers made alone.
  virtual std::shared_ptr<DataSource> GetDataSource() { return nullptr; }
  // Takes the instrument's fundamental rows from the fundamental data
  // service; does not notify.
  virtual void LoadFundamentalData() {}
  virtual bool IsFundamentalDataEmpty() { return true; }

 protected:
  // Calls every listener, oldest attachment first.
  void NotifyDataChanged() {
    for_each([](DataProviderListener* l) { l->OnDataChanged(); });
  }
};
