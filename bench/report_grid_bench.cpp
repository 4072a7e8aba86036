// A live grid on screen: a 2,000-row, 54-cell report control fed random cell
// changes through its row model. The figures: cell changes applied per
// second (model, queue, records and the cell check of the next tick), and per
// paint tick the paints (one), the cells drawn and the changed cells in view
// (equal). Then grids of an instrument list's 12 cells: growing to 5,000 and
// 50,000 rows (against copying the same rows into a vector), a header click
// sorting 10,000 and 100,000 rows by price (against std::stable_sort of the
// same prices), and ticks that change the sorted column while it sorts
// (against sorting the column's prices once a tick). Each prints its ratio.
// The tint a paint asks of every cell in view (the grid's metrics hook with
// a listener that tints every third row) against the listener asked
// straight, through its base class, for the same rows and columns and its
// tint turned into the colour the paint uses.
// Needs a display: scripts/bench gives it a virtual one.
#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "bench/grid_bench_loop.h"
#include "kit/wx/report_control.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace {

using Clock = std::chrono::steady_clock;
using Row = widget::ReportDataModel::Row;

constexpr int kRows = 2000;
constexpr int kCells = 54;

using bench::Pump;

// A grid of `cells` columns of `width`: a name, then prices and volumes in
// turn.
class Grid : public widget::ReportCtrl {
 public:
  explicit Grid(int cells = kCells, int width = 40, const char* name = "BenchGrid")
      : ReportCtrl(name), cells_(cells), width_(width) {}
  bool OnInitControl() override {
    for (int c = 0; c < cells_; ++c) {
      std::unique_ptr<widget::CDyncReportItem> item;
      if (c == 0) {
        item = std::make_unique<widget::CTextRecordItem>();
      } else if (c % 2) {
        item = std::make_unique<widget::CPriceHighlightItem>(2);
      } else {
        item = std::make_unique<widget::CVolumnHighlightItem>();
      }
      AddColumn(widget::ReportColumn(std::move(item), c, "C" + std::to_string(c), width_),
                widget::kAlignRight, false);
    }
    return true;
  }

 private:
  int cells_;
  int width_;
};

struct Fixture {
  Fixture() {
    kit::ReportControl::SetPaintTick(std::chrono::milliseconds(10));
    frame =
        new wxFrame(nullptr, wxID_ANY, "Report grid bench", wxDefaultPosition, wxSize(1400, 700));
    grid.Create(frame, wxID_ANY);
    model.add_listener(&grid);
    std::vector<Row> rows;
    for (int r = 0; r < kRows; ++r) {
      Row row(kCells);
      row[0] = "R" + std::to_string(r);
      for (int c = 1; c < kCells; ++c) row[static_cast<std::size_t>(c)] = 100.0 + r + c;
      rows.push_back(std::move(row));
    }
    model.insert_rows(0, rows.begin(), rows.end());
    frame->Show();
    Settle();
  }
  ~Fixture() {
    model.remove_listener(&grid);
    frame->Destroy();
  }
  void Settle() {
    kit::ReportControl* c = grid.GetControl();
    Pump([&] {
      return grid.GetQueuedChangeCount() == 0 && c->GetPaintCounters().paints > 0 &&
             !c->IsRepaintPending();
    });
  }
  void Change(int row, int column) {
    Row& cells = scratch;
    cells = model.get_row(static_cast<std::size_t>(row));
    cells[static_cast<std::size_t>(column)] = 1.0 + (next++ % 100000);
    model.update_row(static_cast<std::size_t>(row), cells, column, column + 1);
  }

  widget::ReportDataModel model{kCells};
  Grid grid;
  wxFrame* frame = nullptr;
  Row scratch;
  long next = 0;
};

// Made on first use and gone before wxWidgets is.
std::unique_ptr<Fixture> g_fixture;
Fixture& TheFixture() {
  if (!g_fixture) g_fixture = std::make_unique<Fixture>();
  return *g_fixture;
}

void BM_CellChangesApplied(benchmark::State& state) {
  Fixture& f = TheFixture();
  std::mt19937 random(7);
  std::uniform_int_distribution<int> row(0, kRows - 1), column(1, kCells - 1);
  constexpr int kBurst = 1000;
  for (auto _ : state) {
    for (int k = 0; k < kBurst; ++k) f.Change(row(random), column(random));
    f.grid.OnApplyDataChanges();
  }
  f.Settle();
  state.SetItemsProcessed(state.iterations() * kBurst);
  state.counters["changes_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kBurst), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CellChangesApplied)->Unit(benchmark::kMillisecond);

// One tick's worth: 40 random changes (some in view), applied, then painted.
void BM_PaintTick(benchmark::State& state) {
  Fixture& f = TheFixture();
  kit::ReportControl& control = *f.grid.GetControl();
  std::mt19937 random(11);
  const int visible = control.GetVisibleRowCount();
  std::uniform_int_distribution<int> row(0, visible * 3), column(1, kCells - 1);
  double paints = 0, drawn = 0, changed_in_view = 0;
  for (auto _ : state) {
    const auto before = control.GetPaintCounters();
    std::set<std::pair<int, int>> in_view;
    for (int k = 0; k < 40; ++k) {
      const int r = row(random), c = column(random);
      f.Change(r, c);
      const wxRect cell = control.GetCellRect(r, c);
      if (!cell.IsEmpty() && cell.x < control.GetBody()->GetClientSize().GetWidth() &&
          cell.y < control.GetBody()->GetClientSize().GetHeight()) {
        in_view.insert({r, c});
      }
    }
    f.grid.OnApplyDataChanges();
    f.Settle();
    const auto after = control.GetPaintCounters();
    paints += static_cast<double>(after.paints - before.paints);
    drawn += static_cast<double>(after.cells_drawn - before.cells_drawn);
    changed_in_view += static_cast<double>(in_view.size());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["paints_per_tick"] = paints / n;
  state.counters["cells_drawn_per_tick"] = drawn / n;
  state.counters["changed_visible_cells_per_tick"] = changed_in_view / n;
}
BENCHMARK(BM_PaintTick)->Unit(benchmark::kMillisecond)->Iterations(50);

struct EveryThirdRowTinted : widget::ReportMetricsListener {
  void on_item_metrics(int record, int, int, widget::ReportItemMetrics& metrics) override {
    if (record % 3 != 0) return;
    metrics.has_background = true;
    metrics.background = 4;
  }
};

// What a paint of the rows in view asks of each cell, through the hook the
// grid gives the toolkit, and in the same run the listener asked straight.
void BM_CellMetricsInView(benchmark::State& state) {
  Fixture& f = TheFixture();
  kit::ReportControl& control = *f.grid.GetControl();
  EveryThirdRowTinted tint;
  f.grid.attach(&tint);
  std::vector<const kit::ReportRecord*> rows;
  const std::vector<const kit::ReportRecord*> shown = control.GetDataRecords();
  for (int r = 0; r < control.GetVisibleRowCount() && r < static_cast<int>(shown.size()); ++r)
    rows.push_back(shown[static_cast<std::size_t>(r)]);
  Clock::duration hooked{}, straight{};
  int tinted = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const kit::ReportRecord* record : rows) {
      for (int item = 0; item < kCells; ++item) {
        kit::ReportCellMetrics metrics;
        control.metrics_hook(*record, nullptr, item, metrics);
        tinted += metrics.background.IsOk() ? 1 : 0;
      }
    }
    const auto t1 = Clock::now();
    widget::ReportMetricsListener* listener = &tint;
    benchmark::DoNotOptimize(listener);
    for (const kit::ReportRecord* record : rows) {
      for (int item = 0; item < kCells; ++item) {
        widget::ReportItemMetrics asked;
        listener->on_item_metrics(record->GetIndex(), item, -1, asked);
        kit::ReportCellMetrics metrics;
        if (asked.has_background) metrics.background = widget::ThemeColour(asked.background);
        tinted += metrics.background.IsOk() ? 1 : 0;
      }
    }
    const auto t2 = Clock::now();
    hooked += t1 - t0;
    straight += t2 - t1;
  }
  benchmark::DoNotOptimize(tinted);
  f.grid.detach(&tint);
  state.counters["cells"] = static_cast<double>(rows.size() * kCells);
  state.counters["hook_vs_listener"] =
      std::chrono::duration<double>(hooked).count() / std::chrono::duration<double>(straight).count();
}
BENCHMARK(BM_CellMetricsInView)->Unit(benchmark::kMicrosecond);

// --- an instrument list's grid: name, then prices and volumes ---

constexpr int kListCells = 12;
constexpr int kPriceColumn = 1;

std::vector<Row> ListRows(int n, std::mt19937& random) {
  std::uniform_real_distribution<double> price(1.0, 500.0);
  std::vector<Row> rows;
  rows.reserve(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) {
    Row row(kListCells);
    row[0] = "I" + std::to_string(r);
    // Prices of two decimals, so that equal prices (and the order kept
    // among them) occur.
    for (int c = 1; c < kListCells; ++c) {
      row[static_cast<std::size_t>(c)] = std::round(price(random) * 100) / 100;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

struct ListFixture {
  ListFixture() {
    // The figures are the grid's work, not the wait for its paint tick.
    kit::ReportControl::SetPaintTick(std::chrono::milliseconds(1));
    frame = new wxFrame(nullptr, wxID_ANY, "Instrument grid bench", wxDefaultPosition,
                        wxSize(1000, 700));
    grid.Create(frame, wxID_ANY);
    model.add_listener(&grid);
    frame->Show();
  }
  ~ListFixture() {
    model.remove_listener(&grid);
    frame->Destroy();
  }
  kit::ReportControl& Control() { return *grid.GetControl(); }
  // Applies what is queued and waits until it is painted.
  void ApplyAndPaint() {
    grid.OnApplyDataChanges();
    const std::uint64_t before = Control().GetPaintCounters().paints;
    Control().RedrawChangedItems();
    Pump([&] {
      return grid.GetQueuedChangeCount() == 0 && !Control().IsRepaintPending() &&
             Control().GetPaintCounters().paints > before;
    });
  }
  void Fill(const std::vector<Row>& rows) {
    model.clear();
    grid.OnApplyDataChanges();
    model.insert_rows(0, rows.begin(), rows.end());
    ApplyAndPaint();
  }
  std::vector<double> Prices() const {
    std::vector<double> prices;
    prices.reserve(model.row_count());
    for (const Row& row : model.rows()) {
      prices.push_back(widget::cell_value_as_double(row[kPriceColumn]));
    }
    return prices;
  }

  widget::ReportDataModel model{kListCells};
  Grid grid{kListCells, 60, "BenchList"};
  wxFrame* frame = nullptr;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The rows arrive in one insert, as a list's first reply does, and the grid
// takes them in up to its first paint. The yardstick copies the same rows
// into a vector: the least any holder of them does.
void BM_GridGrows(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 random(3);
  const std::vector<Row> rows = ListRows(n, random);
  ListFixture f;
  Clock::duration grid{}, copy{};
  for (auto _ : state) {
    state.PauseTiming();
    f.model.clear();
    f.grid.OnApplyDataChanges();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    f.model.insert_rows(0, rows.begin(), rows.end());
    f.ApplyAndPaint();
    const auto t1 = Clock::now();
    std::vector<Row> copied(rows.begin(), rows.end());
    benchmark::DoNotOptimize(copied.data());
    copy += Clock::now() - t1;
    grid += t1 - t0;
  }
  const double each = static_cast<double>(state.iterations());
  state.counters["grid_ms"] = Seconds(grid) * 1e3 / each;
  state.counters["copy_ms"] = Seconds(copy) * 1e3 / each;
  state.counters["grid_vs_copy"] = Seconds(grid) / Seconds(copy);
}
BENCHMARK(BM_GridGrows)->Unit(benchmark::kMillisecond)->Arg(5000)->Arg(50000)->Iterations(5);

// A click on the price column's header, as the header sends it: the column
// becomes the sort key, the rows are sorted and the body repainted. Each
// click turns the order round. The yardstick sorts the same prices with
// std::stable_sort.
void BM_HeaderClickSort(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 random(5);
  ListFixture f;
  f.Fill(ListRows(n, random));
  const std::vector<double> prices = f.Prices();
  Clock::duration click{}, plain{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    f.Control().SortByColumn(kPriceColumn, false);
    const auto t1 = Clock::now();
    std::vector<double> keys = prices;
    const auto t2 = Clock::now();
    std::stable_sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
    plain += Clock::now() - t2;
    click += t1 - t0;
    state.PauseTiming();
    Pump([&] { return !f.Control().IsRepaintPending(); });
    state.ResumeTiming();
  }
  const double each = static_cast<double>(state.iterations());
  state.counters["sort_ms"] = Seconds(click) * 1e3 / each;
  state.counters["stable_sort_ms"] = Seconds(plain) * 1e3 / each;
  state.counters["sort_vs_stable_sort"] = Seconds(click) / Seconds(plain);
}
BENCHMARK(BM_HeaderClickSort)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);

// Ticks of a list sorted by price while prices change: each tick 200 rows
// get a new price, the grid applies them (the sorted column changed: it
// sorts again) and paints. The yardstick sorts the prices once a tick.
void BM_SortedColumnUpdates(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 random(9);
  ListFixture f;
  f.Fill(ListRows(n, random));
  f.Control().SortByColumn(kPriceColumn, false);
  std::uniform_int_distribution<int> row(0, n - 1);
  std::uniform_real_distribution<double> price(1.0, 500.0);
  Row scratch;
  Clock::duration tick{}, plain{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int k = 0; k < 200; ++k) {
      const auto r = static_cast<std::size_t>(row(random));
      scratch = f.model.get_row(r);
      scratch[kPriceColumn] = std::round(price(random) * 100) / 100;
      f.model.update_row(r, scratch, kPriceColumn, kPriceColumn + 1);
    }
    f.ApplyAndPaint();
    const auto t1 = Clock::now();
    std::vector<double> keys = f.Prices();
    std::stable_sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
    plain += Clock::now() - t1;
    tick += t1 - t0;
  }
  const double each = static_cast<double>(state.iterations());
  state.counters["tick_ms"] = Seconds(tick) * 1e3 / each;
  state.counters["stable_sort_ms"] = Seconds(plain) * 1e3 / each;
  state.counters["tick_vs_stable_sort"] = Seconds(tick) / Seconds(plain);
}
BENCHMARK(BM_SortedColumnUpdates)->Unit(benchmark::kMillisecond)->Arg(5000)->Arg(50000);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunInEventLoop(argc, argv, "report_grid_bench", [] { g_fixture.reset(); });
}
