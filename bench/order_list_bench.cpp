// One execution report on an order list of 1,000 to 4,000 orders: the list's
// digest is made once and the four default tabs (all, active, filled,
// cancelled) each bring their rows up to date with the whole list, as the
// trading window does for every report.
// The complexity fit shows the cost growing linearly with the orders. The
// yardstick is a plain loop that builds the row values of every order four
// times into a vector (what any refresh must at least do); "vs_build_rows"
// is the merge's time over the yardstick's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "qv_orbisk/trading/order_row_merge.h"

namespace {

using namespace trading;

constexpr const char* kStatuses[] = {"New", "Partially Filled", "Filled", "Cancelled",
                                     "Expired", "Replaced", "Rejected"};

TradeOrderList orders(long n) {
  TradeOrderList list;
  list.reserve(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) {
    TradeOrder o;
    o.account = i % 2 ? "A1" : "A2";
    o.cl_ord_id = "20261217-" + std::to_string(100000 + i);
    o.security_desc = i % 3 ? "FKLIH7" : "FCPOM7";
    o.security_id = o.security_desc;
    o.status_text = kStatuses[i % 7];
    o.side_text = i % 2 ? "Buy" : "Sell";
    o.ord_type_text = "Limit";
    o.time_in_force_text = "Day";
    o.order_qty = "10";
    o.price = "1580.50";
    o.transact_time = 1'800'000'000 + i;
    list.push_back(std::move(o));
  }
  return list;
}

TradeAccountMap accounts() {
  TradeAccountMap map;
  map["A1"].account_id = "ACC-1";
  map["A1"].client_name = "Tan Ah Kow";
  map["A2"].account_id = "ACC-2";
  map["A2"].client_name = "Lim Mei Ling";
  return map;
}

std::string short_name_of(const TradeOrder& order) {
  return order.security_desc[1] == 'K' ? "FKLI 0327" : "FCPO 0627";
}

void BM_ExecutionReport(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  TradeOrderList list = orders(state.range(0));
  const TradeAccountMap accts = accounts();
  std::array<OrderRowList, 4> rows;
  std::vector<OrderRowMerger> tabs;
  for (auto& r : rows) tabs.emplace_back(r);
  OrderListDigest digest;
  const auto refresh_tabs = [&] {
    digest.Update(list, accts, short_name_of);
    for (int tab = 0; tab < 4; ++tab) tabs[tab].Refresh(list, digest, short_name_of, tab, 10, "");
  };
  refresh_tabs();
  Clock::duration merge{};
  std::size_t report = 0;
  for (auto _ : state) {
    // The report moves one order on to its next status.
    TradeOrder& changed = list[report++ % list.size()];
    changed.status_text = changed.status_text == "New" ? "Partially Filled" : "New";
    const auto start = Clock::now();
    refresh_tabs();
    const auto took = Clock::now() - start;
    merge += took;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
  }
  // The yardstick runs after the merge's iterations, not between them: its
  // rows (about 15 MB at 4,000 orders) would push the merge's indexes out of
  // the caches before every measured refresh, which the trading window never
  // does.
  std::vector<OrderRow> plain;
  plain.reserve(list.size() * 4);
  const std::size_t yardstick_runs = std::min<std::size_t>(state.iterations(), 200);
  const auto yardstick_start = Clock::now();
  for (std::size_t run = 0; run < yardstick_runs; ++run) {
    plain.clear();
    for (int tab = 0; tab < 4; ++tab) {
      for (const auto& o : list) {
        plain.push_back(build_order_row(o, accts.find(o.account)->second, short_name_of(o)));
      }
    }
    benchmark::DoNotOptimize(plain.data());
  }
  const double yardstick_per_run =
      std::chrono::duration<double>(Clock::now() - yardstick_start).count() /
      static_cast<double>(std::max<std::size_t>(yardstick_runs, 1));
  state.counters["ms_per_report"] =
      1e3 * std::chrono::duration<double>(merge).count() / static_cast<double>(state.iterations());
  state.counters["vs_build_rows"] = std::chrono::duration<double>(merge).count() /
                                    static_cast<double>(state.iterations()) / yardstick_per_run;
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_ExecutionReport)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(3000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
