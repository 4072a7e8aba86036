// A live grid's hot path: row observers write one to five changed cells of a
// row into the row model (update_row), the grid queues each change and the
// next message applies the burst to its records. A 2,000-row, 54-cell grid;
// the figure is changed cells per second, and the yardstick is a plain loop
// that stores the same cells straight into the same record items. Heap
// allocations per update are counted too: once warm, the path makes none.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "counting_allocator.h"
#include "qv_orbisk/widgets/memory_record_backend.h"
#include "qv_orbisk/widgets/report_ctrl_base.h"

namespace {

using Clock = std::chrono::steady_clock;
using widget::CellValue;
using Row = widget::ReportDataModel::Row;

constexpr int kRows = 2000;
constexpr int kCells = 54;
constexpr int kUpdates = 20000;
constexpr int kBurst = 20;  // updates between two runs of the message loop

// Columns 0-1 texts, then prices, volumes and integer counts in turn.
std::unique_ptr<widget::CDyncReportItem> Prototype(int column) {
  if (column < 2) return std::make_unique<widget::CTextRecordItem>();
  switch (column % 3) {
    case 0:
      return std::make_unique<widget::CPriceHighlightItem>(3);
    case 1:
      return std::make_unique<widget::CVolumnHighlightItem>();
    default:
      return std::make_unique<widget::CNumberRecordItem>();
  }
}

CellValue Value(int column, int seed) {
  if (column < 2) return std::string("CODE") + std::to_string(seed) + ".SI";
  if (column % 3 == 2) return std::int64_t{seed};
  return 1.0 + seed * 0.01;
}

struct Change {
  int row;
  std::vector<std::pair<int, CellValue>> cells;
};

std::vector<Change> MakeChanges(std::size_t& cell_count) {
  std::mt19937 random(54);
  std::vector<Change> changes(kUpdates);
  cell_count = 0;
  for (int i = 0; i < kUpdates; ++i) {
    Change& change = changes[static_cast<std::size_t>(i)];
    change.row = static_cast<int>(random() % kRows);
    const int n = 1 + static_cast<int>(random() % 5);
    for (int k = 0; k < n; ++k) {
      const int column = 2 + static_cast<int>(random() % (kCells - 2));
      change.cells.emplace_back(column, Value(column, i * 7 + k));
    }
    cell_count += static_cast<std::size_t>(n);
  }
  return changes;
}

void BM_UpdateQueueApply(benchmark::State& state) {
  widget::MemoryRecordBackend backend;
  widget::ReportCtrlBase grid("BenchGrid", backend);
  for (int c = 0; c < kCells; ++c) {
    grid.AddColumn(widget::ReportColumn(Prototype(c), c, std::to_string(c), 60),
                   widget::kAlignRight, false);
  }
  widget::ReportDataModel model(kCells);
  model.add_listener(&grid);
  std::vector<Row> rows(kRows, Row(kCells));
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCells; ++c) rows[r][c] = Value(c, r);
  }
  model.set_rows(rows.begin(), rows.end(), false);
  const auto deliver = [&] {
    backend.DeliverMessages(
        [&](unsigned id, std::uintptr_t w, std::intptr_t l) { grid.OnWindowMessage(id, w, l); });
  };
  deliver();
  backend.SetSortOrder({0});  // sorted by a column that the updates leave alone

  std::size_t cells_per_pass = 0;
  const std::vector<Change> changes = MakeChanges(cells_per_pass);
  // The yardstick's records: the same items, given the same cells directly.
  std::vector<std::unique_ptr<widget::ReportRecord>> plain;
  for (int r = 0; r < kRows; ++r) plain.push_back(grid.BuildRecord(rows[r]));

  Row row;
  Clock::duration engine{}, loop{};
  long long allocations = 0;
  for (auto _ : state) {
    const long long allocations_before = bench_alloc::allocations;
    const auto t0 = Clock::now();
    int in_burst = 0;
    for (const Change& change : changes) {
      row = model.get_row(static_cast<std::size_t>(change.row));
      for (const auto& [column, value] : change.cells) row[column] = value;
      model.update_row(static_cast<std::size_t>(change.row), row, 0, kCells);
      if (++in_burst == kBurst) {
        deliver();
        in_burst = 0;
      }
    }
    deliver();
    const auto t1 = Clock::now();
    allocations += bench_alloc::allocations - allocations_before;
    for (const Change& change : changes) {
      widget::ReportRecord& record = *plain[static_cast<std::size_t>(change.row)];
      for (const auto& [column, value] : change.cells) {
        record.GetItem(static_cast<std::size_t>(column))->SetValue(value);
      }
    }
    const auto t2 = Clock::now();
    engine += t1 - t0;
    loop += t2 - t1;
  }
  const double cells =
      static_cast<double>(state.iterations()) * static_cast<double>(cells_per_pass);
  state.counters["cell_changes_per_s"] = cells / std::chrono::duration<double>(engine).count();
  state.counters["engine_vs_plain_loop"] =
      std::chrono::duration<double>(engine).count() / std::chrono::duration<double>(loop).count();
  state.counters["populates"] = backend.PopulateCount();
  state.counters["allocations_per_update"] =
      static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * kUpdates);
  state.SetItemsProcessed(state.iterations() * kUpdates);
}
BENCHMARK(BM_UpdateQueueApply)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
