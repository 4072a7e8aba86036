// The instrument search's keystroke: with 20,000 instruments in the search
// box's drop-down, one typed text rebuilds its rows (every entry matched on
// short name, full name and code, the matches ordered) and the grid applies
// them. The figure to hold is one keystroke rebuilt and applied in 10 ms.
// The yardstick is the plain loop any such search does at least: lower each
// entry's fields and look for the text in them, keeping the indices found;
// the ratio is printed. Needs a display: scripts/bench gives it a virtual one.
#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/grid_bench_loop.h"
#include "kit/wx/report_control.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/widgets/ui/popup_report_ctrl.h"
#include "qv_orbisk/widgets/instrument_matcher.h"

namespace {

constexpr int kInstruments = 20000;
// What a user types, a keystroke at a time, and deletes again.
const char* const kKeystrokes[] = {"d", "d0", "d05", "d0", "d", "ho", "hol", "s.p", "s", "9"};

const char* const kWords[] = {"ALPHA", "BRAVO", "CEDAR", "DELTA", "EMBER", "FALCON", "GARNET",
                              "HARBOR", "IVORY", "JADE", "KESTREL", "LOTUS", "MAPLE", "NOVA"};

struct Entry {
  std::string short_name, full_name, code;
};

std::vector<Entry> MakeEntries() {
  std::vector<Entry> entries;
  for (int i = 0; i < kInstruments; ++i) {
    const std::string word = kWords[i % std::size(kWords)];
    const std::string name = (i % 11 == 0 ? "D0" : "") + word + std::to_string(i);
    entries.push_back({name, word + " Holdings " + std::to_string(i),
                       "S" + std::to_string(100000 + i) + ".SI"});
  }
  return entries;
}

const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = MakeEntries();
  return entries;
}

struct Fixture {
  Fixture() {
    kit::ReportControl::SetPaintTick(std::chrono::milliseconds(10));
    saved = MarketSettings::instance().get_markets();
    MarketSettings::instance().set_markets(
        {MarketInfo(qv::SI, "SGX", "Singapore", "si", "SGX_EXCH", 1000, 1)});
    auto records = std::make_shared<qv::Records>();
    for (const Entry& e : Entries()) {
      qv::Records::Record r;
      r.kind = 1;
      r.fields = {{qv::FieldID(30), e.code}, {qv::FieldID(31), e.full_name},
                  {qv::FieldID(32), e.short_name}};
      records->items.push_back(r);
    }
    CDataMediator::instance().instrument_engine().on_market_names(
        qv::AsyncQueryResult(true, true, true, records));
    frame = new wxFrame(nullptr, wxID_ANY, "Search bench", wxDefaultPosition, wxSize(500, 300));
    popup.Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(480, 260));
    popup.SetupColumns();
    frame->Show();
    popup.ApplyPendingChanges();
  }
  ~Fixture() {
    frame->Destroy();
    bench::Pump([] { return true; });
    MarketSettings::instance().set_markets(saved);
  }

  qv2::CPopupReportCtrl popup;
  wxFrame* frame = nullptr;
  std::vector<MarketInfo> saved;
};

std::unique_ptr<Fixture> g_fixture;

// The yardstick: lowered copies of the fields searched for the lowered text.
void BM_PlainLoweredScan(benchmark::State& state) {
  const std::vector<Entry>& entries = Entries();
  std::vector<std::uint32_t> found;
  std::string field;
  std::size_t k = 0;
  for (auto _ : state) {
    std::string text = kKeystrokes[k++ % std::size(kKeystrokes)];
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    found.clear();
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      for (const std::string* f : {&entries[i].short_name, &entries[i].full_name, &entries[i].code}) {
        field = *f;
        for (char& c : field) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (field.find(text) != std::string::npos) {
          found.push_back(i);
          break;
        }
      }
    }
    benchmark::DoNotOptimize(found.data());
  }
}

// The matcher alone: folded fields, the ordered result.
void BM_MatcherSearch(benchmark::State& state) {
  widget::InstrumentMatcher matcher(3);
  for (const Entry& e : Entries()) matcher.Add({e.short_name, e.full_name, e.code});
  std::vector<std::uint32_t> order;
  std::size_t k = 0;
  for (auto _ : state) {
    matcher.Search(kKeystrokes[k++ % std::size(kKeystrokes)], order);
    benchmark::DoNotOptimize(order.data());
  }
}

// The keystroke: the drop-down's rows rebuilt and the grid holding them.
void BM_KeystrokeRebuiltAndApplied(benchmark::State& state) {
  if (!g_fixture) g_fixture = std::make_unique<Fixture>();
  qv2::CPopupReportCtrl& popup = g_fixture->popup;
  std::size_t k = 0;
  double rows = 0;
  for (auto _ : state) {
    popup.SetSearchText(kKeystrokes[k++ % std::size(kKeystrokes)]);
    popup.ApplyPendingChanges();
    rows += static_cast<double>(popup.GetModel().row_count());
  }
  state.counters["rows_per_keystroke"] = rows / static_cast<double>(state.iterations());
}

BENCHMARK(BM_PlainLoweredScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatcherSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeRebuiltAndApplied)->Unit(benchmark::kMillisecond);

// Prints each run, then each one's time against the yardstick's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const double ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
      const std::string name = run.benchmark_name();
      if (name.find("PlainLoweredScan") != std::string::npos) {
        plain = ms;
      } else if (plain > 0) {
        std::printf("%s: %.2f ms a keystroke over %d instruments; the plain scan %.2f ms, %.2fx its time\n",
                    name.c_str(), ms, kInstruments, plain, ms / plain);
      }
    }
  }
  double plain = 0;
};

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new bench::BenchApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "search_bench: wxWidgets could not start (is DISPLAY set?)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_fixture.reset();
  }
  wxEntryCleanup();
  return 0;
}
