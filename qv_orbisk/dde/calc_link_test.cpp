// The spreadsheet link through LibreOffice Calc, against the moving stand-in
// market: a headless Calc of the test's own (a private profile, its own UNO
// pipe) gets the add-in, the live sheet is written into it, and its cells
// follow the terminal's quote service, show #N/A while the service is gone
// and come back when it starts again. An existing workbook keeps its other
// sheets when the link adds one or writes into one of them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "qv_orbisk/dde/calc_workbook.h"
#include "qv_orbisk/dde/quote_service_fixture.h"
#include "qv_orbisk/dde/workbook_reader_fixture.h"

namespace {

using namespace dde::testing;

// What one cell of the running Calc holds.
struct CalcCell {
  enum Kind { kNone, kValue, kText, kError } kind = kNone;
  double value = 0;
  std::string text;  // a text, or the error code
};

struct Told : CalcExport::Sink {
  std::vector<int> progress;
  void on_calc_progress(int percent) override { progress.push_back(percent); }
  void on_calc_done(bool, const std::string&, const std::string&) override {}
};

class CalcLinkTest : public QuoteServiceFixture {
 protected:
  // One Calc for the suite: it starts with the first export and ends after the last.
  static void TearDownTestSuite() {
    if (setup_) {
      std::string reason;
      run_calc_helper(*setup_, {"quit"}, "", [](const std::string&) {}, reason);
      std::error_code ec;
      std::filesystem::remove_all(*profile_, ec);
    }
    delete setup_;
    setup_ = nullptr;
    delete profile_;
    profile_ = nullptr;
  }

  void SetUp() override {
    QuoteServiceFixture::SetUp();
    if (HasFatalFailure()) return;
    if (!setup_) {
      profile_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                           ("qv_calc_profile_" + std::to_string(::getpid())));
      setup_ = new CalcSetup;
      setup_->python = CalcSetup::Default().python;
      setup_->helper = qv::testing::BuildPath("calc_helper");
      setup_->addin = qv::testing::BuildPath("calc_addin");
      setup_->environment = {"QV_CALC_PIPE=qv_calc_test_" + std::to_string(::getpid()),
                             "QV_CALC_PROFILE=file://" + profile_->string(), "QV_CALC_HEADLESS=1"};
    }
    std::string missing;
    // The build's packages include Calc: a machine without it fails here
    // rather than passing unseen.
    ASSERT_TRUE(calc_available(*setup_, &missing)) << missing;
    books_ = folder_.parent_path() / ("qv_calc_books_" + std::to_string(::getpid()));
    std::filesystem::remove_all(books_);
    std::filesystem::create_directories(books_);
  }

  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(books_, ec);
    QuoteServiceFixture::TearDown();
  }

  // The setup with the socket of this test's service, also while it is gone.
  CalcSetup Setup() const {
    CalcSetup setup = *setup_;
    setup.environment.push_back("ORBISK_QUOTE_SOCKET=" + (folder_ / CQvDDEServer::kServiceName).string());
    return setup;
  }

  // The helper run on a thread of its own while the event loop serves the
  // service (Calc's add-in asks it while the helper waits for Calc).
  bool Helper(const std::vector<std::string>& args, const std::string& input,
              std::vector<std::string>& lines, std::string& reason) {
    bool ok = false;
    std::atomic<bool> done{false};
    const CalcSetup setup = Setup();
    std::thread worker([&] {
      ok = run_calc_helper(setup, args, input, [&](const std::string& l) { lines.push_back(l); }, reason);
      done = true;
    });
    const bool finished = RunUntil([&] {
      mediator_.on_timer();
      return done.load();
    }, std::chrono::seconds(120));
    worker.join();
    return finished && ok;
  }

  CalcCell Cell(const std::filesystem::path& book, const std::string& sheet, const std::string& ref) {
    std::vector<std::string> lines;
    std::string reason;
    CalcCell cell;
    if (!Helper({"cell", book.string(), sheet, ref}, "", lines, reason) && lines.empty()) return cell;
    for (const std::string& line : lines) {
      if (line.rfind("value ", 0) == 0) {
        cell.kind = CalcCell::kValue;
        cell.value = std::strtod(line.c_str() + 6, nullptr);
      } else if (line.rfind("text ", 0) == 0) {
        cell.kind = CalcCell::kText;
        cell.text = line.substr(5);
      } else if (line.rfind("error ", 0) == 0) {
        cell.kind = CalcCell::kError;
        cell.text = line.substr(6);
      }
    }
    return cell;
  }

  // Reads the cell until `ok` holds of it; the last read either way.
  CalcCell CellUntil(const std::filesystem::path& book, const std::string& sheet,
                     const std::string& ref, const std::function<bool(const CalcCell&)>& ok) {
    CalcCell cell;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      cell = Cell(book, sheet, ref);
      if (ok(cell)) break;
      // The service's advises reach Calc while the loop runs.
      const auto pause = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      RunUntil([&] {
        mediator_.on_timer();
        return std::chrono::steady_clock::now() >= pause;
      });
    }
    return cell;
  }

  ExcelExportJob Job(const std::vector<std::string>& codes, const std::vector<std::string>& keys) {
    ExcelExportJob job;
    for (const std::string& key : keys) {
      for (const auto& f : service_->item_table().fields())
        if (f.key == key) job.columns.push_back(f);
    }
    job.codes.assign(codes.begin(), codes.end());
    return job;
  }

  // Runs the export to its end; its result text.
  bool Export(ExcelExportJob job, std::string& result, std::vector<int>* progress = nullptr) {
    CalcExport exporter(std::move(job), Setup());
    auto told = std::make_shared<Told>();
    exporter.SetSink(told);
    if (!exporter.Start()) return false;
    if (!RunUntil([&] {
          mediator_.on_timer();
          return exporter.done();
        }, std::chrono::seconds(180))) {
      result = "the export did not end";
      return false;
    }
    result = exporter.result();
    if (progress) *progress = told->progress;
    return exporter.ok();
  }

  // The SI codes with the best change first: the market's top gainers.
  std::vector<std::string> TopGainers(std::size_t n) {
    std::vector<std::pair<double, std::string>> ranked;
    for (const std::string& code : Codes(qv::SI, 100)) {
      const std::string item = qv::strip_market_suffix(code) + ";PctChange";
      ranked.emplace_back(std::strtod(Current("SI", item).c_str(), nullptr), code);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> codes;
    for (const auto& [change, code] : ranked)
      if (codes.size() < n) codes.push_back(code);
    return codes;
  }

  static CalcSetup* setup_;
  static std::filesystem::path* profile_;
  std::filesystem::path books_;
};

CalcSetup* CalcLinkTest::setup_ = nullptr;
std::filesystem::path* CalcLinkTest::profile_ = nullptr;

bool SameNumber(const CalcCell& cell, const std::string& text) {
  return cell.kind == CalcCell::kValue && std::fabs(cell.value - std::strtod(text.c_str(), nullptr)) < 1e-6;
}

TEST_F(CalcLinkTest, LiveCellsFollowTheServiceShowNaWithoutItAndComeBack) {
  StartService();
  // The service has the market's values once a client subscribed it.
  ClientProcess& client = NewClient();
  Connect(client, "SI");
  const std::vector<std::string> codes = TopGainers(3);
  ASSERT_EQ(codes.size(), 3u);
  ExcelExportJob job = Job(codes, {"Code", "Last", "Volume", "Change"});
  const std::filesystem::path book = books_ / "gainers.ods";
  job.file_path = book.string();
  job.sheet_name = "Gainers";
  std::string result;
  std::vector<int> progress;
  ASSERT_TRUE(Export(job, result, &progress)) << result;
  EXPECT_EQ(progress, (std::vector<int>{0, 33, 66}));
  ASSERT_TRUE(std::filesystem::exists(book));

  // The header, and the first gainer's cells as the service gives them.
  const std::string item = qv::strip_market_suffix(codes[0]);
  EXPECT_EQ(Cell(book, "Gainers", "B1").text, "Last Done");
  EXPECT_EQ(CellUntil(book, "Gainers", "A2", [&](const CalcCell& c) { return c.kind == CalcCell::kText; }).text,
            item);
  const std::string first = Current("SI", item + ";Last");
  CalcCell last = CellUntil(book, "Gainers", "B2", [&](const CalcCell& c) { return SameNumber(c, first); });
  ASSERT_TRUE(SameNumber(last, first)) << last.kind << " " << last.value << " " << last.text << " vs " << first;

  // A price moves in the terminal; the same cell follows by itself.
  generator_->start(400);
  ASSERT_TRUE(Until([&] { return Current("SI", item + ";Last") != first; }));
  generator_->stop();
  last = CellUntil(book, "Gainers", "B2", [&](const CalcCell& c) {
    return !SameNumber(c, first) && SameNumber(c, Current("SI", item + ";Last"));
  });
  EXPECT_TRUE(SameNumber(last, Current("SI", item + ";Last"))) << last.value;

  // The terminal goes: the cells say #N/A.
  client.Close();
  service_.reset();
  const CalcCell gone = CellUntil(book, "Gainers", "B2", [](const CalcCell& c) { return c.kind == CalcCell::kError; });
  EXPECT_EQ(gone.kind, CalcCell::kError);
  EXPECT_EQ(gone.text, "32767");  // Calc's #N/A

  // It starts again: the cells come back without anyone touching them.
  StartService();
  const CalcCell back = CellUntil(book, "Gainers", "B2", [](const CalcCell& c) { return c.kind == CalcCell::kValue; });
  EXPECT_EQ(back.kind, CalcCell::kValue);
  EXPECT_GT(back.value, 0);
}

TEST_F(CalcLinkTest, AnExistingWorkbookKeepsItsOtherSheets) {
  StartService();
  const std::filesystem::path book = books_ / "mine.xlsx";
  ASSERT_TRUE(WriteWithOpenpyxl(book, {"Notes", "Prices", "Summary"}));
  const std::vector<std::string> codes = Codes(qv::SI, 2);

  // Sheet index 0 adds a sheet of the job's name after the others.
  ExcelExportJob added = Job(codes, {"Code", "Last", "Change"});
  added.new_file = false;
  added.file_path = book.string();
  added.sheet_name = "Live";
  added.sheet_index = 0;
  std::string result;
  ASSERT_TRUE(Export(added, result)) << result;
  // Index 2 writes into the second sheet.
  ExcelExportJob into = Job(codes, {"Volume"});
  into.new_file = false;
  into.file_path = book.string();
  into.sheet_index = 2;
  ASSERT_TRUE(Export(into, result)) << result;
  // A name the workbook has already is refused.
  ExcelExportJob taken = added;
  taken.sheet_name = "notes";
  EXPECT_FALSE(Export(taken, result));
  EXPECT_NE(result.find("not unique"), std::string::npos) << result;

  // The running Calc lists the sheets as the setup dialog shows them.
  std::vector<std::string> listed;
  bool asked = false;
  EXPECT_EQ(read_calc_sheet_names(Setup(), book, listed, true, &asked), "");
  EXPECT_TRUE(asked);
  EXPECT_EQ(listed, (std::vector<std::string>{"Notes", "Prices", "Summary", "Live"}));

  std::string error;
  const auto read = ReadWithOpenpyxl(book, error);
  ASSERT_TRUE(read) << error;
  std::vector<std::string> names;
  for (const auto& sheet : read->sheets) names.push_back(sheet.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Notes", "Prices", "Summary", "Live"}));
  EXPECT_EQ(read->sheet("Notes")->cells.at("A1").text, "kept");
  EXPECT_EQ(read->sheet("Summary")->cells.at("A1").text, "kept");
  EXPECT_EQ(read->sheet("Prices")->cells.at("A1").text, "Volume");
  EXPECT_EQ(read->sheet("Live")->cells.at("B1").text, "Last Done");
  // The data cells are the live function of each code and field, with the
  // price format and, for Change, the colours of up and down.
  const ReadSheet& live = *read->sheet("Live");
  const std::string formula = live.cells.at("B2").text;
  EXPECT_NE(formula.find(qv::strip_market_suffix(codes[0]) + ";Last"), std::string::npos) << formula;
  EXPECT_EQ(live.cells.at("B2").format, "0.000");
  EXPECT_EQ(live.cells.at("C3").format, "0.000");
  std::vector<std::string> ops;
  for (const ReadRule& rule : live.rules) {
    EXPECT_EQ(rule.range, "C2:C3");
    EXPECT_EQ(rule.formula, "0");
    ops.push_back(rule.op);
  }
  EXPECT_EQ(ops, (std::vector<std::string>{"greaterThan", "lessThan"}));
}

TEST(CalcJobText, CarriesTheTargetTheFormatsAndOneRowACode) {
  ExcelExportJob job;
  job.columns = {{41, "Last Done", "Last"}, {81, "Volume", "Volume"}, {70, "Change", "Change"},
                 {30, "Code", "Code"}};
  job.codes = {"D05.SI", "1155.MY"};
  job.file_path = "/books/a \"b\".ods";
  job.sheet_name = "S";
  job.new_file = false;
  job.sheet_index = 2;
  WorkbookLook look;
  look.header_fill = 0x00112233;
  const auto text = nlohmann::json::parse(calc_job_text(job, look));
  EXPECT_EQ(text["path"], "/books/a \"b\".ods");
  EXPECT_EQ(text["new_file"], false);
  EXPECT_EQ(text["sheet_index"], 2);
  EXPECT_EQ(text["header_fill"], 0x00112233);
  std::vector<std::string> formats;
  for (const auto& c : text["columns"]) formats.push_back(c["format"]);
  EXPECT_EQ(formats, (std::vector<std::string>{"price", "count", "change", "general"}));
  ASSERT_EQ(text["rows"].size(), 2u);
  EXPECT_EQ(text["rows"][0]["topic"], "SI");
  EXPECT_EQ(text["rows"][0]["item"], "D05");
  EXPECT_EQ(text["rows"][1]["topic"], "MY");
  EXPECT_EQ(text["rows"][1]["item"], "1155");
}

}  // namespace
