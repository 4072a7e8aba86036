// The figures of one instrument's transactions: what the open position cost
// and is worth at the latest price, what was realised by selling and by
// dividends, the commissions, the average and the break-even price. Bonus
// issues, splits and consolidations rescale the earlier lots and sales; sales
// are matched against the lots first in, first out or last in, first out by
// the user's option "CompareModeAsFIFO". The figures are computed lazily when
// read after a change. User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/portfolio/transaction_sets.h"

// The span of transaction times a computation covers; both ends count.
struct TimeRange {
  std::int64_t from = 0;
  std::int64_t to = 0;
  friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

// 1 January 1980 to 1 January 2999, both at local midnight; std::runtime_error
// when the local time conversion fails.
TimeRange make_whole_time_range();

// One group of figures, for the open position or for what was realised.
struct StatisticsGroup {
  double cost = 0;
  double value = 0;
  double buy_commission = 0;
  double sell_commission = 0;
  double average_price = 0;  // open position only
  std::int64_t shares = 0;   // open: negative when short; realised: shares matched
  double gain = 0;
  double gain_ratio = 0;  // a fraction of the cost; 0 when the cost is 0
  // An exchange rate the figures need is not known, or no price is known
  // yet: the figures that depend on it (value, the closing commission,
  // average and break-even prices, gain) are 0 and are shown as unconverted.
  bool rate_missing = false;
};

// Points in time order, each a value or "not known", and the value in force
// just before a time. Lookups are a binary search. The series stays bounded:
// a point that changes no lookup (the value in force already, or a newer
// value at the time of the last point) is not kept apart, and when the
// capacity is reached the older half is thinned to every second point.
class StatisticsSeries {
 public:
  static constexpr std::size_t kCapacity = 1024;

  explicit StatisticsSeries(double fallback, std::size_t capacity = kCapacity);

  void add(std::int64_t time, std::optional<double> value);
  void clear() { points_.clear(); }
  // The value of the last point strictly earlier than `time`; the fallback
  // when there is none; nullopt when that point holds no value.
  std::optional<double> value_at(std::int64_t time) const;
  std::size_t size() const noexcept { return points_.size(); }

 private:
  struct Point {
    std::int64_t time;
    std::optional<double> value;
  };
  void thin();

  std::deque<Point> points_;
  double fallback_;
  std::size_t capacity_;
};

class TransactionStatistics : public TransactionsListener {
 public:
  // Not attached: the owner attaches it to the set (which tells it at once)
  // and detaches it before either goes.
  explicit TransactionStatistics(Transactions* set = nullptr);

  // Keeps the set and marks the figures out of date.
  void OnTransactionsChanged(Transactions& set) override;
  // Computes when out of date or asked for another range.
  virtual void Update(const TimeRange& range);
  virtual void Compute(const TimeRange& range);
  // The commission of closing the open position of that trade value.
  virtual double EstimateCommission(double trade_value, const std::string& code);

  void SetCode(const std::string& code) { code_ = code; }
  const std::string& code() const noexcept { return code_; }

  // The latest price of the instrument, at a time.
  void AddPricePoint(std::int64_t time, double price);
  // The rate from the instrument's trading currency to its market's
  // currency; nullopt (or a rate that is not positive) records that no rate
  // is known from that time on. Without any point no conversion is made.
  void AddExchangeRatePoint(std::int64_t time, std::optional<double> rate);
  // The rate from the market's currency to the currency shown; as above.
  void AddMarketRatePoint(std::int64_t time, std::optional<double> rate);
  // Empties the price and the exchange-rate series (the market rates stay).
  void ClearPricePoints();

  // The price in force just before the range's end; computes nothing.
  double GetLatestPrice(const TimeRange& range) const;
  // Both bring the figures up to date for the range first; the reference
  // holds until the next computation.
  const StatisticsGroup& GetOpenPosition(const TimeRange& range);
  const StatisticsGroup& GetRealized(const TimeRange& range);
  // The break-even price of the position open at `time`.
  double GetBreakevenPrice(std::int64_t time);
  // The transactions the last computation used.
  std::int64_t counted() const noexcept { return counted_; }
  // How many times the transactions were classified and matched (the price
  // and rates alone only revalue the open position).
  std::size_t match_count() const noexcept { return match_count_; }

 protected:
  StatisticsGroup open_;
  StatisticsGroup realised_;
  double breakeven_ = 0;
  std::int64_t counted_ = 0;
  bool dirty_ = true;

 private:
  // What the transactions give, before the price and rates value it.
  struct Matched {
    StatisticsGroup realised;
    double open_cost = 0;
    double open_buy_commission = 0;
    double short_proceeds = 0;
    double short_sell_commission = 0;
    std::int64_t open_shares = 0;   // bought - used
    std::int64_t short_shares = 0;  // sold - matched
  };
  // The figures of a purchase or sale that the matching uses.
  struct Trade {
    std::int64_t time;
    std::int64_t shares;
    double price;
    double fee;
    double rate;
  };
  struct Adjustment {
    std::int64_t time;
    double factor;
  };
  void Match(const TimeRange& range, bool fifo);
  void Value(const TimeRange& range);

  StatisticsSeries prices_{0.0};
  StatisticsSeries exchange_rates_{1.0};
  StatisticsSeries market_rates_{1.0};
  TimeRange last_range_;
  Transactions* set_;
  std::string code_;

  // The matching is kept apart from the valuation: a quote changes only the
  // valuation, so it costs a fixed amount however long the set is.
  Matched matched_;
  bool matched_valid_ = false;
  TimeRange matched_range_;
  bool matched_fifo_ = true;
  std::size_t match_count_ = 0;
  // Kept between computations so that matching again allocates nothing.
  std::vector<Trade> lots_;
  std::vector<Trade> sales_;
  std::vector<Adjustment> adjustments_;
};

class CBrokerBase;

// The broker whose fees an instrument's trades pay when no broker is set on
// the statistics (the default broker of the code's market); null for none.
// The broker manager installs it; returns the finder it replaces.
using BrokerFinder = std::function<std::shared_ptr<CBrokerBase>(const std::string& code)>;
BrokerFinder set_broker_finder(BrokerFinder finder);

// Statistics that estimate the commission of closing the open position with
// a broker's fee schedule, when the user's option "CommissionInUnrealizePL"
// is on.
class CustomTransactionStatistics : public TransactionStatistics {
 public:
  using TransactionStatistics::TransactionStatistics;

  // The broker set here, else the finder's for the code; 0 without one.
  double EstimateCommission(double trade_value, const std::string& code) override;
  // Takes effect at the next computation (it does not mark the figures out
  // of date).
  void SetBroker(std::shared_ptr<CBrokerBase> broker) { broker_ = std::move(broker); }
  const std::shared_ptr<CBrokerBase>& broker() const noexcept { return broker_; }

 private:
  std::shared_ptr<CBrokerBase> broker_;
};

// Statistics whose figures are the sums of child statistics (a folder's
// totals). Every read recomputes, bringing each child up to date.
class TransactionStatisticsContainer : public TransactionStatistics {
 public:
  TransactionStatisticsContainer() : TransactionStatistics(nullptr) {}

  void Update(const TimeRange& range) override;
  void Compute(const TimeRange& range) override;
  double EstimateCommission(double, const std::string&) override { return 0; }

  // Appended at the end; a child already there moves to the end, so that it
  // is never counted twice. A child that is destroyed leaves the list.
  void AddStatistics(TransactionStatistics* child);
  // The first entry of the child; nothing when absent.
  void RemoveStatistics(TransactionStatistics* child);
  std::size_t child_count() const noexcept { return children_.size(); }

 private:
  LinkObjectContainer<TransactionStatistics> children_;
};
