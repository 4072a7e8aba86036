// The chart provider filing its news by bar after a change of the news:
// 2,000 daily bars and 7 sources with an item on every third bar of each
// (4,662 items), handed over as a chart's markers ask for them. Target: at
// most 2 ms, once after each change. Yardstick: a plain loop that takes the
// same copy of the items, reads each item's local day and finds its bar by
// a binary search over the bar days, and hands the same filing over. The
// ratio is printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/yardstick_runs.h"
#include "qv_orbisk/chart/data/chart_news_item.h"
#include "qv_orbisk/chart/data/common_data_provider.h"
#include "qv_orbisk/common/ole_date.h"

namespace {

constexpr int kBars = 2000;
constexpr int kSources = 7;

struct Filing {
  Filing() {
    std::vector<BarRecord> bars;
    double day = 40000;
    while (static_cast<int>(bars.size()) < kBars) {
      const int weekday = static_cast<int>(std::fmod(day, 7));  // 0 Saturday
      if (weekday != 0 && weekday != 1) {
        BarRecord bar;
        bar.time = day;
        bar.open = bar.high = bar.low = bar.close = 10;
        bar.volume = 1000;
        bars.push_back(bar);
        days.push_back(day);
      }
      ++day;
    }
    provider = make_common_data_provider(nullptr, "BENCH.SI");
    provider->AddBaseBars({DAY, 1}, bars);
    provider->SetDataCycle({DAY, 1});
    for (int s = 0; s < kSources; ++s) {
      const std::string source = "Source " + std::to_string(s);
      for (int i = s; i < kBars; i += 3) {
        // 10:00 of the bar's day.
        const auto seconds = static_cast<std::int64_t>((days[i] - 25569) * 86400) + 36000;
        news[source].push_back(
            std::make_shared<ChartNewsItem>(ChartNewsItem{source, seconds, "Headline", "r", ""}));
        ++items;
      }
    }
  }
  std::vector<double> days;
  std::shared_ptr<CommonDataProvider> provider;
  DataProvider::NewsItems news;
  int items = 0;
};

Filing& filing() {
  static Filing f;
  return f;
}

void BM_ProviderFilesTheNews(benchmark::State& state) {
  Filing& f = filing();
  for (auto _ : state) {
    f.provider->SetNews(f.news);
    DataProvider::NewsBuckets filed = f.provider->GetNews();
    benchmark::DoNotOptimize(filed.size());
  }
  state.counters["items"] = f.items;
}
BENCHMARK(BM_ProviderFilesTheNews)->Unit(benchmark::kMillisecond);

void BM_PlainLoopYardstick(benchmark::State& state) {
  Filing& f = filing();
  for (auto _ : state) {
    DataProvider::NewsItems copy = f.news;
    DataProvider::NewsBuckets filed;
    for (const auto& [source, list] : copy) {
      auto& entries = filed[source];
      entries.resize(f.days.size());
      for (const auto& item : list) {
        const double day = std::floor(ole_date::from_time_t_utc(item->time));
        const auto bar = std::lower_bound(f.days.begin(), f.days.end(), day) - f.days.begin();
        entries[static_cast<std::size_t>(
                    std::min<std::ptrdiff_t>(bar, static_cast<std::ptrdiff_t>(f.days.size()) - 1))]
            .push_back(item);
      }
    }
    DataProvider::NewsBuckets handed = filed;
    benchmark::DoNotOptimize(handed.size());
  }
}
BENCHMARK(BM_PlainLoopYardstick)->Unit(benchmark::kMillisecond);

}  // namespace

// Prints the ratio of the provider's filing to the yardstick after the runs.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Made before the runs, so that an instruction count of either run holds
  // its own work only.
  filing();
  const bench::YardstickTimes t =
      bench::RunWithYardstick("BM_ProviderFilesTheNews", "BM_PlainLoopYardstick");
  if (t.yardstick > 0)
    std::printf("news filing / plain loop: %.2f; filing_vs_budget (2 ms): %.2f\n",
                t.measured / t.yardstick, t.measured / 2.0);
  benchmark::Shutdown();
  return 0;
}
