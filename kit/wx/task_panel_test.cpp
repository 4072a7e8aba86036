/*
 * Exercises a live TaskPanel in a shown frame, mostly by reading back rectangles, states and
 * recorded events. The fixture stacks three list boxes as groups and binds handlers on the frame,
 * so a command is recorded only if it travelled up from the window that sent it. Mouse input is
 * made by hand and given straight to a window's handlers, which run before the call returns.
 * Height requests and window destruction are deferred instead, so the tests flush the event loop
 * before reading their results.
 */
#include "kit/wx/task_panel.h"

#include <gtest/gtest.h>

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/weakref.h>

#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

constexpr int kAdd = 5001;

// A small drawn icon, so that the picture does not hang on the desktop's
// icon theme.
wxBitmapBundle Icon(const wxColour& colour, int shape) {
  wxBitmap bitmap(16, 16, 32);
  {
    // The DC has a block of its own because a bitmap must be deselected from its memory DC before
    // it is used elsewhere; the bundle is made only after the DC is gone.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(colour, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    switch (shape % 3) {
      case 0:
        dc.DrawLine(2, 13, 13, 2);
        break;
      case 1:
        dc.DrawRectangle(3, 3, 10, 10);
        break;
      default:
        dc.DrawCircle(8, 8, 5);
        break;
    }
  }
  return wxBitmapBundle(bitmap);
}
constexpr int kRemove = 5002;

// Builds a fresh frame, panel and three groups for each test. The windows belong to their wx
// parents, so the pointers kept here own nothing.
class TaskPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Task panel", wxPoint(30, 30), wxSize(260, 420));
    panel = new TaskPanel(frame, wxID_ANY);
    frame->SetClientSize(240, 400);
    frame->Bind(wxEVT_TOOL, [this](wxCommandEvent& e) { tools.push_back(e.GetId()); });
    frame->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
      checks.push_back({e.GetId(), e.GetInt()});
    });
    // The height of 120 matters, since AddGroup keeps a client's present height; the width of 100
    // is replaced when the group is laid out.
    for (int id : {10, 11, 12}) {
      auto* list = new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxSize(100, 120));
      for (int row = 0; row < 8; ++row) list->Append(wxString::Format("Row %d of %d", row, id));
      clients.push_back(list);
    }
    // Group 12 goes in before 11, which is then inserted at 1 and pushes 12 to index 2. The final
    // order is 10, 11, 12, so clients[i] is the client of group i until a test inserts or removes
    // one.
    EXPECT_EQ(panel->AddGroup(10, "Indicators on this chart", clients[0]), 0);
    EXPECT_EQ(panel->AddGroup(12, "Compared counters", clients[2]), 1);
    // Inserted between the two; the same id again is refused.
    EXPECT_EQ(panel->AddGroup(11, "A caption far too long to be shown whole in this panel",
                              clients[1], 1),
              1);
    EXPECT_EQ(panel->AddGroup(10, "Again", nullptr), -1);
    // A fatal failure here makes gtest skip the test body, though TearDown still runs.
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    // The frame stretches its only child over its client area, so the geometry is settled once the
    // panel reports the 400 asked for above.
    gui::RunUntil([&] { return panel->GetClientSize().y == 400; });
  }
  void TearDown() override {
    // Destroy on a top-level window defers the deletion, so pending work is run here before the
    // next test creates its own frame.
    frame->Destroy();
    gui::Flush();
  }
  // Takes the point in the panel's client coordinates, as GetCaptionRect and GetCheckBoxRect
  // return it. No real pointer moves, so the point need not be visible on the screen.
  void Click(const wxPoint& point) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(point);
    down.SetEventObject(panel);
    panel->ProcessWindowEvent(down);
  }
  // Where a group's client is, relative to its caption.
  int ClientOffset(int index) {
    return clients[static_cast<std::size_t>(index)]->GetPosition().y -
           panel->GetCaptionRect(index).GetBottom();
  }

  wxFrame* frame = nullptr;
  TaskPanel* panel = nullptr;
  std::vector<wxWindow*> clients;
  std::vector<int> tools;
  // Group id and new state (1 for checked) of each check box event, in order of arrival.
  std::vector<std::pair<int, int>> checks;
};

TEST_F(TaskPanelTest, GroupsStackWithTheirClientsUnderTheirCaptions) {
  ASSERT_EQ(panel->GetGroupCount(), 3);
  EXPECT_EQ(panel->GetGroupId(1), 11);
  EXPECT_EQ(panel->FindGroup(12), 2);
  EXPECT_EQ(panel->FindGroup(99), -1);
  // Carries the lower edge of the previous client, so each caption must start below it; the
  // initial 0 demands a margin above the first caption as well.
  int bottom = 0;
  for (int i = 0; i < 3; ++i) {
    const wxRect caption = panel->GetCaptionRect(i);
    EXPECT_GT(caption.y, bottom) << i;
    EXPECT_GE(caption.height, panel->FromDIP(TaskPanel::kMinCaptionHeightDip));
    const wxRect client = panel->GetGroupClient(i)->GetRect();
    EXPECT_GT(client.y, caption.GetBottom()) << i;
    EXPECT_EQ(client.height, 120) << i;
    EXPECT_EQ(client.width, panel->GetGroupClientWidth());
    bottom = client.GetBottom();
  }
  // The clients alone take 3 * 120 = 360 and three captions of at least 18 add 54, so the stack
  // passes 400 even before margins.
  EXPECT_GT(panel->GetVirtualSize().y, panel->GetClientSize().y);

  // A fixed group without a caption has no caption bar, until it gets one.
  const int inner = panel->FromDIP(TaskPanel::kInnerMarginDip);
  panel->SetGroupCaption(0, "");
  panel->SetGroupFixed(0, true);
  // The rectangle keeps its position with a height of 0; the client then starts one inner margin
  // below that point, and no click can land on the caption.
  EXPECT_EQ(panel->GetCaptionRect(0).height, 0);
  EXPECT_EQ(panel->GetGroupClient(0)->GetRect().y, panel->GetCaptionRect(0).y + inner);
  EXPECT_EQ(panel->HitCaption(panel->GetCaptionRect(0).GetPosition()), -1);
  panel->SetGroupCaption(0, "Indicators on this chart");
  EXPECT_GE(panel->GetCaptionRect(0).height, panel->FromDIP(TaskPanel::kMinCaptionHeightDip));
  EXPECT_GT(panel->GetGroupClient(0)->GetRect().y, panel->GetCaptionRect(0).GetBottom());
}

TEST_F(TaskPanelTest, ARemovedGroupTakesItsClientAndToolbarAndTheRestMoveUp) {
  ASSERT_TRUE(panel->AddCaptionButton(1, kAdd, Icon(*wxBLUE, 0), "Add"));
  const wxRect second = panel->GetCaptionRect(1);
  // The weak reference becomes null when the window is destroyed, whereas the raw pointer in
  // clients[1] dangles from then on and must not be used.
  wxWeakRef<wxWindow> client = clients[1];
  const std::size_t children = panel->GetChildren().size();
  EXPECT_FALSE(panel->RemoveGroup(3));
  EXPECT_FALSE(panel->RemoveGroup(-1));
  ASSERT_TRUE(panel->RemoveGroup(1));
  gui::Flush();
  EXPECT_FALSE(client);  // destroyed with its group, toolbar too
  // Two children go: the list box and the caption toolbar of the removed group.
  EXPECT_EQ(panel->GetChildren().size(), children - 2);
  ASSERT_EQ(panel->GetGroupCount(), 2);
  EXPECT_EQ(panel->GetGroupId(1), 12);
  EXPECT_EQ(panel->GetCaptionRect(1).y, second.y);
  EXPECT_EQ(panel->GetGroupClient(1), clients[2]);
  // Group 12 never had a toolbar, so an empty rectangle at its new index shows that the removed
  // group's toolbar did not stay behind with index 1.
  EXPECT_TRUE(panel->GetToolbarRect(1).IsEmpty());
}

TEST_F(TaskPanelTest, HeightRequestsAreHandledLaterAndTheLastWins) {
  // Both requests wait in the queue and are handled in order, 60 and then 40, so the height goes
  // from 120 to 40 by the end of the flush.
  panel->RequestGroupHeight(0, 60);
  panel->RequestGroupHeight(0, 40);
  EXPECT_EQ(panel->GetGroupClientHeight(0), 120);  // not yet
  gui::Flush();
  EXPECT_EQ(panel->GetGroupClientHeight(0), 40);
  EXPECT_EQ(clients[0]->GetSize().y, 40);
  // The groups below moved up with it.
  EXPECT_LT(panel->GetCaptionRect(1).y, clients[0]->GetRect().GetBottom() + 20);
  EXPECT_GT(panel->GetCaptionRect(1).y, clients[0]->GetRect().GetBottom());

  // A height of 0 and a group that is not there are ignored.
  panel->RequestGroupHeight(0, 0);
  panel->RequestGroupHeight(7, 80);
  gui::Flush();
  EXPECT_EQ(panel->GetGroupClientHeight(0), 40);

  // The height it already has still lays the group out again.
  const wxPoint placed = clients[1]->GetPosition();
  // Displaces the client behind the panel's back. Only a real layout pass can restore it, so an
  // equal height must not be taken as nothing to do.
  clients[1]->Move(0, 0);
  panel->RequestGroupHeight(1, 120);
  gui::Flush();
  EXPECT_EQ(clients[1]->GetPosition(), placed);
}

TEST_F(TaskPanelTest, TheCheckBoxTakesItsOwnClicksAndTheCaptionFolds) {
  panel->ShowCheckBox(2, true);
  EXPECT_TRUE(panel->GetCheckBoxRect(0).IsEmpty());
  const wxRect box = panel->GetCheckBoxRect(2);
  ASSERT_FALSE(box.IsEmpty());
  EXPECT_TRUE(panel->GetCaptionRect(2).Contains(box));
  EXPECT_FALSE(panel->IsChecked(2));

  Click(box.GetPosition() + wxPoint(3, 3));
  EXPECT_TRUE(panel->IsChecked(2));
  EXPECT_TRUE(panel->IsGroupExpanded(2));
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0], (std::pair{12, 1}));

  // On the caption away from the box: the group folds, the box stays.
  const wxRect caption = panel->GetCaptionRect(2);
  // This group has no toolbar here, so a point 10 pixels from the right end falls on the bare
  // caption.
  Click(wxPoint(caption.GetRight() - 10, caption.y + caption.height / 2));
  EXPECT_FALSE(panel->IsGroupExpanded(2));
  EXPECT_FALSE(clients[2]->IsShown());
  EXPECT_TRUE(panel->IsChecked(2));
  EXPECT_EQ(checks.size(), 1u);
  // The rectangle taken before folding still holds: folding hides what lies below the caption, and
  // neither the groups above nor the scroll position has changed.
  Click(wxPoint(caption.GetRight() - 10, caption.y + caption.height / 2));
  EXPECT_TRUE(panel->IsGroupExpanded(2));

  // A fixed group never folds; setting the state sends nothing.
  panel->SetGroupFixed(0, true);
  const wxRect first = panel->GetCaptionRect(0);
  Click(wxPoint(first.x + 40, first.y + 4));
  EXPECT_TRUE(panel->IsGroupExpanded(0));
  panel->SetChecked(2, false);
  EXPECT_FALSE(panel->IsChecked(2));
  EXPECT_EQ(checks.size(), 1u);
}

TEST_F(TaskPanelTest, CaptionToolbarsStayAtTheRightEndAfterScrolling) {
  const wxBitmapBundle plus = wxArtProvider::GetBitmapBundle(wxART_PLUS, wxART_TOOLBAR);
  const wxBitmapBundle minus = wxArtProvider::GetBitmapBundle(wxART_MINUS, wxART_TOOLBAR);
  EXPECT_TRUE(panel->AddCaptionButton(2, kAdd, plus, "Add Counter"));
  EXPECT_TRUE(panel->AddCaptionButton(2, kRemove, minus, "Remove Counter"));
  EXPECT_FALSE(panel->AddCaptionButton(9, kAdd, plus, "Nowhere"));
  EXPECT_TRUE(panel->GetToolbarRect(0).IsEmpty());

  const auto expectAtRightEnd = [&](const char* when) {
    SCOPED_TRACE(when);
    const wxRect bar = panel->GetToolbarRect(2);
    wxRect caption = panel->GetCaptionRect(2);
    // The toolbar's rectangle is in screen coordinates and the caption's in client ones, so the
    // caption is converted before the two are compared.
    caption.SetPosition(panel->ClientToScreen(caption.GetPosition()));
    EXPECT_EQ(bar.GetRight(), caption.GetRight() - panel->FromDIP(2));
    EXPECT_EQ(bar.y, caption.y);
    EXPECT_EQ(bar.height, caption.height);
    EXPECT_EQ(bar.width, 2 * panel->FromDIP(20));
  };
  expectAtRightEnd("laid out");
  const int before = panel->GetCaptionRect(2).y;
  panel->Scroll(0, 10);
  gui::Flush();
  // Fatal, because without a real scroll the next check would only repeat the first one.
  ASSERT_LT(panel->GetCaptionRect(2).y, before);
  expectAtRightEnd("scrolled");
  panel->SetGroupExpanded(0, false);
  gui::Flush();
  expectAtRightEnd("a group above folded");
  frame->SetClientSize(300, 400);
  gui::RunUntil([&] { return panel->GetClientSize().x == 300; });
  gui::Flush();
  expectAtRightEnd("widened");

  // Its buttons send their commands; a disabled one sends nothing.
  const wxRect bar = panel->GetToolbarRect(2);
  // CaptionToolbar is a private class, so its window is found by a screen point just inside its
  // rectangle.
  wxWindow* toolbar = wxFindWindowAtPoint(bar.GetPosition() + wxPoint(3, 3));
  ASSERT_TRUE(toolbar);
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  // Buttons are 20 DIP wide, so the first covers x from 0 up to FromDIP(20) and 4 pixels further
  // on is the second, kRemove.
  down.SetPosition(wxPoint(panel->FromDIP(20) + 4, 4));
  toolbar->ProcessWindowEvent(down);
  EXPECT_EQ(tools, std::vector<int>{kRemove});
  panel->EnableCaptionButton(2, kRemove, false);
  // An unknown command and an unknown group must leave the other buttons as they are, which the
  // check on kAdd below confirms.
  panel->EnableCaptionButton(2, 999, false);
  panel->EnableCaptionButton(8, kRemove, false);
  EXPECT_FALSE(panel->IsCaptionButtonEnabled(2, kRemove));
  EXPECT_TRUE(panel->IsCaptionButtonEnabled(2, kAdd));
  toolbar->ProcessWindowEvent(down);
  EXPECT_EQ(tools, std::vector<int>{kRemove});
}

TEST_F(TaskPanelTest, AnIconGridHighlightsOneIconAndTellsItsTooltips) {
  std::vector<TaskPanel::IconButton> icons;
  for (int i = 0; i < 9; ++i)
    icons.push_back(
        {13001 + i, Icon(i % 2 ? *wxBLUE : *wxRED, i), "Tool " + std::to_string(i + 1)});
  // Inserting at 0 moves the list groups to indexes 1 to 3, so in this test clients[i] belongs to
  // group i + 1.
  const int index = panel->AddIconGroup(20, "Drawing Tools", icons, 0);
  ASSERT_EQ(index, 0);
  gui::Flush();
  wxWindow* grid = panel->GetGroupClient(index);
  const int cell = panel->FromDIP(TaskPanel::kIconCellDip);
  const int perRow = panel->GetGroupClientWidth() / cell;
  // The row count is rounded up: with 8 icons a row, (9 + 7) / 8 = 2 rows, so the client is two
  // cells high.
  EXPECT_EQ(panel->GetGroupClientHeight(index), ((9 + perRow - 1) / perRow) * cell);
  EXPECT_EQ(panel->GetHighlightedIcon(index), 0);
  EXPECT_EQ(panel->IconAt(index, wxPoint(cell + 2, 2)), 13002);
  EXPECT_EQ(panel->IconTooltip(index, 13002), "Tool 2");
  // Integer division would turn -1 / cell into column 0, so this point tells a proper bounds test
  // from a bare division.
  EXPECT_EQ(panel->IconAt(index, wxPoint(-1, 2)), 0);

  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetPosition(wxPoint(cell + 2, 2));
  grid->ProcessWindowEvent(down);
  EXPECT_EQ(panel->GetHighlightedIcon(index), 13002);
  EXPECT_EQ(tools, std::vector<int>{13002});
  panel->SetHighlightedIcon(index, 13005);
  EXPECT_EQ(panel->GetHighlightedIcon(index), 13005);
  // An icon's picture changes in place; a command the grid lacks is refused.
  EXPECT_EQ(panel->GetIconRect(index, 13002), wxRect(cell, 0, cell, cell));
  EXPECT_TRUE(panel->GetIconRect(index, 13999).IsEmpty());
  // Shape 7 draws the same rectangle as the icon's first picture, since 7 % 3 = 1, so the colour
  // alone tells the new picture from the old.
  EXPECT_TRUE(panel->SetIcon(index, 13002, Icon(*wxGREEN, 7)));
  EXPECT_FALSE(panel->SetIcon(index, 13999, Icon(*wxGREEN, 7)));
  const wxImage changed = panel->GetIcon(index, 13002).GetBitmap(wxSize(16, 16)).ConvertToImage();
  const wxImage wanted = Icon(*wxGREEN, 7).GetBitmap(wxSize(16, 16)).ConvertToImage();
  ASSERT_TRUE(changed.IsOk());
  // Compares the RGB bytes, three a pixel, at the 16 by 16 size the icons were drawn in, so no
  // scaling blurs the result.
  EXPECT_EQ(std::vector<unsigned char>(changed.GetData(), changed.GetData() + 16 * 16 * 3),
            std::vector<unsigned char>(wanted.GetData(), wanted.GetData() + 16 * 16 * 3));
  EXPECT_EQ(panel->IconTooltip(index, 13002), "Tool 2");

  panel->AddCaptionButton(3, kAdd, Icon(wxColour(0, 128, 0), 1), "Add Counter");
  panel->AddCaptionButton(3, kRemove, Icon(*wxRED, 0), "Remove Counter");
  panel->ShowCheckBox(3, true);
  panel->SetChecked(3, true);
  // Going from 120 to 70 shortens the stack by 150 pixels in all; the requests must be handled
  // before the picture is taken.
  for (int group = 1; group < 4; ++group) panel->RequestGroupHeight(group, 70);
  gui::Flush();
  gui::Flush();
  gui::SaveScreenshot(*frame, "task_panel");
}

}  // namespace
}  // namespace kit
