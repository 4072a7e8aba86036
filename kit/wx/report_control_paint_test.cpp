// What the kit grid paints at its tick: the cells that look different since
// the last paint and nothing else, drawn so that the picture is the one a
// paint of the whole body makes.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "kit/wx/report_control.h"
#include "kit/wx/report_control_fixture.h"
#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

// Item 0 names the record, item 1 is the same in every record, item 2 says
// whether the record's number is odd, item 3 is blank: records put on top
// by an even count change only the first column's cells in view.
class CellRecord : public ReportRecord {
 public:
  explicit CellRecord(int n) : captions_{std::to_string(n), "same", n % 2 ? "odd" : "even", ""} {}
  std::string GetCaption(int item) const override {
    return item >= 0 && item < 4 ? captions_[static_cast<std::size_t>(item)] : std::string();
  }
  void Set(int item, std::string caption) {
    captions_[static_cast<std::size_t>(item)] = std::move(caption);
  }

 private:
  std::array<std::string, 4> captions_;
};

int DifferingPixels(const OffscreenImage& a, const OffscreenImage& b) {
  const wxImage x = a.Image(), y = b.Image();
  int differing = 0;
  for (int row = 0; row < x.GetHeight(); ++row)
    for (int column = 0; column < x.GetWidth(); ++column)
      if (x.GetRed(column, row) != y.GetRed(column, row) ||
          x.GetGreen(column, row) != y.GetGreen(column, row) ||
          x.GetBlue(column, row) != y.GetBlue(column, row))
        ++differing;
  return differing;
}

class ReportPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Paint", wxDefaultPosition, wxSize(400, 300));
    control = new ReportControl(frame, wxID_ANY);
    testing::AddPlainColumns(*control, 4, 70);
    for (int r = 0; r < 200; ++r) control->InsertRecord(r, std::make_unique<CellRecord>(1000 + r));
    control->Populate();
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    ASSERT_TRUE(gui::RunUntil([&] { return !control->IsRepaintPending(); }));
  }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  CellRecord& Record(int index) { return static_cast<CellRecord&>(control->GetRecord(index)); }
  // The cells in view, as many as a paint of the whole body draws.
  std::uint64_t CellsInView() const {
    const int rows =
        std::min(control->GetRowCount() - control->GetTopRow(),
                 control->GetBody()->GetClientSize().GetHeight() / control->GetRowHeight() + 1);
    return static_cast<std::uint64_t>(rows) * 4;
  }
  // After one cell changed: the tick repaints that cell alone over
  // `picture`, which then is what a whole paint of the body draws.
  void ExpectTheTickRepaintsOneCell(OffscreenImage& picture) {
    control->RedrawChangedItems();
    ASSERT_TRUE(control->DrawPendingPaint(picture));
    EXPECT_EQ(control->GetPaintCounters().last_paint_cells, 1u);
    OffscreenImage whole(picture.Size(), *wxWHITE);
    control->DrawBody(whole);
    EXPECT_EQ(DifferingPixels(picture, whole), 0);
  }
  wxFrame* frame = nullptr;
  ReportControl* control = nullptr;
  wxColour tint;  // what the hook of a test tints a cell with
};

// Each change is painted over the picture of the body before it: the cells
// the tick paints must be those of the case, and the picture afterwards the
// one a paint of the whole body draws.
TEST_F(ReportPaintTest, TheTickPaintsOnlyTheCellsThatLookDifferentAndTheResultIsTheWholePicture) {
  struct Case {
    const char* name;
    std::function<void()> change;
    std::function<std::uint64_t()> cells;
  } cases[] = {
      // Two records on top move every record down two rows: the odd and
      // even words stay in their rows, so only the first column (each
      // record's own name) changes.
      {"two records put on top",
       [&] {
         control->InsertRecord(0, std::make_unique<CellRecord>(999));
         control->InsertRecord(0, std::make_unique<CellRecord>(998));
         control->Populate();
       },
       [&] { return CellsInView() / 4; }},
      // One record on top: the odd and even words change rows too.
      {"one record put on top",
       [&] {
         control->InsertRecord(0, std::make_unique<CellRecord>(997));
         control->Populate();
       },
       [&] { return CellsInView() / 2; }},
      {"one caption", [&] { Record(2).Set(1, "changed"); }, [] { return 1u; }},
      {"two neighbouring cells of a row (one piece)",
       [&] {
         Record(3).Set(1, "left");
         Record(3).Set(2, "right");
       },
       [] { return 2u; }},
      {"cells apart in two rows",
       [&] {
         Record(4).Set(0, "first");
         Record(6).Set(3, "last");
       },
       [] { return 2u; }},
      {"a caption set to what it shows", [&] { Record(5).Set(0, Record(5).GetCaption(0)); },
       [] { return 0u; }},
      {"a caption out of view", [&] { Record(150).Set(0, "far"); }, [] { return 0u; }},
  };
  const wxSize body = control->GetBody()->GetClientSize();
  OffscreenImage picture(body, *wxWHITE);
  control->DrawBody(picture);
  for (const Case& c : cases) {
    c.change();
    control->RedrawChangedItems();
    const std::uint64_t paints = control->GetPaintCounters().paints;
    const bool painted = control->DrawPendingPaint(picture);
    EXPECT_EQ(painted, control->GetPaintCounters().paints > paints) << c.name;
    EXPECT_EQ(painted ? control->GetPaintCounters().last_paint_cells : 0u, c.cells()) << c.name;
    EXPECT_FALSE(control->DrawPendingPaint(picture)) << c.name << ": nothing is left to paint";
    OffscreenImage whole(body, *wxWHITE);
    control->DrawBody(whole);
    EXPECT_EQ(DifferingPixels(picture, whole), 0) << c.name;
  }
}

// Cells past the body's right edge are never drawn, so their changes paint
// nothing; once the body is made wider, the cells it shows there repaint
// when they change, as every other cell does.
TEST_F(ReportPaintTest, CellsPastTheRightEdgePaintOnlyOnceTheBodyShowsThem) {
  auto settle = [&](OffscreenImage& picture) {
    control->RedrawChangedItems();
    while (control->DrawPendingPaint(picture)) {
    }
  };
  frame->SetSize(wxSize(200, 300));
  ASSERT_TRUE(gui::RunUntil([&] { return control->GetBody()->GetClientSize().GetWidth() < 210; }));
  OffscreenImage narrow(control->GetBody()->GetClientSize(), *wxWHITE);
  control->DrawBody(narrow);
  settle(narrow);
  const std::uint64_t paints = control->GetPaintCounters().paints;
  Record(2).Set(3, "hidden");
  control->RedrawChangedItems();
  EXPECT_FALSE(control->DrawPendingPaint(narrow));
  EXPECT_EQ(control->GetPaintCounters().paints, paints);

  frame->SetSize(wxSize(400, 300));
  ASSERT_TRUE(gui::RunUntil([&] { return control->GetBody()->GetClientSize().GetWidth() > 280; }));
  const wxSize body = control->GetBody()->GetClientSize();
  OffscreenImage picture(body, *wxWHITE);
  control->DrawBody(picture);
  settle(picture);
  Record(3).Set(3, "shown");
  ExpectTheTickRepaintsOneCell(picture);
}

// The owner's overlay stands over the cells: a whole paint draws it, and a
// tick that repaints a cell under it (a live update) draws it again there.
TEST_F(ReportPaintTest, TheOverlayStaysOverCellsThatAreRepaintedUnderIt) {
  const wxColour red(255, 0, 0);
  const int y = 3 * control->GetRowHeight();
  control->overlay_painter = [&](Canvas& canvas) {
    canvas.FillRect(wxRect(0, y, control->GetBody()->GetClientSize().GetWidth(), 1), red);
  };
  const wxSize body = control->GetBody()->GetClientSize();
  OffscreenImage picture(body, *wxWHITE);
  control->DrawBody(picture);
  EXPECT_EQ(picture.Pixel(10, y), red);
  EXPECT_EQ(picture.Pixel(150, y), red);
  EXPECT_NE(picture.Pixel(10, y + 2), red);
  // The record of that row changes in its second column.
  Record(3).Set(1, "changed");
  control->RedrawChangedItems();
  ASSERT_TRUE(control->DrawPendingPaint(picture));
  EXPECT_EQ(control->GetPaintCounters().last_paint_cells, 1u);
  EXPECT_EQ(picture.Pixel(100, y), red);
  // Without the overlay the next whole paint shows the cells alone.
  control->overlay_painter = {};
  OffscreenImage plain(body, *wxWHITE);
  control->DrawBody(plain);
  EXPECT_NE(plain.Pixel(10, y), red);
}

// A cell can look different though its caption stays: the owner's hook
// tints it, or takes the tint away.
TEST_F(ReportPaintTest, CellsThatChangeOnlyTheirColoursAreRepainted) {
  const wxSize body = control->GetBody()->GetClientSize();
  OffscreenImage picture(body, *wxWHITE);
  control->DrawBody(picture);
  control->metrics_hook = [this](const ReportRecord& record, const ReportRecord*, int item,
                                 ReportCellMetrics& metrics) {
    if (tint.IsOk() && record.GetIndex() == 8 && item == 2) metrics.background = tint;
  };
  struct Case {
    const char* name;
    std::function<void()> change;
    std::uint64_t cells;
  } cases[] = {
      {"a cell the hook tints", [&] { tint = wxColour(255, 200, 0); }, 1},
      {"the tint taken away", [&] { tint = wxColour(); }, 1},
      {"the same colours again", [] {}, 0},
  };
  for (const Case& c : cases) {
    c.change();
    control->RedrawChangedItems();
    const bool painted = control->DrawPendingPaint(picture);
    EXPECT_EQ(painted ? control->GetPaintCounters().last_paint_cells : 0u, c.cells) << c.name;
    OffscreenImage whole(body, *wxWHITE);
    control->DrawBody(whole);
    EXPECT_EQ(DifferingPixels(picture, whole), 0) << c.name;
  }
}

// A paint of the whole body keeps what each cell shows from the metrics it
// draws with, so that each cell's look is asked once (the owner's hook runs
// per cell at every repaint under live data), and the next tick compares
// with what that paint drew.
TEST_F(ReportPaintTest, AWholeRepaintAsksEachCellsLookOnceAndTheNextTickComparesWithIt) {
  int asked = 0;
  control->metrics_hook = [&](const ReportRecord& record, const ReportRecord*, int item,
                              ReportCellMetrics& metrics) {
    ++asked;
    if (tint.IsOk() && record.GetIndex() == 5 && item == 1) metrics.background = tint;
  };
  const wxSize body = control->GetBody()->GetClientSize();
  OffscreenImage picture(body, *wxWHITE);
  struct Case {
    const char* name;
    std::function<void()> change;
    std::uint64_t cells;  // painted, and asked of the hook
  } cases[] = {
      {"the whole body", [&] { control->RedrawControl(); }, CellsInView()},
      {"a caption after it", [&] { Record(4).Set(2, "after"); }, 1},
      {"a tint after it", [&] { tint = wxColour(0, 160, 255); }, 1},
      {"the whole body with the tint", [&] { control->RedrawControl(); }, CellsInView()},
      {"nothing after it", [] {}, 0},
  };
  for (const Case& c : cases) {
    c.change();
    control->RedrawChangedItems();
    asked = 0;
    const bool painted = control->DrawPendingPaint(picture);
    EXPECT_EQ(painted ? control->GetPaintCounters().last_paint_cells : 0u, c.cells) << c.name;
    // A paint of some cells asks their metrics to draw them, after the
    // tick's check has asked every cell in view.
    const std::uint64_t check = c.cells == CellsInView() ? 0 : CellsInView();
    EXPECT_EQ(static_cast<std::uint64_t>(asked), check + c.cells) << c.name;
    OffscreenImage whole(body, *wxWHITE);
    control->DrawBody(whole);
    EXPECT_EQ(DifferingPixels(picture, whole), 0) << c.name;
  }
}

// With group caption rows in view a paint draws each caption across the
// row, so the looks are asked of every cell after it: the next tick still
// repaints only the cell that changed.
TEST_F(ReportPaintTest, WithGroupRowsInViewTheTickRepaintsOnlyTheCellThatChanged) {
  control->SetGroupOrder({2});
  control->Populate();
  const wxSize body = control->GetBody()->GetClientSize();
  OffscreenImage picture(body, *wxWHITE);
  control->DrawBody(picture);
  control->RedrawChangedItems();
  while (control->DrawPendingPaint(picture)) {
  }
  ASSERT_TRUE(control->IsGroupRow(0));
  Record(2).Set(0, "changed");  // in the first group, in view
  ExpectTheTickRepaintsOneCell(picture);
}

}  // namespace
}  // namespace kit
