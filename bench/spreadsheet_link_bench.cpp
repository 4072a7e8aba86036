// The spreadsheet link with a full market: 3,000 instruments by 8 columns
// (Code, Short Name, Last, Open, High, Low, Yesterday Close, Volume).
//   BM_Snapshot: the values taken from the quote service's items on the
//     user-interface thread, as each refresh does; the figure to hold is
//     10 ms. The yardstick is a plain loop that copies the same 24,000
//     values out of a flat table into cells ("plain_copy_ratio").
//   BM_Write: one refresh on the worker: the check against the link's
//     record, the workbook written beside the file and renamed over it, the
//     record written; the figure to hold is 1 s. The yardstick is the same
//     cells written with the library alone, without formats, record or
//     check ("plain_library_ratio").
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/init.h>
#include <xlsxwriter.h>

#include "bench/quote_market_fixture.h"
#include "qv_orbisk/dde/spreadsheet_link.h"

namespace {

using namespace bench_quote;
using Clock = std::chrono::steady_clock;

const char* const kColumns[] = {"Code", "ShortName", "Last", "Open", "High", "Low", "PrevClose", "Volume"};

ExcelExportJob Job(const DdeItemTable& table, const std::vector<Instrument>& records,
                   const std::filesystem::path& file) {
  ExcelExportJob job;
  for (const char* key : kColumns)
    for (const auto& f : table.fields())
      if (f.key == key) job.columns.push_back(f);
  for (const auto& r : records) job.codes.push_back(r.code);
  job.file_path = file.string();
  job.sheet_name = "Sample";
  return job;
}

std::filesystem::path Folder() {
  static const auto folder = [] {
    auto f = std::filesystem::temp_directory_path() / ("qv_link_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(f);
    std::filesystem::create_directories(f / "records");
    return f;
  }();
  return folder;
}

// The yardstick of the snapshot: the values, already flat, copied into cells.
double PlainCopySeconds(const std::vector<Instrument>& records) {
  struct Flat {
    std::string code, name;
    double numbers[6];
  };
  std::vector<Flat> flat;
  for (const auto& r : records)
    flat.push_back({qv::strip_market_suffix(r.code), r.short_name,
                    {r.last_price, r.open_price, r.high_price, r.low_price, r.prev_close, r.volume}});
  const auto t0 = Clock::now();
  std::vector<LinkCell> cells(flat.size() * 8);
  for (std::size_t i = 0; i < flat.size(); ++i) {
    LinkCell* row = &cells[i * 8];
    row[0] = {LinkCell::kText, 0, flat[i].code};
    row[1] = {LinkCell::kText, 0, flat[i].name};
    for (int c = 0; c < 6; ++c) row[2 + c] = {LinkCell::kNumber, flat[i].numbers[c], {}};
  }
  benchmark::DoNotOptimize(cells.data());
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_Snapshot(benchmark::State& state) {
  Service service;
  const auto records = MarketRecords();
  WriteAll(service.server.item_table(), records);
  SpreadsheetLink link(Job(service.server.item_table(), records, Folder() / "snapshot.xlsx"),
                       service.server, {.records = Folder() / "records"});
  double plain = 0;
  for (int i = 0; i < 5; ++i) plain += PlainCopySeconds(records);
  plain /= 5;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    LinkSheet sheet = link.TakeSnapshot();
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(sheet.cells.data());
  }
  const double each = seconds / static_cast<double>(state.iterations());
  state.counters["ms_per_snapshot"] = each * 1000;
  state.counters["plain_copy_ratio"] = each / plain;
}

// The yardstick of the write: the cells alone through the library.
double PlainLibrarySeconds(const LinkSheet& sheet, const std::filesystem::path& file) {
  const auto t0 = Clock::now();
  lxw_workbook* book = workbook_new(file.c_str());
  lxw_worksheet* ws = workbook_add_worksheet(book, "Sample");
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
      const LinkCell& cell = sheet.cell(r, c);
      const auto row = static_cast<lxw_row_t>(r + 1);
      const auto col = static_cast<lxw_col_t>(c);
      if (cell.kind == LinkCell::kNumber)
        worksheet_write_number(ws, row, col, cell.number, nullptr);
      else if (cell.kind == LinkCell::kText)
        worksheet_write_string(ws, row, col, cell.text.c_str(), nullptr);
    }
  }
  workbook_close(book);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_Write(benchmark::State& state) {
  Service service;
  const auto records = MarketRecords();
  WriteAll(service.server.item_table(), records);
  const auto file = Folder() / "prices.xlsx";
  SpreadsheetLink link(Job(service.server.item_table(), records, file), service.server,
                       {.records = Folder() / "records"});
  LinkSheet sheet = link.TakeSnapshot();
  sheet.name = "Sample";
  const LinkRecordStore store(Folder() / "records");
  const double plain = PlainLibrarySeconds(sheet, Folder() / "plain.xlsx");
  double seconds = 0;
  bool first = true;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const LinkWriteResult result = write_link_workbook(store, file, first, sheet, {});
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    if (result.kind != LinkWriteResult::kWritten) state.SkipWithError(result.text.c_str());
    first = false;
  }
  const double each = seconds / static_cast<double>(state.iterations());
  state.counters["ms_per_write"] = each * 1000;
  state.counters["plain_library_ratio"] = each / plain;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}

BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  wxInitializer wx;  // the service's sockets and the link's timer need the toolkit
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder());
  return 0;
}
