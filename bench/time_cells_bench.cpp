// The time cells of a list (Time & Sales, a scan's result times): every look
// at a cell (a repaint's look key, a sort, an export) asks for its caption. A
// 3,000-row column of market times read whole, as one repaint of a full list
// reads it; the yardstick reads the same captions from a plain vector of
// texts made once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/widgets/report_items.h"
#include "yardstick_runs.h"

namespace {

constexpr int kRows = 3000;
constexpr std::int64_t kMorning = 1'766'050'200;  // a trading morning

std::vector<std::unique_ptr<widget::CTimeRecordItem>> TimeCells() {
  std::vector<std::unique_ptr<widget::CTimeRecordItem>> cells;
  cells.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    auto cell = std::make_unique<widget::CTimeRecordItem>("%H:%M:%S");
    cell->SetValue(widget::CellValue(widget::CTime(kMorning + 7 * i)));
    cells.push_back(std::move(cell));
  }
  return cells;
}

void BM_TimeCellCaptions(benchmark::State& state) {
  const auto cells = TimeCells();
  for (auto _ : state) {
    std::size_t length = 0;
    for (const auto& cell : cells) length += cell->GetCaption().size();
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TimeCellCaptions)->Unit(benchmark::kMicrosecond);

void BM_StoredCaptionsYardstick(benchmark::State& state) {
  std::vector<std::string> captions;
  for (const auto& cell : TimeCells()) captions.push_back(cell->GetCaption());
  for (auto _ : state) {
    std::size_t length = 0;
    for (const std::string& caption : captions) length += std::string(caption).size();
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_StoredCaptionsYardstick)->Unit(benchmark::kMicrosecond);

}  // namespace

// Prints the ratio of the time cells' captions to the yardstick after the runs.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const bench::YardstickTimes t =
      bench::RunWithYardstick("BM_TimeCellCaptions", "BM_StoredCaptionsYardstick");
  if (t.yardstick > 0)
    std::printf("time cell captions / stored captions: %.2f\n", t.measured / t.yardstick);
  benchmark::Shutdown();
  return 0;
}
