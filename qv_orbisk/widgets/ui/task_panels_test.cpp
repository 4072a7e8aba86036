/*
 * Runs the toolbox panel and its groups in a real frame and checks what they do through the
 * panel's public calls. The fixture builds the same four groups for each test: a toolbar group, a
 * plain kit group, a second toolbar group and a check-box group, at indices 0 to 3. Height
 * requests and toolbar placement are posted, so the tests run the event loop before they look at
 * the outcome. Rectangles come in two coordinate systems, client for captions and screen for
 * toolbars, and are converted before they are compared.
 */
#include "qv_orbisk/widgets/ui/task_panels.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/settings.h>

#include "kit/wx/command_bars.h"
#include "qv_orbisk/widgets/task_panel_colors.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

constexpr int kShow = 12231;
constexpr int kSettings = 12232;

class TaskPanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Task panels", wxPoint(30, 30), wxSize(260, 420));
    // Only kShow gets an icon, so the kSettings button also covers a command that has none.
    icons.Set(kShow, 1, gui::SolidSquare(*wxGREEN));
    panel = new CToolbarTaskPanel(frame, wxID_ANY);
    panel->SetCommandIcons(&icons);
    panel->SetTheme(std::make_unique<CQVTaskPanelToolboxTheme>());
    frame->SetClientSize(240, 400);
    // The height of 120 given here is the client height the tests later expect of an untouched
    // group.
    for (int i = 0; i < 3; ++i)
      lists.push_back(new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxSize(100, 120)));
    first = panel->AddToolbarGroup(0);
    // This group starts at index 1 and moves to 2 when the plain group is inserted before it; its
    // id stays 1. Index and id therefore differ, which shows up any mix-up of the two.
    second = panel->AddToolbarGroup(1);
    // A plain kit group between them: no toolbar group.
    panel->AddGroup(7, "Plain", lists[2], 1);
    // The group count is taken as the position, so the check-box group goes to the end, at index
    // 3.
    checked = CCheckBoxTaskPanelGroup::Create(*panel, panel->GetGroupCount(), -1);
    panel->SetGroupCaption(0, "Indicator List");
    panel->SetGroupCaption(2, "Properties");
    panel->SetGroupCaption(3, "Criterion");
    panel->SetGroupClient(0, lists[0]);
    panel->SetGroupClient(2, lists[1]);
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    // The layout has to reach its final size first, or rectangles read by a test could still
    // change under it.
    gui::RunUntil([&] { return panel->GetClientSize().y == 400; });
  }
  void TearDown() override {
    // The frame takes the panel and the list boxes with it. Destroying a frame is put off until
    // the event loop runs, so the flush lets it finish while the icons the panel points to still
    // exist.
    frame->Destroy();
    gui::Flush();
  }

  kit::CommandIcons icons;
  wxFrame* frame = nullptr;
  CToolbarTaskPanel* panel = nullptr;
  std::vector<wxListBox*> lists;
  // The three group pointers are borrowed: the panel owns the objects, and none may be used after
  // the frame is gone.
  CToolbarTaskPanelGroup* first = nullptr;
  CToolbarTaskPanelGroup* second = nullptr;
  CCheckBoxTaskPanelGroup* checked = nullptr;
};

TEST_F(TaskPanelsTest, ToolbarAndCheckBoxGroupsAreFoundByTheirClass) {
  ASSERT_EQ(panel->GetGroupCount(), 4);
  EXPECT_EQ(panel->GetToolbarGroup(0), first);
  EXPECT_EQ(panel->GetToolbarGroup(1), nullptr);  // the plain group
  EXPECT_EQ(panel->GetToolbarGroup(2), second);
  // An index past the last group gives null, the same answer as a group of another class.
  EXPECT_EQ(panel->GetToolbarGroup(9), nullptr);
  EXPECT_EQ(dynamic_cast<CCheckBoxTaskPanelGroup*>(panel->GetGroupObject(3)), checked);
  EXPECT_EQ(dynamic_cast<CCheckBoxTaskPanelGroup*>(panel->GetGroupObject(2)), nullptr);
  EXPECT_EQ(second->GetIndex(), 2);
  EXPECT_EQ(second->GetId(), 1);
  // Inserted at the front with an id no group has: the others move down.
  CToolbarTaskPanelGroup* front = panel->InsertToolbarGroup(0, 3);
  ASSERT_TRUE(front);
  EXPECT_EQ(front->GetIndex(), 0);
  EXPECT_EQ(front->GetIconIndex(), 3);
  // The stored pointer still finds its group: GetIndex follows the move from 2 to 3.
  EXPECT_EQ(second->GetIndex(), 3);
  EXPECT_EQ(panel->AddToolbarGroup(1), nullptr);  // an id already there
}

TEST_F(TaskPanelsTest, CaptionButtonsShowTheCommandsIconsAndFollowTheirGroup) {
  EXPECT_TRUE(panel->GetToolbarRect(2).IsEmpty());  // no toolbar yet
  second->AddToolbar(kShow, "Show or hide the object");
  second->AddToolbar(kSettings, "Settings");
  EXPECT_TRUE(second->HasToolbar());
  const wxRect bar = panel->GetToolbarRect(2);
  ASSERT_FALSE(bar.IsEmpty());
  EXPECT_TRUE(panel->GetToolbarRect(1).IsEmpty());  // the plain group
  // This is a toolbar group that never got a button, so its rectangle is empty for another reason
  // than the plain group's.
  EXPECT_TRUE(panel->GetToolbarRect(0).IsEmpty());
  wxRect caption = panel->GetCaptionRect(2);
  // The caption is in client coordinates and the toolbar in screen ones; only the position needs
  // converting, as the size is the same in both.
  caption.SetPosition(panel->ClientToScreen(caption.GetPosition()));
  EXPECT_EQ(bar.GetRight(), caption.GetRight() - panel->FromDIP(2));

  // Enabled by group index and command; other groups and commands ignored.
  panel->EnableToolbarButton(2, kShow, false);
  panel->EnableToolbarButton(1, kSettings, false);
  // The group exists but has no button for command 999, so the call must pass without effect on
  // the two it has.
  panel->EnableToolbarButton(2, 999, false);
  EXPECT_FALSE(panel->IsCaptionButtonEnabled(2, kShow));
  EXPECT_TRUE(panel->IsCaptionButtonEnabled(2, kSettings));

  // A group above folds: the toolbar is placed again once message 4838 is
  // handled, at the caption's new place.
  panel->SetGroupExpanded(0, false);
  gui::Flush();
  caption = panel->GetCaptionRect(2);
  caption.SetPosition(panel->ClientToScreen(caption.GetPosition()));
  EXPECT_EQ(panel->GetToolbarRect(2).y, caption.y);
  // The rectangle in bar was read before the fold, so it still holds the old place and proves that
  // the caption really moved up.
  EXPECT_LT(caption.y, bar.y);
}

TEST_F(TaskPanelsTest, HeightRequestsArePostedAndTheLastWins) {
  panel->RequestGroupHeight(2, 70);
  panel->RequestGroupHeight(2, 50);
  panel->RequestGroupHeight(8, 90);   // no group there
  panel->RequestGroupHeight(0, -4);   // no height
  // Nothing has been handled yet, so the height is still the one the list was made with.
  EXPECT_EQ(panel->GetGroupClientHeight(2), 120);
  // The requests are handled in the order they were posted, 70 and then 50, so 50 is what remains.
  gui::RunUntil([&] { return panel->GetGroupClientHeight(2) == 50; });
  EXPECT_EQ(lists[1]->GetSize().y, 50);
  EXPECT_EQ(panel->GetGroupClientHeight(0), 120);
  // The same height again still lays the group out.
  const wxPoint placed = lists[1]->GetPosition();
  // Moving the list away by hand means that only a fresh layout can bring it back, even though the
  // height asked for is unchanged.
  lists[1]->Move(0, 0);
  panel->RequestGroupHeight(2, 50);
  gui::RunUntil([&] { return lists[1]->GetPosition() == placed; });
  EXPECT_EQ(lists[1]->GetPosition(), placed);
}

TEST_F(TaskPanelsTest, TheCheckBoxGroupTakesOnlyClicksOnItsBox) {
  EXPECT_FALSE(checked->IsChecked());
  const int index = checked->GetIndex();
  const wxRect box = panel->GetCheckBoxRect(index);
  ASSERT_FALSE(box.IsEmpty());
  // Two pixels in from the corner lies inside the box and away from its edge.
  EXPECT_TRUE(checked->HitCheckBox(box.GetPosition() + wxPoint(2, 2)));
  EXPECT_TRUE(checked->IsChecked());
  const wxRect caption = panel->GetCaptionRect(index);
  // This point is in the same caption but near its right end, so it must neither be taken nor
  // change the state.
  EXPECT_FALSE(checked->HitCheckBox(wxPoint(caption.GetRight() - 8, caption.y + 4)));
  EXPECT_TRUE(checked->IsChecked());
  checked->SetChecked(false);
  EXPECT_FALSE(checked->IsChecked());
  checked->ShowCheckBox(false);
  // The rectangle was read while the box was shown; the same point must miss once it is hidden.
  EXPECT_FALSE(checked->HitCheckBox(box.GetPosition() + wxPoint(2, 2)));
}

TEST_F(TaskPanelsTest, TheToolboxLookMixesItsColoursFromTheSystems) {
  const auto& theme = dynamic_cast<const CQVTaskPanelToolboxTheme&>(panel->GetTheme());
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
  const widget::Rgb tint = widget::ToolboxTint({face.Red(), face.Green(), face.Blue()},
                                               {light.Red(), light.Green(), light.Blue()});
  EXPECT_EQ(theme.tint, wxColour(tint.red, tint.green, tint.blue));
  EXPECT_EQ(theme.background, face);
  EXPECT_EQ(theme.clientBackground, face);
  EXPECT_GE(theme.captionHeight, panel->FromDIP(18));
  EXPECT_EQ(panel->GetCaptionRect(0).height, theme.captionHeight);
  // A change of the system's colours refreshes the metrics: what the panel
  // drew with is put back.
  auto& editable = const_cast<CQVTaskPanelToolboxTheme&>(theme);
  editable.tint = *wxRED;
  editable.captionHeight = 60;
  wxSysColourChangedEvent changed;
  panel->ProcessWindowEvent(changed);
  EXPECT_EQ(theme.tint, wxColour(tint.red, tint.green, tint.blue));
  EXPECT_EQ(panel->GetCaptionRect(0).height, theme.captionHeight);
  // Below 60 means that the height was worked out again and the value planted above did not
  // survive.
  EXPECT_LT(theme.captionHeight, 60);
  gui::SaveScreenshot(*frame, "task_panel_toolbox");
}

}  // namespace
