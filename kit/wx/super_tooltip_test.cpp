#include "kit/wx/super_tooltip.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include "testing/gui/gui_harness.h"

namespace {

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

}  // namespace
