// The link's workbooks as another program reads them (openpyxl): the layout
// of a sheet, the sheet names, the record and the guarded refresh that keeps
// other sheets and refuses a person's workbook.
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "qv_orbisk/dde/spreadsheet_workbook.h"
#include "qv_orbisk/dde/workbook_reader_fixture.h"

namespace {

using dde::testing::ReadWithOpenpyxl;
using dde::testing::ReadWorkbook;
using dde::testing::UnwritableFolder;

// Builds the whole item table on each call and scans it for the key. An unknown key records a test
// failure without stopping the test, and a default field comes back so that the caller can go on.
DdeFieldInfo Field(const std::string& key) {
  std::vector<DdeFieldInfo> table;
  build_dde_item_table(table);
  for (const auto& f : table)
    if (f.key == key) return f;
  ADD_FAILURE() << "no field " << key;
  return {};
}

// Both helpers fill the aggregate by position, as kind, number, text, so reordering LinkCell's
// members would break them.
LinkCell Text(std::string text) { return {LinkCell::kText, 0, std::move(text)}; }
LinkCell Number(double value) { return {LinkCell::kNumber, value, {}}; }

// Code, Last, Volume, Change and Type for two instruments: one of a market
// with three decimals, one of the market with four.
LinkSheet TwoRows(const std::string& name, bool header) {
  LinkSheet sheet;
  sheet.name = name;
  sheet.show_header = header;
  // The order of the keys fixes the letters the tests look up: Code is A, Last B, Volume C, Change
  // D and Type E.
  for (const char* key : {"Code", "Last", "Volume", "Change", "Type"}) sheet.columns.push_back(Field(key));
  // One entry per row: this vector also sets row_count(), so it must keep step with the cells
  // below.
  sheet.row_decimals = {3, 4};
  // Ten cells for two rows of five columns, row by row: cell(1, 1) is index 1 * 5 + 1 = 6, the
  // 1.2345. The closing {} is a cell of kind kEmpty, not an empty text.
  sheet.cells = {Text("D05"),  Number(12.345), Number(1234567), Number(0.25), Text("S"),
                 Text("MD01"), Number(1.2345), Number(10),      Number(-0.5), {}};
  return sheet;
}

// The whole file in binary, for comparing a workbook before and after a refused or failed write. A
// file that cannot be opened gives an empty string rather than an error.
std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SpreadsheetWorkbookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    folder_ = std::filesystem::temp_directory_path() /
              ("qv_workbook_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so a folder left by an earlier run is cleared first.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "records");
  }
  void TearDown() override {
    // With an error code, a failed removal is ignored instead of throwing out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  ReadWorkbook Read(const std::filesystem::path& file) {
    std::string error;
    auto book = ReadWithOpenpyxl(file, error);
    // An ASSERT cannot be used in a function that returns a value, so a failed read is recorded
    // here and an empty workbook returned.
    EXPECT_TRUE(book) << error;
    return book ? *book : ReadWorkbook{};
  }

  std::filesystem::path folder_;
  // Colours are 0x00BBGGRR, while the reader reports alpha, red, green, blue. The header's three
  // bytes differ, so any swap shows: 0xCCEEFF must come back as FFFFEECC, and 0x0000CC as
  // FFCC0000.
  WorkbookLook look_{0xCCEEFF, 0x00AA00, 0x0000CC};
};

TEST(SpreadsheetCellTest, ReferencesAndPriceFormats) {
  // Column letters have no zero digit, so the edges are at multiples of 26: 26 is still Z, 27 is 1
  // * 26 + 1 or AA, and 52 is 1 * 26 + 26 or AZ.
  const std::pair<std::pair<int, int>, const char*> refs[] = {
      {{1, 1}, "A1"}, {{25, 3}, "Y3"}, {{26, 1}, "Z1"}, {{27, 10}, "AA10"}, {{52, 2}, "AZ2"}};
  for (const auto& [at, text] : refs) EXPECT_EQ(excel_cell_ref(at.first, at.second), text);
  // 999 has a log10 just under 3 and must round up to 3. A scale of 0 has no finite logarithm and
  // must still give 0.
  const std::pair<double, int> scales[] = {{1000, 3}, {10000, 4}, {100, 2}, {999, 3}, {1, 0}, {0, 0}};
  for (const auto& [scale, decimals] : scales) EXPECT_EQ(price_decimals(scale), decimals) << scale;
  EXPECT_EQ(price_number_format(3), "0.000");
  EXPECT_EQ(price_number_format(4), "0.0000");
  EXPECT_EQ(price_number_format(0), "0");
  EXPECT_EQ(column_format_of_key("Last"), LinkColumnFormat::kPrice);
  EXPECT_EQ(column_format_of_key("Turnover"), LinkColumnFormat::kCount);
  EXPECT_EQ(column_format_of_key("PctChange"), LinkColumnFormat::kChange);
  EXPECT_EQ(column_format_of_key("UpdatedTime"), LinkColumnFormat::kGeneral);
}

TEST_F(SpreadsheetWorkbookTest, ASheetAsOpenpyxlReadsIt) {
  const auto file = folder_ / "prices.xlsx";
  const LinkSheet with = TwoRows("Sample", true);
  const LinkSheet without = TwoRows("Plain", false);
  // The sheets are passed as pointers, so both must outlive the call.
  ASSERT_EQ(write_workbook_file(file, {&with, &without}, look_), "");
  const ReadWorkbook book = Read(file);
  ASSERT_EQ(book.sheets.size(), 2u);
  const auto& sample = *book.sheet("Sample");
  // The header: captions in bordered cells filled with the header colour.
  EXPECT_EQ(sample.cells.at("A1").text, "Code");
  EXPECT_EQ(sample.cells.at("B1").text, "Last Done");
  EXPECT_EQ(sample.cells.at("B1").fill, "FFFFEECC");
  EXPECT_EQ(sample.cells.at("B1").border, "thin");
  // Rows from 2; the formats by field and by the market's price scale.
  EXPECT_EQ(sample.cells.at("A2").text, "D05");
  EXPECT_DOUBLE_EQ(sample.cells.at("B2").value, 12.345);
  EXPECT_EQ(sample.cells.at("B2").format, "0.000");
  EXPECT_EQ(sample.cells.at("B3").format, "0.0000");
  EXPECT_EQ(sample.cells.at("C2").format, "#,##0");
  EXPECT_DOUBLE_EQ(sample.cells.at("C2").value, 1234567);
  // Change follows its row's decimals just as Last does: the second row has 4, hence four places
  // here.
  EXPECT_EQ(sample.cells.at("D3").format, "0.0000");
  EXPECT_EQ(sample.cells.at("E2").format, "General");
  // at() finds the cell although its value is empty: an empty cell is still written, which is how
  // it gets its border.
  EXPECT_EQ(sample.cells.at("E3").text, "");
  EXPECT_EQ(sample.cells.at("E3").border, "thin");
  EXPECT_EQ(sample.column_border, "thin");
  EXPECT_EQ(sample.max_row, 3);
  // The sheet declares the cells it holds, though every column has the grid.
  EXPECT_EQ(sample.dimension, "A1:E3");
  // Two conditional formats on Change, over its data rows.
  ASSERT_EQ(sample.rules.size(), 2u);
  // The range begins below the header, at row 2; the sheet without a header has it from D1.
  EXPECT_EQ(sample.rules[0].range, "D2:D3");
  EXPECT_EQ(sample.rules[0].op, "greaterThan");
  EXPECT_EQ(sample.rules[0].formula, "0");
  EXPECT_EQ(sample.rules[0].color, "FF00AA00");
  EXPECT_EQ(sample.rules[1].op, "lessThan");
  EXPECT_EQ(sample.rules[1].color, "FFCC0000");
  EXPECT_EQ(sample.cells.at("E2").text, "S");
  // Without a header the rows start at 1.
  const auto& plain = *book.sheet("Plain");
  EXPECT_EQ(plain.cells.at("A1").text, "D05");
  EXPECT_EQ(plain.cells.at("A2").text, "MD01");
  EXPECT_EQ(plain.rules[0].range, "D1:D2");
  EXPECT_EQ(plain.dimension, "A1:E2");
}

TEST_F(SpreadsheetWorkbookTest, ATextLongerThanACellHoldsIsCutNotRefused) {
  const auto file = folder_ / "long.xlsx";
  LinkSheet sheet = TwoRows("Sample", false);
  // Index 4 is E1, as there is no header. The two-byte character takes bytes 32767 and 32768,
  // across the limit of 32767, so it must be dropped whole: a cut between its bytes would leave
  // invalid UTF-8.
  sheet.cells[4] = Text(std::string(32766, 'x') + "\xC3\xA9" + std::string(100, 'y'));
  ASSERT_EQ(write_workbook_file(file, {&sheet}, look_), "");
  const ReadWorkbook book = Read(file);
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(book.sheets[0].cells.at("E1").text, std::string(32766, 'x'));
  // The row after the cut text is still intact.
  EXPECT_EQ(book.sheets[0].cells.at("E2").text, "");
}

TEST_F(SpreadsheetWorkbookTest, AnEmptyCodeListIsStillAWorkbook) {
  const auto file = folder_ / "empty.xlsx";
  LinkSheet empty = TwoRows("Sample", true);
  // Rows and cells are cleared together, since the row count comes from row_decimals and the cells
  // must number rows times columns.
  empty.row_decimals.clear();
  empty.cells.clear();
  ASSERT_EQ(write_workbook_file(file, {&empty}, look_), "");
  const ReadWorkbook book = Read(file);
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(book.sheets[0].name, "Sample");
  // No header without rows, and no rule.
  EXPECT_EQ(book.sheets[0].cells.count("A1"), 0u);
  EXPECT_TRUE(book.sheets[0].rules.empty());
  EXPECT_EQ(book.sheets[0].column_border, "thin");
  EXPECT_EQ(book.sheets[0].dimension, "A1");
}

TEST_F(SpreadsheetWorkbookTest, SheetNamesFromTheFileAndWhatIsNoWorkbook) {
  const auto file = folder_ / "theirs.xlsx";
  // The ampersand is escaped in the workbook's XML and the last name is not ASCII, so the names
  // must be both unescaped and kept as UTF-8.
  ASSERT_TRUE(dde::testing::WriteWithOpenpyxl(file, {"First", "Prices & Volumes", "Ünïcode"}));
  std::vector<std::string> names;
  EXPECT_EQ(read_workbook_sheet_names(file, names), "");
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Prices & Volumes", "Ünïcode"}));

  const auto text = folder_ / "notes.xlsx";
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // read.
  std::ofstream(text) << "not a zip";
  // The reader appends, so the names from the good file must go before the check that neither
  // failure added one.
  names.clear();
  EXPECT_NE(read_workbook_sheet_names(text, names), "");
  EXPECT_NE(read_workbook_sheet_names(folder_ / "missing.xlsx", names), "");
  EXPECT_TRUE(names.empty());
}

TEST_F(SpreadsheetWorkbookTest, RecordsComeBackAsWrittenAndDamagedOnesCountAsNone) {
  LinkRecordStore store(folder_ / "records");
  LinkRecord record;
  record.path = (folder_ / "a.xlsx").string();
  record.size = 1234;
  // The file clock's epoch may lie in the future, which makes present times negative. The 19
  // digits also exceed what a double holds exactly, so a record that passed the time through one
  // would come back changed.
  record.time = -1'700'000'000'123'456'789;
  record.sheets = {TwoRows("One", true), TwoRows("Two <&> \"quoted\"", false)};
  record.sheets[0].cells[0] = Text("A&B <c>");
  ASSERT_EQ(store.Save(record), "");
  const auto back = store.Load(folder_ / "a.xlsx");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size, 1234u);
  EXPECT_EQ(back->time, record.time);
  ASSERT_EQ(back->sheets.size(), 2u);
  EXPECT_EQ(back->sheets[1].name, "Two <&> \"quoted\"");
  EXPECT_EQ(back->sheets[0].cell(0, 0).text, "A&B <c>");
  EXPECT_DOUBLE_EQ(back->sheets[0].cell(1, 1).number, 1.2345);
  // An empty cell must come back as kEmpty, not as an empty text.
  EXPECT_EQ(back->sheets[0].cell(1, 4).kind, LinkCell::kEmpty);
  EXPECT_EQ(back->sheets[0].row_decimals, (std::vector<int>{3, 4}));
  EXPECT_FALSE(back->sheets[1].show_header);

  const std::string good = Bytes(store.FileOf(folder_ / "a.xlsx"));
  // Four kinds of damage: a record cut in half, text that is no record, an unknown tag, and a
  // negative size, which an unsigned parse could wrap into a huge number. The last two edit the
  // saved text, so they depend on its exact form: if the searched text is absent, replace()
  // throws.
  for (const std::string& damaged :
       {good.substr(0, good.size() / 2), std::string("garbage"),
        [&] { std::string t = good; t.replace(t.find("<N>"), 3, "<Q>"); return t; }(),
        [&] { std::string t = good; t.replace(t.find("size=\"1234\""), 11, "size=\"-4\""); return t; }()}) {
    std::ofstream(store.FileOf(folder_ / "a.xlsx"), std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_FALSE(store.Load(folder_ / "a.xlsx")) << damaged.substr(0, 80);
  }
  EXPECT_FALSE(store.Load(folder_ / "other.xlsx"));
}

TEST_F(SpreadsheetWorkbookTest, ALinkWorkbookGetsANewSheetOrItsSheetReplacedOthersKept) {
  LinkRecordStore store(folder_ / "records");
  const auto file = folder_ / "link.xlsx";
  ASSERT_EQ(write_link_workbook(store, file, true, TwoRows("Sample", true), look_).kind,
            LinkWriteResult::kWritten);
  // A second sheet added.
  LinkSheet second = TwoRows("Second", false);
  // The first cell lands in A1 because this sheet has no header.
  second.cells[0] = Text("NEW");
  ASSERT_EQ(write_link_workbook(store, file, false, second, look_).kind, LinkWriteResult::kWritten);
  ReadWorkbook book = Read(file);
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(book.sheets[0].name, "Sample");
  EXPECT_EQ(book.sheets[1].cells.at("A1").text, "NEW");
  // Sheet 2 replaced (named in another case), sheet 1 kept as it was.
  second.name = "SECOND";
  second.cells[0] = Text("AGAIN");
  // The name matches without regard to case, so the count stays at two and the sheet takes the new
  // spelling.
  ASSERT_EQ(write_link_workbook(store, file, false, second, look_).kind, LinkWriteResult::kWritten);
  book = Read(file);
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(book.sheets[1].name, "SECOND");
  EXPECT_EQ(book.sheets[1].cells.at("A1").text, "AGAIN");
  EXPECT_EQ(book.sheets[0].cells.at("A2").text, "D05");
  // The first sheet was not passed in this time: its values came through the record, numbers
  // included.
  EXPECT_DOUBLE_EQ(book.sheets[0].cells.at("B3").value, 1.2345);
  // No temporary file is left beside it.
  int files = 0;
  // The iterator does not descend, and the records folder is not a regular file, so only the
  // workbook counts.
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(SpreadsheetWorkbookTest, APersonsWorkbookOrOneChangedSinceIsRefusedUntouched) {
  LinkRecordStore store(folder_ / "records");
  const auto theirs = folder_ / "theirs.xlsx";
  ASSERT_TRUE(dde::testing::WriteWithOpenpyxl(theirs, {"Mine"}));
  const std::string before = Bytes(theirs);
  std::string reason;
  EXPECT_FALSE(may_write_workbook(store, theirs, reason));
  EXPECT_NE(reason.find("theirs.xlsx"), std::string::npos);
  // Asking for a new file gives no leave to replace one that has no record.
  for (const bool new_file : {true, false}) {
    const auto result = write_link_workbook(store, theirs, new_file, TwoRows("Sample", true), look_);
    EXPECT_EQ(result.kind, LinkWriteResult::kRefused);
  }
  EXPECT_EQ(Bytes(theirs), before);

  // The link's own workbook, saved over by the spreadsheet program.
  const auto link = folder_ / "link.xlsx";
  ASSERT_EQ(write_link_workbook(store, link, true, TwoRows("Sample", true), look_).kind,
            LinkWriteResult::kWritten);
  EXPECT_TRUE(may_write_workbook(store, link, reason));
  // The record still exists here, but the file no longer matches what it says, so having a record
  // is not enough.
  ASSERT_TRUE(dde::testing::WriteWithOpenpyxl(link, {"Sample"}));
  const std::string edited = Bytes(link);
  EXPECT_EQ(write_link_workbook(store, link, false, TwoRows("Sample", true), look_).kind,
            LinkWriteResult::kRefused);
  EXPECT_EQ(Bytes(link), edited);
}

TEST_F(SpreadsheetWorkbookTest, AFailedWriteLeavesTheLastGoodWorkbook) {
  LinkRecordStore store(folder_ / "records");
  const auto shelf = folder_ / "shelf";
  std::filesystem::create_directories(shelf);
  const auto file = shelf / "link.xlsx";
  ASSERT_EQ(write_link_workbook(store, file, true, TwoRows("Sample", true), look_).kind,
            LinkWriteResult::kWritten);
  const std::string good = Bytes(file);
  {
    UnwritableFolder locked(shelf);
    // The skip returns from the whole test, so the check with the folder gone is not run either.
    if (!locked.ok()) GTEST_SKIP() << "no way to make a folder unwritable here";
    LinkSheet next = TwoRows("Sample", true);
    // 99 differs from the 12.345 in B2, so a refresh that got through would show in the value read
    // below.
    next.cells[1] = Number(99);
    const auto result = write_link_workbook(store, file, false, next, look_);
    EXPECT_EQ(result.kind, LinkWriteResult::kFailed);
    EXPECT_NE(result.text.find("link.xlsx"), std::string::npos) << result.text;
  }
  EXPECT_EQ(Bytes(file), good);
  EXPECT_DOUBLE_EQ(Read(file).sheets[0].cells.at("B2").value, 12.345);
  // The folder gone: the same, with nothing left behind.
  std::filesystem::remove_all(shelf);
  // With no file there, the check for a foreign workbook passes, so the write itself fails:
  // kFailed, not kRefused.
  EXPECT_EQ(write_link_workbook(store, file, false, TwoRows("Sample", true), look_).kind,
            LinkWriteResult::kFailed);
}

}  // namespace
