#pragma once

#include <memory>

#include "qv_orbisk/formula/data_provider.h"

// A second instrument's provider (the secondary) seen on the time axis of the
// chart's own provider (the main): GetSeries answers one value per main bar,
// NaN where the secondary has no bar at that time. Scripts that read another
// instrument run against it. It repaints its listeners when the secondary's
// data change, and gives the secondary back to its data source when it dies.
class SyncDataProvider : public DataProvider, public DataProviderListener {
 public:
  SyncDataProvider(std::shared_ptr<DataProvider> secondary, std::shared_ptr<DataProvider> main);
  ~SyncDataProvider() override;

  std::vector<double> GetSeries(int fieldId) override;
  std::string GetText(int key) override { return secondary_->GetText(key); }
  std::vector<double> GetFundamentalSeries(int index) override {
    return secondary_->GetFundamentalSeries(index);
  }
  void ExtendFundamentalData() override {}
  std::vector<double> GetSeriesForCycle(const DataCycle& cycle, int fieldId) override {
    return secondary_->GetSeriesForCycle(cycle, fieldId);
  }
  NewsBuckets GetNews() override { return secondary_->GetNews(); }
  void SetNews(NewsItems items) override { secondary_->SetNews(std::move(items)); }
  TransactionBuckets GetTransactions() override { return secondary_->GetTransactions(); }
  void SetTransactions(TransactionItems items) override {
    secondary_->SetTransactions(std::move(items));
  }
  void SetDataCycle(const DataCycle& cycle) override { secondary_->SetDataCycle(cycle); }
  DataCycle GetDataCycle() override { return secondary_->GetDataCycle(); }
  void SetAdjusted(bool on) override { secondary_->SetAdjusted(on); }
  bool IsAdjusted() override { return secondary_->IsAdjusted(); }
  std::shared_ptr<DataSource> GetDataSource() override { return secondary_->GetDataSource(); }
  void LoadFundamentalData() override {}
  bool IsFundamentalDataEmpty() override { return false; }

  void OnDataChanged() override { NotifyDataChanged(); }

 private:
  std::shared_ptr<DataProvider> secondary_;
  std::shared_ptr<DataProvider> main_;
};

// Made attached to the secondary. Both providers must be given.
std::shared_ptr<SyncDataProvider> make_sync_data_provider(std::shared_ptr<DataProvider> secondary,
                                                          std::shared_ptr<DataProvider> main);
