// The spreadsheet link on the moving stand-in market: its workbook holds what
// a client of the quote service reads, it is rewritten whole on every
// refresh, and the link stops, leaving the file as it is, when someone else
// wrote the workbook, when the folder cannot be written and when its status
// window goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kit/shell_open.h"
#include "qv_orbisk/dde/quote_service_fixture.h"
#include "qv_orbisk/dde/spreadsheet_link.h"
#include "qv_orbisk/dde/workbook_reader_fixture.h"

namespace {

using namespace dde::testing;

// What the status window would be told.
struct Told : SpreadsheetLink::Sink {
  int written = 0;
  std::string caption;
  std::string text;
  void on_link_written(const SpreadsheetLink&) override { ++written; }
  void on_link_stopped(const std::string& c, const std::string& t) override {
    caption = c;
    text = t;
  }
};

std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SpreadsheetLinkTest : public QuoteServiceFixture {
 protected:
  void SetUp() override {
    QuoteServiceFixture::SetUp();
    if (HasFatalFailure()) return;
    // Beside the service's folder, which must stay the user's alone.
    std::filesystem::remove_all(books_);
    std::filesystem::create_directories(book_.parent_path());
    opened_.clear();
    previous_open_ = kit::SetShellOpenFunction([this](const std::string& target) {
      opened_.push_back(target);
      return true;
    });
  }
  void TearDown() override {
    link_.reset();
    kit::SetShellOpenFunction(previous_open_);
    std::error_code ec;
    std::filesystem::remove_all(books_, ec);
    QuoteServiceFixture::TearDown();
  }

  // A link of the first SI instruments with Code, Last, Volume and Change.
  void StartLink(std::size_t rows = 5, bool new_file = true, int sheet_index = 0,
                 const std::string& sheet = "Sample") {
    ExcelExportJob job;
    for (const char* key : {"Code", "Last", "Volume", "Change"}) {
      for (const auto& f : service_->item_table().fields())
        if (f.key == key) job.columns.push_back(f);
    }
    for (const auto& code : Codes(qv::SI, rows)) job.codes.push_back(code);
    job.new_file = new_file;
    job.file_path = book_.string();
    job.sheet_name = sheet;
    job.sheet_index = sheet_index;
    SpreadsheetLink::Options options;
    options.refresh = std::chrono::milliseconds(300);
    options.records = books_ / "records";
    link_ = std::make_unique<SpreadsheetLink>(job, *service_, options);
    link_->SetSink(told_);
    std::string reason;
    ASSERT_TRUE(link_->Start(reason)) << reason;
  }

  ReadSheet Read() {
    std::string error;
    auto book = ReadWithOpenpyxl(book_, error);
    EXPECT_TRUE(book) << error;
    if (!book || book->sheets.empty()) return {};
    return book->sheets.front();
  }

  std::filesystem::path books_ =
      std::filesystem::temp_directory_path() / ("qv_link_" + std::to_string(::getpid()));
  std::filesystem::path book_ = books_ / "books" / "prices.xlsx";
  std::shared_ptr<Told> told_ = std::make_shared<Told>();
  std::unique_ptr<SpreadsheetLink> link_;
  std::vector<std::string> opened_;
  kit::ShellOpenFunction previous_open_;
};

TEST_F(SpreadsheetLinkTest, TheWorkbookHoldsWhatTheClientReadsAndIsRewrittenWhole) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(StartLink());
  ASSERT_TRUE(Until([&] { return told_->written >= 1; })) << told_->text;
  // The first write opens the workbook, once.
  EXPECT_EQ(opened_, std::vector<std::string>{book_.string()});

  const ReadSheet first = Read();
  EXPECT_EQ(first.cells.at("A1").text, "Code");
  EXPECT_EQ(first.cells.at("D1").text, "Change");
  EXPECT_EQ(first.max_row, 6);
  ClientProcess& client = NewClient();
  ASSERT_NO_FATAL_FAILURE(Connect(client, "SI"));
  const auto codes = Codes(qv::SI, 5);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::string item = qv::strip_market_suffix(codes[i]);
    const std::string row = std::to_string(i + 2);
    EXPECT_EQ(first.cells.at("A" + row).text, item);
    for (const auto& [column, key] : {std::pair{"B", "Last"}, {"C", "Volume"}, {"D", "Change"}}) {
      const std::string answer = Ask(client, "request " + item + ";" + key, "value");
      const std::string prefix = "value " + item + ";" + key + " ";
      ASSERT_EQ(answer.rfind(prefix, 0), 0u) << answer;
      EXPECT_EQ(Number(first.cells.at(column + row).value), answer.substr(prefix.size()))
          << item << " " << key;
    }
  }

  // Reads an interval apart, while the market moves, differ; each is whole.
  generator_->start(400);
  const int before = told_->written;
  bool differs = false;
  ASSERT_TRUE(Until([&] {
    if (told_->written < before + 1) return false;
    const ReadSheet now = Read();
    EXPECT_EQ(now.max_row, 6);
    for (const auto& [ref, cell] : now.cells) {
      if (cell.number && first.cells.count(ref) && first.cells.at(ref).value != cell.value)
        differs = true;
    }
    return differs || told_->written > before + 20;
  }));
  generator_->stop();
  EXPECT_TRUE(differs);
  EXPECT_TRUE(link_->running());
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(SpreadsheetLinkTest, AFileTouchedByAnotherWriterStopsTheLinkAndStaysAsItIs) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(StartLink());
  ASSERT_TRUE(Until([&] { return told_->written >= 1; }));
  ASSERT_TRUE(WriteWithOpenpyxl(book_, {"Sample"}));
  const std::string theirs = Bytes(book_);
  ASSERT_TRUE(Until([&] { return !link_->running(); }));
  EXPECT_EQ(told_->caption, "Warning");
  EXPECT_NE(told_->text.find("prices.xlsx"), std::string::npos) << told_->text;
  EXPECT_EQ(Bytes(book_), theirs);
  // And a new link on it is refused before it starts.
  auto again = std::make_unique<SpreadsheetLink>(link_->job(), *service_,
                                                 SpreadsheetLink::Options{.records = books_ / "records"});
  std::string reason;
  EXPECT_FALSE(again->Start(reason));
  EXPECT_EQ(Bytes(book_), theirs);
}

TEST_F(SpreadsheetLinkTest, AFolderMadeUnwritableStopsTheLinkWithTheReason) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(StartLink());
  ASSERT_TRUE(Until([&] { return told_->written >= 1; }));
  const std::string good = Bytes(book_);
  {
    UnwritableFolder locked(book_.parent_path());
    if (!locked.ok()) GTEST_SKIP() << "no way to make a folder unwritable here";
    ASSERT_TRUE(Until([&] { return !link_->running(); }));
  }
  EXPECT_EQ(told_->caption, "Error");
  EXPECT_NE(told_->text.find("could not be written"), std::string::npos) << told_->text;
  EXPECT_EQ(Bytes(book_), good);
}

TEST_F(SpreadsheetLinkTest, TheStatusWindowGoingStopsTheLink) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(StartLink());
  ASSERT_TRUE(Until([&] { return told_->written >= 1; }));
  told_.reset();
  ASSERT_TRUE(Until([&] { return !link_->running(); }));
  const std::uint64_t writes = link_->writes();
  const std::string last = Bytes(book_);
  // Nothing is written after it stopped.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
  Until([&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_EQ(link_->writes(), writes);
  EXPECT_EQ(Bytes(book_), last);
}

TEST_F(SpreadsheetLinkTest, AnExistingLinkWorkbookGetsItsSheetByNumberOrANewOne) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(StartLink(2));
  ASSERT_TRUE(Until([&] { return told_->written >= 1; }));
  link_->Stop();
  // Sheet 2 does not exist yet; a new sheet of an existing name (any case)
  // is refused; a new name is added.
  ExcelExportJob job = link_->job();
  job.new_file = false;
  const std::pair<std::pair<int, const char*>, bool> starts[] = {
      {{2, ""}, false}, {{0, "SAMPLE"}, false}, {{0, ""}, false}, {{0, "Second"}, true}};
  for (const auto& [target, accepted] : starts) {
    job.sheet_index = target.first;
    job.sheet_name = target.second;
    SpreadsheetLink other(job, *service_, SpreadsheetLink::Options{.records = books_ / "records"});
    std::string reason;
    EXPECT_EQ(other.Start(reason), accepted) << target.first << " " << target.second << ": " << reason;
    if (accepted) {
      EXPECT_EQ(other.sheet_name(), "Second");
    }
  }
}

}  // namespace
