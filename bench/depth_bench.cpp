// The market depth and quote movement lists on screen, fed as the server
// feeds them: wire records handed to the data cache's group of the code,
// which notifies the list; the list rebuilds its rows, the grid applies
// them and the rows in view are painted. Depth: the 20-level books of the
// stand-in's moving market (peers/data_server) through the depth group to
// painted cells (at most 0.5 ms a book). Quote movements: a 50-record batch
// through the quote-movement group on top of a list holding 3,000 rows,
// applied and painted as the paint tick that follows paints it (the cells in
// view that look different; at most 1 ms). Each prints its time over its
// budget ("vs_budget") and where the time went. Neither has a yardstick: the
// paint is most of the path, and the plainest way to the same cells on the
// screen is a grid that paints them; loops that only formatted the rows'
// texts did a small part of it. A complete set of the day's 3,000 movements
// (what a delete's message ends with) rebuilds the whole list: that one is
// timed against the same rows made as plain vectors, and its ratio printed.
// Needs a display: scripts/bench gives it a virtual one. Under
// `valgrind --tool=callgrind --collect-atstart=no` only the timed parts are
// counted, so their instructions a book or a batch read off the total.
#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/grid_bench_loop.h"
#include "bench/yardstick_runs.h"
#include "kit/wx/canvas.h"
#include "kit/wx/report_control.h"
#include "lib_qv_protocol/wire/field_value.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/domain_table.h"
#include "peers/data_server/market_generator.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/market_depth_list_ctrl.h"
#include "qv_orbisk/widgets/ui/quote_movement_list_ctrl.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QV_COUNTED_PART() CALLGRIND_TOGGLE_COLLECT
#else
#define QV_COUNTED_PART() \
  do {                    \
  } while (false)
#endif

namespace {

using Clock = std::chrono::steady_clock;
using bench::Pump;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Market 0 in real time with its full book.
void AllowMarketZero() {
  std::string bits(128, '0');
  bits[0] = bits[1] = bits[3] = bits[16] = '1';
  UserPrivileges::instance().SetPrivileges("", bits, "");
}

qv::AsyncQueryResult Message(std::vector<qv::Records::Record> records) {
  auto list = std::make_shared<qv::Records>();
  list->items.assign(std::make_move_iterator(records.begin()),
                     std::make_move_iterator(records.end()));
  return qv::AsyncQueryResult(false, false, true, list);
}

// A server row as the wire carries it, with the record kind.
qv::Records::Record Wire(const peers::DataRow& row, int kind) {
  qv::Records::Record record;
  record.kind = kind;
  for (const auto& [field, value] : row) record.fields.push_back({qv::FieldID(field), value});
  return record;
}

// The stand-in's market of one instrument a market, stepped until the
// first stock of market 0 has shown `count` books of 20 levels; each book
// as the server's change message of all its levels (the first as new
// records, the others as changes).
struct GeneratedBooks {
  std::string code;
  qv::AsyncQueryResult first{false, false, false, nullptr};
  std::vector<qv::AsyncQueryResult> moves;
};

GeneratedBooks StandInBooks(std::size_t count) {
  peers::DataServer server;
  peers::MarketGeneratorOptions options;
  options.instruments_per_market = 8;  // six indices and two stocks in market 0
  options.depth_levels = 20;
  peers::MarketGenerator market(server, options);
  market.populate();
  GeneratedBooks books;
  for (const peers::GeneratedInstrument& g : market.instruments()) {
    if (g.market == 0 && g.type == "S") {
      books.code = g.code;
      break;
    }
  }
  auto rows_of_code = [&] {
    std::vector<peers::DataRow> rows;
    for (const peers::DataRow& row : server.records(3)) {
      if (qv::field_value_to_string(*peers::find_field(row, 30)) == books.code) rows.push_back(row);
    }
    return rows;
  };
  auto book_of = [](const std::vector<peers::DataRow>& rows, int kind) {
    std::vector<qv::Records::Record> levels;
    for (const peers::DataRow& row : rows) levels.push_back(Wire(row, kind));
    return levels;
  };
  std::vector<peers::DataRow> last = rows_of_code();
  books.first = Message(book_of(last, 0));
  // Only steps that moved this stock's own book: the others' change nothing
  // on its list.
  while (books.moves.size() < count) {
    market.step();
    std::vector<peers::DataRow> now = rows_of_code();
    if (now == last) continue;
    last = std::move(now);
    books.moves.push_back(Message(book_of(last, 1)));
  }
  return books;
}

void BM_DepthBookToPaintedGrid(benchmark::State& state) {
  AllowMarketZero();
  // One book per instrument step of the first stock (its book changes
  // when it trades): books in price order, market orders and crossed ones.
  const GeneratedBooks books = StandInBooks(16);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Depth bench", wxDefaultPosition, wxSize(470, 700));
  auto list = std::make_unique<widget::CMarketDepthListCtrl>();
  list->Create(frame, wxID_ANY);
  frame->Show();
  list->attach_code(books.code);
  auto* group = CDataMediator::instance().market_depth_engine().find_group(books.code);
  if (!group) {
    state.SkipWithError("no depth group for the code");
    return;
  }
  group->refresh();  // the list joins the group, as at the data cache's tick
  group->on_query_result(books.first);
  list->OnApplyDataChanges();
  kit::ReportControl& control = *list->GetControl();
  Pump([&] { return !control.IsRepaintPending(); });
  kit::OffscreenImage image(control.GetBody()->GetClientSize(), *wxWHITE);
  Clock::duration split[3]{};  // group and list, grid, paint
  Clock::duration grid_time{};
  std::size_t k = 0;
  for (auto _ : state) {
    const qv::AsyncQueryResult& book = books.moves[k++ % books.moves.size()];
    QV_COUNTED_PART();
    const auto t0 = Clock::now();
    group->on_query_result(book);
    const auto ta = Clock::now();
    list->OnApplyDataChanges();
    const auto tb = Clock::now();
    control.DrawBody(image);  // every row in view, as a moved book repaints them
    grid_time += Clock::now() - t0;
    QV_COUNTED_PART();
    split[0] += ta - t0;
    split[1] += tb - ta;
    split[2] += Clock::now() - tb;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["book_us"] = Seconds(grid_time) / n * 1e6;
  state.counters["rows"] = control.GetRecordCount();
  state.counters["vs_budget"] = Seconds(grid_time) / n / 500e-6;
  std::printf(
      "market depth: a 20-level book through the group, rebuilt, applied and painted takes %.1f us "
      "(budget 500)\n",
      Seconds(grid_time) / n * 1e6);
  std::printf(
      "  of which the group and the list's rows %.1f us, the grid's records %.1f us, the paint "
      "%.1f us\n",
      Seconds(split[0]) / n * 1e6, Seconds(split[1]) / n * 1e6, Seconds(split[2]) / n * 1e6);
  list.reset();
  frame->Destroy();
  Pump([] { return true; });
}
BENCHMARK(BM_DepthBookToPaintedGrid)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Quote movements of the code as the server sends them: bid, ask and trades.
std::vector<qv::Records::Record> Movements(long long& id, int count) {
  std::vector<qv::Records::Record> records;
  for (int i = 0; i < count; ++i, ++id) {
    const long long type = id % 3 == 0 ? 8 : id % 3 == 1 ? 9 : 2;
    // A second apart from 09:00:00 on.
    const long long second = 9 * 3600 + id % 30000;
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "20270111%02lld%02lld%02lld", second / 3600,
                  second / 60 % 60, second % 60);
    records.push_back(Wire({{20, id},
                            {48, std::to_string(type)},
                            {41, 10.0 + static_cast<double>(id % 7) * 0.01},
                            {40, 100 * (1 + id % 9)},
                            {18, std::string(stamp)}},
                           0));
  }
  return records;
}

// A quote movement list on screen holding a day of 3,000 movements, painted.
struct MovementListOnScreen {
  wxFrame* frame = nullptr;
  std::unique_ptr<widget::CQuoteMovementListCtrl> list;
  data_module::QMMonitorGroup* group = nullptr;
  std::deque<data_module::QuoteMovementRecord> day;  // as the list got it
  std::unique_ptr<kit::OffscreenImage> image;
  long long next_id = 1;

  MovementListOnScreen() {
    AllowMarketZero();
    const std::string code = "D05.SI";
    frame = new wxFrame(nullptr, wxID_ANY, "Movement bench", wxDefaultPosition, wxSize(680, 700));
    list = std::make_unique<widget::CQuoteMovementListCtrl>();
    list->Create(frame, wxID_ANY);
    frame->Show();
    list->attach_code(code);
    group = CDataMediator::instance().quote_movement_engine().find_group(code);
    if (!group) return;
    group->refresh();
    group->on_query_result(Message(Movements(next_id, 3000)));
    list->OnApplyDataChanges();
    day = group->store().records();
    Pump([&] { return !control().IsRepaintPending(); });
    image = std::make_unique<kit::OffscreenImage>(control().GetBody()->GetClientSize(), *wxWHITE);
    control().DrawBody(*image);
  }
  ~MovementListOnScreen() {
    list.reset();
    frame->Destroy();
    Pump([] { return true; });
  }
  kit::ReportControl& control() { return *list->GetControl(); }
  // The whole day again, as a delete's message ends with the whole store:
  // the list rebuilds its rows, the grid applies them and the paint tick
  // that follows paints what it shows.
  void CompleteSet() {
    list->on_records(day.begin(), day.end(), 3);
    list->OnApplyDataChanges();
    control().DrawPendingPaint(*image);
  }
};

void BM_MovementBatchOnThreeThousandPaintedRows(benchmark::State& state) {
  MovementListOnScreen screen;
  if (!screen.group) {
    state.SkipWithError("no quote-movement group for the code");
    return;
  }
  auto* list = screen.list.get();
  auto* group = screen.group;
  kit::ReportControl& control = screen.control();
  kit::OffscreenImage& image = *screen.image;
  long long& id = screen.next_id;
  std::vector<qv::AsyncQueryResult> batches;
  for (int i = 0; i < 64; ++i) batches.push_back(Message(Movements(id, 50)));
  Clock::duration split[3]{};  // group and list, grid, paint
  Clock::duration grid_time{};
  std::size_t k = 0;
  std::uint64_t cells = 0;
  for (auto _ : state) {
    const qv::AsyncQueryResult& batch = batches[k++ % batches.size()];
    QV_COUNTED_PART();
    const auto t0 = Clock::now();
    group->on_query_result(batch);
    const auto ta = Clock::now();
    list->OnApplyDataChanges();
    const auto tb = Clock::now();
    // What the paint tick that follows repaints: the cells in view that show
    // something else now.
    control.DrawPendingPaint(image);
    cells += control.GetPaintCounters().last_paint_cells;
    grid_time += Clock::now() - t0;
    QV_COUNTED_PART();
    split[0] += ta - t0;
    split[1] += tb - ta;
    split[2] += Clock::now() - tb;
    // Back to 3,000 rows between rounds, outside the timing.
    state.PauseTiming();
    screen.CompleteSet();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["batch_us"] = Seconds(grid_time) / n * 1e6;
  state.counters["rows"] = control.GetRecordCount();
  state.counters["vs_budget"] = Seconds(grid_time) / n / 1e-3;
  std::printf(
      "quote movement: a 50-record batch through the group on 3,000 rows, applied and painted "
      "takes %.1f us (budget 1000)\n",
      Seconds(grid_time) / n * 1e6);
  std::printf(
      "  of which the group and the list's rows %.1f us, the grid's records %.1f us, the paint "
      "%.1f us (%.0f cells)\n",
      Seconds(split[0]) / n * 1e6, Seconds(split[1]) / n * 1e6, Seconds(split[2]) / n * 1e6,
      static_cast<double>(cells) / n);
}
BENCHMARK(BM_MovementBatchOnThreeThousandPaintedRows)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

// A complete set of 3,000 movements on a list that holds 3,000: the rows
// rebuilt, the old records torn down, the new ones numbered and the paint
// tick after it.
void BM_MovementCompleteSetOnThreeThousandRows(benchmark::State& state) {
  MovementListOnScreen screen;
  if (!screen.group) {
    state.SkipWithError("no quote-movement group for the code");
    return;
  }
  for (auto _ : state) screen.CompleteSet();
  state.counters["rows"] = screen.control().GetRecordCount();
}
BENCHMARK(BM_MovementCompleteSetOnThreeThousandRows)->Unit(benchmark::kMicrosecond);

// The yardstick of the complete set: the plainest way to a list of the same
// rows, the same nine cells of each movement made into plain rows of a
// vector that replaces the last one (whose rows are freed).
void BM_MovementRowsYardstick(benchmark::State& state) {
  MovementListOnScreen screen;
  std::vector<std::vector<widget::CellValue>> rows;
  for (auto _ : state) {
    std::vector<std::vector<widget::CellValue>> next;
    next.reserve(screen.day.size());
    for (auto it = screen.day.rbegin(); it != screen.day.rend(); ++it) {
      std::vector<widget::CellValue>& row = next.emplace_back(9, widget::CellValue(std::int64_t{0}));
      row[0] = row[1] = widget::CTime(it->time);
      row[4] = it->volume;
      row[5] = it->price;
      row[6] = std::int64_t{it->type};
    }
    rows = std::move(next);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_MovementRowsYardstick)->Unit(benchmark::kMicrosecond);

}  // namespace

// Prints the complete set's ratio to its yardstick after the runs.
int main(int argc, char** argv) {
  return bench::RunInEventLoop(argc, argv, "depth_bench", [] {}, [] {
    const bench::YardstickTimes t = bench::RunWithYardstick(
        "BM_MovementCompleteSetOnThreeThousandRows", "BM_MovementRowsYardstick");
    if (t.yardstick > 0)
      std::printf("complete set on 3,000 rows / plain rows: %.2f\n", t.measured / t.yardstick);
  });
}
