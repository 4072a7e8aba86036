// A live grid on screen: a 2,000-row, 54-cell report control fed random cell
// changes through its row model. The figures: cell changes applied per
// second (model, queue, records and the cell check of the next tick), and per
// paint tick the paints (one), the cells drawn and the changed cells in view
// (equal). Needs a display: scripts/bench gives it a virtual one.
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <utility>

#include "bench/grid_bench_loop.h"
#include "kit/wx/report_control.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace {

using Clock = std::chrono::steady_clock;
using Row = widget::ReportDataModel::Row;

constexpr int kRows = 2000;
constexpr int kCells = 54;

using bench::BenchApp;
using bench::Pump;

class Grid : public widget::ReportCtrl {
 public:
  Grid() : ReportCtrl("BenchGrid") {}
  bool OnInitControl() override {
    for (int c = 0; c < kCells; ++c) {
      std::unique_ptr<widget::CDyncReportItem> item;
      if (c == 0) {
        item = std::make_unique<widget::CTextRecordItem>();
      } else if (c % 2) {
        item = std::make_unique<widget::CPriceHighlightItem>(2);
      } else {
        item = std::make_unique<widget::CVolumnHighlightItem>();
      }
      AddColumn(widget::ReportColumn(std::move(item), c, "C" + std::to_string(c), 40),
                widget::kAlignRight, false);
    }
    return true;
  }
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

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "report_grid_bench: wxWidgets could not start (is DISPLAY set?)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
  }
  wxEntryCleanup();
  return 0;
}
