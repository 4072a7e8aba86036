// A ranked list on screen: a 2,000-row top list whose rows follow their
// instruments' groups in the data cache; and a 500-contract futures list in
// groups by "Contract", sorted by expiry within them, measured the same way.
// Each record goes from the group to its row observer, becomes the row's
// cells, reaches the row model as the changed cells only, and the grid's
// records; the next paint tick paints the changed cells in view. The
// figures: records per second unsorted and sorted by "Last Done" against the
// budget of 50,000 a second (fifty times a busy market's quote updates), and
// per paint tick the paints, the cells drawn and the changed cells in view.
// No yardstick: the plainest way to the same rows writes them into the
// program's own row model and grid, which is the path, and rows written
// into a bare model nobody listens to did a small part of it. Needs a display: scripts/bench
// gives it a virtual one.
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/grid_bench_loop.h"
#include "bench/list_bench_fixture.h"
#include "kit/wx/report_control.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/listviews/derivative_list_view.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"

namespace {

using Clock = std::chrono::steady_clock;
using Row = widget::ReportDataModel::Row;

constexpr int kRows = 2000;
constexpr int kBurst = 1000;  // records between two applications of the grid's queue

using bench::BenchApp;
using bench::Pump;

std::string CodeOf(int i) { return "B" + std::to_string(10000 + i) + ".SI"; }

// What both lists' fixtures share: the window on screen, its grid, and the
// wait until the grid has taken and painted every queued change.
template <class View>
struct OnScreen {
  ~OnScreen() {
    if (list.frame) list.frame->Destroy();
    Pump([] { return true; });
  }
  kit::ReportControl& control() { return *list.view->GetReport().GetControl(); }
  void Settle() {
    Pump([&] {
      return list.view->GetReport().GetQueuedChangeCount() == 0 &&
             control().GetPaintCounters().paints > 0 && !control().IsRepaintPending();
    });
  }
  // The group's record to the group's monitors, as the data cache sends it.
  void Send(data_module::InstrumentMonitorGroup& group) {
    one.assign(1, group.record());
    group.notify_monitors(group.attached_monitors(), one, data_module::kRecordUpdated);
  }
  bench::ListOnScreenOf<View> list;
  View* view = nullptr;
  std::vector<data_module::InstrumentMonitorGroup*> groups;  // of the rows, in order
  data_module::InstrumentMonitorGroup::Records one;
  long serial = 0;
};

// A paint tick's figures summed over the ticks: the paints, the cells drawn
// and the cells on screen whose value changed.
struct TickTally {
  // The model's first `watched` rows before the tick.
  void Before(kit::ReportControl& control, const widget::ReportDataModel& model, int watched) {
    counters = control.GetPaintCounters();
    was.resize(static_cast<std::size_t>(watched));
    for (int r = 0; r < watched; ++r)
      was[static_cast<std::size_t>(r)] = model.get_row(static_cast<std::size_t>(r));
  }
  // After the tick: the grid rows below `rows`, each showing the model row
  // `record_of(row)` (none when negative or not watched).
  template <class RecordOf>
  void After(kit::ReportControl& control, const widget::ReportDataModel& model, int rows, int cells,
             RecordOf record_of) {
    const auto after = control.GetPaintCounters();
    paints += static_cast<double>(after.paints - counters.paints);
    drawn += static_cast<double>(after.cells_drawn - counters.cells_drawn);
    const wxSize body = control.GetBody()->GetClientSize();
    for (int row = 0; row < rows; ++row) {
      const int record = record_of(row);
      if (record < 0 || record >= static_cast<int>(was.size())) continue;
      const Row& now = model.get_row(static_cast<std::size_t>(record));
      const Row& before = was[static_cast<std::size_t>(record)];
      for (int c = 0; c < cells; ++c) {
        const auto at = static_cast<std::size_t>(c);
        if (widget::cell_value_equals(now[at], before[at])) continue;
        const kit::ReportColumnInfo* column = control.FindColumn(c);
        const wxRect cell = control.GetCellRect(row, c);
        if (column && column->visible && !cell.IsEmpty() && cell.x < body.GetWidth() &&
            cell.y < body.GetHeight())
          changed_in_view += 1;
      }
    }
  }
  void Report(benchmark::State& state) const {
    const double n = static_cast<double>(state.iterations());
    state.counters["paints_per_tick"] = paints / n;
    state.counters["cells_drawn_per_tick"] = drawn / n;
    state.counters["changed_visible_cells_per_tick"] = changed_in_view / n;
  }
  kit::ReportPaintCounters counters{};
  std::vector<Row> was;
  double paints = 0, drawn = 0, changed_in_view = 0;
};

struct Fixture : OnScreen<qv2::CTopInstrumentListView> {
  Fixture() {
    kit::ReportControl::SetPaintTick(std::chrono::milliseconds(10));
    install_panel_window_services();
    qv2::GetInstrumentViewHooks().featured_brokers = [] { return 0; };
    qv2::GetInstrumentViewHooks().market_now = [] { return std::int64_t{1'800'000'000}; };
    list = bench::OpenList("BENCH", "_TOP_", kRows, CodeOf);
    view = list.view;
    auto& engine = CDataMediator::instance().instrument_engine();
    for (int i = 0; i < kRows; ++i) {
      auto* group = engine.find_group(CodeOf(i));
      group->refresh();  // its row's observer takes part
      groups.push_back(group);
      Instrument& r = group->record();
      r.code = CodeOf(i);
      r.last_price = 1.0 + i * 0.001;
      r.prev_close = r.last_price;
      r.volume = 1000;
    }
    // Every row has had a record once: the cells hold their kinds of value.
    for (int i = 0; i < kRows; ++i) Trade(i);
    view->GetReport().OnApplyDataChanges();
    Settle();
  }
  void Sort(std::vector<kit::ReportSortKey> keys) {
    control().SetSortOrder(std::move(keys));
    control().Populate();
    Settle();
  }
  // A trade of instrument i: price, change, volume and the quotes move.
  void Trade(int i) {
    data_module::InstrumentMonitorGroup& group = *groups[static_cast<std::size_t>(i)];
    Instrument& r = group.record();
    const double step = (++serial % 7) - 3;
    r.last_price = std::max(0.001, r.last_price + step * 0.001);
    r.change = r.last_price - r.prev_close;
    r.volume += 100;
    r.bid_price = r.last_price - 0.001;
    r.ask_price = r.last_price + 0.001;
    r.bid_size = 100.0 * static_cast<double>(serial % 50);
    Send(group);
  }
};

std::unique_ptr<Fixture> g_fixture;
Fixture& TheFixture() {
  if (!g_fixture) g_fixture = std::make_unique<Fixture>();
  return *g_fixture;
}

// Bursts of records of random rows among `count`, each burst applied to the
// grid, then the last painted.
template <class F>
void RunRecordBursts(benchmark::State& state, F& f, int count) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, count - 1);
  for (auto _ : state) {
    for (int k = 0; k < kBurst; ++k) f.Trade(pick(random));
    f.view->GetReport().OnApplyDataChanges();
  }
  f.Settle();
  state.SetItemsProcessed(state.iterations() * kBurst);
  state.counters["records_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kBurst), benchmark::Counter::kIsRate);
}

void RunRecords(benchmark::State& state, bool sorted) {
  Fixture& f = TheFixture();
  f.Sort(sorted ? std::vector<kit::ReportSortKey>{{qv2::kLastCell, true}}
                : std::vector<kit::ReportSortKey>{});
  RunRecordBursts(state, f, kRows);
}

void BM_RecordsToRowsUnsorted(benchmark::State& state) { RunRecords(state, false); }
void BM_RecordsToRowsSortedByLastDone(benchmark::State& state) { RunRecords(state, true); }

// One tick's worth: 40 records of instruments in and near the view, applied,
// then painted.
void BM_PaintTick(benchmark::State& state) {
  Fixture& f = TheFixture();
  f.Sort({});
  kit::ReportControl& control = f.control();
  std::mt19937 random(11);
  const int visible = control.GetVisibleRowCount();
  std::uniform_int_distribution<int> pick(0, visible * 3);
  const int watched = std::min(kRows, visible * 3 + 1);
  const widget::ReportDataModel& model = f.view->GetModel();
  TickTally tally;
  for (auto _ : state) {
    tally.Before(control, model, watched);
    for (int k = 0; k < 40; ++k) f.Trade(pick(random));
    f.view->GetReport().OnApplyDataChanges();
    f.Settle();
    // Unsorted and ungrouped: grid row r shows model row r.
    tally.After(control, model, watched, qv2::kInstCellCount, [](int row) { return row; });
  }
  tally.Report(state);
}

// ---- the futures list ---------------------------------------------------------

constexpr int kContracts = 500;
constexpr int kFamilies = 10;
using Contract = qv2::CDerivativeListView;

std::string ContractCode(int i) { return "C" + std::to_string(10000 + i) + ".MD"; }

struct ContractFixture : OnScreen<qv2::CDerivativeFutureListView> {
  ContractFixture() {
    // A first window subscribes the contracts, so that their records carry
    // the family and expiry the measured window builds its rows from.
    auto warm =
        bench::OpenList<qv2::CDerivativeFutureListView>("WARM", "_FUT_", kContracts, ContractCode);
    auto& engine = CDataMediator::instance().instrument_engine();
    for (int i = 0; i < kContracts; ++i) {
      auto* group = engine.find_group(ContractCode(i));
      Instrument& r = group->record();
      r.code = ContractCode(i);
      r.family = "F" + std::to_string(i % kFamilies);
      r.expiry_date = 1'800'000'000 + 86400LL * (i / kFamilies);
      r.last_price = 1500.0 + i;
      r.settlement_price = r.last_price;
      r.volume = 1000;
    }
    warm.frame->Destroy();
    Pump([] { return true; });
    list = bench::OpenList<qv2::CDerivativeFutureListView>("CONTRACTS", "_FUT_", kContracts,
                                                           ContractCode);
    view = list.view;
    for (int i = 0; i < kContracts; ++i) {
      auto* group = engine.find_group(ContractCode(i));
      group->refresh();
      groups.push_back(group);
    }
    for (int i = 0; i < kContracts; ++i) Trade(i);
    view->GetReport().OnApplyDataChanges();
    Settle();
  }
  void Trade(int i) {
    data_module::InstrumentMonitorGroup& group = *groups[static_cast<std::size_t>(i)];
    Instrument& r = group.record();
    const double step = static_cast<double>(++serial % 7) - 3;
    r.last_price = std::max(1.0, r.last_price + step);
    r.change = r.last_price - r.settlement_price;
    r.volume += 10;
    r.open_interest = r.volume / 10;
    r.bid_price = r.last_price - 1;
    r.ask_price = r.last_price + 1;
    r.bid_size = static_cast<double>(serial % 50);
    Send(group);
  }
};

std::unique_ptr<ContractFixture> g_contracts;
ContractFixture& TheContracts() {
  if (!g_contracts) {
    g_fixture.reset();  // one window on screen at a time
    g_contracts = std::make_unique<ContractFixture>();
  }
  return *g_contracts;
}

// Records of random contracts through the grouped, expiry-sorted list.
void BM_ContractRecordsToRowsGroupedSortedByExpiry(benchmark::State& state) {
  ContractFixture& f = TheContracts();
  RunRecordBursts(state, f, kContracts);
  int groups = 0;
  for (int row = 0; row < f.control().GetRowCount(); ++row) groups += f.control().IsGroupRow(row);
  state.counters["groups"] = groups;
}

// One tick of 40 records of contracts in view: the cells painted against
// the cells on screen whose value changed.
void BM_ContractPaintTick(benchmark::State& state) {
  ContractFixture& f = TheContracts();
  kit::ReportControl& control = f.control();
  const widget::ReportWindowBackend& backend = f.view->GetReport().GetWindowBackend();
  const int visible = control.GetVisibleRowCount();
  // The contracts of the rows in view (group rows have none).
  std::vector<int> in_view;
  for (int row = 0; row < std::min(visible, control.GetRowCount()); ++row) {
    if (const int record = backend.RecordOfRow(row); record >= 0) in_view.push_back(record);
  }
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> pick(0, in_view.size() - 1);
  const widget::ReportDataModel& model = f.view->GetModel();
  TickTally tally;
  for (auto _ : state) {
    tally.Before(control, model, kContracts);
    for (int k = 0; k < 40; ++k) f.Trade(in_view[pick(random)]);
    f.view->GetReport().OnApplyDataChanges();
    f.Settle();
    tally.After(control, model, control.GetRowCount(), Contract::kCellCount,
                [&](int row) { return backend.RecordOfRow(row); });
  }
  tally.Report(state);
}

BENCHMARK(BM_RecordsToRowsUnsorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsToRowsSortedByLastDone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTick)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_ContractRecordsToRowsGroupedSortedByExpiry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContractPaintTick)->Unit(benchmark::kMillisecond)->Iterations(50);

// The records a second a list takes at least.
constexpr double kBudgetRecordsPerSecond = 50000;

// Prints each run and the records' rate against the budget.
class BudgetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Seconds per iteration of kBurst records.
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const double rate = kBurst / seconds;
      const std::string name = run.benchmark_name();
      if (name.find("RecordsToRows") != std::string::npos)
        std::printf(
            "%s: %.0f records/s (at least %.0f: %s, the time a record %.2f of its budget)\n",
            name.c_str(), rate, kBudgetRecordsPerSecond,
            rate >= kBudgetRecordsPerSecond ? "met" : "not met", kBudgetRecordsPerSecond / rate);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "instrument_list_bench: wxWidgets could not start (is DISPLAY set?)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    benchmark::Initialize(&argc, argv);
    TheFixture();  // the window and its 2,000 subscribed rows are not timed
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_fixture.reset();
    g_contracts.reset();
    qv::channels::CChannelManager::destroy_instance();
    qv::channels::ChannelRepository::instance().clear();
  }
  wxEntryCleanup();
  return 0;
}
