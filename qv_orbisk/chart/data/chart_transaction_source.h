#pragma once
// The user's own transactions of a chart's instrument, followed in the data
// cache and handed to the chart's provider sorted by time and grouped by
// activity type. User-interface thread only.

#include <deque>
#include <functional>
#include <memory>

#include "qv_orbisk/datacache/account_monitors.h"
#include "qv_orbisk/formula/data_provider.h"

class CommonDataProvider;

class ChartTransactionDataSource : public TransactionMonitor {
 public:
  // Where the monitor subscribes; empty members take the data mediator.
  struct Hooks {
    std::function<bool(const data_module::TransactionSubscription&, TransactionMonitor&)> subscribe;
    std::function<void(TransactionMonitor&)> unsubscribe;
  };

  ChartTransactionDataSource();
  explicit ChartTransactionDataSource(Hooks hooks);
  ~ChartTransactionDataSource() override;

  // Keeps the provider (a common provider; any other is not kept) and, when
  // it has a code, follows that code's transactions.
  void Subscribe(const std::shared_ptr<DataProvider>& provider);
  void Unsubscribe();
  void on_records(const_iterator first, const_iterator last, int kind) override;

 private:
  Hooks hooks_;
  bool subscribed_ = false;
  std::deque<data_module::Transaction> transactions_;
  std::shared_ptr<CommonDataProvider> provider_;
};

std::shared_ptr<ChartTransactionDataSource> make_chart_transaction_data_source();
