/*
 * Drives the provider through its public calls and compares the bars, news buckets and fundamental
 * series it returns with expected values. A typical test feeds raw bars with AddBaseBars, then
 * live trades, picks a cycle and reads the series back; history goes in first because
 * SetLiveTrades trims what is already there. Tables of cases hold the input next to the expected
 * result, and each case runs on a provider of its own. Two tests on random bars take their
 * expectation from a second calculation: a provider rebuilt from scratch, and a grouping by
 * calendar dates.
 */
#include "qv_orbisk/chart/data/common_data_provider.h"

#include <gtest/gtest.h>

#include <array>
#include <boost/date_time/gregorian/gregorian.hpp>
#include <cmath>
#include <map>
#include <random>

#include "qv_orbisk/chart/data/chart_news_item.h"
#include "qv_orbisk/common/ole_date.h"

namespace {

// 2024-03-11 is a Monday.
double at(int month, int day, int hour = 0, int minute = 0) {
  // Bar times are OLE day numbers: days since 1899-12-30, with the time of day as the fraction.
  // at(3, 11) is 45362 and at(3, 12, 12) is 45363.5.
  ole_date::Calendar c;
  c.year = 2024;
  c.month = month;
  c.day = day;
  c.hour = hour;
  c.minute = minute;
  return ole_date::from_calendar(c);
}

// Puts open, high and low at different distances from the close, so that a mixed-up field shows:
// close 10 gives open 9, high 12, low 8. Adjusted close and open interest stay unset; tests that
// need them fill them in.
BarRecord bar(double time, double close, double volume = 10) {
  BarRecord r;
  r.time = time;
  r.open = close - 1;
  r.high = close + 2;
  r.low = close - 2;
  r.close = close;
  r.volume = volume;
  r.short_sell_volume = 0;
  return r;
}

struct Counter : DataProviderListener {
  void OnDataChanged() override { ++calls; }
  int calls = 0;
};

// Passes no data source, as the tests hand in the bars themselves. Each call makes a separate
// provider, so nothing carries over between cases.
std::shared_ptr<CommonDataProvider> provider() { return make_common_data_provider(nullptr, "D05.SI"); }

TEST(DataProviderTest, ListenersFollowOneProviderAndLeaveWhenDestroyed) {
  auto a = provider();
  auto b = provider();
  Counter stays;
  a->attach(&stays);
  a->attach(&stays);  // once, as the newest
  EXPECT_EQ(a->size(), 1u);
  {
    // Destroyed at the end of the block while still attached. The next notification of a would
    // call into a dead object if the destructor did not detach it.
    Counter dies;
    a->attach(&dies);
  }
  a->AddBaseBars({DAY, 1}, {bar(at(3, 11, 9), 10)});
  EXPECT_EQ(stays.calls, 1);
  b->attach(&stays);  // leaves a
  a->AddBaseBars({DAY, 1}, {bar(at(3, 12, 9), 10)});
  EXPECT_EQ(stays.calls, 1);
  a->SetDataCycle({WEEK, 1});  // no notification for a cycle switch
  b->SetAdjusted(true);        // no change, no notification
  EXPECT_EQ(stays.calls, 1);
  // Adjustment starts switched on, so this is the first real change of b. The count of 2 also
  // shows that the listener now hangs on b.
  b->SetAdjusted(false);
  EXPECT_EQ(stays.calls, 2);
}

TEST(DataProviderTest, TextsAndUnheldSeriesAnswerEmpty) {
  auto p = provider();
  p->AddBaseBars({DAY, 1}, {bar(at(3, 11, 9), 10)});
  EXPECT_EQ(p->GetText(DataProvider::kCode), "D05.SI");
  EXPECT_EQ(p->GetText(9), "");
  EXPECT_EQ(p->GetText(77), "");
  // The close series of size 1 below proves that a bar exists, so an empty answer here comes from
  // the id and not from a lack of bars.
  for (int id : {5, 8, 9, 10, 11, 12, 13, 14, 16, -1}) {
    EXPECT_TRUE(p->GetSeriesForCycle({DAY, 1}, id).empty()) << id;
  }
  EXPECT_EQ(p->GetSeries(DataProvider::kClose).size(), 1u);
  EXPECT_EQ(p->GetDataCycle(), (DataCycle{DAY, 1}));
  EXPECT_TRUE(p->IsAdjusted());
}

// One row of raw input and the bars expected from it: times, closes and volumes run in parallel,
// one entry per bar. An empty input list is not fed at all.
struct BuildCase {
  const char* name;
  DataCycle cycle;
  std::vector<BarRecord> daily;
  std::vector<BarRecord> intraday;
  std::vector<BarRecord> live;
  std::vector<double> times;
  std::vector<double> closes;
  std::vector<double> volumes;
};

// The NaN close marks the record as unpriced, but its volume of 5 must not get lost: merged into
// the next day's bar it gives 5 + 10 = 15.
BarRecord no_close(double time) {
  BarRecord r = bar(time, 0, 5);
  r.close = BarRecord::kNaN;
  r.high = 99;
  return r;
}

// Expected times are the starts of periods, not the times of the records. A trade at 20:30 on 12
// March goes to the 13th in a one-day cycle, while two-day bars start on even day numbers: 45363
// falls back to 45362, which is 11 March.
TEST(CommonDataProviderTest, BuildsTheBarsOfEachCycle) {
  // In the week case 11 and 15 March share the week from Saturday 9 March, so the close is the
  // later 12 and the volume 10 + 10 = 20. With five minutes, 9:00 and 9:04 share a bar, and the
  // live 9:07 joins the history's 9:05 for a volume of 10 + 0.5. The daily close of 50 must not
  // appear there, since cycles below a day read the intraday base.
  const std::vector<BuildCase> cases = {
      {"a live trade from 20:00 on counts into the next day",
       {DAY, 1}, {bar(at(3, 11, 9), 10)}, {}, {bar(at(3, 12, 20, 30), 11, 3)},
       {at(3, 11), at(3, 13)}, {10, 11}, {10, 3}},
      {"two days have no 20:00 rule",
       {DAY, 2}, {}, {}, {bar(at(3, 12, 20, 30), 11, 3)}, {at(3, 11)}, {11}, {3}},  // 45362 is even
      {"weeks start on the Saturday before",
       {WEEK, 1}, {bar(at(3, 11, 9), 10), bar(at(3, 15, 9), 12), bar(at(3, 18, 9), 13)}, {}, {},
       {at(3, 9), at(3, 16)}, {12, 13}, {20, 10}},
      {"quarters and half-years start on their first month",
       {QUARTER, 1}, {bar(at(3, 11, 9), 10), bar(at(5, 2, 9), 12), bar(at(8, 1, 9), 13)}, {}, {},
       {at(1, 1), at(4, 1), at(7, 1)}, {10, 12, 13}, {10, 10, 10}},
      {"half-years",
       {HALFYEAR, 1}, {bar(at(3, 11, 9), 10), bar(at(8, 1, 9), 13)}, {}, {},
       {at(1, 1), at(7, 1)}, {10, 13}, {10, 10}},
      {"an out-of-order bar is ignored",
       {DAY, 1}, {bar(at(3, 12, 9), 10), bar(at(3, 11, 9), 99), bar(at(3, 13, 9), 12)}, {}, {},
       {at(3, 12), at(3, 13)}, {10, 12}, {10, 10}},
      {"a period without closes merges into the next",
       {DAY, 1}, {bar(at(3, 11, 9), 10), no_close(at(3, 12, 9)), bar(at(3, 13, 9), 12)}, {}, {},
       {at(3, 11), at(3, 13)}, {10, 12}, {10, 15}},
      {"ticks have no bars",
       {TICK, 1}, {}, {bar(at(3, 11, 9), 10)}, {bar(at(3, 11, 9, 1), 11)}, {}, {}, {}},
      {"minutes from intraday history then live trades",
       {MINUTE, 5}, {bar(at(3, 11, 9), 50)},
       {bar(at(3, 11, 9, 0), 10), bar(at(3, 11, 9, 4), 11), bar(at(3, 11, 9, 5), 12)},
       {bar(at(3, 11, 9, 7), 13, 0.5)},
       {at(3, 11, 9, 0), at(3, 11, 9, 5)}, {11, 13}, {20, 10.5}},
      {"a zero-volume bar adds nothing",
       {DAY, 1}, {bar(at(3, 11, 9), 10, 1e-8)}, {}, {}, {at(3, 11)}, {10}, {0}},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = provider();
    if (!c.daily.empty()) p->AddBaseBars({DAY, 1}, c.daily);
    if (!c.intraday.empty()) p->AddBaseBars({MINUTE, 1}, c.intraday);
    // AddLiveTrades cuts no history, unlike SetLiveTrades, so a live trade can join a bar that the
    // history began.
    if (!c.live.empty()) p->AddLiveTrades(c.live);
    p->SetDataCycle(c.cycle);
    const std::vector<double> times = p->GetSeries(DataProvider::kBarTime);
    ASSERT_EQ(times.size(), c.times.size());
    // Times are sums of fractions of a day and may differ in the last bits; 1e-9 day is less than
    // 0.1 millisecond.
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], c.times[i], 1e-9) << i;
    EXPECT_EQ(p->GetSeries(DataProvider::kClose), c.closes);
    EXPECT_EQ(p->GetSeries(DataProvider::kVolume), c.volumes);
    EXPECT_EQ(p->GetSeries(DataProvider::kHigh).size(), c.times.size());
  }
}

// A live trade at one price, and one that reported no price (its prices unset).
BarRecord trade(double time, double price, double volume) {
  // With all four prices equal, a bar's high and low can differ only through several priced
  // trades.
  BarRecord r;
  r.time = time;
  r.open = r.high = r.low = r.close = price;
  r.volume = volume;
  r.short_sell_volume = 0;
  return r;
}
BarRecord unpriced(double time, double volume) { return trade(time, BarRecord::kNaN, volume); }

struct UnpricedCase {
  const char* name;
  DataCycle cycle;
  std::vector<std::vector<BarRecord>> batches;  // live batches, the first one sets
  // Each bar's open, high, low, close and volume.
  std::vector<std::array<double, 5>> bars;
};

TEST(CommonDataProviderTest, TradesWithoutAPriceAddVolumeOnly) {
  const double nine = at(3, 12, 9);
  const double second = 1 / 86400.0;
  // In the day case the volumes 2 + 1 + 3 + 1 + 4 give 11, while the two priced trades alone give
  // open and high 10, low and close 9. Where a bar starts with an unpriced trade, its volume of 2
  // waits for the trade ten seconds later, which opens the bar at 12 with volume 3.
  const std::vector<UnpricedCase> cases = {
      {"between priced trades of a minute", {MINUTE, 1},
       {{trade(nine, 10, 1), unpriced(nine + 20 * second, 2), trade(nine + 40 * second, 11, 1)}},
       {{10, 11, 10, 11, 4}}},
      {"the last trade of the newest bar", {MINUTE, 5},
       {{trade(nine, 10, 1), trade(nine + 60 * second, 9, 1)}, {unpriced(nine + 90 * second, 5)}},
       {{10, 10, 9, 9, 7}}},
      {"the first trade of a bar: the next priced trade opens it", {MINUTE, 1},
       {{trade(nine, 10, 1), unpriced(nine + 60 * second, 2), trade(nine + 70 * second, 12, 1)}},
       {{10, 10, 10, 10, 1}, {12, 12, 12, 12, 3}}},
      {"at the moment of the trade before it", {MINUTE, 1},
       {{trade(nine, 10, 1)}, {unpriced(nine, 2)}, {trade(nine, 11, 1)}},
       {{10, 11, 10, 11, 4}}},
      {"before a priced trade of the same moment", {MINUTE, 1},
       {{unpriced(nine, 2)}, {trade(nine, 11, 1)}},
       {{11, 11, 11, 11, 3}}},
      {"the day's bar", {DAY, 1},
       {{unpriced(nine, 2), trade(nine + 60 * second, 10, 1), unpriced(nine + 90 * second, 3),
         trade(nine + 120 * second, 9, 1), unpriced(nine + 150 * second, 4)}},
       {{49, 52, 48, 50, 10}, {10, 10, 9, 9, 11}}},
  };
  for (const UnpricedCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = provider();
    // Only the day case shows this bar, as its first one; the minute cycles read the intraday
    // base, which is empty here. It survives SetLiveTrades because the first trade comes a day
    // later.
    p->AddBaseBars({DAY, 1}, {bar(at(3, 11, 9), 50)});
    for (std::size_t b = 0; b < c.batches.size(); ++b) {
      // SetLiveTrades replaces the live bars, so only the first batch may go through it. Later
      // ones need AddLiveTrades, which merges a first trade of the same time into the last live
      // bar.
      if (b == 0)
        p->SetLiveTrades(c.batches[b]);
      else
        p->AddLiveTrades(c.batches[b]);
    }
    p->SetDataCycle(c.cycle);
    const auto opens = p->GetSeries(DataProvider::kOpen);
    const auto highs = p->GetSeries(DataProvider::kHigh);
    const auto lows = p->GetSeries(DataProvider::kLow);
    const auto closes = p->GetSeries(DataProvider::kClose);
    const auto volumes = p->GetSeries(DataProvider::kVolume);
    ASSERT_EQ(closes.size(), c.bars.size());
    for (std::size_t i = 0; i < c.bars.size(); ++i) {
      // NaN equals nothing, not even itself, so this exact comparison also fails when an unset
      // price reaches a bar.
      const std::array<double, 5> got = {opens[i], highs[i], lows[i], closes[i], volumes[i]};
      EXPECT_EQ(got, c.bars[i]) << "bar " << i;
    }
  }
}

TEST(CommonDataProviderTest, MergesTheFirstRecordOfABatchIntoTheSameDayOrMoment) {
  auto p = provider();
  p->AddBaseBars({MINUTE, 1}, {bar(at(3, 11, 9), 10)});
  // Same day as the stored bar, so it updates that bar. History replaces the volume: the result is
  // 25, not 10 + 25.
  BarRecord update = bar(at(3, 11, 16), 9, 25);
  update.high = 20;
  p->AddBaseBars({MINUTE, 1}, {update, bar(at(3, 11, 17), 8)});  // only the first merges
  // One-second bars show the raw bars one by one, as no two of them share a second.
  p->SetDataCycle({SECOND, 1});
  EXPECT_EQ(p->GetSeries(DataProvider::kClose), (std::vector<double>{9, 8}));
  EXPECT_EQ(p->GetSeries(DataProvider::kVolume), (std::vector<double>{25, 10}));
  EXPECT_EQ(p->GetSeries(DataProvider::kHigh)[0], 20);
  // The stored bar opened at 10 - 1 = 9; the update's own open is 8.
  EXPECT_EQ(p->GetSeries(DataProvider::kOpen)[0], 9);  // open and time stay
  EXPECT_NEAR(p->GetSeries(DataProvider::kBarTime)[0], at(3, 11, 9), 1e-9);

  auto live = provider();
  live->SetDataCycle({MINUTE, 1});
  live->SetLiveTrades({bar(at(3, 11, 9, 1), 10, 5)});
  // Live trades add up where history replaces: the first record makes the stored bar 5 + 7 = 12,
  // the second stays a raw bar of volume 1, and the minute bar sums both to 13.
  live->AddLiveTrades({bar(at(3, 11, 9, 1), 11, 7), bar(at(3, 11, 9, 1), 12, 1)});
  // The same moment adds volumes; a later record of that moment is a new raw bar.
  EXPECT_EQ(live->GetSeries(DataProvider::kVolume), (std::vector<double>{13}));
  EXPECT_EQ(live->GetSeries(DataProvider::kClose), (std::vector<double>{12}));
}

// The kept counts are the history bars left before the first live trade; the live bar comes on top
// of them.
struct TrimCase {
  const char* name;
  double firstTrade;
  std::size_t dailyKept;
  std::size_t intradayKept;
};

TEST(CommonDataProviderTest, FirstLiveTradesTrimTheHistoryTheyReplace) {
  // Against the bars fed below, a trade on 12 March at 9:01:30 cuts the daily bars of the 12th and
  // 13th and the intraday bars from 9:01 on, which leaves 1 and 2. A trade at 20:30 counts as the
  // 13th, so the daily bar of the 12th stays, and all four intraday bars are earlier than its
  // minute.
  const std::vector<TrimCase> cases = {
      {"a morning trade replaces its day and its minute", at(3, 12, 9, 1) + 30 / 86400.0, 1, 2},
      {"an evening trade keeps its day", at(3, 12, 20, 30), 2, 4},
      {"a trade before all history replaces it all", at(3, 10, 9), 0, 0},
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = provider();
    p->AddBaseBars({DAY, 1}, {bar(at(3, 11, 9), 10), bar(at(3, 12, 9), 11), bar(at(3, 13, 9), 12)});
    p->AddBaseBars({MINUTE, 1}, {bar(at(3, 12, 9, 0), 1), bar(at(3, 12, 9, 0) + 1 / 86400.0, 1),
                                 bar(at(3, 12, 9, 1), 2), bar(at(3, 12, 9, 2), 3)});
    // If an empty batch cut the history, the counts of kept bars below would come out short.
    p->SetLiveTrades({});  // changes nothing
    Counter counter;
    // Attached after the history is in, so that the count covers the trades alone: one call,
    // though both bases and the live bars may change.
    p->attach(&counter);
    p->SetLiveTrades({bar(c.firstTrade, 50, 1)});
    EXPECT_EQ(counter.calls, 1);
    // The live bar follows what is kept of both bases (one second bar each).
    p->SetDataCycle({SECOND, 1});
    EXPECT_EQ(p->GetSeries(DataProvider::kClose).size(), c.intradayKept + 1);
    const auto daily = p->GetSeriesForCycle({DAY, 1}, DataProvider::kClose);
    EXPECT_EQ(daily.size(), c.dailyKept + 1);
    EXPECT_EQ(daily.back(), 50);
  }
}

TEST(CommonDataProviderTest, DropsEmptyBarsOutsideTheSessions) {
  auto p = provider();
  p->AddBaseBars({MINUTE, 1}, {bar(at(3, 10, 8), 1, 0)});  // no sessions: kept
  // Sessions are offsets from midnight; the second ends before it starts and so runs from 22:00 to
  // 2:00. Setting them does not touch bars already stored, so the empty bar of 10 March stays.
  p->SetTradeSessions({{std::chrono::hours(9), std::chrono::hours(12)},
                       {std::chrono::hours(22), std::chrono::hours(2)}});  // over midnight
  // 10:00 (close 5) lies in a session, 13:00 (2) is dropped, 13:01 (3) stays because it has
  // volume, and 23:00 (4) lies in the session over midnight.
  p->AddBaseBars({MINUTE, 1}, {bar(at(3, 11, 10), 5, 0), bar(at(3, 11, 13), 2, 0),
                               bar(at(3, 11, 13, 1), 3, 1), bar(at(3, 11, 23), 4, 0)});
  // Live trades are filtered too: 3:00 is past the end of the night session, so the record with
  // close 6 disappears.
  p->AddLiveTrades({bar(at(3, 12, 3), 6, 0), bar(at(3, 12, 9, 30), 7, 2)});
  p->AddBaseBars({DAY, 1}, {bar(at(3, 11, 13), 8, 0)});  // daily history is never dropped
  p->SetDataCycle({MINUTE, 1});
  EXPECT_EQ(p->GetSeries(DataProvider::kClose), (std::vector<double>{1, 5, 3, 4, 7}));
  EXPECT_EQ(p->GetSeriesForCycle({DAY, 1}, DataProvider::kClose).back(), 7);
}

TEST(CommonDataProviderTest, AdjustsPricesOnlyWhenEveryBarHasAnAdjustedClose) {
  auto p = provider();
  BarRecord a = bar(at(3, 11, 9), 10);
  // The factor is the adjusted close over the close: 5 / 10 halves the prices of this bar, so its
  // high of 12 becomes 6. The second bar has factor 1 and keeps 20 and 22.
  a.adjusted_close = 5;
  BarRecord b = bar(at(3, 12, 9), 20);
  b.adjusted_close = 20;
  b.open_interest = 7;
  p->AddBaseBars({DAY, 1}, {a, b});
  EXPECT_EQ(p->GetSeries(DataProvider::kClose), (std::vector<double>{5, 20}));
  EXPECT_EQ(p->GetSeries(DataProvider::kHigh), (std::vector<double>{6, 22}));
  EXPECT_TRUE(std::isnan(p->GetSeries(DataProvider::kOpenInterest)[0]));
  p->SetAdjusted(false);
  EXPECT_EQ(p->GetSeries(DataProvider::kClose), (std::vector<double>{10, 20}));
  p->SetAdjusted(true);
  // A single bar without an adjusted close turns the whole series back to raw prices, so the first
  // close is 10 again and not 5.
  p->AddBaseBars({DAY, 1}, {bar(at(3, 13, 9), 30)});  // history without one: adjustment is off
  EXPECT_EQ(p->GetSeries(DataProvider::kClose), (std::vector<double>{10, 20, 30}));

  auto shortInterest = provider();
  shortInterest->AddBaseBars({DAY, 1}, {b});
  shortInterest->SetDataCycle({WEEK, 1});
  EXPECT_EQ(shortInterest->GetSeries(DataProvider::kOpenInterest), (std::vector<double>{7}));
}

// Closes and highs have one entry per bar of the cycle; the bar with the live trades is the last.
struct SplitCase {
  const char* name;
  std::vector<std::array<double, 3>> history;  // day of March, close, adjusted close
  bool adjusted;
  DataCycle cycle;
  std::vector<double> closes;
  std::vector<double> highs;
};

// Live trades carry no adjusted close; after a split in the history they are
// adjusted by the history's newest factor, so that today follows yesterday
// without a step.
TEST(CommonDataProviderTest, LiveTradesAfterASplitAreAdjustedLikeTheHistory) {
  // Two for one from Wednesday the 13th; the live trades are Friday's.
  const std::vector<std::array<double, 3>> backAdjusted = {
      {11, 100, 50}, {12, 102, 51}, {13, 51, 51}, {14, 52, 52}};
  // The live day closes at 54 with a high of 56. Adjusted forward, the newest history bar has the
  // factor 104 / 52 = 2, which makes them 108 and 112. With the split today, the trades cut the
  // history's bar of the 15th, yet its factor 53 / 53 = 1 must be used: the last bar left has 53 /
  // 106 = 0.5 and would give 27. In the week case all records fall into one bar, whose high would
  // be 104 with raw prices.
  const std::vector<SplitCase> cases = {
      {"history adjusted back to its last bar", backAdjusted, true, {DAY, 1},
       {50, 51, 51, 52, 54}, {51, 52, 53, 54, 56}},
      {"history adjusted forward from its first bar",
       {{11, 100, 100}, {12, 102, 102}, {13, 51, 102}, {14, 52, 104}}, true, {DAY, 1},
       {100, 102, 102, 104, 108}, {102, 104, 106, 108, 112}},
      {"history whose bar of today the trades replace (split today)",
       {{11, 100, 50}, {12, 102, 51}, {13, 104, 52}, {14, 106, 53}, {15, 53, 53}}, true, {DAY, 1},
       {50, 51, 52, 53, 54}, {51, 52, 53, 54, 56}},
      {"a week of history and trades", backAdjusted, true, {WEEK, 1}, {54}, {56}},
      {"adjusted prices switched off", backAdjusted, false, {DAY, 1},
       {100, 102, 51, 52, 54}, {102, 104, 53, 54, 56}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = provider();
    std::vector<BarRecord> history;
    for (const auto& [day, close, adjusted] : c.history) {
      history.push_back(bar(at(3, static_cast<int>(day), 9), close));
      history.back().adjusted_close = adjusted;
    }
    // Must come before the live trades: the factor for them is taken from the history at hand,
    // including a bar they cut.
    p->AddBaseBars({DAY, 1}, history);
    p->SetAdjusted(c.adjusted);
    p->SetDataCycle(c.cycle);
    p->SetLiveTrades({bar(at(3, 15, 9), 52.5), bar(at(3, 15, 10), 53)});
    ASSERT_FALSE(p->GetSeries(DataProvider::kClose).empty());  // built, then continued
    p->AddLiveTrades({bar(at(3, 15, 11), 54)});
    EXPECT_EQ(p->GetSeries(DataProvider::kClose), c.closes);
    EXPECT_EQ(p->GetSeries(DataProvider::kHigh), c.highs);
  }
}

TEST(CommonDataProviderTest, SortsNewsIntoTheBars) {
  auto p = provider();
  auto item = [](double oleTime) {
    auto n = std::make_shared<ChartNewsItem>();
    // The market time whose reading is the given bar time.
    n->time = static_cast<std::int64_t>(std::llround((oleTime - ole_date::kUnixEpochDay) * 86400));
    return DataProvider::NewsItemPtr(n);
  };
  p->SetNews({{"A", {item(at(3, 11, 10))}}});
  EXPECT_TRUE(p->GetNews()["A"].empty());  // items but no bars
  // Items set before there were bars are filed now, without being set again. Entries end with the
  // last bar that has an item, so two bars give one entry here.
  p->AddBaseBars({DAY, 1}, {bar(at(3, 11, 9), 10), bar(at(3, 12, 9), 11)});
  EXPECT_EQ(p->GetNews()["A"].size(), 1u);
  p->AddBaseBars({DAY, 1}, {bar(at(3, 13, 9), 12)});
  EXPECT_EQ(p->GetNews()["A"].size(), 1u);  // built for the earlier bars until items are set
  // Setting items files them anew over all three bars: two on the 11th, none on the 12th, one on
  // the 13th.
  p->SetNews({{"A", {item(at(3, 11, 10)), item(at(3, 11, 12)), item(at(3, 13, 15))}},
              {"B", {item(at(3, 12, 10))}}});
  auto news = p->GetNews();
  ASSERT_EQ(news["A"].size(), 3u);
  EXPECT_EQ(news["A"][0].size(), 2u);
  EXPECT_EQ(news["A"][1].size(), 0u);
  EXPECT_EQ(news["A"][2].size(), 1u);
  ASSERT_EQ(news["B"].size(), 2u);  // no item in the last period: one entry short
  EXPECT_EQ(news["B"][1].size(), 1u);

  // Items out of time order, before the first bar, between bars and after
  // the last: each entry holds them in list order.
  auto gaps = provider();
  gaps->AddBaseBars({DAY, 1},
                    {bar(at(3, 11, 9), 10), bar(at(3, 12, 9), 11), bar(at(3, 15, 9), 12)});
  // An item between bars goes to the next bar: that of 13 March to the bar of the 15th. The one
  // before all bars goes to the first, the one after them to the last. By day of March the entries
  // are {8, 11}, {12} and {15, 13, 18}.
  const std::vector<DataProvider::NewsItemPtr> list = {item(at(3, 15, 10)), item(at(3, 13, 10)),
                                                       item(at(3, 8, 10)),  item(at(3, 12, 10)),
                                                       item(at(3, 18, 10)), item(at(3, 11, 10))};
  gaps->SetNews({{"A", list}});
  const auto filed = gaps->GetNews()["A"];
  using Entry = std::vector<DataProvider::NewsItemPtr>;
  EXPECT_EQ(filed,
            (std::vector<Entry>{{list[2], list[5]}, {list[3]}, {list[0], list[1], list[4]}}));
}

TEST(CommonDataProviderTest, AlignsFundamentalRowsToTheCycle) {
  auto p = provider();
  EXPECT_TRUE(p->IsFundamentalDataEmpty());
  p->SetFundamentalLoader([](const std::string& code, std::vector<FundamentalRow>& chart,
                             std::vector<FundamentalRow>& shares) {
    EXPECT_EQ(code, "D05.SI");
    // The third row finds no partner among the two shares rows and is left out, so earnings are 1
    // and 6 without 11.
    chart = {{at(3, 11), 1, 2, 3, 4, 5}, {at(3, 12), 6, 7, 8, 9, 10}, {at(3, 18), 11, 12, 13, 14, 15}};
    shares.resize(2);  // paired by position: two rows
    shares[0].shares = 100;
    shares[1].shares = 200;
  });
  p->LoadFundamentalData();
  EXPECT_FALSE(p->IsFundamentalDataEmpty());
  EXPECT_EQ(p->GetFundamentalSeries(DataProvider::kEarnings), (std::vector<double>{1, 6}));
  p->SetDataCycle({WEEK, 1});
  // The rows of the 11th and 12th fall into the same week, where the later one counts: 200, not a
  // sum of 300.
  EXPECT_EQ(p->GetFundamentalSeries(DataProvider::kSharesOutstanding), (std::vector<double>{200}));
  // Called in the week cycle, it still lengthens the day series read next, by one entry that
  // repeats the last value 6.
  p->ExtendFundamentalData();
  p->SetDataCycle({DAY, 1});
  EXPECT_EQ(p->GetFundamentalSeries(DataProvider::kEarnings), (std::vector<double>{1, 6, 6}));
  p->SetDataCycle({MINUTE, 1});
  // The bars of 12 March do have a row, but the alignment starts at the first bar and stops there,
  // so they are not reached.
  p->AddBaseBars({MINUTE, 1}, {bar(at(3, 10, 9), 1), bar(at(3, 12, 9), 1), bar(at(3, 12, 10), 2)});
  EXPECT_TRUE(p->GetFundamentalSeries(DataProvider::kEarnings).empty());  // 10 March: no row, ends
  // Loading replaces the old rows, so a loader that fills nothing leaves the provider empty.
  p->SetFundamentalLoader([](const std::string&, std::vector<FundamentalRow>&,
                             std::vector<FundamentalRow>&) {});
  p->LoadFundamentalData();
  EXPECT_TRUE(p->IsFundamentalDataEmpty());
}

// Cycles built before live batches continue from where they stopped; what
// they hold equals a build from scratch of the same raw bars.
TEST(CommonDataProviderTest, LiveBatchesContinueTheBuiltCycles) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> price(5, 6);
  const std::vector<DataCycle> cycles = {{MINUTE, 1}, {MINUTE, 5}, {HOUR, 1}, {DAY, 1}, {WEEK, 1}};
  // Daily history with adjusted closes: the live bars are adjusted by its factor.
  std::vector<BarRecord> daily = {bar(at(3, 1, 9), 5), bar(at(3, 4, 9), 5)};
  // The factors are 2.5 / 5 = 0.5 and 10 / 5 = 2; live bars in the day and week cycles must take
  // the newer one, 2.
  daily[0].adjusted_close = 2.5;
  daily[1].adjusted_close = 10;
  auto p = provider();
  std::vector<std::vector<BarRecord>> batches;
  p->AddBaseBars({DAY, 1}, daily);
  p->AddBaseBars({MINUTE, 1}, {bar(at(3, 4, 9), 5), bar(at(3, 4, 9, 30), 5)});
  double t = at(3, 5, 9);
  for (int b = 0; b < 40; ++b) {
    std::vector<BarRecord> batch;
    const int n = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < n; ++i) {
      BarRecord r = bar(t, price(random), 1 + random() % 5);
      if (random() % 9 == 0) r.close = BarRecord::kNaN;  // a trade without a price
      batch.push_back(r);
      // Time stands still after about one trade in four, so a batch can begin at exactly the last
      // live time and merge into that bar. It never runs backwards, which would make bars be
      // ignored as out of order.
      if (random() % 4 != 0) t += (random() % 400) / 86400.0;  // sometimes the same moment
      // 0.45 day is 10 hours 48 minutes: from 9:30 it leads to 20:18, which already counts as the
      // next day.
      if (random() % 15 == 0) t += 0.45;                          // over 20:00, into new days
    }
    batches.push_back(batch);
  }
  auto fresh = provider();
  fresh->AddBaseBars({DAY, 1}, daily);
  fresh->AddBaseBars({MINUTE, 1}, {bar(at(3, 4, 9), 5), bar(at(3, 4, 9, 30), 5)});
  for (std::size_t b = 0; b < batches.size(); ++b) {
    if (b == 0) {
      p->SetLiveTrades(batches[b]);
      fresh->SetLiveTrades(batches[b]);
    } else {
      p->AddLiveTrades(batches[b]);
      fresh->AddLiveTrades(batches[b]);
    }
    // Reading every cycle after each batch gives p a finished build that the next batch has to
    // continue, including its last, still open bar. The other provider gets the same batches but
    // is cleared before each read.
    for (const DataCycle& c : cycles) {
      const auto& kept = p->BarsOf(c);  // continued
      fresh->ClearDerivedSeries();
      const auto& built = fresh->BarsOf(c);  // from scratch
      // Compared without tolerance: a continued build must match a full one to the last bit.
      ASSERT_EQ(kept.time, built.time) << c << " after batch " << b;
      ASSERT_EQ(kept.close, built.close) << c << " after batch " << b;
      ASSERT_EQ(kept.high, built.high) << c << " after batch " << b;
      ASSERT_EQ(kept.volume, built.volume) << c << " after batch " << b;
      ASSERT_EQ(kept.open, built.open) << c << " after batch " << b;
    }
  }
}

// Week (Saturday to Friday), month and year bars of random daily bars equal
// an independent grouping by Boost.Gregorian.
TEST(CommonDataProviderTest, LongerCyclesEqualAGregorianResample) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> price(5, 50);
  std::vector<BarRecord> daily;
  // The range starts late in a week, a month and a year: a bar of Friday 27 December 2019 belongs
  // to the week from the 21st, to December and to 2019. It also takes in 29 February 2020.
  const boost::gregorian::date first(2019, 12, 27);
  const boost::gregorian::date epoch(1899, 12, 30);
  for (boost::gregorian::date d = first; d < boost::gregorian::date(2024, 2, 3);
       d += boost::gregorian::days(1)) {
    if (random() % 7 == 0) continue;  // holidays, weekends alike
    // 0.4 day is 9:36, well before 20:00, so each bar stays in its own calendar day.
    BarRecord r = bar(static_cast<double>((d - epoch).days()) + 0.4, price(random), 1 + random() % 9);
    r.high = r.close + price(random);
    r.low = r.close - price(random);
    daily.push_back(r);
  }
  auto p = provider();
  p->AddBaseBars({DAY, 1}, daily);
  using Key = long;
  const std::vector<std::pair<DataCycle, std::function<boost::gregorian::date(boost::gregorian::date)>>>
      groupings = {
          {{WEEK, 1},
           [](boost::gregorian::date d) {
             // Boost numbers Sunday 0 and Saturday 6, so this is the count of days since Saturday:
             // 0 on Saturday, 1 on Sunday, 6 on Friday.
             return d - boost::gregorian::days((d.day_of_week().as_number() + 1) % 7);
           }},
          {{MONTH, 1}, [](boost::gregorian::date d) { return boost::gregorian::date(d.year(), d.month(), 1); }},
          {{YEAR, 1}, [](boost::gregorian::date d) { return boost::gregorian::date(d.year(), 1, 1); }},
      };
  for (const auto& [cycle, start_of] : groupings) {
    SCOPED_TRACE(::testing::Message() << cycle);
    std::map<Key, BarRecord> expected;
    for (const BarRecord& r : daily) {
      const boost::gregorian::date d = epoch + boost::gregorian::days(static_cast<long>(r.time));
      const Key key = (start_of(d) - epoch).days();
      // The first bar of a period is stored whole and so provides the open; later ones only widen
      // the range, move the close and add volume.
      auto [it, fresh] = expected.try_emplace(key, r);
      if (!fresh) {
        it->second.high = std::max(it->second.high, r.high);
        it->second.low = std::min(it->second.low, r.low);
        it->second.close = r.close;
        it->second.volume += r.volume;
      }
    }
    const auto times = p->GetSeriesForCycle(cycle, DataProvider::kBarTime);
    const auto opens = p->GetSeriesForCycle(cycle, DataProvider::kOpen);
    const auto highs = p->GetSeriesForCycle(cycle, DataProvider::kHigh);
    const auto lows = p->GetSeriesForCycle(cycle, DataProvider::kLow);
    const auto closes = p->GetSeriesForCycle(cycle, DataProvider::kClose);
    const auto volumes = p->GetSeriesForCycle(cycle, DataProvider::kVolume);
    ASSERT_EQ(times.size(), expected.size());
    std::size_t i = 0;
    // The map is sorted by the first day of the period, the order of the provider's bars, so one
    // index can follow both.
    for (const auto& [key, e] : expected) {
      ASSERT_EQ(times[i], static_cast<double>(key)) << i;
      EXPECT_EQ(opens[i], e.open);
      EXPECT_EQ(highs[i], e.high);
      EXPECT_EQ(lows[i], e.low);
      EXPECT_EQ(closes[i], e.close);
      // Volumes are whole numbers from 1 to 9, so their sums are exact and need no tolerance.
      EXPECT_EQ(volumes[i], e.volume);
      ++i;
    }
  }
}

}  // namespace
