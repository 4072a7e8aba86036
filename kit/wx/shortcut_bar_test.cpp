/*
 * Runs a three-item bar inside a real frame and checks what it reports against the windows
 * themselves. Each test starts from the same fixture: a 220 x 400 bar, three pages added in order,
 * and a handler that appends the ids it is told to a list. The expected rectangles are worked out
 * from the bar's public constants and that fixed size, so the layout must have settled before a
 * test begins.
 */
#include "kit/wx/shortcut_bar.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

class ShortcutBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Bar", wxPoint(30, 30), wxSize(240, 420));
    bar = new ShortcutBar(frame, wxID_ANY);
    frame->SetClientSize(220, 400);
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    // The frame sizes its only child to its client area; the rectangles tested below hold only
    // once that has reached the bar.
    gui::RunUntil([&] { return bar->GetClientSize() == wxSize(220, 400); });
    for (const auto& [id, caption] : {std::pair{12089, "Symbols"}, std::pair{12090, "Indicators"},
                                      std::pair{12091, "Drawing Toolkit"}}) {
      pages.push_back(new wxPanel(bar, wxID_ANY));
      EXPECT_TRUE(bar->AddItem(id, caption, pages.back()));
    }
    // Set after the items are added, so selecting the first one during setup could not show up in
    // the list.
    bar->SetSelectionHandler([this](int id) { chosen.push_back(id); });
  }
  void TearDown() override {
    // Destroy only queues a top-level window for deletion, hence the flush before the next test
    // makes its own.
    frame->Destroy();
    gui::Flush();
  }
  // Reads the stored page pointers, so it must not be called once an item is removed and its page
  // destroyed.
  std::vector<bool> Shown() const {
    std::vector<bool> shown;
    for (wxWindow* page : pages) shown.push_back(page->IsShown());
    return shown;
  }

  wxFrame* frame = nullptr;
  ShortcutBar* bar = nullptr;
  std::vector<wxWindow*> pages;
  std::vector<int> chosen;
};

TEST_F(ShortcutBarTest, ItemsAreKnownByIdAndOnlyTheSelectedPageIsShown) {
  EXPECT_EQ(bar->GetItems(), (std::vector<int>{12089, 12090, 12091}));
  // The same id again, and a page that is not the bar's child, are refused.
  EXPECT_FALSE(bar->AddItem(12090, "Again", new wxPanel(bar, wxID_ANY)));
  EXPECT_FALSE(bar->AddItem(12092, "Elsewhere", new wxPanel(frame, wxID_ANY)));
  EXPECT_EQ(bar->GetItemCount(), 3u);

  EXPECT_EQ(bar->GetSelectedItem(), 12089);
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(bar->SelectItem(12091));
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(pages[2]->GetRect(), bar->GetPageRect());
  EXPECT_FALSE(bar->SelectItem(4));
  EXPECT_EQ(bar->GetSelectedItem(), 12091);
  EXPECT_TRUE(chosen.empty());  // selecting in code tells nobody
}

TEST_F(ShortcutBarTest, ExpandedLinesHaveFullButtonsAndTheRestShareTheBottomRow) {
  struct Case {
    int lines;
    int fullRows;
  };
  // The last case asks for more lines than there are items and expects the same as three. With 2
  // lines there are 3 rows: the page is 400 - 24 - 84 = 292 high, from 24 to 315, the full buttons
  // start at 316 and 344 and the small one at 372.
  for (const Case c : {Case{0, 0}, Case{2, 2}, Case{3, 3}, Case{9, 3}}) {
    SCOPED_TRACE(c.lines);
    bar->SetExpandedLinesCount(c.lines);
    const int small = 3 - c.fullRows;
    const int rows = c.fullRows + (small > 0 ? 1 : 0);
    const wxRect page = bar->GetPageRect();
    EXPECT_EQ(page, wxRect(0, ShortcutBar::kHeaderHeight, 220,
                           400 - ShortcutBar::kHeaderHeight - rows * ShortcutBar::kLineHeight));
    EXPECT_EQ(pages[0]->GetRect(), page);
    for (int i = 0; i < 3; ++i) {
      const wxRect r = bar->GetItemRect(12089 + i);
      if (i < c.fullRows) {
        EXPECT_EQ(r, wxRect(0, page.GetBottom() + 1 + i * ShortcutBar::kLineHeight, 220,
                            ShortcutBar::kLineHeight));
      } else {
        EXPECT_EQ(r.width, ShortcutBar::kSmallButtonWidth);
        EXPECT_EQ(r.GetBottom(), 399);
        // Small buttons are packed to the right in item order. With no expanded lines their last
        // columns are 163, 191 and 219, as GetRight is inclusive.
        EXPECT_EQ(r.GetRight(), 219 - (2 - i) * ShortcutBar::kSmallButtonWidth);
      }
      EXPECT_EQ(bar->HitTest(r.GetPosition() + wxPoint(2, 2)), 12089 + i);
    }
    EXPECT_EQ(bar->HitTest(page.GetPosition() + wxPoint(5, 5)), -1);
  }
}

TEST_F(ShortcutBarTest, AClickOnAButtonSelectsItsItemAndTellsTheOwnerOnce) {
  bar->SetExpandedLinesCount(2);
  wxUIActionSimulator mouse;
  const auto click = [&](int id) {
    const wxRect r = bar->GetItemRect(id);
    // The simulator works in screen coordinates. The flush lets the move be handled before the
    // press follows.
    mouse.MouseMove(bar->ClientToScreen(r.GetPosition() + wxPoint(r.width / 2, r.height / 2)));
    gui::Flush();
    mouse.MouseClick();
  };
  click(12090);
  ASSERT_TRUE(gui::RunUntil([&] { return bar->GetSelectedItem() == 12090; }));
  EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false}));
  click(12091);  // the small button of the bottom row
  ASSERT_TRUE(gui::RunUntil([&] { return bar->GetSelectedItem() == 12091; }));
  // Changes nothing that could be waited for, so the events are flushed before the list is
  // compared.
  click(12091);  // already selected
  gui::Flush();
  EXPECT_EQ(chosen, (std::vector<int>{12090, 12091}));
  gui::SaveScreenshot(*frame, "shortcut_bar");
}

TEST_F(ShortcutBarTest, RemovingTheSelectedItemPassesTheSelectionToTheFirstLeft) {
  bar->SelectItem(12090);
  // The weak reference clears itself when the window is destroyed, whereas pages[1] would be left
  // dangling.
  wxWeakRef<wxWindow> removed(pages[1]);
  EXPECT_TRUE(bar->RemoveItem(12090));
  EXPECT_FALSE(bar->RemoveItem(12090));
  EXPECT_EQ(bar->GetItems(), (std::vector<int>{12089, 12091}));
  EXPECT_EQ(bar->GetSelectedItem(), 12089);
  EXPECT_TRUE(pages[0]->IsShown());
  gui::Flush();
  EXPECT_FALSE(removed);  // its page went with it
  bar->RemoveItem(12089);
  bar->RemoveItem(12091);
  EXPECT_EQ(bar->GetSelectedItem(), -1);
}

}  // namespace
}  // namespace kit
