// The market ticker and the news list when the user changes what they show.
// Refilter: a ticker switches a criterion over a day's 100,000 kept trades
// (the rows replaced, the grid core queuing the change); the budget is 20 ms.
// The yardstick is a plain loop that applies the same tests to the same
// trades and counts the passing ones. News: a batch of 20 items arrives in a
// list of 20,000 stored items under a two-keyword filter; the budget is 5 ms.
// The yardstick is a plain loop that looks the two keywords up in the 20,000
// lower-case headlines once, as a full re-filter of the list would.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "qv_orbisk/listviews/market_ticker.h"
#include "qv_orbisk/widgets/memory_record_backend.h"
#include "qv_orbisk/widgets/news_list.h"
#include "qv_orbisk/widgets/report_ctrl_base.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The data depends on the index alone, so every run filters the same trades. Trade 0, for example,
// is C0.SI at 0.5 with volume 100, type 3 and type code "W".
std::vector<qv2::MarketTickerTrade> DayOfTrades(std::size_t n) {
  std::vector<qv2::MarketTickerTrade> trades(n);
  for (std::size_t i = 0; i < n; ++i) {
    qv2::MarketTickerTrade& t = trades[i];
    t.code = "C" + std::to_string(i % 500) + ".SI";
    t.name = "NAME" + std::to_string(i % 500);
    t.price = 0.5 + static_cast<double>(i % 97) * 0.25;
    t.volume = static_cast<double>(100 * (1 + i % 3000));
    // Type 3 comes only from the first branch, for one trade in eleven; the remainder gives 0 to
    // 2.
    t.type = i % 11 == 0 ? 3 : static_cast<int>(i % 3);
    t.time = 1'765'000'000 + static_cast<std::int64_t>(i / 4);
    t.type_code = i % 7 == 0 ? "W" : "S";
  }
  return trades;
}

// The grid listens to the model, so the timed refilter includes the cost of queuing the row
// changes for it. Applying those changes stays outside the measured time.
void BM_TickerRefilter(benchmark::State& state) {
  const std::size_t kept = static_cast<std::size_t>(state.range(0));
  qv2::MarketTickerFilter filter([](const std::string&) { return std::string("UN"); });
  filter.scope = qv2::kAllCounters;
  filter.thresholds = {100, 50, 0, 0};
  filter.market_unit = 100;
  widget::ReportDataModel model(qv2::kTickerCellCount);
  widget::MemoryRecordBackend backend;
  widget::ReportCtrlBase grid("MarketTickerCtrl", backend);
  model.add_listener(&grid);
  qv2::MarketTickerTrades trades(model, filter);
  trades.Add(DayOfTrades(kept));
  // The initial load is applied here so that the first timed refilter does not start with it still
  // queued.
  grid.OnApplyDataChanges();
  Clock::duration refilter{}, loop{};
  std::size_t plain = 0;
  bool stocks = true;
  for (auto _ : state) {
    // The rounds alternate between stocks with the value switch off and all counters with it on,
    // so each refilter faces criteria that differ from the previous round's.
    filter.scope = stocks ? qv2::kAllStocks : qv2::kAllCounters;
    filter.switches.value = !stocks;
    const auto start = Clock::now();
    trades.Refilter();
    const auto middle = Clock::now();
    for (const qv2::MarketTickerTrade& t : trades.Kept()) {
      if (stocks && t.type_code != "S") continue;
      // Adds 0 or 1 per trade. Trade 18041, 4,200 at 24.5, is worth 102,900: it counts in the
      // all-counters round by value, but not in the stocks round, as its volume is under 5,000 and
      // its type is 2.
      plain += t.type == 3 || (!stocks && t.volume * t.price >= 100'000) || t.volume >= 5'000;
    }
    loop += Clock::now() - middle;
    refilter += middle - start;
    // The benchmark is registered with manual time, which needs this call in every iteration; it
    // reports the refilter without the plain loop.
    state.SetIterationTime(Seconds(middle - start));
    state.PauseTiming();
    grid.OnApplyDataChanges();
    state.ResumeTiming();
    stocks = !stocks;
  }
  benchmark::DoNotOptimize(plain);
  const double ms = 1000 * Seconds(refilter) / static_cast<double>(state.iterations());
  state.counters["ms_per_refilter"] = ms;
  state.counters["within_20ms"] = ms <= 20 ? 1 : 0;
  state.counters["vs_plain_loop"] = Seconds(refilter) / Seconds(loop);
}
BENCHMARK(BM_TickerRefilter)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Two of the six headlines hold a keyword, "PROFIT" in capitals and "loss", so a third of the
// items match once case is ignored.
data_module::NewsRecord NewsItem(std::size_t i) {
  static const char* const kHeadlines[] = {"Quarterly PROFIT rises", "Board changes announced",
                                           "Net loss narrows", "Dividend declared",
                                           "Share buy-back update", "New contract won"};
  data_module::NewsRecord r;
  r.type = "ANN";
  r.time = 1'765'000'000 + static_cast<std::int64_t>(i);
  r.headline = "COMPANY" + std::to_string(i % 900) + ": " + kHeadlines[i % 6];
  r.identity = "N" + std::to_string(i);
  r.related_names = "Alpha, Beta";
  r.name = i % 5 == 0 ? "SGXNet" : "Business Times";
  return r;
}

void BM_NewsBatchUnderFilter(benchmark::State& state) {
  const std::size_t stored = static_cast<std::size_t>(state.range(0));
  constexpr std::size_t kBatch = 20;
  std::deque<data_module::NewsRecord> initial;
  for (std::size_t i = 0; i < stored; ++i) initial.push_back(NewsItem(i));
  // Batches are built ahead to keep string building out of the timing. Their indexes continue
  // after the stored items: with 20,000 stored, they run from N20000 to N21279, with no identity
  // repeated.
  std::vector<std::deque<data_module::NewsRecord>> batches(64);
  for (std::size_t b = 0; b < batches.size(); ++b)
    for (std::size_t i = 0; i < kBatch; ++i) batches[b].push_back(NewsItem(stored + b * kBatch + i));
  std::vector<std::string> lower;
  for (const auto& r : initial) {
    std::string l = r.headline;
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
    lower.push_back(std::move(l));
  }

  widget::ReportDataModel model(widget::NewsList::kCellCount);
  widget::MemoryRecordBackend backend;
  widget::ReportCtrlBase grid("NewsHeadlineList", backend);
  model.add_listener(&grid);
  widget::NewsList list(model);
  // Hands over the initial items as a complete set, sets the filter again and applies the grid's
  // queued changes, so that timing resumes with none of this work pending.
  const auto reset = [&] {
    list.OnNews(initial.begin(), initial.end(), data_module::kCompleteSet);
    list.SetFilterText("profit;loss");
    list.ApplyKeywordFilter(list.GetFilterText());
    grid.OnApplyDataChanges();
  };
  reset();
  Clock::duration batch_time{}, loop{};
  std::size_t plain = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    const auto& batch = batches[n % batches.size()];
    const auto start = Clock::now();
    list.OnNews(batch.begin(), batch.end(), data_module::kNewRecords);
    const auto middle = Clock::now();
    for (const std::string& headline : lower)
      plain += headline.find("profit") != std::string::npos || headline.find("loss") != std::string::npos;
    loop += Clock::now() - middle;
    batch_time += middle - start;
    state.SetIterationTime(Seconds(middle - start));
    state.PauseTiming();
    grid.OnApplyDataChanges();
    // After the 64th batch the next index wraps to batch 0, whose identities were already
    // delivered, so the list is reset first, while timing is paused.
    if (++n % batches.size() == 0) reset();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(plain);
  const double ms = 1000 * Seconds(batch_time) / static_cast<double>(state.iterations());
  state.counters["ms_per_batch"] = ms;
  state.counters["within_5ms"] = ms <= 5 ? 1 : 0;
  // Both totals cover the same iterations, so their quotient needs no division by the count.
  state.counters["vs_plain_loop"] = Seconds(batch_time) / Seconds(loop);
}
BENCHMARK(BM_NewsBatchUnderFilter)->Arg(20'000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
