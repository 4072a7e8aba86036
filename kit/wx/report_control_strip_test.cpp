// The strip below a grid's rows: its height follows the rows', it takes no
// room without rows or bars, and its repaints wait for the paint tick. The
// footer row above it: one text over all columns, centred and wrapped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <wx/frame.h>

#include "kit/wx/report_control.h"
#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

class OneCell : public ReportRecord {
 public:
  std::string GetCaption(int) const override { return "x"; }
};

class ReportStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Strip", wxDefaultPosition, wxSize(300, 240));
    control = new ReportControl(frame, wxID_ANY);
    ReportColumnInfo c;
    c.caption = "A";
    control->AddColumn(c);
    control->strip_painter = [this](Canvas& canvas, const wxRect& strip) {
      painted = strip;
      const int h = strip.height / 2;
      DrawStripCell(canvas, wxRect(strip.x, strip.y, strip.width / 2, h), "75.0%", *wxBLUE,
                    wxColour(200, 220, 255), *wxBLACK, control->GetGridFont(), 1.0);
      DrawStripCell(canvas, wxRect(strip.width / 2, strip.y, strip.width / 2, h), "", *wxRED,
                    wxColour(255, 200, 200), *wxBLACK, control->GetGridFont(), 1.0);
    };
    ASSERT_TRUE(gui::ShowAndWait(*frame));
  }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  wxFrame* frame = nullptr;
  ReportControl* control = nullptr;
  wxRect painted;
};

TEST_F(ReportStripTest, TheStripIsAsHighAsItsBarsOfRowsAndOnlyWithRows) {
  control->SetStripBars(2);
  EXPECT_EQ(control->GetStripHeight(), 0);  // no rows yet
  control->InsertRecord(0, std::make_unique<OneCell>());
  control->Populate();
  EXPECT_EQ(control->GetStripHeight(), 2 * control->GetRowHeight());
  control->SetRowHeight(25);
  EXPECT_EQ(control->GetStripHeight(), 50);
  control->SetStripBars(1);
  EXPECT_EQ(control->GetStripHeight(), 25);
  frame->Layout();
  gui::Flush();
  // The body gives the strip its room below the rows.
  const wxRect body = control->GetBody()->GetRect();
  const wxRect strip = control->GetStrip()->GetRect();
  EXPECT_EQ(strip.y, body.GetBottom() + 1);
  EXPECT_EQ(strip.height, 25);
  control->RemoveAllRecords();
  EXPECT_EQ(control->GetStripHeight(), 0);
  EXPECT_FALSE(control->GetStrip()->IsShown());
}

TEST_F(ReportStripTest, RedrawsWaitForTheTickAndCellsShareTheirFrames) {
  control->InsertRecord(0, std::make_unique<OneCell>());
  control->Populate();
  control->SetStripBars(2);
  ASSERT_TRUE(gui::RunUntil([&] { return control->GetStripPaintCount() > 0; }));
  ASSERT_TRUE(gui::RunUntil([&] { return !control->IsRepaintPending(); }));
  const std::uint64_t before = control->GetStripPaintCount();
  for (int i = 0; i < 20; ++i) control->RedrawStrip();
  ASSERT_TRUE(gui::RunUntil([&] { return control->GetStripPaintCount() > before; }));
  gui::Flush();
  EXPECT_EQ(control->GetStripPaintCount(), before + 1);

  OffscreenImage image(wxSize(200, 40), *wxWHITE);
  control->DrawStrip(image);
  EXPECT_EQ(painted.GetSize(), wxSize(200, 40));
  // The first cell's background, its frame at the shared border.
  EXPECT_EQ(image.Pixel(10, 5), wxColour(200, 220, 255));
  EXPECT_EQ(image.Pixel(99, 5), *wxBLACK);
  EXPECT_EQ(image.Pixel(150, 5), wxColour(255, 200, 200));
}

TEST_F(ReportStripTest, TheFooterStaysBelowTheRowsAndWrapsItsTextAcrossTheGrid) {
  const std::string text = "Subscribe to Market Depth to see more levels.";
  EXPECT_EQ(control->GetFooterHeight(), 0);
  for (int i = 0; i < 40; ++i) control->InsertRecord(i, std::make_unique<OneCell>());
  control->Populate();
  control->SetStripBars(1);
  control->SetFooterText(text);
  frame->SetClientSize(480, 240);
  frame->Layout();
  gui::Flush();
  // Wide enough: one line, one row high, between the body and the strip.
  ASSERT_EQ(control->GetFooterLines(control->GetClientSize().GetWidth()).size(), 1u);
  EXPECT_EQ(control->GetFooterHeight(), control->GetRowHeight());
  const wxRect body = control->GetBody()->GetRect();
  const wxRect footer = control->GetFooter()->GetRect();
  EXPECT_EQ(footer.y, body.GetBottom() + 1);
  EXPECT_EQ(control->GetStrip()->GetRect().y, footer.GetBottom() + 1);
  // Scrolling the rows leaves it where it is.
  control->SetTopRow(20);
  gui::Flush();
  EXPECT_EQ(control->GetFooter()->GetRect(), footer);

  // The text is centred: as much room left of it as right of it.
  OffscreenImage image(footer.GetSize(), *wxWHITE);
  control->DrawFooter(image);
  const wxColour background = control->GetColours().background;
  int left = image.Size().x, right = -1;
  for (int y = 2; y < image.Size().y - 2; ++y) {
    for (int x = 0; x < image.Size().x; ++x) {
      if (image.Pixel(x, y) == background) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  ASSERT_GE(right, left);
  EXPECT_LE(std::abs(left - (image.Size().x - 1 - right)), 3);

  // Narrow: the text wraps at its blanks and the row grows to hold it.
  frame->SetClientSize(120, 300);
  frame->Layout();
  gui::Flush();
  const auto lines = control->GetFooterLines(control->GetClientSize().GetWidth());
  ASSERT_GT(lines.size(), 1u);
  EXPECT_EQ(lines.front().rfind("Subscribe", 0), 0u);
  EXPECT_GT(control->GetFooterHeight(), control->GetRowHeight());
  EXPECT_EQ(control->GetFooter()->GetRect().height, control->GetFooterHeight());

  control->SetFooterText("");
  EXPECT_EQ(control->GetFooterHeight(), 0);
  EXPECT_FALSE(control->GetFooter()->IsShown());
}

}  // namespace
}  // namespace kit
