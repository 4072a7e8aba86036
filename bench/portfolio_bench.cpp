// A portfolio of 100 counters with 10,000 transactions receiving quotes.
//
// quote: one quote reaches one counter's statistics and the counter's open
//   position is read at once (the worst case: a recompute per quote). The
//   argument is the number of quotes the portfolio has already seen; the
//   cost per quote stays flat however many came before. The yardstick is a
//   plain loop that values the counter's position from its transactions
//   once (one pass, sums only): ratio = statistics / plain loop.
// second: a second of the live portfolio, 1,000 quotes spread over the
//   counters and one read of the folder totals (each counter brought up to
//   date), against the plain loop valuing every counter once.
// rematch: every counter's transactions changed, all matched again, against
//   the same plain loop over all 10,000 transactions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/portfolio/broker_base.h"
#include "qv_orbisk/portfolio/transaction_statistics.h"
#include "qv_orbisk/session/user_options.h"

namespace {

constexpr int kCounters = 100;
constexpr int kPerCounter = 100;
constexpr std::int64_t kStart = 1704153600;  // 2 January 2024

using Clock = std::chrono::steady_clock;

struct Counter {
  SimpleTransactions set;
  CustomTransactionStatistics stats;
};

class Portfolio {
 public:
  Portfolio() : broker_(std::make_shared<OverseasBrokerBase>("Bench")) {
    OptionManagerImpl::instance().SetCompareModeAsFIFO(1);
    OptionManagerImpl::instance().SetCommissionInUnrealizePL(1);
    for (int c = 0; c < kCounters; ++c) {
      auto counter = std::make_unique<Counter>();
      for (int i = 0; i < kPerCounter; ++i) counter->set.Insert(transaction(c, i));
      counter->stats.SetBroker(broker_);
      counter->set.attach(&counter->stats);
      totals_.AddStatistics(&counter->stats);
      counters_.push_back(std::move(counter));
    }
    range_ = make_whole_time_range();
    for (auto& counter : counters_) counter->stats.GetOpenPosition(range_);
  }
  ~Portfolio() {
    for (auto& counter : counters_) counter->set.detach(&counter->stats);
  }

  // Buys and sells of varying size and price, a split every 50 trades.
  static Transaction transaction(int counter, int i) {
    Transaction t("C" + std::to_string(counter) + ".SI",
                  i % 3 == 2 ? TransactionKind::kSell : TransactionKind::kBuy, 1,
                  kStart + i * 3600);
    t.id = counter * kPerCounter + i + 1;
    t.shares = 100 + (i * 37) % 900;
    t.price = 1.0 + ((counter + i) % 50) / 10.0;
    t.fee = 5 + i % 7;
    if (i % 50 == 49) {
      t.activity_type = TransactionKind::kShareSplit;
      t.shares = 0;
      t.price = 0;
      t.remark = "1-into-2";
    }
    return t;
  }

  // One quote: a new price point a second after the last one.
  void quote(int counter) {
    ++now_;
    price_ = price_ > 9 ? 1.0 : price_ + 0.01;
    counters_[counter]->stats.AddPricePoint(now_, price_);
  }

  const StatisticsGroup& open_of(int counter) {
    return counters_[counter]->stats.GetOpenPosition(range_);
  }
  const StatisticsGroup& totals() { return totals_.GetOpenPosition(range_); }

  void changed(int counter) { counters_[counter]->set.NotifyListeners(); }

  // The yardstick: the counter's open position valued in one pass over its
  // transactions, with sums only (no classification, no matching order).
  double plain_value(int counter) const {
    std::int64_t held = 0;
    double cost = 0;
    for (const Transaction& t : counters_[counter]->set.items()) {
      if (t.activity_type == TransactionKind::kBuy) {
        held += t.shares;
        cost += t.price * static_cast<double>(t.shares) + t.fee;
      } else if (t.activity_type == TransactionKind::kSell) {
        held -= t.shares;
      }
    }
    return static_cast<double>(held) * price_ - cost;
  }

 private:
  std::vector<std::unique_ptr<Counter>> counters_;
  TransactionStatisticsContainer totals_;
  std::shared_ptr<CBrokerBase> broker_;
  TimeRange range_;
  std::int64_t now_ = kStart + 400 * 24 * 3600;
  double price_ = 1.0;
};

// Times `ours` and the plain loop `plain` in turn on every iteration and
// reports both per iteration with their ratio.
template <class Ours, class Plain>
void measure(benchmark::State& state, const char* per, Ours&& ours, Plain&& plain) {
  Clock::duration ours_time{}, plain_time{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ours();
    const auto t1 = Clock::now();
    plain();
    const auto t2 = Clock::now();
    ours_time += t1 - t0;
    plain_time += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters[std::string(per) + "_ns"] =
      std::chrono::duration<double, std::nano>(ours_time).count() / n;
  state.counters["plain_loop_ns"] =
      std::chrono::duration<double, std::nano>(plain_time).count() / n;
  state.counters["ratio"] = std::chrono::duration<double>(ours_time).count() /
                            std::chrono::duration<double>(plain_time).count();
}

void BM_Quote(benchmark::State& state) {
  Portfolio portfolio;
  for (std::int64_t q = 0; q < state.range(0); ++q) {
    portfolio.quote(static_cast<int>(q % kCounters));
    if (q % 997 == 0) portfolio.totals();  // the portfolio was read now and then
  }
  int counter = 0;
  measure(
      state, "quote",
      [&] {
        counter = (counter + 1) % kCounters;
        portfolio.quote(counter);
        benchmark::DoNotOptimize(portfolio.open_of(counter).value);
      },
      [&] { benchmark::DoNotOptimize(portfolio.plain_value(counter)); });
}
BENCHMARK(BM_Quote)->ArgName("quotes_seen")->Arg(0)->Arg(100000)->Arg(1000000);

void all_plain(Portfolio& portfolio) {
  for (int c = 0; c < kCounters; ++c) benchmark::DoNotOptimize(portfolio.plain_value(c));
}

void BM_Second(benchmark::State& state) {
  Portfolio portfolio;
  for (std::int64_t q = 0; q < state.range(0); ++q) portfolio.quote(static_cast<int>(q % kCounters));
  measure(
      state, "second",
      [&] {
        for (int q = 0; q < 1000; ++q) portfolio.quote((q * 7) % kCounters);
        benchmark::DoNotOptimize(portfolio.totals().value);
      },
      [&] { all_plain(portfolio); });
}
BENCHMARK(BM_Second)->ArgName("quotes_seen")->Arg(0)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_Rematch(benchmark::State& state) {
  Portfolio portfolio;
  measure(
      state, "rematch",
      [&] {
        for (int c = 0; c < kCounters; ++c) portfolio.changed(c);
        benchmark::DoNotOptimize(portfolio.totals().value);
      },
      [&] { all_plain(portfolio); });
}
BENCHMARK(BM_Rematch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
