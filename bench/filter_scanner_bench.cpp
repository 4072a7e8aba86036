// The filter scanner's result after a scan: the channel's 2,000 ranked codes
// replace the last scan's 2,000 (half of them new), the window drops the rows
// of codes that left, makes rows (and row observers) for the new ones,
// renumbers them, and the grid, sorted by "Last Done" falling as the scan
// ranked them, takes every queued change and paints. Printed: the work of
// one re-fill (its processor time) against the 10 ms it may take. The wall
// time beside it includes the wait for the grid's paint tick (10 ms here),
// which the grid spends idle. No yardstick: the plainest way to the same
// rows on the screen writes them into the program's own row model and
// paints them in its grid, which is the path itself, and rows written into a
// bare model and sorted do a small part of it. The bench runs on the program's
// allocator. Needs a display: scripts/bench gives it a virtual one.
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/grid_bench_loop.h"
#include "bench/list_bench_fixture.h"
#include "kit/wx/report_control.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/listviews/inst_row_observer.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"
#include "qv_orbisk/scanner/ui/filter_scanner_view.h"
#include "qv_orbisk/widgets/cell_value.h"

namespace {

using bench::BenchApp;
using bench::Pump;
using qv2::kLastCell;

constexpr int kRows = 2000;

std::string CodeOf(int i) { return "S" + std::to_string(10000 + i) + ".SI"; }

// The two scans' results: codes 0 to 1,999, then 1,000 to 2,999.
qv::channels::CodeList Result(int first) {
  qv::channels::CodeList codes;
  for (int i = first; i < first + kRows; ++i) codes.push_back(CodeOf(i));
  return codes;
}

struct Fixture {
  Fixture() {
    kit::ReportControl::SetPaintTick(std::chrono::milliseconds(10));
    install_panel_window_services();
    qv2::GetInstrumentViewHooks().featured_brokers = [] { return 0; };
    qv2::GetInstrumentViewHooks().market_now = [] { return std::int64_t{1'800'000'000}; };
    list = bench::OpenList<qv2::CQVMarketScannerView>("SCANBENCH", "SI", kRows, CodeOf);
    view = list.view;
    // Ranked as the scan ranks: by the price, falling.
    control().SetSortOrder({{kLastCell, false}});
    control().Populate();
    Settle();
  }
  ~Fixture() {
    if (list.frame) list.frame->Destroy();
    Pump([] { return true; });
  }
  kit::ReportControl& control() { return *view->GetReport().GetControl(); }
  void Settle() {
    view->GetReport().OnApplyDataChanges();
    Pump([&] {
      return view->GetReport().GetQueuedChangeCount() == 0 && !control().IsRepaintPending();
    });
  }
  // The next scan's result arrives as the channel's contents. Both results
  // are made once, so that the loop measures the window's work, not the
  // bench's making of its input (as the yardstick's rows are made once).
  void Refill() {
    second = !second;
    list.channel->set_contents(second ? second_result : first_result);
    Settle();
  }
  const qv::channels::CodeList first_result = Result(0);
  const qv::channels::CodeList second_result = Result(kRows / 2);
  bench::ListOnScreenOf<qv2::CQVMarketScannerView> list;
  qv2::CQVMarketScannerView* view = nullptr;
  bool second = false;
};

std::unique_ptr<Fixture> g_fixture;
Fixture& TheFixture() {
  if (!g_fixture) g_fixture = std::make_unique<Fixture>();
  return *g_fixture;
}

// A scan's result through the window, until the grid has painted it.
void BM_ScanResultRefilledAndSorted(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) f.Refill();
  state.counters["rows"] = f.control().GetRowCount();
}

BENCHMARK(BM_ScanResultRefilledAndSorted)->Unit(benchmark::kMillisecond);

class BudgetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // A spread (standard deviation, variation) of repetitions is no time.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean" &&
          run.aggregate_name != "median")
        continue;
      const double to_ms = 1000.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const double ms = run.GetAdjustedRealTime() * to_ms;
      const double cpu_ms = run.GetAdjustedCPUTime() * to_ms;
      const std::string name = run.benchmark_name();
      // The 10 ms are the window's work: the processor time. The wall time
      // also holds the grid's idle wait for its paint tick (up to 10 ms)
      // and the pump's naps, which no cut of the work shortens.
      if (name.find("ScanResult") != std::string::npos)
        std::printf(
            "%s: %.2f ms of work a re-fill of %d rows (at most 10 ms: %s, %.2f of it), %.2f ms "
            "wall with the wait for the paint tick\n",
            name.c_str(), cpu_ms, kRows, cpu_ms <= 10.0 ? "met" : "not met", cpu_ms / 10.0, ms);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "filter_scanner_bench: wxWidgets could not start (is DISPLAY set?)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    benchmark::Initialize(&argc, argv);
    TheFixture();  // the window and its first 2,000 rows are not timed
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_fixture.reset();
    qv::channels::CChannelManager::destroy_instance();
    qv::channels::ChannelRepository::instance().clear();
  }
  wxEntryCleanup();
  return 0;
}
