/*
 * Runs the exporter against a real grid in a wx frame, with lambdas answering the file choice and
 * message boxes captured. The fixture puts two rows into a three-column model and waits until the
 * grid has taken them in, so a test starts from a settled grid. One test checks the offered name
 * and the exact file text, the other the cancelled and failed exports.
 */
#include "qv_orbisk/widgets/ui/report_exporter.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/wx/message_box.h"
#include "qv_orbisk/widgets/report_items_fixture.h"
#include "testing/file_text.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace widget {
namespace {

namespace gui = qv::testing::gui;

// The third caption holds a comma and quotes, so the header line shows how such text is escaped.
class CsvGrid : public ReportCtrl {
 public:
  CsvGrid() : ReportCtrl("CsvGrid") {}
  bool OnInitControl() override {
    AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), 0, "Code", 60), kAlignLeft, false);
    AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), 1, "Name", 80), kAlignLeft, false);
    AddColumn(ReportColumn(std::make_unique<CPriceRecordItem>(2), 2, "Price, \"last\"", 60),
              kAlignRight, false);
    return true;
  }
};

class ReportExporterTest : public testing::ReportItemsTest {
 protected:
  void SetUp() override {
    ReportItemsTest::SetUp();
    folder = qv::testing::MakeTempFolder("report_exporter");
    frame = new wxFrame(nullptr, wxID_ANY, "Export", wxDefaultPosition, wxSize(400, 300));
    ASSERT_TRUE(grid.Create(frame, wxID_ANY));
    // Name stays in the collection but is hidden, so neither it nor Beta and Alpha may turn up in
    // the file.
    grid.GetControl()->SetColumnVisible(1, false);
    model.add_listener(&grid);
    std::vector<ReportDataModel::Row> rows = {
        {std::string("B"), std::string("Beta"), 2.0}, {std::string("A"), std::string("Alpha"), 1.0}};
    model.insert_rows(0, rows.begin(), rows.end());
    // Model changes reach the grid through a queue, so the rows are only sure to be there once it
    // is empty.
    ASSERT_TRUE(gui::RunUntil([&] { return grid.GetQueuedChangeCount() == 0; }));
  }
  void TearDown() override {
    // The grid stops listening before its window goes away. Destroying a frame is deferred by wx,
    // which is why a flush follows it.
    model.remove_listener(&grid);
    if (frame) frame->Destroy();
    gui::Flush();
    std::filesystem::remove_all(folder);
    ReportItemsTest::TearDown();
  }

  std::filesystem::path folder;
  ReportDataModel model{3};
  CsvGrid grid;
  wxFrame* frame = nullptr;
};

TEST_F(ReportExporterTest, WritesTheVisibleColumnsToTheChosenFile) {
  CReportCtrlExporter exporter(grid);
  std::string offered;
  const std::string path = (folder / "out.csv").string();
  exporter.SetFileChooser([&](const std::string& name) {
    offered = name;
    return std::optional<std::string>(path);
  });
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  ASSERT_TRUE(exporter.ExportCsv("a/b:c", false));
  EXPECT_EQ(offered, "a_b_c");
  EXPECT_TRUE(boxes.Shown().empty());
  // Rows keep the model's order, B before A. The price 2.0 comes out as "2.00", and the quotes
  // around last are doubled inside the quoted caption.
  EXPECT_EQ(qv::testing::ReadWholeFile(path),
            "\"Code\",\"Price, \"\"last\"\"\"\r\n\"B\",\"2.00\"\r\n\"A\",\"1.00\"\r\n");

  // Cleaning leaves nothing of "...", so the fallback name is offered.
  ASSERT_TRUE(exporter.ExportCsv("...", false));
  EXPECT_EQ(offered, "Unkonwn");
}

TEST_F(ReportExporterTest, CancelWritesNothingAndAFailureIsShown) {
  CReportCtrlExporter exporter(grid);
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  exporter.SetFileChooser([](const std::string&) { return std::optional<std::string>(); });
  EXPECT_FALSE(exporter.ExportCsv("list", false));
  EXPECT_TRUE(boxes.Shown().empty());

  // The parent folder does not exist, so the write fails; the last check makes sure the export did
  // not create it.
  const std::string bad = (folder / "missing" / "out.csv").string();
  exporter.SetFileChooser([&](const std::string&) { return std::optional<std::string>(bad); });
  EXPECT_FALSE(exporter.ExportCsv("list", false));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Error");
  EXPECT_NE(boxes.Shown()[0].text.find(bad), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

}  // namespace
}  // namespace widget
