#include "kit/wx/super_tooltip.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/popupwin.h>
#include <wx/uiaction.h>

#include "testing/gui/gui_harness.h"
#include "testing/gui/pointer_moves.h"

namespace {

namespace gui = qv::testing::gui;
using qv::testing::gui::ShowAndWait;

TEST(SuperTooltip, ShowsOnlyWithAnOwnerOnScreenAndSomethingToSay) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "tooltip", wxDefaultPosition, wxSize(300, 200));
  auto* panel = new wxPanel(frame);
  {
    kit::SuperTooltip tooltip;
    tooltip.SetContent({0, "Title", "Body"});
    EXPECT_FALSE(tooltip.Show());  // no owner yet
    EXPECT_FALSE(tooltip.Create(nullptr));
    ASSERT_TRUE(tooltip.Create(panel));
    EXPECT_FALSE(tooltip.Create(panel));
    EXPECT_TRUE(tooltip.HasWindow());
    EXPECT_FALSE(tooltip.Show());  // not on screen
    ASSERT_TRUE(ShowAndWait(*frame));
    // The pointer left over the panel by an earlier test may have shown it
    // once already, on entering: only these calls are counted.
    const int shown_before = tooltip.GetShowCount();
    EXPECT_TRUE(tooltip.Show());
    tooltip.SetContent({});
    EXPECT_FALSE(tooltip.Show());
    EXPECT_EQ(tooltip.GetShowCount(), shown_before + 1);
  }
  // The owner outlives a tooltip that left, and a tooltip its owner.
  kit::SuperTooltip orphan;
  orphan.Create(panel);
  frame->Destroy();
  qv::testing::gui::Flush();
  EXPECT_FALSE(orphan.HasWindow());
  orphan.SetContent({0, "Title", ""});
  EXPECT_FALSE(orphan.Show());
}

// The balloon of `owner` on the screen now: a shown popup among its children.
wxWindow* ShownBalloon(wxWindow& owner) {
  for (wxWindow* child : owner.GetChildren())
    if (dynamic_cast<wxPopupWindow*>(child) && child->IsShown()) return child;
  return nullptr;
}

// The balloon stands while the pointer rests on its owner and goes as soon as
// the pointer leaves it or clicks it; clicks reach the owner as they would
// without a balloon.
TEST(SuperTooltip, TheBalloonStaysOnlyWhileThePointerRestsOnItsOwner) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "balloon", wxPoint(40, 40), wxSize(420, 320));
  auto* panel = new wxPanel(frame);
  auto* owner = new wxWindow(panel, wxID_ANY, wxPoint(200, 30), wxSize(24, 24));
  owner->SetBackgroundColour(*wxBLUE);
  int owner_clicks = 0;
  owner->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
    ++owner_clicks;
    event.Skip();
  });
  kit::SuperTooltip tooltip;
  ASSERT_TRUE(tooltip.Create(owner));
  tooltip.SetContent({0, "Legend", "What the lines and colours of this chart mean."});
  ASSERT_TRUE(ShowAndWait(*frame));
  gui::KeyboardFocus display(*frame);  // the pointer is ours while it lives

  const wxPoint on = owner->GetScreenRect().GetPosition() + owner->GetSize() / 2;
  const wxPoint off = on - wxPoint(120, 0);
  gui::MovePointer(off, on);
  ASSERT_TRUE(gui::RunUntil([&] { return ShownBalloon(*owner); })) << "no balloon on the owner";
  const wxRect balloon = ShownBalloon(*owner)->GetScreenRect();
  EXPECT_FALSE(balloon.Contains(on)) << "the balloon covers the pointer";
  EXPECT_TRUE(balloon.Intersects(owner->GetScreenRect().Inflate(0, 20)))
      << "the balloon stands away from its owner";

  gui::MovePointer(on, off);
  EXPECT_TRUE(gui::RunUntil([&] { return !ShownBalloon(*owner); }))
      << "the balloon stayed after the pointer left its owner";

  gui::MovePointer(off, on);
  ASSERT_TRUE(gui::RunUntil([&] { return ShownBalloon(*owner); })) << "no balloon the second time";
  wxUIActionSimulator().MouseClick();
  EXPECT_TRUE(gui::RunUntil([&] { return owner_clicks == 1; })) << "the balloon took the click";
  EXPECT_TRUE(gui::RunUntil([&] { return !ShownBalloon(*owner); }))
      << "the balloon stayed after a click on its owner";

  // A menu opened from the keyboard while the pointer rests on the owner.
  gui::MovePointer(on, off);
  gui::MovePointer(off, on);
  ASSERT_TRUE(gui::RunUntil([&] { return ShownBalloon(*owner); })) << "no balloon the third time";
  bool shown_with_the_menu = true;
  frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    event.Skip();
    shown_with_the_menu = !gui::RunUntil([&] { return !ShownBalloon(*owner); });
    wxUIActionSimulator().Char(WXK_ESCAPE);
  });
  wxMenu menu;
  menu.Append(wxID_COPY, "Copy");
  frame->PopupMenu(&menu, frame->ScreenToClient(on) + wxPoint(-150, 60));
  EXPECT_FALSE(shown_with_the_menu) << "the balloon stayed over an open menu";
  gui::MovePointer(on, off);
  frame->Destroy();
  gui::Flush();
}

}  // namespace
