// Transaction statistics: worked cases against figures done by hand, the
// matching against a plain per-share computation, the rates, the commission
// estimate, the totals, the bounded series, and a folder's line live.
#include "qv_orbisk/portfolio/transaction_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/portfolio/broker_base.h"
#include "qv_orbisk/portfolio/portfolio_test_fixture.h"
#include "qv_orbisk/session/user_options.h"

namespace {

using portfolio_testing::make_transaction;

// An absolute tolerance: the money figures below stay within a few thousand, so a double's
// rounding is far smaller, while a wrong share or fee is far larger. Share counts are compared
// exactly.
constexpr double kTol = 1e-9;
// Transaction times are seconds after this (2 January 2024), well inside the
// whole range.
constexpr std::int64_t kBase = 1704153600;

// The two options for the length of a test.
class ScopedOptions {
 public:
  // The options live in one process-wide instance, so both are saved before either is set. Scopes
  // may nest: an inner one saves what the outer one set and puts exactly that back, provided they
  // end in reverse order, as block scope ensures.
  ScopedOptions(bool fifo, bool commission) {
    OptionManagerImpl& options = OptionManagerImpl::instance();
    saved_fifo_ = options.IsCompareModeAsFIFO();
    saved_commission_ = options.IsCommissionInUnrealizePL();
    options.SetCompareModeAsFIFO(fifo ? 1 : 0);
    options.SetCommissionInUnrealizePL(commission ? 1 : 0);
  }
  ~ScopedOptions() {
    OptionManagerImpl& options = OptionManagerImpl::instance();
    options.SetCompareModeAsFIFO(saved_fifo_ ? 1 : 0);
    options.SetCommissionInUnrealizePL(saved_commission_ ? 1 : 0);
  }

 private:
  bool saved_fifo_;
  bool saved_commission_;
};

// Times are offsets from kBase, so the order of two transactions can be read from the small
// numbers alone. The fee is a positive amount for purchases and sales alike; the matching decides
// whether it adds or subtracts.
Transaction buy(std::int64_t time, std::int64_t shares, double price, double fee = 0) {
  return make_transaction(0, TransactionKind::kBuy, kBase + time, shares, price, fee);
}
Transaction sell(std::int64_t time, std::int64_t shares, double price, double fee = 0) {
  return make_transaction(0, TransactionKind::kSell, kBase + time, shares, price, fee);
}
// Corporate actions and dividends carry no shares, price or fee of their own; all they say is in
// the detail text, such as "1-into-2" for a split or "12.5" for a dividend.
Transaction action(int kind, std::int64_t time, const std::string& detail) {
  return make_transaction(0, kind, kBase + time, 0, 0, 0, detail);
}

// The caller owns the set and must keep it alive while statistics are attached to it, since they
// hold only a plain pointer.
std::unique_ptr<SimpleTransactions> set_of(const std::vector<Transaction>& transactions) {
  auto set = std::make_unique<SimpleTransactions>();
  for (const Transaction& t : transactions) set->Insert(t);
  return set;
}

// For a short position the cost is what buying back takes at the latest price and the value is
// what the sale brought in. 50 sold at 4.0 with a fee of 2 and a price of 5.0 give cost 250, value
// 198 and break-even 198 / 50 = 3.96.
struct Figures {
  std::int64_t open_shares;
  double open_cost;
  double open_value;
  double average;
  double breakeven;
  std::int64_t realised_shares;
  double realised_cost;
  double realised_value;
};

struct WorkedCase {
  const char* name;
  std::vector<Transaction> transactions;
  bool fifo;
  double price;
  Figures expected;
};

TEST(TransactionStatisticsTest, WorkedCases) {
  // Average prices leave the fees out and break-even prices include them: 100 bought at 10 with a
  // fee of 10 and split 1-into-2 become 200 at 5, average 5.0, break-even 1010 / 200 = 5.05. Fees
  // follow the shares: of 100 bought at 2 with a fee of 10, selling 40 moves 80 + 4 = 84 to the
  // realised cost and leaves 120 + 6 = 126 open. Consolidating 15 shares 10-into-1 gives 1.5, cut
  // to 1 at a price of 20, so the cost falls from 30 to 20.
  const std::vector<WorkedCase> cases = {
      {"a split rescales the earlier lot",
       {buy(1000, 100, 10.0, 10), action(TransactionKind::kShareSplit, 2000, "1-into-2")}, true, 6.0,
       {200, 1010, 1200, 5.0, 5.05, 0, 0, 0}},
      {"a consolidation truncates the shares",
       {buy(1000, 15, 2.0), action(TransactionKind::kShareConsolidation, 2000, "10-into-1")}, true, 25.0,
       {1, 20, 25, 20, 20, 0, 0, 0}},
      {"a bonus issue adds shares at a lower price",
       {buy(1000, 100, 1.10), action(TransactionKind::kBonusIssue, 2000, "1-for-10")}, true, 1.2,
       {110, 110, 132, 1.0, 1.0, 0, 0, 0}},
      {"an action at the trade's own time leaves it",
       {buy(1000, 100, 10.0), action(TransactionKind::kShareSplit, 1000, "1-into-2")}, true, 6.0,
       {100, 1000, 600, 10, 10, 0, 0, 0}},
      {"actions compound",
       {buy(1000, 100, 8.0), action(TransactionKind::kShareSplit, 2000, "1-into-2"),
        action(TransactionKind::kShareSplit, 3000, "1-into-2")}, true, 3.0,
       {400, 800, 1200, 2.0, 2.0, 0, 0, 0}},
      {"first in, first out",
       {buy(1000, 100, 1.0), buy(2000, 100, 2.0), sell(3000, 100, 3.0)}, true, 4.0,
       {100, 200, 400, 2.0, 2.0, 100, 100, 300}},
      {"last in, first out",
       {buy(1000, 100, 1.0), buy(2000, 100, 2.0), sell(3000, 100, 3.0)}, false, 4.0,
       {100, 100, 400, 1.0, 1.0, 100, 200, 300}},
      {"a sale before its purchases matches the same",
       {sell(500, 100, 3.0), buy(1000, 100, 1.0), buy(2000, 100, 2.0)}, true, 4.0,
       {100, 200, 400, 2.0, 2.0, 100, 100, 300}},
      {"fees split between the matched and the open part",
       {buy(1000, 100, 2.0, 10), sell(2000, 40, 3.0, 4)}, true, 2.5,
       {60, 126, 150, 2.0, 2.1, 40, 84, 116}},
      {"a sale without purchases is a short position",
       {sell(1000, 50, 4.0, 2)}, true, 5.0,
       {-50, 250, 198, 4.0, 3.96, 0, 0, 0}},
      {"dividends that are numbers add to the realised value",
       {buy(1000, 10, 1.0), action(TransactionKind::kDividend, 1100, "12.5"), action(TransactionKind::kDividend, 1200, "special"),
        action(TransactionKind::kDividend, 1300, "nan")}, true, 1.0,
       {10, 10, 10, 1.0, 1.0, 0, 0, 12.5}},
      // A lot consolidated to no shares carries no fee share: no 0 / 0.
      {"a lot cut to no shares",
       {buy(1000, 5, 1.0, 3), action(TransactionKind::kShareConsolidation, 2000, "10-into-1"), buy(3000, 10, 2.0, 1),
        sell(4000, 10, 3.0, 1)}, true, 3.0,
       {0, 0, 0, 0, 0, 10, 21, 29}},
      {"a sale cut to no shares",
       {sell(1000, 5, 2.0, 1), action(TransactionKind::kShareConsolidation, 2000, "10-into-1"), buy(3000, 10, 1.0)},
       true, 2.0,
       {10, 10, 20, 1.0, 1.0, 0, 0, 0}},
      // A factor of 0 would make the earlier prices infinite.
      {"a split into no shares is ignored",
       {buy(1000, 10, 1.0), action(TransactionKind::kShareSplit, 2000, "1-into-0")}, true, 2.0,
       {10, 10, 20, 1.0, 1.0, 0, 0, 0}},
      {"a detail without its separator is ignored",
       {buy(1000, 10, 1.0), action(TransactionKind::kShareSplit, 2000, "2:1"), action(TransactionKind::kBonusIssue, 2100, "1 for 1")},
       true, 2.0,
       {10, 10, 20, 1.0, 1.0, 0, 0, 0}},
  };
  for (const WorkedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedOptions options(c.fifo, false);
    auto set = set_of(c.transactions);
    TransactionStatistics stats;
    set->attach(&stats);
    // Time 100 lies decades before kBase, yet the price is in force at the range's end, because
    // the lookup takes the last point before that end whatever the trade times are.
    stats.AddPricePoint(100, c.price);
    const TimeRange whole = make_whole_time_range();
    // Both groups are copied, because the references returned hold only until the next computation
    // and the figures are compared after further reads.
    const StatisticsGroup open = stats.GetOpenPosition(whole);
    const StatisticsGroup realised = stats.GetRealized(whole);
    const Figures& e = c.expected;
    EXPECT_EQ(open.shares, e.open_shares);
    EXPECT_NEAR(open.cost, e.open_cost, kTol);
    EXPECT_NEAR(open.value, e.open_value, kTol);
    EXPECT_NEAR(open.average_price, e.average, kTol);
    EXPECT_NEAR(stats.GetBreakevenPrice(whole.to), e.breakeven, kTol);
    EXPECT_EQ(realised.shares, e.realised_shares);
    EXPECT_NEAR(realised.cost, e.realised_cost, kTol);
    EXPECT_NEAR(realised.value, e.realised_value, kTol);
    // These relations hold for either group in every case: the gain is value less cost, and the
    // ratio is 0 rather than a division by zero when nothing was paid, as with the dividend-free
    // realised group of a set without sales.
    for (const StatisticsGroup& g : {open, realised}) {
      EXPECT_FALSE(g.rate_missing);
      EXPECT_NEAR(g.gain, g.value - g.cost, kTol);
      EXPECT_NEAR(g.gain_ratio, g.cost == 0 ? 0 : g.gain / g.cost, kTol);
      // A lot or sale cut to no shares would give 0 / 0 if its fee were still spread over its
      // shares, and a split factor of 0 would give an infinite price; either would surface here.
      for (double figure : {g.cost, g.value, g.buy_commission, g.sell_commission, g.gain}) {
        EXPECT_TRUE(std::isfinite(figure));
      }
    }
    EXPECT_EQ(realised.average_price, 0);
    set->detach(&stats);
  }
}

// The figures of matching sales against lots one share at a time: every
// share bought is a unit with its own cost (price and fee share), every
// share sold one with its proceeds; the units sold are the first bought
// (first in) or the last bought (last in), whatever the times of the sales.
struct PerShare {
  std::int64_t open_shares = 0;
  double open_cost = 0;
  double realised_cost = 0;
  double realised_value = 0;
};

// Every transaction must be a purchase or a sale with at least one share: any kind but a purchase
// counts as a sale, and the fee is divided by the shares. Corporate actions and short positions
// are not modelled; sales beyond the shares bought are left out.
PerShare per_share(const std::vector<Transaction>& transactions, bool fifo) {
  std::vector<double> bought;
  std::vector<double> sold;
  for (const Transaction& t : transactions) {
    std::vector<double>& units = t.activity_type == TransactionKind::kBuy ? bought : sold;
    const double fee_share = t.fee / static_cast<double>(t.shares);
    // A fee makes a bought share dearer and a sold one bring in less. Four shares at 2.00 with a
    // fee of 1 and a rate of 1 cost 2.25 each when bought and yield 1.75 each when sold. The
    // trade's rate multiplies the price but not the fee.
    const double sign = t.activity_type == TransactionKind::kBuy ? 1 : -1;
    for (std::int64_t i = 0; i < t.shares; ++i) {
      units.push_back(t.price * t.exchange_rate + sign * fee_share);
    }
  }
  const std::size_t matched = std::min(bought.size(), sold.size());
  PerShare r;
  for (std::size_t i = 0; i < bought.size(); ++i) {
    // With 5 units bought and 2 matched, first in takes indices 0 and 1, last in takes 3 and 4.
    // The units must therefore be in time order, which the caller's list provides.
    const bool is_sold = fifo ? i < matched : i >= bought.size() - matched;
    (is_sold ? r.realised_cost : r.open_cost) += bought[i];
  }
  // Sales are consumed from the front under both options; only the choice of purchases differs.
  // When every sold unit finds a purchase, the proceeds are the same either way.
  for (std::size_t i = 0; i < matched; ++i) r.realised_value += sold[i];
  r.open_shares = static_cast<std::int64_t>(bought.size() - matched);
  return r;
}

TEST(TransactionStatisticsTest, MatchingAgreesWithSharesMatchedOneByOne) {
  // A fixed mix of purchases and sales with fees and trade rates; sales
  // between purchases, and sales that exceed what was held at their time.
  std::vector<Transaction> transactions;
  std::uint32_t seed = 7;
  // The result lies in 0 to range - 1. It is taken from the upper 16 bits because the low bits of
  // such a generator repeat after a short cycle; the unsigned multiplication wraps by definition.
  const auto next = [&](std::uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (int i = 0; i < 24; ++i) {
    // About two draws in three are purchases, which makes it likely that shares remain open at the
    // end, as the check below requires.
    const bool is_buy = next(3) != 0;
    Transaction t = is_buy ? buy(1000 + i * 10, 1 + next(40), 1.0 + next(500) / 100.0, next(8))
                           : sell(1000 + i * 10, 1 + next(50), 1.0 + next(500) / 100.0, next(5));
    // The rate is 1.0, 1.25 or 1.5, so leaving it out of the cost or the proceeds, or applying it
    // to the fee, would change the sums.
    t.exchange_rate = 1.0 + next(3) / 4.0;
    transactions.push_back(t);
  }
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "first in" : "last in");
    ScopedOptions options(fifo, false);
    auto set = set_of(transactions);
    TransactionStatistics stats;
    set->attach(&stats);
    const PerShare expected = per_share(transactions, fifo);
    const TimeRange whole = make_whole_time_range();
    const StatisticsGroup open = stats.GetOpenPosition(whole);
    const StatisticsGroup realised = stats.GetRealized(whole);
    // The per-share computation cannot express a short position, so the mix must leave shares
    // open; otherwise the comparisons below would not mean the same thing on both sides.
    ASSERT_GT(expected.open_shares, 0);
    EXPECT_EQ(open.shares, expected.open_shares);
    // The tolerance is wider than kTol because the expected sums add up hundreds of rounded units
    // one by one, while the statistics work on whole lots.
    EXPECT_NEAR(open.cost, expected.open_cost, 1e-6);
    EXPECT_NEAR(realised.cost, expected.realised_cost, 1e-6);
    EXPECT_NEAR(realised.value, expected.realised_value, 1e-6);
    EXPECT_EQ(stats.counted(), 24);
    set->detach(&stats);
  }
}

TEST(TransactionStatisticsTest, RangeBoundsAndInvalidatedTransactions) {
  ScopedOptions options(true, false);
  // Its time lies inside the range and its 1000 shares dwarf the others, so counting it by mistake
  // could not go unnoticed.
  Transaction invalidated = buy(1500, 1000, 1.0);
  invalidated.enabled = 0;
  auto set = set_of({buy(1000, 10, 1.0), invalidated, buy(2000, 20, 2.0),
                                   buy(3000, 40, 3.0)});
  TransactionStatistics stats;
  set->attach(&stats);
  stats.AddPricePoint(kBase + 1000, 5.0);
  stats.AddPricePoint(kBase + 2000, 6.0);  // exactly at the range's end: not yet in force
  // Both ends count; the invalidated buy never does.
  const TimeRange range{kBase + 1000, kBase + 2000};
  // The purchases at 1000 and 2000 sit on the two ends and give 10 + 20 = 30; the one at 3000 is
  // outside.
  EXPECT_EQ(stats.GetOpenPosition(range).shares, 30);
  EXPECT_EQ(stats.counted(), 2);
  // The price must be strictly earlier than the range's end while a transaction may sit on it, so
  // the quote of 6.0 at 2000 is passed over although the purchase at 2000 counts.
  EXPECT_EQ(stats.GetLatestPrice(range), 5.0);
  EXPECT_NEAR(stats.GetOpenPosition(range).value, 150, kTol);
  EXPECT_EQ(stats.GetOpenPosition({kBase + 1001, kBase + 2999}).shares, 20);
  EXPECT_EQ(stats.GetLatestPrice({0, kBase + 1000}), 0.0);  // no earlier point

  auto only_invalid = set_of({invalidated});
  // Attaching reports the set at once, and the statistics keep whichever set reported last. The
  // first set still lists them as a listener, which is why both sets are detached at the end.
  only_invalid->attach(&stats);  // the statistics move to the other set
  const StatisticsGroup open = stats.GetOpenPosition(range);
  EXPECT_EQ(open.shares, 0);
  EXPECT_EQ(open.cost, 0);
  EXPECT_EQ(stats.counted(), 0);
  EXPECT_EQ(set->listener_count(), 1u);  // a listener of kind 1 is in both lists

  TransactionStatistics unattached;
  EXPECT_EQ(unattached.GetOpenPosition(range).shares, 0);
  EXPECT_EQ(unattached.GetRealized(range).value, 0);
  set->detach(&stats);
  only_invalid->detach(&stats);
}

TEST(TransactionStatisticsTest, QuotesRevalueWithoutMatchingAgain) {
  ScopedOptions options(true, false);
  auto set = set_of({buy(1000, 10, 1.0)});
  TransactionStatistics stats;
  set->attach(&stats);
  const TimeRange whole = make_whole_time_range();
  stats.GetOpenPosition(whole);
  stats.GetRealized(whole);
  EXPECT_EQ(stats.match_count(), 1u);  // read twice, computed once

  // Each quote is newer than the last and has a different value, so each one marks the figures out
  // of date and forces a new valuation of the 10 shares.
  for (int i = 1; i <= 100; ++i) {
    stats.AddPricePoint(1000 + i, 1.0 + i / 100.0);
    EXPECT_NEAR(stats.GetOpenPosition(whole).value, 10 * (1.0 + i / 100.0), kTol);
  }
  EXPECT_EQ(stats.match_count(), 1u);

  set->Insert(buy(5000, 10, 3.0));
  EXPECT_EQ(stats.GetOpenPosition(whole).shares, 20);
  EXPECT_EQ(stats.match_count(), 2u);
  EXPECT_EQ(stats.GetOpenPosition({0, kBase + 4000}).shares, 10);  // another range: matched anew
  EXPECT_EQ(stats.match_count(), 3u);
  {
    ScopedOptions lifo(false, false);  // the option is read on every computation
    // The range is the one read just before, so without this quote nothing would be out of date
    // and the kept figures would be returned. The computation it causes finds that the option
    // differs from the one last matched with, and matches again.
    stats.AddPricePoint(6000, 2.0);
    EXPECT_EQ(stats.GetOpenPosition({0, kBase + 4000}).shares, 10);
    EXPECT_EQ(stats.match_count(), 4u);
  }
  set->detach(&stats);
}

TEST(TransactionStatisticsTest, FiguresNeedingAMissingRateStayUnconverted) {
  ScopedOptions options(true, false);
  auto set = set_of({buy(1000, 100, 10.0, 20)});
  TransactionStatistics stats;
  set->attach(&stats);
  stats.AddPricePoint(100, 12.0);
  const TimeRange whole = make_whole_time_range();

  // No rate point at all: the instrument is in the currency shown.
  EXPECT_NEAR(stats.GetOpenPosition(whole).value, 1200, kTol);

  // One row of rates and the outcome once they are the newest points of their series.
  struct Step {
    const char* name;
    std::optional<double> exchange;
    std::optional<double> market;
    bool missing;
    double value;
    double average;
  };
  // With both rates known the value is 100 * 12 * 0.75 * 2 = 1800. The average goes the other way:
  // the cost without fees, 1000, is divided by the shares and both rates, giving about 6.67 in the
  // trading currency, comparable with a quote.
  const std::vector<Step> steps = {
      {"no exchange rate known", std::nullopt, 2.0, true, 0, 0},
      {"a rate of 0 is none", 0.0, 2.0, true, 0, 0},
      {"both known", 0.75, 2.0, false, 1800, 1000 / (100 * 0.75 * 2)},
      {"no market rate known", 0.75, std::nullopt, true, 0, 0},
  };
  std::int64_t time = kBase + 2000;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    stats.AddExchangeRatePoint(time, step.exchange);
    stats.AddMarketRatePoint(time, step.market);
    // The next row's points must be later than this row's, so that they take over at the range's
    // end.
    ++time;
    const StatisticsGroup& open = stats.GetOpenPosition(whole);
    EXPECT_EQ(open.rate_missing, step.missing);
    EXPECT_NEAR(open.value, step.value, kTol);
    EXPECT_NEAR(open.average_price, step.average, kTol);
    EXPECT_NEAR(open.cost, 1020, kTol);  // the cost needs only the trades' own rates
    EXPECT_TRUE(std::isfinite(open.gain_ratio));
    // The gain stays 0 instead of showing the whole cost of 1020 as a loss against a value that is
    // merely unknown.
    if (step.missing) {
      EXPECT_EQ(open.gain, 0);
    }
  }
  // A rate at an earlier time still answers for that time.
  EXPECT_FALSE(stats.GetOpenPosition({0, kBase + 2003}).rate_missing);
  // With its series emptied, the exchange rate falls back to 1.0 and no longer counts as unknown;
  // the last market point still holds no value.
  stats.ClearPricePoints();  // the market rates stay, the missing one too
  EXPECT_TRUE(stats.GetOpenPosition(whole).rate_missing);
  set->detach(&stats);
}

TEST(TransactionStatisticsTest, TheClosingCommissionComesFromTheBroker) {
  auto set = set_of({buy(1000, 100, 10.0)});
  auto own = std::make_shared<OverseasBrokerBase>("Own");
  own->commission_rate = 0.01;
  own->min_commission = 5;
  auto market_default = std::make_shared<OverseasBrokerBase>("Default");
  market_default->commission_rate = 0.02;
  market_default->min_commission = 0;
  std::vector<std::string> asked;
  // The finder refers to locals of this test, so the previous one must be put back before they go
  // out of scope.
  const BrokerFinder previous = set_broker_finder([&](const std::string& code) {
    asked.push_back(code);
    return market_default;
  });
  const TimeRange whole = make_whole_time_range();

  struct Case {
    const char* name;
    bool option;
    bool own_broker;
    double price;
    double commission;
  };
  // The trade value is 100 shares times the price. At 12.0 the own broker takes 1% of 1200 = 12
  // and the default one 2% = 24. At 0.04, 1% of 4 is 0.04, so the minimum of 5 applies. At a price
  // of 0 not even the minimum is charged.
  const std::vector<Case> cases = {
      {"the broker set", true, true, 12.0, 12.0},
      {"the minimum", true, true, 0.04, 5.0},
      {"the market's default broker", true, false, 12.0, 24.0},
      {"the option off", false, true, 12.0, 0.0},
      {"nothing to close at no price", true, true, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedOptions options(true, c.option);
    CustomTransactionStatistics stats;
    stats.SetCode("D05.SI");
    // A null broker is what sends the estimate to the finder.
    stats.SetBroker(c.own_broker ? own : nullptr);
    set->attach(&stats);
    stats.AddPricePoint(100, c.price);
    const StatisticsGroup& open = stats.GetOpenPosition(whole);
    EXPECT_NEAR(open.sell_commission, c.commission, kTol);
    // The closing commission comes off the value instead of adding to the cost, yet the break-even
    // price has to recover it: (1000 + 12) / 100 = 10.12 in the first case.
    EXPECT_NEAR(open.value, 100 * c.price - c.commission, kTol);
    EXPECT_NEAR(stats.GetBreakevenPrice(whole.to), (1000 + c.commission) / 100, kTol);
    set->detach(&stats);
  }
  // Only the case without its own broker reaches the finder, and just once: reading the break-even
  // price for the same range reuses the figures instead of estimating again.
  EXPECT_EQ(asked, std::vector<std::string>{"D05.SI"});
  set_broker_finder(previous);
  // The plain statistics never estimate a commission.
  ScopedOptions options(true, true);
  TransactionStatistics plain;
  set->attach(&plain);
  plain.AddPricePoint(100, 12.0);
  EXPECT_EQ(plain.GetOpenPosition(whole).sell_commission, 0);
  set->detach(&plain);
}

TEST(TransactionStatisticsContainerTest, TotalsFollowTheChildren) {
  ScopedOptions options(true, false);
  const TimeRange whole = make_whole_time_range();
  TransactionStatisticsContainer totals;
  EXPECT_EQ(totals.GetOpenPosition(whole).cost, 0);
  EXPECT_EQ(totals.GetOpenPosition(whole).gain_ratio, 0);

  auto a = set_of({buy(1000, 100, 1.0), sell(2000, 50, 2.0)});
  auto b = set_of({buy(1000, 10, 5.0)});
  TransactionStatistics first;
  // Held by pointer so that it can be destroyed while the totals still list it.
  auto second = std::make_unique<TransactionStatistics>();
  a->attach(&first);
  b->attach(second.get());
  first.AddPricePoint(100, 3.0);
  second->AddPricePoint(100, 4.0);
  totals.AddStatistics(&first);
  totals.AddStatistics(second.get());
  totals.AddStatistics(&first);  // once only
  EXPECT_EQ(totals.child_count(), 2u);

  const StatisticsGroup& open = totals.GetOpenPosition(whole);
  EXPECT_EQ(open.shares, 60);
  EXPECT_NEAR(open.cost, 50 + 50, kTol);
  EXPECT_NEAR(open.value, 150 + 40, kTol);
  // The ratio is taken from the sums, (190 - 100) / 100 = 0.9, and not from the children's own
  // ratios, which are 2.0 and -0.2.
  EXPECT_NEAR(open.gain_ratio, 90.0 / 100.0, kTol);
  // Shares of different instruments have no common average price, so the totals leave it at 0.
  EXPECT_EQ(open.average_price, 0);
  EXPECT_NEAR(totals.GetRealized(whole).gain, 50, kTol);

  first.AddPricePoint(200, 4.0);  // a child's quote shows in the next read
  EXPECT_NEAR(totals.GetOpenPosition(whole).value, 200 + 40, kTol);
  second->AddExchangeRatePoint(300, std::nullopt);
  EXPECT_TRUE(totals.GetOpenPosition(whole).rate_missing);
  // One child without a rate leaves the whole total unconverted, although the first child's 200 is
  // still known; a partial sum would pass for the full one.
  EXPECT_EQ(totals.GetOpenPosition(whole).value, 0);
  // Realised figures rest on the trades' own rates and are unaffected by the latest ones.
  EXPECT_FALSE(totals.GetRealized(whole).rate_missing);

  second.reset();  // a destroyed child leaves the totals
  EXPECT_EQ(totals.child_count(), 1u);
  EXPECT_EQ(totals.GetOpenPosition(whole).shares, 50);
  totals.RemoveStatistics(&first);
  // Removing a child that is no longer listed does nothing.
  totals.RemoveStatistics(&first);
  EXPECT_EQ(totals.GetOpenPosition(whole).shares, 0);
  a->detach(&first);
}

TEST(StatisticsSeriesTest, LookupsAndBoundedGrowth) {
  StatisticsSeries series(1.0, 16);
  EXPECT_EQ(series.value_at(100), 1.0);
  series.add(100, 2.0);
  series.add(300, 4.0);
  series.add(200, 3.0);  // out of order
  series.add(200, 3.5);  // the same time: the newer value
  series.add(400, 4.0);  // the value in force already
  series.add(500, std::nullopt);
  struct Lookup {
    std::int64_t time;
    std::optional<double> value;
  };
  // A point counts only after its own time, so 200 still answers 2.0 and 201 answers 3.5. After
  // 500 the answer is "not known" rather than the earlier 4.0 or the fallback.
  for (const Lookup& l : std::vector<Lookup>{{100, 1.0}, {101, 2.0}, {200, 2.0}, {201, 3.5},
                                             {301, 4.0}, {500, 4.0}, {501, std::nullopt}}) {
    EXPECT_EQ(series.value_at(l.time), l.value) << l.time;
  }
  // The points kept are those at 100, 200, 300 and 500: the second value at 200 replaced the
  // first, and the one at 400 repeated the 4.0 already in force.
  EXPECT_EQ(series.size(), 4u);

  // A quote a second for a day keeps the series within its capacity, and
  // the latest value and the first are still answered.
  for (std::int64_t t = 1000; t < 1000 + 86400; ++t) series.add(t, static_cast<double>(t % 7));
  EXPECT_LE(series.size(), 16u);
  EXPECT_EQ(series.value_at(1000 + 86400), static_cast<double>((1000 + 86399) % 7));
  // The oldest point survives every thinning; lookups between it and the newest points may lose
  // detail and are not checked.
  EXPECT_EQ(series.value_at(101), 2.0);
}

// ---------------------------------------------------------------------------
// Live: one line of alice's folder 12 with its statistics.

class StatisticsLiveTest : public portfolio_testing::PortfolioLiveTest {
 protected:
  void SetUp() override {
    portfolio_testing::PortfolioLiveTest::SetUp();
    folder(12, qv::channels::testing::kAlice, "Core", 0);
  }
};

TEST_F(StatisticsLiveTest, AFoldersLineStatisticsFollowItsTransactions) {
  ScopedOptions options(true, false);
  auto line = std::make_shared<TradingLine>(portfolio_testing::make_folder(12), "D05.SI");
  TransactionStatistics stats;
  line->attach(&stats);
  portfolio_testing::HeardSets heard;
  line->attach(&heard);
  stats.AddPricePoint(100, 12.0);
  const TimeRange whole = make_whole_time_range();
  // Attaching already reports the set once, so the first change is awaited as the second report
  // and each later one adds one more. Waiting before each read keeps the figures from being
  // compared while a write is still under way.
  const auto settled = [&](std::size_t count) {
    return settle([&] { return heard.heard.size() >= count; });
  };

  line->Add(buy(0, 100, 10.0, 10));  // before the line is started: written anyway
  line->Start();
  ASSERT_TRUE(settled(2));
  EXPECT_NEAR(stats.GetOpenPosition(whole).cost, 1010, kTol);

  line->Add(sell(100000, 40, 11.0, 4));
  ASSERT_TRUE(settled(3));
  EXPECT_EQ(stats.GetOpenPosition(whole).shares, 60);
  EXPECT_NEAR(stats.GetRealized(whole).value, 440 - 4, kTol);

  // GetAt gives a transaction by position, here the sale, which is the later of the two. The edit
  // is made on a copy and takes effect only through Modify.
  Transaction edited = line->GetAt(1);
  edited.shares = 100;
  line->Modify(edited);
  ASSERT_TRUE(settled(4));
  EXPECT_EQ(stats.GetOpenPosition(whole).shares, 0);
  // With all 100 shares sold, the gain is 1100 - 4 less the full purchase cost of 1010, which is
  // 86.
  EXPECT_NEAR(stats.GetRealized(whole).gain, 1100 - 4 - 1010, kTol);

  line->Remove(line->GetAt(1).id);
  ASSERT_TRUE(settled(5));
  // Removing the sale reopens the whole purchase: nothing of the earlier match is carried over.
  EXPECT_EQ(stats.GetOpenPosition(whole).shares, 100);
  EXPECT_EQ(stats.GetRealized(whole).value, 0);
  line->detach(&stats);
  line->detach(&heard);
}

}  // namespace
