/*
 * Works out what the transactions of a time range realised and what the position still open is
 * worth. Match pairs sales with purchases, and its result is reused for the same transactions,
 * range and pairing mode; Value then puts the latest price and rates on it, so a new price costs
 * only this second stage. New points and a changed set just mark the figures stale, and the
 * getters recompute through Update when they are read. The container asks its children for their
 * figures and sums them.
 */
#include "qv_orbisk/portfolio/transaction_statistics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/portfolio/broker_base.h"
#include "qv_orbisk/session/user_options.h"

namespace {

// Midnight of 1 January of a year, in the form of market times (the UTC
// calendar), whatever the machine's zone.
std::int64_t year_start(int year) {
  namespace c = std::chrono;
  const c::sys_days day = c::year(year) / c::January / 1;
  return day.time_since_epoch() / c::seconds(1);
}

// A known, usable rate: positive and finite.
std::optional<double> usable_rate(std::optional<double> rate) {
  // Value divides by the rates, so a zero, negative or non-finite one becomes unknown here instead
  // of yielding infinite prices there.
  if (!rate || !std::isfinite(*rate) || *rate <= 0 || is_zero(*rate)) return std::nullopt;
  return rate;
}

double ratio_of(double gain, double cost) { return cost == 0 ? 0 : gain / cost; }

// The factor of a bonus issue ("B-for-H": B bonus shares for H held), a split
// or a consolidation ("O-into-N"); 1 when the detail does not give one. A
// factor that is not positive would turn prices infinite: it counts as 1.
double adjustment_factor(const Transaction& a) {
  double factor = 1.0;
  if (a.activity_type == TransactionKind::kBonusIssue) {
    double held = 0;
    double bonus = 0;
    a.get_amounts(held, bonus);
    // 2 bonus shares for 10 held give (2 + 10) / 10 = 1.2.
    if (held > 0) factor = (bonus + held) / held;
  } else {
    int old_count = 0;
    int new_count = 0;
    a.get_ratio(old_count, new_count);
    // The cast keeps the fraction: 10 old shares into 1 new give 0.1, where integer division would
    // give 0.
    if (old_count >= 1) factor = static_cast<double>(new_count) / old_count;
  }
  return std::isfinite(factor) && factor > 0 && !is_zero(factor) ? factor : 1.0;
}

// Rescales the trades strictly earlier than `time` (the list is in time order).
template <class Trade>
void rescale_before(std::vector<Trade>& trades, std::int64_t time, double factor) {
  for (Trade& t : trades) {
    // Stopping here relies on the time order. Trades at the very time of the adjustment keep their
    // figures.
    if (t.time >= time) break;
    // Shares and price move in opposite directions: 100 at 6 with factor 2 become 200 at 3. The
    // cast drops fractions, so 105 shares at factor 0.1 become 10.
    t.shares = static_cast<std::int64_t>(static_cast<double>(t.shares) * factor);
    t.price /= factor;
  }
}

}  // namespace

TimeRange make_whole_time_range() { return {year_start(1980), year_start(2999)}; }

// ---- StatisticsSeries ---------------------------------------------------------------

StatisticsSeries::StatisticsSeries(double fallback, std::size_t capacity)
    : fallback_(fallback), capacity_(std::max<std::size_t>(capacity, 4)) {}

void StatisticsSeries::add(std::int64_t time, std::optional<double> value) {
  // After every point of the same time, as a stable sort would put it.
  auto at = std::upper_bound(points_.begin(), points_.end(), time,
                             [](std::int64_t t, const Point& p) { return t < p.time; });
  if (at != points_.begin()) {
    Point& before = *(at - 1);
    // The value in force already: no lookup would change.
    if (before.value == value) return;
    // A newer value at the same time: lookups at later times see only the
    // newest of the points of one time, lookups at that time none of them.
    if (before.time == time) {
      before.value = value;
      return;
    }
  }
  points_.insert(at, Point{time, value});
  if (points_.size() > capacity_) thin();
}

// With 9 points the half is 4, so indexes 1 and 3 go and 7 points stay. As the capacity is at
// least 4, at least 5 points come here, and each call removes something.
void StatisticsSeries::thin() {
  // Every second point of the older half goes; the first point stays, so the
  // series still covers the same span, at a coarser step in its older part.
  const std::size_t half = points_.size() / 2;
  std::deque<Point> kept;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    if (i < half && i % 2 == 1) continue;
    kept.push_back(points_[i]);
  }
  points_.swap(kept);
}

std::optional<double> StatisticsSeries::value_at(std::int64_t time) const {
  // Takes the last point strictly earlier than `time`: with points at 10 and 20, time 20 gives the
  // value of 10, and time 10 gives the fallback.
  const auto at = std::lower_bound(points_.begin(), points_.end(), time,
                                   [](const Point& p, std::int64_t t) { return p.time < t; });
  if (at == points_.begin()) return fallback_;
  return (at - 1)->value;
}

// ---- TransactionStatistics --------------------------------------------------------------

TransactionStatistics::TransactionStatistics(Transactions* set)
    : last_range_(make_whole_time_range()), set_(set) {}

// Also runs on attaching, which is how the set becomes known. The work waits for the next read, so
// several changes in a row cost one computation.
void TransactionStatistics::OnTransactionsChanged(Transactions& set) {
  set_ = &set;
  dirty_ = true;
  matched_valid_ = false;
}

void TransactionStatistics::Update(const TimeRange& range) {
  if (dirty_ || !(range == last_range_)) Compute(range);
  dirty_ = false;
  last_range_ = range;
}

double TransactionStatistics::EstimateCommission(double, const std::string&) { return 0; }

void TransactionStatistics::AddPricePoint(std::int64_t time, double price) {
  prices_.add(time, price);
  dirty_ = true;
}

void TransactionStatistics::AddExchangeRatePoint(std::int64_t time, std::optional<double> rate) {
  // An unusable rate is recorded as unknown rather than skipped, so later lookups do not go on
  // using the older rate.
  exchange_rates_.add(time, usable_rate(rate));
  dirty_ = true;
}

void TransactionStatistics::AddMarketRatePoint(std::int64_t time, std::optional<double> rate) {
  market_rates_.add(time, usable_rate(rate));
  dirty_ = true;
}

// The market rates stay; only prices and exchange rates are dropped.
void TransactionStatistics::ClearPricePoints() {
  prices_.clear();
  exchange_rates_.clear();
  dirty_ = true;
}

double TransactionStatistics::GetLatestPrice(const TimeRange& range) const {
  return prices_.value_at(range.to).value_or(0.0);
}

const StatisticsGroup& TransactionStatistics::GetOpenPosition(const TimeRange& range) {
  Update(range);
  return open_;
}

const StatisticsGroup& TransactionStatistics::GetRealized(const TimeRange& range) {
  Update(range);
  return realised_;
}

// Counts from the start of the whole range. As it goes through Update, it also replaces the open
// and realised figures that earlier getters returned by reference.
double TransactionStatistics::GetBreakevenPrice(std::int64_t time) {
  Update({make_whole_time_range().from, time});
  return breakeven_;
}

void TransactionStatistics::Compute(const TimeRange& range) {
  const bool fifo = OptionManagerImpl::instance().IsCompareModeAsFIFO();
  if (!matched_valid_ || !(matched_range_ == range) || matched_fifo_ != fifo) {
    Match(range, fifo);
  }
  Value(range);
}

void TransactionStatistics::Match(const TimeRange& range, bool fifo) {
  matched_ = Matched{};
  // Marked valid before the check for a missing set, so without one the zeroed result stands as
  // the answer.
  matched_valid_ = true;
  matched_range_ = range;
  matched_fifo_ = fifo;
  ++match_count_;
  if (!set_) return;

  // Classify the transactions of the range that count, in time order.
  std::vector<Trade>& lots = lots_;
  std::vector<Trade>& sales = sales_;
  std::vector<Adjustment>& adjustments = adjustments_;
  lots.clear();
  sales.clear();
  adjustments.clear();
  double dividends = 0;
  std::int64_t counted = 0;
  for (const Transaction& t : set_->items()) {
    // Both ends of the range count. A disabled transaction is passed over, while one later than
    // `range.to` ends the loop, which the set's time order allows.
    if (t.time < range.from || t.enabled != 1) continue;
    if (t.time > range.to) break;
    switch (t.activity_type) {
      case TransactionKind::kBuy:
      case TransactionKind::kAddShare:
        lots.push_back({t.time, t.shares, t.price, t.fee, t.exchange_rate});
        break;
      case TransactionKind::kSell:
        sales.push_back({t.time, t.shares, t.price, t.fee, t.exchange_rate});
        break;
      case TransactionKind::kDividend: {
        // Text that is no finite number adds nothing.
        const double amount = cstring_to_double(t.remark);
        if (std::isfinite(amount)) dividends += amount;
        break;
      }
      case TransactionKind::kBonusIssue:
      case TransactionKind::kShareSplit:
      case TransactionKind::kShareConsolidation:
        adjustments.push_back({t.time, adjustment_factor(t)});
        break;
      default:
        // Goes on to the next transaction without counting this one, so deposits and withdrawals
        // are not in `counted_`.
        continue;
    }
    ++counted;
  }
  counted_ = counted;

  // Corporate actions rescale what came before them; they compound.
  for (const Adjustment& a : adjustments) {
    // A purchase of 100 at 8 before two splits of factor 2 ends as 400 at 2; one between them is
    // doubled once. The totals below must be summed after this.
    rescale_before(sales, a.time, a.factor);
    rescale_before(lots, a.time, a.factor);
  }

  std::int64_t sold = 0;
  for (const Trade& s : sales) sold += s.shares;
  std::int64_t bought = 0;
  for (const Trade& l : lots) bought += l.shares;

  StatisticsGroup& realised = matched_.realised;
  double realised_cost = 0;
  std::int64_t used = 0;
  const auto match_lot = [&](const Trade& lot) {
    const std::int64_t m = std::min(lot.shares, sold - used);
    const double f = fee_part(lot.fee, m, lot.shares);
    used += m;
    realised_cost += lot.price * static_cast<double>(m) * lot.rate + f;
    realised.buy_commission += f;
    const std::int64_t open = lot.shares - m;
    // What is left of the fee goes with the open shares, so the two parts add up to the lot's
    // whole fee.
    matched_.open_cost += lot.price * static_cast<double>(open) * lot.rate + (lot.fee - f);
    matched_.open_buy_commission += lot.fee - f;
  };
  // Take lots of 100 at 10 and then 100 at 12, with 150 sold, no fees and rate 1. Oldest first
  // costs 1600 and leaves 50 open at 12; newest first costs 1700 and leaves 50 open at 10.
  if (fifo) {
    std::for_each(lots.begin(), lots.end(), match_lot);
  } else {
    std::for_each(lots.rbegin(), lots.rend(), match_lot);
  }

  double proceeds = 0;
  std::int64_t matched = 0;
  for (const Trade& sale : sales) {
    // `used` is the smaller of bought and sold. With 100 bought and sales of 60 and 70, the first
    // matches 60, the second 40, and 30 are left short.
    const std::int64_t m = std::min(sale.shares, used - matched);
    const double f = fee_part(sale.fee, m, sale.shares);
    matched += m;
    proceeds += sale.price * static_cast<double>(m) * sale.rate - f;
    realised.sell_commission += f;
    const std::int64_t unmatched = sale.shares - m;
    matched_.short_proceeds +=
        sale.price * static_cast<double>(unmatched) * sale.rate - (sale.fee - f);
    matched_.short_sell_commission += sale.fee - f;
  }

  realised.cost = realised_cost;
  realised.value = proceeds + dividends;
  realised.shares = used;
  realised.gain = realised.value - realised.cost;
  realised.gain_ratio = ratio_of(realised.gain, realised.cost);
  // At most one of these two is above zero, since pairing stops when either side runs out. Value
  // tests them in turn.
  matched_.open_shares = bought - used;
  matched_.short_shares = sold - matched;
}

void TransactionStatistics::Value(const TimeRange& range) {
  realised_ = matched_.realised;
  open_ = StatisticsGroup{};
  breakeven_ = 0;

  const double price = GetLatestPrice(range);
  const std::optional<double> f1 = exchange_rates_.value_at(range.to);
  const std::optional<double> f2 = market_rates_.value_at(range.to);
  // Without any price yet the open position has no value: shown unknown,
  // never as a loss of its whole cost.
  const bool rates_known = f1 && f2 && prices_.size() > 0;
  const Matched& m = matched_;

  if (m.open_shares > 0) {
    const double x = static_cast<double>(m.open_shares);
    open_.shares = m.open_shares;
    open_.cost = m.open_cost;
    open_.buy_commission = m.open_buy_commission;
    if (rates_known) {
      // With 100 open at a cost of 1005 including a fee of 5, price 12, both rates 1 and a
      // commission of 6, the value is 1194, the gain 189, the breakeven 10.11 and the average
      // price 10.
      const double v = x * price * *f1;
      const double e = EstimateCommission(v, code_);
      open_.value = *f2 * v - *f2 * e;
      open_.sell_commission = *f2 * e;
      breakeven_ = (*f2 * e + m.open_cost) / (x * *f1 * *f2);
      open_.average_price = (m.open_cost - m.open_buy_commission) / (x * *f1 * *f2);
    }
  } else if (m.short_shares > 0) {
    // For a short position the value is what the sales brought in and the cost is what buying back
    // would take. With 50 sold for 495 after a fee of 5, price 8, both rates 1 and a commission of
    // 4, the cost is 404, the gain 91 and the breakeven 9.82.
    const double x = static_cast<double>(m.short_shares);
    open_.shares = -m.short_shares;
    open_.value = m.short_proceeds;
    open_.sell_commission = m.short_sell_commission;
    if (rates_known) {
      const double v = x * price * *f1;
      const double e = EstimateCommission(v, code_);
      open_.cost = *f2 * v + *f2 * e;
      open_.buy_commission = *f2 * e;
      open_.average_price = (m.short_sell_commission + m.short_proceeds) / (x * *f1 * *f2);
      breakeven_ = (m.short_proceeds - *f2 * e) / (x * *f1 * *f2);
    }
  } else {
    // Returns ahead of the check below, so a closed position is not marked as lacking a rate and
    // does not blank a container's total.
    return;  // nothing open
  }
  if (!rates_known) {
    open_.rate_missing = true;
    return;  // the gain needs the converted value
  }
  open_.gain = open_.value - open_.cost;
  open_.gain_ratio = ratio_of(open_.gain, open_.cost);
}

// ---- CustomTransactionStatistics ---------------------------------------------------------

namespace {
BrokerFinder& broker_finder() {
  static BrokerFinder finder;
  return finder;
}
}  // namespace

BrokerFinder set_broker_finder(BrokerFinder finder) {
  BrokerFinder previous = std::move(broker_finder());
  broker_finder() = std::move(finder);
  return previous;
}

double CustomTransactionStatistics::EstimateCommission(double trade_value, const std::string& code) {
  // The negated test also turns away a NaN, which `trade_value <= 0` would let through.
  if (!(trade_value > 0)) return 0;
  if (!OptionManagerImpl::instance().IsCommissionInUnrealizePL()) return 0;
  std::shared_ptr<CBrokerBase> broker = broker_;
  // The broker set on the statistics wins; the finder is asked only without one. No broker at all
  // means no commission.
  if (!broker && broker_finder()) broker = broker_finder()(code);
  return broker ? broker->CalculateFee(trade_value) : 0;
}

// ---- TransactionStatisticsContainer ------------------------------------------------------

void TransactionStatisticsContainer::Update(const TimeRange& range) {
  Compute(range);
  dirty_ = false;
}

void TransactionStatisticsContainer::Compute(const TimeRange& range) {
  open_ = StatisticsGroup{};
  realised_ = StatisticsGroup{};
  breakeven_ = 0;
  const auto add = [](StatisticsGroup& sum, const StatisticsGroup& part) {
    sum.cost += part.cost;
    sum.value += part.value;
    sum.buy_commission += part.buy_commission;
    sum.sell_commission += part.sell_commission;
    sum.shares += part.shares;
    sum.gain += part.gain;
    sum.rate_missing = sum.rate_missing || part.rate_missing;
  };
  children_.for_each([&](TransactionStatistics* child) {
    // This call brings the child up to date for the range, so the next one finds nothing to
    // compute.
    add(realised_, child->GetRealized(range));
    add(open_, child->GetOpenPosition(range));
  });
  for (StatisticsGroup* group : {&realised_, &open_}) {
    // A total with an unconverted part is unconverted as a whole.
    if (group->rate_missing) {
      group->value = group->gain = group->sell_commission = 0;
    }
    // The ratio comes from the totals, not from the children's ratios: gains of 10 on 100 and 90
    // on 300 make 100 / 400 = 0.25.
    group->gain_ratio = group->rate_missing ? 0 : ratio_of(group->gain, group->cost);
  }
}

void TransactionStatisticsContainer::AddStatistics(TransactionStatistics* child) {
  // The container need not be marked stale, because its Update computes on each call.
  if (child) children_.link(child);
}

void TransactionStatisticsContainer::RemoveStatistics(TransactionStatistics* child) {
  children_.unlink(child);
}
