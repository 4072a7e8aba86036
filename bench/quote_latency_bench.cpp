// What a trader waits for: one trade from the wire frame that carries it,
// sent by the data-server stand-in over loopback, to its changed cell
// painted in an instrument list of 5,000 rows. The path is the program's
// own: the protocol library's reader, the data source, the job posted to
// the user-interface thread, the instrument group, the list's row observer,
// the row model, the grid's records and its next paint. The grids' paint
// tick is set to 1 ms, so that the figure is the work on the way and not the
// wait for the tick (100 ms in the program); what is left of the paint is
// the toolkit's own frame clock, so the time into the row model is printed
// beside it. The figures: the median and the 99th percentile of single
// trades, a burst of 10,000 trades as at a market's open, up to the paint
// after the last, and the start of the list (one subscription a row, in
// seconds). Each prints its figure over its budget ("*_vs_budget"): a trade
// in the row model within 1 ms and on the screen within 50 ms (medians),
// a burst of 10,000 trades on the screen within 1 s. No yardstick: the
// plainest way to the same painted cell is the same reader, source, list
// and grid, waiting for the same frame clock, and a frame sent over a
// socket pair and read back (the floor of the transport alone, a few
// microseconds) was a thousandth of a path that waits for the display's
// frames, so its ratio said nothing. Needs a display: scripts/bench gives it
// a virtual one.
#include <benchmark/benchmark.h>

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/toplevel.h>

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
#include "kit/wx/wx_ui_dispatcher.h"
#include "peers/data_server/data_server.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/data_source_provider.h"
#include "qv_orbisk/datacache/win_data_source.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"
#include "qv_orbisk/session/user_privileges.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 5000;
constexpr int kBurst = 10000;
// The quote domain, its key (the code) and the last done price.
constexpr int kQuoteDomain = 0;
constexpr int kCodeField = 30;
constexpr int kLastField = 41;

using data_module::DataSourceProvider;
using data_module::WinDataSource;

std::string CodeOf(int i) { return "L" + std::to_string(10000 + i) + ".SI"; }

// Runs the event loop, without sleeping, until the condition holds (or the
// time limit passed).
bool Spin(const std::function<bool()>& done,
          std::chrono::seconds within = std::chrono::seconds(10)) {
  const auto limit = Clock::now() + within;
  while (!done()) {
    if (Clock::now() > limit) return false;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop && loop->Pending()) {
      loop->Dispatch();
    } else {
      // The data source's replies come as jobs queued for this thread.
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }
  return true;
}

// A price in thousandths as the wire carries it: the same double on both
// sides, so that a cell is compared with what was sent exactly.
double PriceOf(long thousandths) { return static_cast<double>(thousandths) / 1000.0; }

struct Fixture {
  Fixture() {
    kit::ReportControl::SetPaintTick(std::chrono::milliseconds(1));
    kit::UiDispatcher::SetMain(std::make_shared<kit::WxUiDispatcher>());
    install_panel_window_services();
    qv2::GetInstrumentViewHooks().featured_brokers = [] { return 0; };
    qv2::GetInstrumentViewHooks().market_now = [] { return std::int64_t{1'800'000'000}; };

    peers::DataServerOptions options;
    server = std::make_unique<peers::DataServer>(options);
    server->add_user("alice", "s3cret", 1001);
    server->define_domain(kQuoteDomain, kCodeField);
    for (int i = 0; i < kRows; ++i) {
      prices.push_back(10000 + 10L * i);
      server->upsert_record(kQuoteDomain,
                            {{kCodeField, CodeOf(i)}, {kLastField, PriceOf(prices.back())}});
    }
    server->start();

    MarketSettings::instance().set_markets(
        {MarketInfo(qv::SI, "SGX", "Singapore", "si", "SGX_EXCH", 1000, 1)});
    std::string data(128, '0');
    data[0] = data[16] = '1';  // the market SI, in real time
    UserPrivileges::instance().SetPrivileges("", data, "");
    source = std::make_shared<WinDataSource>();
    std::shared_ptr<std::exception> error;
    if (!source->connect("127.0.0.1", server->port(), error) ||
        source->control("alice", "s3cret", error) != 1001) {
      std::fprintf(stderr, "quote_latency_bench: no login at the stand-in\n");
      std::exit(1);
    }
    DataSourceProvider::Install(std::make_shared<data_module::FixedDataSourceProvider>(source));
    mediator().on_connection_status(7);

    list = bench::OpenList("LATENCY", "_LIST_", kRows, CodeOf);
    frame = list.frame;
    view = list.view;
    // Every row shows its instrument's first price (rows once seen filled
    // are not looked at again). The list's start is itself a figure: one
    // subscription per row.
    const auto start = Clock::now();
    std::size_t filled = 0;
    if (!Spin(
            [&] {
              mediator().on_timer();
              const std::size_t rows = view->GetModel().rows().size();
              while (filled < rows) {
                const int row = static_cast<int>(filled);
                if (!Shown(row, PriceOf(prices[static_cast<std::size_t>(InstrumentOf(row))])))
                  break;
                ++filled;
              }
              return filled == kRows;
            },
            std::chrono::seconds(60))) {
      std::fprintf(stderr,
                   "quote_latency_bench: the list did not fill from the stand-in (%zu "
                   "subscriptions, %zu rows, %zu filled)\n",
                   server->subscription_count(kQuoteDomain), view->GetModel().rows().size(),
                   filled);
      std::exit(1);
    }
    fill_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Settle();
  }
  ~Fixture() {
    // The list unsubscribes its rows while the source is still there.
    frame->Destroy();
    Spin([] { return wxTopLevelWindows.IsEmpty(); }, std::chrono::seconds(5));
    mediator().on_connection_status(0);
    DataSourceProvider::Install(nullptr);
    source.reset();
    server.reset();
    kit::UiDispatcher::SetMain(nullptr);
  }

  static CDataMediator& mediator() { return CDataMediator::instance(); }
  kit::ReportControl& control() { return *view->GetReport().GetControl(); }

  // The model row of instrument i (-1 for none), looked up before a trade.
  int RowOf(int i) const {
    const auto& rows = view->GetModel().rows();
    const std::string code = CodeOf(i);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (widget::cell_value_as_text(rows[r][qv2::kCodeCell]) == code) return static_cast<int>(r);
    }
    return -1;
  }
  // The instrument a model row shows.
  int InstrumentOf(int row) const {
    const std::string code = widget::cell_value_as_text(
        view->GetModel().get_row(static_cast<std::size_t>(row))[qv2::kCodeCell]);
    return std::stoi(code.substr(1, 5)) - 10000;
  }
  // The model row shows the price.
  bool Shown(int row, double price) const {
    const auto& rows = view->GetModel().rows();
    return row >= 0 && static_cast<std::size_t>(row) < rows.size() &&
           widget::cell_value_as_double(rows[static_cast<std::size_t>(row)][qv2::kLastCell]) ==
               price;
  }
  void Settle() {
    Spin([&] {
      mediator().on_timer();
      return view->GetReport().GetQueuedChangeCount() == 0 && !control().IsRepaintPending();
    });
  }
  // Sends a trade of instrument i at a new price.
  double Trade(int i) {
    const double price = NextPrice(i);
    server->upsert_record(kQuoteDomain, {{kCodeField, CodeOf(i)}, {kLastField, price}});
    return price;
  }
  double NextPrice(int i) {
    long& price = prices[static_cast<std::size_t>(i)];
    price += ((++serial % 5) - 2) * 10 + 1;
    return PriceOf(price);
  }
  // Sends a trade of each instrument in turn, back to back; the last price.
  double Trades(const std::vector<int>& instruments) {
    std::vector<peers::DataRow> rows;
    rows.reserve(instruments.size());
    double price = 0;
    for (const int i : instruments) {
      price = NextPrice(i);
      rows.push_back({{kCodeField, CodeOf(i)}, {kLastField, price}});
    }
    server->upsert_records(kQuoteDomain, std::move(rows));
    return price;
  }
  // Waits until what the trades changed is applied and a paint after `paints`
  // came.
  bool WaitPainted(std::uint64_t paints, const std::function<bool()>& arrived) {
    return Spin([&] {
      return arrived() && view->GetReport().GetQueuedChangeCount() == 0 &&
             control().GetPaintCounters().paints > paints && !control().IsRepaintPending();
    });
  }

  std::unique_ptr<peers::DataServer> server;
  std::shared_ptr<WinDataSource> source;
  bench::ListOnScreen list;  // the channel and its root with the frame
  wxFrame* frame = nullptr;
  qv2::CTopInstrumentListView* view = nullptr;
  std::vector<long> prices;  // thousandths
  long serial = 0;
  double fill_seconds = 0;
};

std::unique_ptr<Fixture> g_fixture;
Fixture& TheFixture() {
  if (!g_fixture) g_fixture = std::make_unique<Fixture>();
  return *g_fixture;
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
  return values[at];
}

constexpr double kInModelBudgetUs = 1000;
constexpr double kPaintedBudgetUs = 50000;
constexpr double kBurstBudgetMs = 1000;

// One trade at a time on an instrument in view, up to its cell painted.
void BM_TradeToPaintedCell(benchmark::State& state) {
  Fixture& f = TheFixture();
  std::mt19937 random(7);
  const int visible = std::min(kRows, f.control().GetVisibleRowCount());
  std::uniform_int_distribution<int> pick(0, std::max(0, visible - 1));
  std::vector<double> micros, inModel;
  for (auto _ : state) {
    const int row = pick(random);
    const kit::ReportRecord* record = f.control().GetRowRecord(row);
    const int at = record ? record->GetIndex() : row;  // the model row
    const int i = f.InstrumentOf(at);
    const std::uint64_t paints = f.control().GetPaintCounters().paints;
    const auto t0 = Clock::now();
    const double price = f.Trade(i);
    double arrived = -1;
    const auto since = [&] {
      return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    };
    if (!f.WaitPainted(paints, [&] {
          if (arrived < 0 && f.Shown(at, price)) arrived = since();
          return arrived >= 0;
        })) {
      state.SkipWithError("a trade was not painted");
      return;
    }
    micros.push_back(since());
    inModel.push_back(arrived);
  }
  const double median = Percentile(micros, 0.5);
  state.counters["median_us"] = median;
  state.counters["p99_us"] = Percentile(micros, 0.99);
  // Up to the row model, before the grid's next paint.
  state.counters["in_model_median_us"] = Percentile(inModel, 0.5);
  state.counters["in_model_p99_us"] = Percentile(inModel, 0.99);
  state.counters["median_vs_budget"] = median / kPaintedBudgetUs;
  state.counters["in_model_vs_budget"] = Percentile(inModel, 0.5) / kInModelBudgetUs;
  state.counters["list_start_s"] = f.fill_seconds;
}
BENCHMARK(BM_TradeToPaintedCell)->Iterations(300)->Unit(benchmark::kMicrosecond);

// 10,000 trades on random instruments sent at once, up to the paint after
// the last one arrived.
void BM_TradeBurst(benchmark::State& state) {
  Fixture& f = TheFixture();
  std::mt19937 random(11);
  std::uniform_int_distribution<int> pick(0, kRows - 1);
  Clock::duration total{};
  for (auto _ : state) {
    std::vector<int> picks(kBurst);
    for (int& p : picks) p = pick(random);
    const int at = f.RowOf(picks.back());
    const std::uint64_t paints = f.control().GetPaintCounters().paints;
    const auto t0 = Clock::now();
    const double price = f.Trades(picks);
    if (!f.WaitPainted(paints, [&] { return f.Shown(at, price); })) {
      state.SkipWithError("the burst was not painted");
      return;
    }
    total += Clock::now() - t0;
  }
  const double seconds =
      std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations());
  state.counters["burst_ms"] = seconds * 1e3;
  state.counters["trades_per_second"] = kBurst / seconds;
  state.counters["burst_vs_budget"] = seconds * 1e3 / kBurstBudgetMs;
}
BENCHMARK(BM_TradeBurst)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunInEventLoop(argc, argv, "quote_latency_bench", [] {
    g_fixture.reset();
    qv::channels::CChannelManager::destroy_instance();
    qv::channels::ChannelRepository::instance().clear();
  });
}
