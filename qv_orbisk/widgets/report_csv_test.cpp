/*
 * Checks the CSV text of a grid and the file it is written to against exact expected strings, from
 * single names and fields up to a whole export read back by Python's csv module. The grid tests
 * share one fixture: rows go into the model, the grid queues the change, and delivering its
 * message turns the rows into records in the backend, which WriteCsv reads. The column list given
 * to the export is separate from the grid's own columns and tied to them by item index alone.
 */
#include "qv_orbisk/widgets/report_csv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "qv_orbisk/widgets/memory_record_backend.h"
#include "qv_orbisk/widgets/report_items_fixture.h"
#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace widget {
namespace {

using Row = ReportDataModel::Row;

// A name of dots alone ends up empty: no other character is found, so the erase length is cut to
// the name's size. Dots after the first other character stay.
TEST(CleanExportFileName, ReplacesForbiddenCharactersAndLeadingDots) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a/b:c", "a_b_c"},
      {".hidden", "hidden"},
      {"...", ""},
      {"x\\y*z?\"<>|", "x_y_z_____"},
      {"Time & Sales. 0700.HK", "Time & Sales. 0700.HK"},
      {"..a.b", "a.b"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanExportFileName(c.in), c.out) << c.in;
}

// The leading "'" depends on the whole text, not just its first character: "-1.50" passes as a
// number, while "-2+3" fails at the inner "+" and is marked.
TEST(AppendCsvField, QuotesAndDoublesInnerQuotes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "\"\""},
      {"Code", "\"Code\""},
      {"say \"hi\", now", "\"say \"\"hi\"\", now\""},
      {"-1.50", "\"-1.50\""},  // a negative change stays a number
      {"+1,234.5%", "\"+1,234.5%\""},
      {"-", "\"-\""},  // no value
      {"=HYPERLINK(\"http://x\",\"A\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"A\"\")\""},
      {"+cmd|' /C calc'!A0", "\"'+cmd|' /C calc'!A0\""},
      {"-2+3", "\"'-2+3\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"two\nlines", "\"two\nlines\""},
  };
  for (const Case& c : cases) {
    // AppendCsvField adds to what the string holds, so each case needs a fresh one.
    std::string out;
    AppendCsvField(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

// Columns: 0 code (text), 1 name (text, hidden), 2 price (summed), 3 a
// caption with quotes and a comma, 4 a column without caption.
class ReportCsvTest : public testing::ReportItemsTest {
 protected:
  void SetUp() override {
    ReportItemsTest::SetUp();
    ctrl.AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), 0, "Code", 60), kAlignLeft,
                   false);
    ctrl.AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), 1, "Name", 80), kAlignLeft,
                   false);
    // The only column with the summary flag; the others get empty items in a summary record.
    ctrl.AddColumn(ReportColumn(std::make_unique<CPriceRecordItem>(2), 2, "Price", 60),
                   kAlignRight, true);
    ctrl.AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), 3, "Note", 60), kAlignLeft,
                   false);
    ctrl.AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), 4, "", 60), kAlignLeft,
                   false);
    model.add_listener(&ctrl);
    // These captions, not the grid's, make the header: " Code " must lose its spaces, and the
    // blank one must drop its column although it is marked visible.
    columns = {{0, " Code ", true},
               {1, "Name", false},
               {2, "Price", true},
               {3, "He said \"buy\", twice", true},
               {4, "  ", true}};
  }

  // Setting rows only queues the change in the grid and posts a message; until that message is
  // handled the backend has no records to export.
  void Fill(const std::vector<Row>& rows) {
    model.set_rows(rows.begin(), rows.end(), false);
    backend.DeliverMessages([this](unsigned id, std::uintptr_t w, std::intptr_t l) {
      ctrl.OnWindowMessage(id, w, l);
    });
  }

  // The order matters: the grid keeps a reference to the backend, and the model, destroyed first,
  // has the grid as a listener.
  MemoryRecordBackend backend;
  ReportCtrlBase ctrl{"CsvGrid", backend};
  ReportDataModel model{5};
  std::vector<CsvColumn> columns;
};

TEST_F(ReportCsvTest, HeaderListsVisibleCaptionedColumnsOnly) {
  std::string out;
  const std::vector<int> listed = WriteCsvHeader(out, columns);
  EXPECT_EQ(listed, (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(out, "\"Code\",\"Price\",\"He said \"\"buy\"\", twice\"\r\n");
}

TEST_F(ReportCsvTest, RecordOrderNotSortedOrderThenSummary) {
  Fill({{std::string("B"), std::string("Beta"), 2.0, std::string("x, \"y\""), std::string("z")},
        {std::string("A"), std::string("Alpha"), 1.5, std::string("-"), std::string("z")}});
  backend.SetSortOrder({0});
  ctrl.Populate();
  // Proves that the display order differs from the record order; otherwise the check below could
  // not tell them apart.
  ASSERT_EQ(backend.GetDisplayedRecords()[0]->GetItem(0)->GetCaption(), "A");
  ctrl.ShowSummaryRow(true);

  // The sum is 2.0 + 1.5 = 3.50, under the caption "Summary" that the grid's constructor sets up.
  EXPECT_EQ(WriteCsv(columns, ctrl, backend, false),
            "\"Code\",\"Price\",\"He said \"\"buy\"\", twice\"\r\n"
            "\"B\",\"2.00\",\"x, \"\"y\"\"\"\r\n"
            "\"A\",\"1.50\",\"-\"\r\n"
            "\"Summary\"\r\n"
            "\"\",\"3.50\",\"\"\r\n");
}

// The first record gives way to its child; the second gets an empty list from the callback and so
// keeps its own line.
TEST_F(ReportCsvTest, ChildrenReplaceTheirParentOnlyWhenAsked) {
  Fill({{std::string("P"), std::string(), 1.0, std::string(), std::string()},
        {std::string("Q"), std::string(), 2.0, std::string(), std::string()}});
  // Built from the grid's own prototypes, so its items answer to the same indices as the listed
  // columns. The callback hands out a bare pointer, so this owner must outlive both exports.
  auto child = ctrl.BuildRecord({std::string("P.1"), std::string(), 0.5, std::string("c"),
                                 std::string()});
  const CsvChildRecords children = [&](int position) {
    return position == 0 ? std::vector<const ReportRecord*>{child.get()}
                         : std::vector<const ReportRecord*>{};
  };
  const std::string header = "\"Code\",\"Price\",\"He said \"\"buy\"\", twice\"\r\n";
  EXPECT_EQ(WriteCsv(columns, ctrl, backend, true, children),
            header + "\"P.1\",\"0.50\",\"c\"\r\n\"Q\",\"2.00\",\"\"\r\n");
  EXPECT_EQ(WriteCsv(columns, ctrl, backend, false, children),
            header + "\"P\",\"1.00\",\"\"\r\n\"Q\",\"2.00\",\"\"\r\n");
}

class ReportCsvFileTest : public ReportCsvTest {
 protected:
  void SetUp() override {
    ReportCsvTest::SetUp();
    folder = qv::testing::MakeTempFolder("report_csv");
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    ReportCsvTest::TearDown();
  }
  std::filesystem::path folder;
};

// An independent reader gets the same fields back.
TEST_F(ReportCsvFileTest, PythonCsvReaderReadsTheFieldsBack) {
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  Fill({{std::string("B"), std::string("Beta"), 2.0, std::string("x, \"y\""), std::string("z")},
        {std::string("A"), std::string("Alpha"), 1.5, std::string("line\nbreak"),
         std::string("z")}});
  ctrl.ShowSummaryRow(true);
  const std::string path = (folder / "list.csv").string();
  ASSERT_EQ(WriteExportFile(path, WriteCsv(columns, ctrl, backend, false)), "");

  const std::string out = (folder / "fields.txt").string();
  // newline='' leaves line ends to the csv reader, so the break inside a quoted field survives.
  // chr() spares the separators a further layer of escaping.
  const std::string command =
      "python3 -c \"import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
      "open(sys.argv[2],'w').write(chr(10).join(chr(124).join(r) for r in rows))\" '" +
      path + "' '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(qv::testing::ReadWholeFile(out),
            "Code|Price|He said \"buy\", twice\n"
            "B|2.00|x, \"y\"\n"
            "A|1.50|line\nbreak\n"
            "Summary\n"
            "|3.50|");
}

// Failures come first, so that the old file's content and the entry count can be checked before a
// good export replaces it.
TEST_F(ReportCsvFileTest, FailedExportLeavesNoFileAndKeepsTheOldOne) {
  const std::filesystem::path target = folder / "old.csv";
  qv::testing::WriteWholeFile(target, "old");
  // A missing folder and a folder in the way fail with a reason.
  EXPECT_NE(WriteExportFile((folder / "missing" / "x.csv").string(), "new"), "");
  std::filesystem::create_directory(folder / "dir.csv");
  // A file cannot be renamed over a directory.
  EXPECT_NE(WriteExportFile((folder / "dir.csv").string(), "new"), "");
  EXPECT_NE(WriteExportFile("", "new"), "");

  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2);  // old.csv and dir.csv, no temporary left
  EXPECT_EQ(qv::testing::ReadWholeFile(target), "old");

  ASSERT_EQ(WriteExportFile(target.string(), "a\r\nb\r\n"), "");
  EXPECT_EQ(qv::testing::ReadWholeFile(target), "a\r\nb\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

}  // namespace
}  // namespace widget
