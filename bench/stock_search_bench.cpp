// The stock search dialog's keystroke: over 20,000 instruments of every
// market, one typed text ("d", "d0", "d05", "zz") refilters the result list
// (every instrument matched on short name, full name and code, the rows
// ranked and their four cells built) and replaces the rows of its model.
// The figure to hold is one keystroke in 10 ms. The yardstick is the plain
// loop any such search does at least: lower each instrument's fields and
// look for the lowered text in them; the ratio is printed.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/desktop/stock_name_list.h"

namespace {

constexpr int kInstruments = 20000;
const char* const kKeystrokes[] = {"d", "d0", "d05", "zz"};
const char* const kSuffixes[] = {".SI", ".MY", ".HK"};

std::vector<data_module::InstrumentEntry> MakeInstruments() {
  std::vector<data_module::InstrumentEntry> out;
  out.reserve(kInstruments);
  for (int i = 0; i < kInstruments; ++i) {
    const std::string n = std::to_string(i);
    // One in thirteen short names begins with "D0"; the codes hold digits.
    out.push_back({(i % 13 == 0 ? "D0" : "K") + n, "Kestrel Dynamics " + n,
                   "C" + std::to_string(50000 + i) + kSuffixes[i % 3]});
  }
  return out;
}

const std::vector<data_module::InstrumentEntry>& Instruments() {
  static const auto instruments = MakeInstruments();
  return instruments;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void BM_PlainLoweredScan(benchmark::State& state) {
  std::vector<std::uint32_t> found;
  std::size_t k = 0;
  for (auto _ : state) {
    const std::string text = Lowered(kKeystrokes[k++ % std::size(kKeystrokes)]);
    found.clear();
    const auto& all = Instruments();
    for (std::uint32_t i = 0; i < all.size(); ++i) {
      if (Lowered(all[i].short_name).find(text) != std::string::npos ||
          Lowered(all[i].full_name).find(text) != std::string::npos ||
          Lowered(all[i].code).find(text) != std::string::npos)
        found.push_back(i);
    }
    benchmark::DoNotOptimize(found.data());
  }
}

void BM_SetFilterText(benchmark::State& state) {
  const std::vector<MarketInfo> saved = MarketSettings::instance().get_markets();
  MarketSettings::instance().set_markets(
      {MarketInfo(qv::SI, "SGX", "Singapore", "si", "SGX_EXCH", 1000, 1),
       MarketInfo(qv::MY, "KLSE", "Malaysia", "my", "KLSE_EXCH", 100, 1),
       MarketInfo(qv::HK, "HKEX", "Hong Kong", "hk", "HK_EXCH", 100, 1)});
  widget::ReportDataModel model(qv2::StockNameList::kCellCount);
  qv2::StockNameList list(model);
  list.SetInstruments(qv2::StockNameList::kAllMarkets, Instruments());
  std::size_t k = 0;
  double rows = 0;
  for (auto _ : state) {
    list.SetFilterText(kKeystrokes[k++ % std::size(kKeystrokes)]);
    rows += static_cast<double>(model.row_count());
  }
  state.counters["rows_per_keystroke"] = rows / static_cast<double>(state.iterations());
  MarketSettings::instance().set_markets(saved);
}

BENCHMARK(BM_PlainLoweredScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetFilterText)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const double ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
      if (run.benchmark_name().find("PlainLoweredScan") != std::string::npos) {
        yardstick_ = ms;
      } else if (yardstick_ > 0) {
        std::printf("%s: %.2f ms a keystroke (limit 10 ms) over %d instruments; plain scan %.2f ms, ratio %.2f\n",
                    run.benchmark_name().c_str(), ms, kInstruments, yardstick_, ms / yardstick_);
      }
    }
  }

 private:
  double yardstick_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
