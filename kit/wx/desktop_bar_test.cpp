/*
 * Checks the shaping functions on small pictures built in memory, and the bar itself as a real
 * window on the display. The shaping tests compare exact spans, at tolerances just above and below
 * the colour differences used. The docking test reads the bar's window properties back through
 * xprop and is skipped where that cannot work. The gesture test starts each gesture with
 * BeginGesture and then feeds mouse events straight to the bar, so no real pointer is needed.
 */
#include "kit/wx/desktop_bar.h"

#include <gtest/gtest.h>

#include <wx/display.h>

#include <string>
#include <vector>

#include "testing/file_text.h"
#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

const wxColour kKey(255, 0, 255);

// A picture from rows of text: '.' the key colour (the top-left pixel),
// ',' one step off it (still transparent), 'k' the key colour inside,
// '#' a visible colour.
wxImage picture(const std::vector<std::string>& rows) {
  // The first row sets the width, so there must be at least one row and none may be shorter than
  // the first.
  wxImage image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      switch (rows[y][x]) {
        case '.':
        case 'k':
          image.SetRGB(x, y, 255, 0, 255);
          break;
        case ',':
          image.SetRGB(x, y, 254, 0, 255);
          break;
        case '+':
          // Off by one in red and by one in green, a sum of 2: just beyond the tolerance of 1 used
          // below, while ',' with its sum of 1 is just within it.
          image.SetRGB(x, y, 254, 1, 255);
          break;
        default:
          image.SetRGB(x, y, 20, 60, 120);
          break;
      }
    }
  }
  return image;
}

TEST(ShapeSpans, EachRowKeepsItsFirstToLastVisiblePixel) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<ShapeSpan> spans;
  } cases[] = {
      {"key colour inside a row stays visible", {".#kk#.", "......"}, {{0, 1, 4}}},
      {"a single visible pixel is a one-pixel span",
       {"......", "...#..", "#....."},
       {{1, 3, 3}, {2, 0, 0}}},
      {"a row transparent from edge to edge adds nothing", {"....", "....", ".##."}, {{2, 1, 2}}},
      {"tolerance: a difference of 1 is transparent, of 2 is not",
       {"..,,..", "..++.."},
       {{1, 2, 3}}},
      {"a visible row edge to edge", {".###", "####"}, {{0, 1, 3}, {1, 0, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected spans read row, left, right. In the tolerance case row 0 vanishes, as ','
    // counts as transparent, and row 1 keeps columns 2 to 3.
    EXPECT_EQ(ShapeSpans(picture(c.rows), kKey, 1), c.spans);
  }
  EXPECT_TRUE(ShapeSpans(wxImage(), kKey, 1).empty());
}

TEST(ShapeSpans, ATolerancePerPictureAndEndsThatStayRoundWhenStretched) {
  // A bar's picture on pure green: 2 corner pixels cut at each end, the key
  // colour a little off (as a picture drawn by hand has it).
  wxImage bar(10, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 10; ++x) bar.SetRGB(x, y, 20, 30, 40);
  // Only the top and bottom rows lose their corners. The left ones are 5 + 3 = 8 away from pure
  // green, the right ones 2, and the bar's own colour 20 + 225 + 40 = 285.
  for (int y : {0, 2}) {
    bar.SetRGB(0, y, 0, 250, 3);
    bar.SetRGB(9, y, 2, 255, 0);
  }
  EXPECT_EQ(ShapeSpans(bar, wxColour(0, 255, 0), 17),
            (std::vector<ShapeSpan>{{0, 1, 8}, {1, 0, 9}, {2, 1, 8}}));
  // A tolerance of 4 lies between the two corner distances: the left corners (8) become visible
  // and the right ones (2) stay cut, hence 0 to 8.
  EXPECT_EQ(ShapeSpans(bar, wxColour(0, 255, 0), 4),
            (std::vector<ShapeSpan>{{0, 0, 8}, {1, 0, 9}, {2, 0, 8}}))
      << "an off key colour beyond the tolerance stays visible";

  // Stretched to 40 wide the cut corners stay one pixel at either end.
  const wxImage wide = StretchBetweenEnds(bar, wxSize(40, 3), 2);
  ASSERT_EQ(wide.GetSize(), wxSize(40, 3));
  // At an unchanged height the ends stay 2 columns wide and the 6 columns between them stretch to
  // 36, so only columns 0 and 39 are cut.
  EXPECT_EQ(ShapeSpans(wide, wxColour(0, 255, 0), 17),
            (std::vector<ShapeSpan>{{0, 1, 38}, {1, 0, 39}, {2, 1, 38}}));
  // Twice the height: the ends grow with it.
  const wxImage high = StretchBetweenEnds(bar, wxSize(40, 6), 2);
  // The picture is first scaled to 20 x 6, where each cut corner is 2 pixels wide and the end 4
  // columns. Row 0 therefore starts at 2 and ends at 39 - 2 = 37.
  EXPECT_EQ(ShapeSpans(high, wxColour(0, 255, 0), 17).front(), (ShapeSpan{0, 2, 37}));
  EXPECT_FALSE(StretchBetweenEnds(wxImage(), wxSize(40, 3), 2).IsOk());
}

// What xprop says of the bar's dock properties.
std::string Properties(const DesktopBar& bar) {
  // Error output is joined in, so a failing xprop shows up in the text that the expectations
  // print.
  return qv::testing::CommandOutput("xprop -id " + std::to_string(bar.XWindowId()) +
                                    " _NET_WM_WINDOW_TYPE _NET_WM_STRUT_PARTIAL 2>&1");
}

TEST(DesktopBar, DocksAsADockWindowReservingItsStripAndFloatsAgain) {
  auto* bar = new DesktopBar(nullptr, "bar");
  bar->SetSize(100, 200, 600, 24);
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(*bar));
  if (!bar->ReservesScreenStrip() || qv::testing::CommandOutput("command -v xprop").empty()) {
    // GTEST_SKIP returns from the test at once, so the bar has to be destroyed before it.
    bar->Destroy();
    GTEST_SKIP() << "needs an X11 display and xprop";
  }
  ASSERT_NE(bar->XWindowId(), 0u);
  EXPECT_EQ(Properties(*bar).find("_NET_WM_WINDOW_TYPE_DOCK"), std::string::npos);

  const wxRect screen = wxDisplay(0u).GetGeometry();
  bar->SetDock(DesktopBar::Dock::kTop, wxRect(screen.x, screen.y, screen.width, 24));
  qv::testing::gui::Flush();
  std::string props = Properties(*bar);
  EXPECT_NE(props.find("_NET_WM_WINDOW_TYPE_DOCK"), std::string::npos) << props;
  // The third value is the depth at the top, the ninth and tenth are the strip's first and last
  // column. The expected 0 for the first column holds for a screen that begins at x 0.
  EXPECT_NE(props.find("_NET_WM_STRUT_PARTIAL(CARDINAL) = 0, 0, 24, 0, 0, 0, 0, 0, 0, " +
                       std::to_string(screen.width - 1) + ", 0, 0"),
            std::string::npos)
      << props;
  EXPECT_EQ(bar->GetScreenRect(), wxRect(screen.x, screen.y, screen.width, 24));
  EXPECT_EQ(bar->GestureAt(wxPoint(screen.x + 100, screen.y + 5)), DesktopBar::Gesture::kNone)
      << "a docked bar neither moves nor sizes";

  // From GetBottom() - 29 to the last row are 30 rows. The new values replace the old ones whole,
  // so the depth at the top must be 0 again.
  bar->SetDock(DesktopBar::Dock::kBottom,
               wxRect(screen.x, screen.GetBottom() - 29, screen.width, 30));
  // xprop is another process and sees only what has reached the X server; the XFlush at the end of
  // ApplyDockProperties sends the change there.
  props = Properties(*bar);
  EXPECT_NE(props.find("= 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, " + std::to_string(screen.width - 1)),
            std::string::npos)
      << props;

  bar->SetDock(DesktopBar::Dock::kFloating, wxRect(50, 300, 500, 24));
  props = Properties(*bar);
  EXPECT_EQ(props.find("_NET_WM_WINDOW_TYPE_DOCK"), std::string::npos) << props;
  // Floating again must delete the property, not set it to zeros; xprop reports a missing one in
  // these words.
  EXPECT_NE(props.find("_NET_WM_STRUT_PARTIAL:  not found"), std::string::npos) << props;
  bar->Destroy();
  qv::testing::gui::Flush();
}

TEST(DesktopBar, AFloatingBarIsDraggedByItsBodyAndSizedFromEitherEnd) {
  auto* bar = new DesktopBar(nullptr, "bar");
  bar->SetSize(100, 200, 400, 20);
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(*bar));
  const wxRect r = bar->GetScreenRect();
  // The points lie on both sides of each boundary. With a sizing edge of 8, offset 7 from the left
  // still sizes and 8 drags; from the right, GetRight() - 7 sizes and GetRight() - 8 drags. One
  // pixel beyond the rectangle gives no gesture.
  struct Case {
    int x, y;
    DesktopBar::Gesture gesture;
  } cases[] = {
      {r.x, r.y + 5, DesktopBar::Gesture::kSizeLeft},
      {r.x + 7, r.y + 5, DesktopBar::Gesture::kSizeLeft},
      {r.x + 8, r.y + 5, DesktopBar::Gesture::kDrag},
      {r.x + 200, r.GetBottom(), DesktopBar::Gesture::kDrag},
      {r.GetRight() - 8, r.y, DesktopBar::Gesture::kDrag},
      {r.GetRight() - 7, r.y, DesktopBar::Gesture::kSizeRight},
      {r.GetRight(), r.y + 19, DesktopBar::Gesture::kSizeRight},
      {r.GetRight() + 1, r.y, DesktopBar::Gesture::kNone},
      {r.x + 200, r.GetBottom() + 1, DesktopBar::Gesture::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x - r.x) + "," + std::to_string(c.y - r.y));
    EXPECT_EQ(bar->GestureAt(wxPoint(c.x, c.y)), c.gesture);
  }

  // Pressed at a point and moved by (dx, dy) with the left button down.
  bar->SetWidthLimits(100, 600);
  // x is the press's offset from the bar's left edge: on a bar 400 wide, 397 falls in the right
  // zone and 2 in the left. Sizing ignores dy. For the last move 400 - 1000 is held at 100, and
  // the right end staying at 499 puts x at 400.
  struct Move {
    const char* what;
    int x, dx, dy;
    wxRect after;
  } moves[] = {
      {"dragged by the body", 200, 30, 40, {130, 240, 400, 20}},
      {"sized from the right end", 397, 50, 9, {100, 200, 450, 20}},
      {"no narrower than the least width", 397, -1000, 0, {100, 200, 100, 20}},
      {"no wider than the most", 397, 1000, 0, {100, 200, 600, 20}},
      {"sized from the left end, its right end staying", 2, -20, 5, {80, 200, 420, 20}},
      {"the left end no narrower either", 2, 1000, 0, {400, 200, 100, 20}},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    // Each move starts from the same rectangle, which the expected results are counted from.
    bar->SetSize(100, 200, 400, 20);
    gui::Flush();
    const wxPoint press = bar->GetScreenPosition() + wxPoint(m.x, 5);
    bar->BeginGesture(press);
    ASSERT_TRUE(bar->InGesture());
    wxMouseEvent motion(wxEVT_MOTION);
    // Without the button down OnMotion would end the gesture and leave the bar where it is.
    motion.SetLeftDown(true);
    // Given in client coordinates of the bar as it stands before the move; OnMotion turns them
    // back into screen coordinates before it moves the bar.
    motion.SetPosition(bar->ScreenToClient(press + wxPoint(m.dx, m.dy)));
    bar->ProcessWindowEvent(motion);
    EXPECT_EQ(bar->GetRect(), m.after);
    wxMouseEvent up(wxEVT_LEFT_UP);
    bar->ProcessWindowEvent(up);
    EXPECT_FALSE(bar->InGesture());
  }
  bar->Destroy();
  qv::testing::gui::Flush();
}

}  // namespace
}  // namespace kit
