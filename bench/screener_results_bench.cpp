// The web screener's result list under live quotes: 3,000 rows, each
// subscribed to its instrument's remark, price and volume. One quote result
// (a reply of four fields) is read, its row found by code through the
// results' index, the changed cells applied to the results and written into
// the grid's row model (which records the changed cells for the grid). The
// yardstick does the same by the plainest means: the reply's fields read by
// a switch over their ids, the row found in a hash map of codes, the cells
// that changed written into a plain row and noted in a list for the grid.
// Prints quote results a second (at least 100,000 wanted) and the ratio of
// the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib_qv_protocol/source/data_source.h"
#include "qv_orbisk/scanner/screener_config.h"
#include "qv_orbisk/scanner/screener_results.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace {

using Clock = std::chrono::steady_clock;
using R = ScreenerResults;

constexpr int kRows = 3000;
constexpr int kReplies = 4096;  // distinct replies, cycled

std::string CodeOf(int i) { return "S" + std::to_string(10000 + i) + ".SI"; }

// Quote replies for the rows in a scattered order, prices and volumes moving.
std::vector<qv::Records> Replies() {
  std::vector<qv::Records> replies(kReplies);
  for (int i = 0; i < kReplies; ++i) {
    const int row = static_cast<int>((i * 7919LL) % kRows);
    qv::Records::Record record;
    record.fields = {{qv::FieldID(30), qv::FieldValue(CodeOf(row))},
                     {qv::FieldID(33), qv::FieldValue(std::string(i % 5 ? "" : "XD"))},
                     {qv::FieldID(41), qv::FieldValue(1.0 + (i % 97) / 100.0)},
                     {qv::FieldID(81), qv::FieldValue(static_cast<long long>(1000 * (i + 1)))}};
    replies[static_cast<std::size_t>(i)].items.push_back(std::move(record));
  }
  return replies;
}

struct Fixture {
  Fixture() : replies(Replies()) {
    std::vector<ScreenResultRow> answer(kRows);
    for (int i = 0; i < kRows; ++i) answer[static_cast<std::size_t>(i)].counter = CodeOf(i);
    results.Append(answer, config, {});
    std::vector<widget::ReportDataModel::Row> rows(
        kRows, widget::ReportDataModel::Row(R::kCells, widget::CellValue(std::int64_t{0})));
    model.insert_rows(0, rows.begin(), rows.end());
    plain_rows.resize(kRows);
    for (int i = 0; i < kRows; ++i) plain_place.emplace(CodeOf(i), static_cast<std::size_t>(i));
  }

  // What the result list does with one reply.
  void Ours(const qv::Records& reply) {
    const ScreenerQuote quote = read_screener_quote(reply, board);
    const auto change = results.Apply(quote);
    if (!change || change->cells == 0) return;
    const R::Row& row = results.Rows()[change->row];
    if (change->cells & (1u << R::kRem)) model.set_cell(change->row, R::kRem, row.status);
    if (change->cells & (1u << R::kLastDone)) model.set_cell(change->row, R::kLastDone, row.price);
    if (change->cells & (1u << R::kVol)) model.set_cell(change->row, R::kVol, row.volume);
  }
  // The yardstick: the same cells changed and noted by hand.
  struct PlainRow {
    std::string status;
    double price = 0;
    double volume = 0;
  };
  void Plain(const qv::Records& reply) {
    const std::string* code = nullptr;
    const std::string* status = nullptr;
    double price = std::nan("");
    long long units = -1;
    for (const auto& [id, value] : reply.front().fields) {
      switch (id) {
        case 30:
          code = std::get_if<std::string>(&value);
          break;
        case 33:
          status = std::get_if<std::string>(&value);
          break;
        case 41:
          price = std::get<double>(value);
          break;
        case 81:
          units = std::get<long long>(value);
          break;
        default:
          break;
      }
    }
    if (code == nullptr) return;
    const auto at = plain_place.find(*code);
    if (at == plain_place.end()) return;
    PlainRow& row = plain_rows[at->second];
    if (status != nullptr && *status != "NULL" && *status != row.status) {
      row.status = *status;
      plain_changed.emplace_back(at->second, R::kRem);
    }
    if (!std::isnan(price) && price != row.price) {
      row.price = price;
      plain_changed.emplace_back(at->second, R::kLastDone);
    }
    if (units >= 0 && static_cast<double>(units) / 100.0 != row.volume) {
      row.volume = static_cast<double>(units) / 100.0;  // the board size of every row
      plain_changed.emplace_back(at->second, R::kVol);
    }
  }

  ScreenerConfig config;
  ScreenerResults results;
  widget::ReportDataModel model{R::kCells};
  std::vector<qv::Records> replies;
  std::vector<PlainRow> plain_rows;
  std::unordered_map<std::string, std::size_t> plain_place;
  std::vector<std::pair<std::size_t, int>> plain_changed;  // row and cell
  BoardSizeLookup board = [](const std::string&) { return 100; };
};

void BM_QuoteResults(benchmark::State& state) {
  Fixture f;
  constexpr int kBatch = 1000;
  Clock::duration ours{}, plain{};
  int next = 0;
  for (auto _ : state) {
    const int first = next;
    auto start = Clock::now();
    for (int q = 0; q < kBatch; ++q)
      f.Ours(f.replies[static_cast<std::size_t>((first + q) % kReplies)]);
    ours += Clock::now() - start;
    start = Clock::now();
    f.plain_changed.clear();
    for (int q = 0; q < kBatch; ++q)
      f.Plain(f.replies[static_cast<std::size_t>((first + q) % kReplies)]);
    plain += Clock::now() - start;
    benchmark::DoNotOptimize(f.plain_changed.data());
    next = (first + kBatch) % kReplies;
  }
  const double quotes = static_cast<double>(state.iterations()) * kBatch;
  state.counters["quote_results_per_s"] = quotes / std::chrono::duration<double>(ours).count();
  state.counters["plain_loop_per_s"] = quotes / std::chrono::duration<double>(plain).count();
  state.counters["ratio"] =
      std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(plain).count();
  state.counters["wanted_per_s"] = 100000;
}
BENCHMARK(BM_QuoteResults)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
