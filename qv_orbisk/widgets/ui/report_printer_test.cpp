/*
 * Exercises the report printer without a physical printer: kit::PrintToImages drives a printout,
 * and the checks read the page images together with a log of the rows that were drawn. The fixture
 * owns that log, the print options and the vectors the counting pass reports into; records and
 * printers hold references to them, so the fixture has to outlive both. A test usually fills the
 * grid with AddRows, takes a printer from MakePrinter and runs a job with PrintAll. The last tests
 * leave the fixture for the real status dialog, the shared options object and a ReportCtrl fed by
 * a data model.
 */
#include "qv_orbisk/widgets/ui/report_printer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/prntbase.h>
#include <wx/textctrl.h>

#include "kit/wx/message_box.h"
#include "kit/wx/print_pages.h"
#include "kit/wx/report_control.h"
#include "qv_orbisk/widgets/report_items_fixture.h"
#include "qv_orbisk/widgets/ui/print_options.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"
#include "testing/gui/gui_harness.h"

namespace widget {
namespace {

namespace gui = qv::testing::gui;

// Row r shows "r" in item 0; what the page draws of item 0 is logged, so a
// test can tell which rows a printout holds.
class LoggedRecord : public kit::ReportRecord {
 public:
  // The log is held by reference, so it must outlive the grid that takes ownership of the record.
  LoggedRecord(int r, std::vector<std::string>& log) : r_(r), log_(log) {}
  std::string GetCaption(int item) const override {
    return item == 0 ? std::to_string(r_)
                     : "cell " + std::to_string(r_) + "." + std::to_string(item);
  }
  // Logging item 0 alone gives one entry a row, however many columns are painted. The entry is the
  // record's own number and not its display position, which lets the sorted test tell the two
  // orders apart.
  void DrawItem(const kit::ReportItemDraw& draw) const override {
    if (draw.item == 0) log_.push_back(GetCaption(0));
    kit::ReportRecord::DrawItem(draw);
  }

 private:
  int r_;
  std::vector<std::string>& log_;
};

// Records what the counting pass shows; cancels when told to.
class RecordingStatus : public PrintStatus {
 public:
  RecordingStatus(std::vector<std::string>& pages, int cancel_after)
      : pages_(pages), cancel_after_(cancel_after) {}
  void SetPageText(const std::string& text) override { pages_.push_back(text); }
  bool CheckCancelled() override {
    // With cancel_after 1, the first page text brings the size to 1 and the next check answers
    // true; with 0 it never cancels. The vector belongs to the fixture, so texts from an earlier
    // job count too unless the test clears them.
    return cancel_after_ > 0 && static_cast<int>(pages_.size()) >= cancel_after_;
  }

 private:
  std::vector<std::string>& pages_;
  int cancel_after_;
};

class ReportPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Print", wxDefaultPosition, wxSize(500, 400));
    control = new kit::ReportControl(frame, wxID_ANY);
    for (int i = 0; i < 3; ++i) {
      kit::ReportColumnInfo c;
      c.item = i;
      c.caption = i == 0 ? "Row" : "Column " + std::to_string(i);
      c.width = i == 0 ? 60 : 140;
      control->AddColumn(c);
    }
    options.GetPageHeader().SetFormatString("&w");
    // Two "&b" codes move the text to the right-hand part of the line. Neither format asks for the
    // page count, so by default no counting pass runs.
    options.GetPageFooter().SetFormatString("&b&bPage &p");
  }
  // The control is a child of the frame and goes with it. Destroy puts off the deletion of a
  // top-level window until events are processed, hence the flush while the fixture's members still
  // exist.
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  // Numbering starts at 0 on each call, so a second call in one test would give two rows the same
  // logged number.
  void AddRows(int count) {
    for (int r = 0; r < count; ++r) {
      control->InsertRecord(control->GetRecordCount(), std::make_unique<LoggedRecord>(r, drawn));
    }
    control->Populate();
  }
  // A printer on the test's own options, its counting pass recorded.
  std::unique_ptr<CReportCtrlPrinter> MakePrinter(int cancel_after = 0) {
    // The printer keeps a pointer to the options, so a test can change margins or formats
    // afterwards and the next job sees them. The status factory captures the fixture as well.
    auto printer = std::make_unique<CReportCtrlPrinter>(*control);
    printer->SetPrintOptions(&options);
    printer->SetStatusFactory([this, cancel_after](const std::string& caption, const std::string&) {
      status_captions.push_back(caption);
      return std::make_unique<RecordingStatus>(status_pages, cancel_after);
    });
    return printer;
  }
  // Leaving from and to at 0 prints every page. The log is cleared just before the run, so
  // afterwards it holds this job's rows only; the status vectors are left to the caller. The
  // printout is gone on return, before the printer it prints through.
  kit::ImagePrintResult PrintAll(CReportCtrlPrinter& printer, int from = 0, int to = 0) {
    std::unique_ptr<wxPrintout> printout = printer.MakePrintout("Top Volume");
    kit::ImagePrintSetup setup;
    setup.from_page = from;
    setup.to_page = to;
    drawn.clear();
    return kit::PrintToImages(*printout, setup);
  }
  // All three channels must be below 96, so a strong pure colour such as (0, 0, 255) does not
  // count as ink.
  static bool Dark(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) < 96 && image.GetGreen(x, y) < 96 && image.GetBlue(x, y) < 96;
  }

  wxFrame* frame = nullptr;
  kit::ReportControl* control = nullptr;
  kit::ReportViewPrintOptions options;
  std::vector<std::string> drawn;
  std::vector<std::string> status_captions;
  std::vector<std::string> status_pages;
};

TEST_F(ReportPrinterTest, AReportWithoutRowsPrintsOnePageOfHeaders) {
  auto printer = MakePrinter();
  const kit::ImagePrintResult result = PrintAll(*printer);
  EXPECT_EQ(result.max_page, 1);
  ASSERT_EQ(result.pages, std::vector<int>{1});
  EXPECT_TRUE(drawn.empty());
  const wxImage& page = result.images[0];
  gui::SaveImage(page, "report_print_empty");
  // The frame of the body on the margins (half an inch, 50 pixels at 100
  // pixels an inch), the column header's ink just inside it.
  EXPECT_TRUE(Dark(page, 50, 600));
  // At y = 600 the page is far below the column header and there are no rows, so dark pixels there
  // can only be the frame's side lines, at x = 50 and x = 776.
  EXPECT_TRUE(Dark(page, 776, 600));
  EXPECT_FALSE(Dark(page, 49, 600));
  bool header_ink = false;
  for (int y = 50; y < 110 && !header_ink; ++y) {
    for (int x = 55; x < 110 && !header_ink; ++x) header_ink = Dark(page, x, y);
  }
  EXPECT_TRUE(header_ink);
  EXPECT_TRUE(printer->GetPageStarts().empty()) << "a finished job keeps nothing";
}

TEST_F(ReportPrinterTest, ThePageCountCodeCountsPagesInAPassOfItsOwn) {
  AddRows(150);
  struct Case {
    const char* header;
    const char* footer;
    bool pass;
  };
  // The count code is tried absent, in the header, in the footer, and escaped: "&&" stands for a
  // plain ampersand, so "&&P" starts no counting pass.
  const Case cases[] = {
      {"&w", "&b&bPage &p", false},
      {"&w&b&bPage &p of &P", "", true},
      {"", "&p/&P", true},
      {"P&&L &&P", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header) + " | " + c.footer);
    options.GetPageHeader().SetFormatString(c.header);
    options.GetPageFooter().SetFormatString(c.footer);
    status_captions.clear();
    status_pages.clear();
    auto printer = MakePrinter();
    const kit::ImagePrintResult all = PrintAll(*printer);
    // More than one page is needed here, because the second job below starts at page 2.
    ASSERT_GT(all.max_page, 1);
    EXPECT_EQ(static_cast<int>(all.pages.size()), all.max_page);
    EXPECT_EQ(drawn.size(), 150u) << "every row once";
    if (c.pass) {
      EXPECT_EQ(status_captions, std::vector<std::string>{"Calculating pages..."});
      // The pass reports one text a page, beginning with "1". This is checked before the second
      // job, which counts again and adds to the same vector.
      EXPECT_EQ(status_pages.size(), static_cast<std::size_t>(all.max_page));
      EXPECT_EQ(status_pages.front(), "1");
    } else {
      EXPECT_TRUE(status_captions.empty());
    }
    // The range asked for is limited to the pages there are.
    const kit::ImagePrintResult tail = PrintAll(*printer, 2, 99);
    ASSERT_FALSE(tail.pages.empty());
    EXPECT_EQ(tail.pages.front(), 2);
    EXPECT_EQ(tail.pages.back(), all.max_page);
    // The rows of page 1 must be the only ones left out: if the tail drew 110 of the 150 rows, its
    // first would have to be row 40.
    EXPECT_EQ(drawn.front(), std::to_string(150 - static_cast<int>(drawn.size())));
    if (c.pass) {
      const std::string count = std::to_string(all.max_page);
      const auto& header = options.GetPageHeader().GetLines();
      const auto& footer = options.GetPageFooter().GetLines();
      // After a job the lines still hold the text of the last page printed. With three pages the
      // header's right part reads "Page 3 of 3"; the footer has no "&b", so its "3/3" is in the
      // left part. An empty format yields no lines, which is how the two cases are told apart.
      const std::string last = !header.empty() ? header[0].right : footer[0].left;
      EXPECT_EQ(last, header.empty() ? count + "/" + count : "Page " + count + " of " + count);
    }
  }
  gui::SaveImage(PrintAll(*MakePrinter()).images.at(0), "report_print_page_count");
}

TEST_F(ReportPrinterTest, CancellingTheCountPrintsNothing) {
  AddRows(150);
  options.GetPageFooter().SetFormatString("&p of &P");
  auto printer = MakePrinter(/*cancel_after=*/1);
  const kit::ImagePrintResult result = PrintAll(*printer);
  EXPECT_TRUE(result.pages.empty());
  EXPECT_TRUE(drawn.empty());
  // A single text shows that the pass stopped at the first check and did not go on to page 2.
  EXPECT_EQ(status_pages, std::vector<std::string>{"1"});
}

TEST_F(ReportPrinterTest, TheSelectionAlonePrintsOnlyTheSelectedRowsPageByPage) {
  AddRows(150);
  control->SetSortOrder({{0, false}});  // display order is not record order
  control->Populate();
  struct Case {
    std::vector<int> rows;  // display rows selected
    bool selection_only;
  };
  std::vector<int> every_other;
  for (int r = 0; r < 150; r += 2) every_other.push_back(r);
  // Four rows fit on one page; the 75 even rows need a page break between rows that are not
  // neighbours; with the flag off, a selection must not filter anything.
  const Case cases[] = {
      {{3, 17, 40, 149}, true},
      {every_other, true},
      {{3, 17}, false},
  };
  for (const Case& c : cases) {
    control->SelectRows(c.rows);
    auto printer = MakePrinter();
    printer->SetPrintSelectionOnly(c.selection_only);
    const kit::ImagePrintResult result = PrintAll(*printer);
    std::vector<std::string> expected;
    if (c.selection_only) {
      // The expected captions are looked up by display row, so a printout in record order would
      // fail the comparison.
      for (int row : c.rows) expected.push_back(control->GetRowRecord(row)->GetCaption(0));
    } else {
      for (int row = 0; row < 150; ++row) {
        expected.push_back(control->GetRowRecord(row)->GetCaption(0));
      }
    }
    EXPECT_EQ(drawn, expected);
    if (c.rows.size() == 4 && c.selection_only) {
      EXPECT_EQ(result.pages, std::vector<int>{1});
      gui::SaveImage(result.images.at(0), "report_print_selection");
    } else {
      EXPECT_GT(result.pages.size(), 1u);
    }
  }
}

TEST_F(ReportPrinterTest, APageTooSmallForARowStillMovesOnARowAPage) {
  AddRows(5);
  // Room for the page header, the footer and the column header, not a row.
  kit::ImagePrintSetup setup;
  setup.page = wxSize(400, 120);
  options.SetMargins({10, 10, 10, 50});
  auto printer = MakePrinter();
  std::unique_ptr<wxPrintout> printout = printer->MakePrintout("Small");
  const kit::ImagePrintResult result = kit::PrintToImages(*printout, setup);
  // A page takes at least one row even when it does not fit. Otherwise the next page would start
  // at the same row and the pagination would not end; here five rows make five pages.
  EXPECT_EQ(result.pages, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(drawn, (std::vector<std::string>{"0", "1", "2", "3", "4"}));

  // The same printer picks up the new margins through its options pointer. They leave nothing of
  // the 400 by 120 page, and the job ends after one page instead of giving each row its own.
  options.SetMargins({300, 10, 300, 10});  // no room at all: the one page of headers
  drawn.clear();
  const kit::ImagePrintResult none = kit::PrintToImages(*printer->MakePrintout("None"), setup);
  EXPECT_EQ(none.pages, std::vector<int>{1});
  EXPECT_TRUE(drawn.empty());
}

TEST_F(ReportPrinterTest, SelectedRowsAskFirstAndCancelPrintsNothing) {
  AddRows(10);
  control->SelectRows({1, 2});
  // The capture answers the box with Cancel, so Print returns before it gets to the print dialog.
  // Without the selection made above, the question would not be asked.
  kit::ScopedMessageBoxCapture boxes(wxID_CANCEL);
  CReportCtrlPrinter printer(*control);
  EXPECT_FALSE(printer.Print("List"));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Print only the selected rows?");
  EXPECT_EQ(boxes.Shown()[0].caption, "Warning");
}

TEST(PrintStatusDialogTest, ShowsThePageAndCancelStopsIt) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Owner", wxDefaultPosition, wxSize(400, 300));
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  std::unique_ptr<PrintStatus> status =
      MakePrintStatusDialog(frame, "Calculating pages...", "Top Volume", "the default printer");
  status->SetPageText("3");
  EXPECT_FALSE(status->CheckCancelled());
  wxDialog* dialog = nullptr;
  // The factory returns only the PrintStatus interface, so the dialog is looked up among the
  // frame's children.
  for (wxWindow* w : frame->GetChildren()) {
    if (auto* d = dynamic_cast<wxDialog*>(w)) dialog = d;
  }
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetTitle(), "Calculating pages...");
  ASSERT_TRUE(gui::RunUntil([&] { return dialog->IsShownOnScreen(); }));
  gui::SaveScreenshot(*dialog, "report_print_status");
  wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
  ASSERT_NE(cancel, nullptr);
  // ProcessEvent runs the handlers before it returns, so the next CheckCancelled already sees the
  // press.
  wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
  click.SetEventObject(cancel);
  cancel->GetEventHandler()->ProcessEvent(click);
  EXPECT_TRUE(status->CheckCancelled());
  // Released before the frame, because destroying a window also destroys its child dialogs.
  status.reset();
  frame->Destroy();
  gui::Flush();
}

TEST(ReportPrintOptionsTest, OneSharedObjectMadeOnceFromAnyThread) {
  std::atomic<int> ready{0};
  std::vector<const kit::ReportViewPrintOptions*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // The index is copied because the loop variable moves on. Each thread writes its own slot, so
    // the vector needs no lock, and it is read only after the joins.
    threads.emplace_back([&, i] {
      // Nobody passes the wait until the counter reaches 8, which brings the calls close together.
      ++ready;
      while (ready.load() < static_cast<int>(seen.size())) std::this_thread::yield();
      seen[i] = &GetReportPrintOptions();
    });
  }
  for (std::thread& t : threads) t.join();
  const std::set<const kit::ReportViewPrintOptions*> distinct(seen.begin(), seen.end());
  ASSERT_EQ(distinct.size(), 1u);
  EXPECT_EQ(*distinct.begin(), &GetReportPrintOptions());
}

TEST(ReportPrintOptionsTest, PageSetupChangesWhatEveryLaterPrinterUses) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Setup");
  auto* control = new kit::ReportControl(frame, wxID_ANY);
  kit::ReportViewPrintOptions& shared = GetReportPrintOptions();
  // The options are shared by the whole process, so the header is put back at the end for the
  // tests that follow.
  const std::string before = shared.GetPageHeader().GetFormatString();
  const int shown = gui::RunModal([&] { return CReportCtrlPrinter::PageSetup(frame) ? 1 : 0; },
                                  [&] {
                                    auto* dialog = gui::WaitForModal<kit::ReportPageSetupDialog>();
                                    // A failure here leaves only this lambda, not the test.
                                    ASSERT_NE(dialog, nullptr);
                                    dialog->HeaderField()->SetValue("&w (&p of &P)");
                                    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                                    dialog->GetEventHandler()->ProcessEvent(ok);
                                  });
  EXPECT_EQ(shown, 1);
  CReportCtrlPrinter printer(*control);
  EXPECT_EQ(&printer.GetPrintOptions(), &shared);
  EXPECT_EQ(printer.GetPrintOptions().GetPageHeader().GetFormatString(), "&w (&p of &P)");
  shared.GetPageHeader().SetFormatString(before);
  frame->Destroy();
  gui::Flush();
}

// The real grid on paper, in colour and in black and white: for people to
// look at, and black and white has no other colour left.
class ReportCtrlPrintTest : public widget::testing::ReportItemsTest {};

// Each column's second argument is the index of its value in a model row, so the rows built below
// must keep this order: code, name, last, change, volume.
class PrintGrid : public ReportCtrl {
 public:
  PrintGrid() : ReportCtrl("PrintGrid") {}
  bool OnInitControl() override {
    AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), 0, "Code", 70), kAlignLeft, false);
    AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), 1, "Name", 150), kAlignLeft, false);
    AddColumn(ReportColumn(std::make_unique<CPriceRecordItem>(3), 2, "Last", 70), kAlignRight,
              false);
    AddColumn(ReportColumn(std::make_unique<CChangeHighlightItem>(3), 3, "Change", 70), kAlignRight,
              false);
    AddColumn(ReportColumn(std::make_unique<CVolumnHighlightItem>(), 4, "Volume", 90), kAlignRight,
              true);
    return true;
  }
};

TEST_F(ReportCtrlPrintTest, TheGridOnPaperInColourAndInBlackAndWhite) {
  reset_theme_colors();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Grid", wxDefaultPosition, wxSize(600, 400));
  PrintGrid grid;
  ASSERT_TRUE(grid.Create(frame, wxID_ANY));
  ReportDataModel model{5};
  // Registered before the rows go in, so that the grid hears of the insertion.
  model.add_listener(&grid);
  std::vector<ReportDataModel::Row> rows;
  // The change cycles through -0.015, 0 and 0.015, so falling, unchanged and rising rows all
  // appear. Seventy rows are enough to need a second page.
  for (int i = 0; i < 70; ++i) {
    rows.push_back({std::string("C") + std::to_string(1000 + i),
                    std::string("Company number ") + std::to_string(i), 1.0 + i * 0.125,
                    (i % 3 - 1) * 0.015, 1000.0 * (i + 1)});
  }
  model.insert_rows(0, rows.begin(), rows.end());
  grid.ShowSummaryRow(true);
  // Model changes reach the grid through a queue; printing before it is empty could miss rows.
  ASSERT_TRUE(gui::RunUntil([&] { return grid.GetQueuedChangeCount() == 0; }));

  // Declared before the printer, which points to it, and so destroyed after it.
  kit::ReportViewPrintOptions options;
  options.GetPageHeader().SetFormatString("&w&b&bPage &p of &P");
  options.GetPageFooter().SetFormatString("Printed list&b&b&w");
  CReportCtrlPrinter printer(grid);
  printer.SetPrintOptions(&options);
  // The counting pass shows the real status dialog here.
  const kit::ImagePrintResult colour =
      kit::PrintToImages(*printer.MakePrintout("Top Volume"), kit::ImagePrintSetup{});
  ASSERT_EQ(colour.pages, (std::vector<int>{1, 2}));
  gui::SaveImage(colour.images[0], "report_print_colour_1");
  gui::SaveImage(colour.images[1], "report_print_colour_2");

  options.SetBlackWhitePrinting(true);
  options.SetBlackWhiteContrast(160);
  const kit::ImagePrintResult bw =
      kit::PrintToImages(*printer.MakePrintout("Top Volume"), kit::ImagePrintSetup{});
  ASSERT_EQ(bw.pages.size(), 2u);
  gui::SaveImage(bw.images[0], "report_print_black_white_1");
  const wxImage& page = bw.images[0];
  std::set<int> levels;
  for (int y = 0; y < page.GetHeight(); y += 3) {
    for (int x = 0; x < page.GetWidth(); x += 3) {
      // Packs a pixel into one number, red lowest: white gives 0xFFFFFF and black 0. Both must
      // turn up and nothing else, so a blank page fails as well as a grey or coloured pixel. Every
      // third pixel each way is sampled.
      levels.insert(page.GetRed(x, y) | page.GetGreen(x, y) << 8 | page.GetBlue(x, y) << 16);
    }
  }
  EXPECT_EQ(levels, (std::set<int>{0, 0xFFFFFF}));
  // The model keeps the grid as a listener, so it is taken off before the window goes.
  model.remove_listener(&grid);
  frame->Destroy();
  gui::Flush();
}

}  // namespace
}  // namespace widget
