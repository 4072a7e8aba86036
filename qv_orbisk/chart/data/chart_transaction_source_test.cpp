/*
 * Drives the transaction source without a data cache: recording hooks replace the mediator, and
 * batches are passed straight to on_records. Results are read back through a real provider, which
 * needs a bar before it can return any transactions.
 */
#include "qv_orbisk/chart/data/chart_transaction_source.h"

#include <gtest/gtest.h>

#include "qv_orbisk/chart/data/common_data_provider.h"
#include "qv_orbisk/common/ole_date.h"

namespace {

// The hooks capture this object, so it has to outlive the source; each test declares it first for
// that reason.
struct Recorder {
  std::vector<std::string> filters;
  int unsubscribed = 0;
  ChartTransactionDataSource::Hooks Hooks() {
    ChartTransactionDataSource::Hooks h;
    h.subscribe = [this](const data_module::TransactionSubscription& key, TransactionMonitor&) {
      filters.push_back(key.filter ? "filter" : "");
      return true;
    };
    h.unsubscribe = [this](TransactionMonitor&) { ++unsubscribed; };
    return h;
  }
};

data_module::Transaction deal(int type, std::int64_t time) {
  return data_module::Transaction("D05.SI", type, 0, time);
}

std::vector<std::int64_t> times_of(const std::vector<DataProvider::TransactionPtr>& items) {
  std::vector<std::int64_t> out;
  for (const auto& t : items) out.push_back(t->time);
  return out;
}

TEST(ChartTransactionSourceTest, HandsTheProviderTimeOrderedGroups) {
  Recorder recorder;
  ChartTransactionDataSource source(recorder.Hooks());
  auto p = make_common_data_provider(nullptr, "D05.SI");
  source.Subscribe(p);
  EXPECT_EQ(recorder.filters, (std::vector<std::string>{"filter"}));
  // One bar far ahead of every transaction collects them all.
  BarRecord bar;
  bar.time = ole_date::from_time_t_utc(2000000000);
  bar.open = bar.high = bar.low = bar.close = bar.volume = 1;
  bar.short_sell_volume = 0;
  p->AddBaseBars({DAY, 1}, {bar});
  // Flattens the buckets of each type in order, so the checks see the order in which the source
  // delivered the items.
  auto groups = [&] {
    std::map<int, std::vector<std::int64_t>> out;
    for (const auto& [type, buckets] : p->GetTransactions()) {
      for (const auto& bucket : buckets) {
        for (auto t : times_of(bucket)) out[type].push_back(t);
      }
    }
    return out;
  };

  // Out of order on purpose: times 300, 50, 100 sort to 50, 100, 300, which gives type 0 {100,
  // 300} and type 1 {50}.
  std::deque<data_module::Transaction> batch = {deal(0, 300), deal(1, 50), deal(0, 100)};
  source.on_records(batch.begin(), batch.end(), 0);
  EXPECT_EQ(groups(), (std::map<int, std::vector<std::int64_t>>{{0, {100, 300}}, {1, {50}}}));
  source.on_records(batch.begin(), batch.begin(), 0);  // an empty batch hands the same again
  EXPECT_EQ(groups()[0].size(), 2u);
  // Had kind 1 been appended, the deal at 300 would appear twice and type 0 would hold three.
  source.on_records(batch.begin(), batch.begin() + 1, 1);  // an update alone changes nothing
  EXPECT_EQ(groups()[0].size(), 2u);
  std::deque<data_module::Transaction> complete = {deal(5, 70)};
  source.on_records(complete.begin(), complete.end(), 3);  // a complete set replaces
  // Types 0 and 1 must be gone altogether, since kind 3 clears the list before inserting.
  EXPECT_EQ(groups(), (std::map<int, std::vector<std::int64_t>>{{5, {70}}}));
  source.Unsubscribe();
  EXPECT_EQ(recorder.unsubscribed, 1);
}

TEST(ChartTransactionSourceTest, AProviderWithoutCodeSubscribesNothing) {
  Recorder recorder;
  ChartTransactionDataSource source(recorder.Hooks());
  source.Subscribe(make_common_data_provider(nullptr, ""));
  EXPECT_TRUE(recorder.filters.empty());
  source.Unsubscribe();
  // Without a successful subscription the unsubscribe hook is not called.
  EXPECT_EQ(recorder.unsubscribed, 0);
}

}  // namespace
