// The docking manager on the display: with the client area hidden the docked
// panes share the whole host, whatever the caller or the user does to them.
#include "kit/wx/aui_docking_pane_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "kit/memory_prop_exchange.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

constexpr int kTop = 1;
constexpr int kBottom = 2;
constexpr int kLeft = 3;

class AuiDockingPaneManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Docking", wxPoint(0, 0), wxSize(640, 720));
    manager = std::make_unique<kit::AuiDockingPaneManager>();
    manager->Install(frame);
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    gui::Flush();
  }
  void TearDown() override {
    manager.reset();
    frame->Destroy();
    gui::Flush();
  }
  // A pane 100 pixels high (or wide) where it docks.
  void Add(int id, kit::DockDirection direction, int neighbour = -1) {
    ASSERT_TRUE(manager->CreatePane(id, {100, 100, 300, 200}, direction, neighbour));
  }
  wxAuiPaneInfo& Info(int id) {
    return manager->GetAuiManager().GetPane(kit::AuiDockingPaneManager::PaneName(id));
  }
  bool Fills(int id) { return Info(id).IsShown() && Info(id).dock_direction == wxAUI_DOCK_CENTER; }
  wxRect RectOf(int id) { return Info(id).window->GetRect(); }
  // The host's rows covered by shown docked panes: with the client hidden
  // nothing but captions and sashes is left between them.
  int UncoveredRows() {
    const int height = frame->GetClientSize().y;
    std::vector<bool> covered(static_cast<std::size_t>(height), false);
    for (int id : manager->GetPaneList()) {
      if (!Info(id).IsShown() || !Info(id).IsDocked()) continue;
      const wxRect r = RectOf(id);
      for (int y = std::max(0, r.y); y < std::min(height, r.GetBottom() + 1); ++y)
        covered[static_cast<std::size_t>(y)] = true;
    }
    return static_cast<int>(std::count(covered.begin(), covered.end(), false));
  }
  // What two panes stacked leave besides their windows: each one's caption
  // and border, and the sash between them.
  int Decoration() {
    wxAuiDockArt* art = manager->GetAuiManager().GetArtProvider();
    return 2 * art->GetMetric(wxAUI_DOCKART_CAPTION_SIZE) +
           4 * art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE) +
           art->GetMetric(wxAUI_DOCKART_SASH_SIZE);
  }
  // What a user's click on a pane's close box does.
  void UserCloses(int id) {
    wxAuiManagerEvent event(wxEVT_AUI_PANE_BUTTON);
    event.SetManager(&manager->GetAuiManager());
    event.SetPane(&Info(id));
    event.SetButton(wxAUI_BUTTON_CLOSE);
    manager->GetAuiManager().ProcessEvent(event);
  }

  // A stock frame's column: a caption of a fixed height, then panes docked
  // below one another at their own heights, the last filling the middle.
  static constexpr int kCaption = 10, kFirst = 11, kLast = 14;
  void AddColumn() {
    manager->HideClient(true);
    ASSERT_TRUE(manager->CreatePane(kCaption, {0, 0, 300, 26}, kit::DockDirection::Bottom));
    manager->SetMinTrackSize(kCaption, {26, 26});
    manager->SetMaxTrackSize(kCaption, {2048, 26});
    for (int id = kFirst; id <= kLast; ++id)
      ASSERT_TRUE(manager->CreatePane(id, {0, 0, 300, 260}, kit::DockDirection::Bottom, id - 1));
    ASSERT_TRUE(Fills(kLast));
  }
  // The middle and the rows above it have even shares of the column.
  bool Evened() {
    const int middle = RectOf(kLast).height;
    for (int id = kFirst; id < kLast; ++id)
      if (std::abs(RectOf(id).height - middle) > 6) return false;
    return middle >= 60;
  }

  wxFrame* frame = nullptr;
  std::unique_ptr<kit::AuiDockingPaneManager> manager;
};


TEST_F(AuiDockingPaneManagerTest, WithTheClientHiddenTheLastOrTheNamedPaneFillsAndGoesBack) {
  struct Case {
    const char* what;
    int named;
    int fills;
  };
  for (const Case& c : {Case{"the one docked last", -1, kBottom}, Case{"the named one", kTop, kTop},
                        Case{"a name of no pane: the one docked last", 99, kBottom}}) {
    SCOPED_TRACE(c.what);
    manager->HideClient(true, c.named);
    Add(kTop, kit::DockDirection::Top);
    Add(kBottom, kit::DockDirection::Bottom);
    const int other = c.fills == kTop ? kBottom : kTop;
    EXPECT_TRUE(Fills(c.fills));
    EXPECT_FALSE(Fills(other));
    EXPECT_EQ(manager->FilledPane(), kit::AuiDockingPaneManager::PaneName(c.fills));
    EXPECT_LE(UncoveredRows(), Decoration());
    // The two still stand one above the other, the top one first.
    EXPECT_LT(RectOf(kTop).y, RectOf(kBottom).y);

    // The client shown again: the pane goes back to its edge, the middle
    // is empty between the two.
    manager->HideClient(false);
    EXPECT_EQ(Info(kTop).dock_direction, wxAUI_DOCK_TOP);
    EXPECT_EQ(Info(kBottom).dock_direction, wxAUI_DOCK_BOTTOM);
    EXPECT_TRUE(manager->FilledPane().empty());
    EXPECT_GT(UncoveredRows(), 300);
    manager->DestroyPane(kTop);
    manager->DestroyPane(kBottom);
  }
}

// A pane docked at an edge of another stands at that edge of it, whichever
// side of the window the other's dock is on: a dock's rows count from the
// window's edge, so a new row on the edge's side goes before the other's.
TEST_F(AuiDockingPaneManagerTest, APaneDockedAtAnEdgeOfAnotherStandsThere) {
  using D = kit::DockDirection;
  constexpr D kSides[] = {D::Left, D::Right, D::Top, D::Bottom};
  for (D side : kSides) {
    for (D edge : kSides) {
      SCOPED_TRACE(testing::Message() << "dock " << static_cast<int>(side) << ", edge "
                                      << static_cast<int>(edge));
      Add(kTop, side);
      Add(kBottom, side);
      manager->DockPane(kBottom, edge, kTop);
      gui::Flush();
      const wxRect other = RectOf(kTop), docked = RectOf(kBottom);
      // How far the docked pane stands from the other's far side, towards
      // the edge asked for: not below 0 when it is beyond that edge.
      const int beyond = edge == D::Left    ? other.x - docked.GetRight()
                         : edge == D::Right ? docked.x - other.GetRight()
                         : edge == D::Top   ? other.y - docked.GetBottom()
                                            : docked.y - other.GetBottom();
      EXPECT_GE(beyond, 0);
      manager->DestroyPane(kTop);
      manager->DestroyPane(kBottom);
    }
  }
}

// A caption, the pane the owner chose for the middle docked below it, a
// second docked right of that one and two more each below the one before:
// the caption across the top, the chosen pane in the middle and the other
// three in one column beside it, each as high as a third of it.
TEST_F(AuiDockingPaneManagerTest, PanesDockedRightOfTheNamedMiddleAndBelowEachOtherFormAColumn) {
  constexpr int kCaption = 10, kChart = 11, kSales = 12, kVolume = 13, kSummary = 14;
  Add(kCaption, kit::DockDirection::Top);
  for (int id : {kChart, kSales, kVolume, kSummary}) Add(id, kit::DockDirection::Bottom);
  manager->HideClient(true, kChart);
  manager->DockPane(kChart, kit::DockDirection::Bottom, kCaption);
  manager->DockPane(kSales, kit::DockDirection::Right, kChart);
  manager->DockPane(kVolume, kit::DockDirection::Bottom, kSales);
  manager->DockPane(kSummary, kit::DockDirection::Bottom, kVolume);
  gui::Flush();
  EXPECT_TRUE(Fills(kChart));
  const wxRect chart = RectOf(kChart);
  for (int id : {kSales, kVolume, kSummary}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Info(id).dock_direction, wxAUI_DOCK_RIGHT);
    EXPECT_GE(RectOf(id).x, chart.GetRight()) << "beside the middle";
    EXPECT_GT(RectOf(id).height, chart.height / 4);
  }
  EXPECT_LT(RectOf(kSales).y, RectOf(kVolume).y);
  EXPECT_LT(RectOf(kVolume).y, RectOf(kSummary).y);
  EXPECT_LT(RectOf(kCaption).GetBottom(), chart.y);
  EXPECT_GT(chart.height, frame->GetClientSize().y / 2) << "the middle keeps most of the height";
}

TEST_F(AuiDockingPaneManagerTest, TheMiddleIsFilledAgainWhenItsPaneIsClosedFloatedOrMoved) {
  manager->HideClient(true);
  Add(kTop, kit::DockDirection::Top);
  Add(kBottom, kit::DockDirection::Bottom);
  ASSERT_TRUE(Fills(kBottom));

  manager->ClosePane(kBottom);
  EXPECT_TRUE(Fills(kTop));
  EXPECT_LE(UncoveredRows(), Decoration());
  manager->ShowPane(kBottom, false);
  EXPECT_TRUE(Fills(kBottom));
  EXPECT_EQ(Info(kTop).dock_direction, wxAUI_DOCK_TOP);

  // Floated, the other pane fills; docked again, it is the last docked.
  ASSERT_NE(manager->FloatPane(kBottom, {50, 50, 250, 250}), nullptr);
  EXPECT_TRUE(Fills(kTop));
  manager->ToggleDocking(kBottom);
  EXPECT_TRUE(Fills(kBottom));
  EXPECT_LE(UncoveredRows(), Decoration());

  // Docked beside another pane by the caller, a pane keeps the place it was
  // given and the other fills.
  Add(kLeft, kit::DockDirection::Left);
  ASSERT_TRUE(Fills(kLeft));
  manager->DockPane(kLeft, kit::DockDirection::Left, kTop);
  EXPECT_FALSE(Fills(kLeft));
  EXPECT_EQ(Info(kLeft).dock_direction, wxAUI_DOCK_TOP);
  EXPECT_TRUE(Fills(kBottom));

  // The user's close box: the toolkit hides the pane after telling us, and
  // the middle is filled once it has.
  UserCloses(kBottom);
  const wxString closed = kit::AuiDockingPaneManager::PaneName(kBottom);
  EXPECT_TRUE(gui::RunUntil([&] {
    return !Info(kBottom).IsShown() && !manager->FilledPane().empty() &&
           manager->FilledPane() != closed;
  }));
  EXPECT_EQ(Info(kBottom).dock_direction, wxAUI_DOCK_BOTTOM);
  EXPECT_TRUE(Fills(kLeft));
  EXPECT_LE(UncoveredRows(), Decoration());
}

TEST_F(AuiDockingPaneManagerTest, AMiddleTakenByTheOwnerOrAStoredLayoutIsKept) {
  // The owner's own window in the middle stays there; the panes dock round it.
  auto* own = new wxWindow(frame, wxID_ANY);
  manager->GetAuiManager().AddPane(own, wxAuiPaneInfo().Name("own").CenterPane());
  manager->HideClient(true);
  Add(kTop, kit::DockDirection::Top);
  Add(kBottom, kit::DockDirection::Bottom);
  EXPECT_FALSE(Fills(kTop));
  EXPECT_FALSE(Fills(kBottom));
  EXPECT_TRUE(manager->FilledPane().empty());
  manager->GetAuiManager().DetachPane(own);
  own->Destroy();
  manager->ClosePane(kTop);
  manager->ShowPane(kTop, false);
  ASSERT_TRUE(Fills(kBottom));

  // A layout stored while a pane filled brings it back into the middle;
  // showing the client then sends it to an edge.
  auto stored = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange px(stored, false);
    manager->SaveLayout(px);
  }
  manager->HideClient(false);
  ASSERT_FALSE(Fills(kBottom));
  manager->HideClient(true, kTop);
  ASSERT_TRUE(Fills(kTop));
  {
    kit::MemoryPropExchange px(stored, true);
    ASSERT_TRUE(manager->LoadLayout(px));
  }
  EXPECT_TRUE(Fills(kBottom));
  EXPECT_FALSE(Fills(kTop));
  EXPECT_LE(UncoveredRows(), Decoration());
  manager->HideClient(false);
  EXPECT_FALSE(Fills(kBottom));
  EXPECT_TRUE(Info(kBottom).IsDocked());
}

TEST_F(AuiDockingPaneManagerTest, AFloatingPaneShowsItsTitleInItsCaptionNotAsATooltipOverItsContent) {
  // The window manager draws the floating window's caption with its title; a
  // tooltip of the whole window would pop up over every menu and picture in
  // it that has none of its own.
  Add(kTop, kit::DockDirection::Top);
  manager->SetTitle(kTop, "Dynamic Charts - SI0010.SI");
  auto* floating = dynamic_cast<wxTopLevelWindow*>(manager->FloatPane(kTop, {50, 50, 350, 250}));
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(floating->GetTitle().utf8_string(), "Dynamic Charts - SI0010.SI");
  EXPECT_EQ(floating->GetToolTip(), nullptr);
  manager->SetTitle(kTop, "Dynamic Charts - D05.SI");
  EXPECT_EQ(floating->GetTitle().utf8_string(), "Dynamic Charts - D05.SI");
  EXPECT_EQ(floating->GetToolTip(), nullptr);
}

TEST_F(AuiDockingPaneManagerTest, APaneFillingTheMiddleKeepsItsShareOfTheHeight) {
  // Docked in a window shorter than their heights, the last pane of the
  // column got its caption only.
  AddColumn();
  for (int height : {720, 430}) {
    SCOPED_TRACE(height);
    frame->SetClientSize(640, height);
    EXPECT_TRUE(gui::RunUntil([&] { return Evened(); }))
        << "middle " << RectOf(kLast).height << ", first " << RectOf(kFirst).height;
    EXPECT_LE(std::abs(RectOf(kCaption).height - 26), 2);
    EXPECT_TRUE(Fills(kLast));
  }

  // Room enough: the panes keep the heights they were given.
  frame->SetClientSize(640, 1400);
  ASSERT_TRUE(gui::RunUntil([&] { return frame->GetClientSize().y == 1400; }));
  manager->GetAuiManager().Update();
  gui::Flush();
  EXPECT_TRUE(Fills(kLast));
  EXPECT_GE(RectOf(kLast).height, 120);

}

TEST_F(AuiDockingPaneManagerTest, ALayoutKeptFromATallWindowLeavesTheMiddleItsShareInAShortOne) {
  // Kept while the window was tall: the rows at their own heights.
  frame->SetClientSize(640, 1400);
  ASSERT_TRUE(gui::RunUntil([&] { return frame->GetClientSize().y == 1400; }));
  AddColumn();
  gui::Flush();
  ASSERT_GE(RectOf(kFirst).height, 200);
  auto kept = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange px(kept, false);
    manager->SaveLayout(px);
  }
  // Taken back in a short window: the middle has its share as soon as the
  // layout is in, not a round of the event loop later (a paint or a picture
  // in between showed it without height).
  frame->SetClientSize(640, 430);
  ASSERT_TRUE(gui::RunUntil([&] { return Evened(); }));
  {
    kit::MemoryPropExchange px(kept, true);
    ASSERT_TRUE(manager->LoadLayout(px));
  }
  EXPECT_TRUE(Fills(kLast));
  EXPECT_TRUE(Evened()) << "middle " << RectOf(kLast).height << ", first "
                        << RectOf(kFirst).height;
  gui::Flush();
  EXPECT_TRUE(Evened()) << "middle " << RectOf(kLast).height << ", first "
                        << RectOf(kFirst).height;
}

TEST_F(AuiDockingPaneManagerTest, PanesDockedWhileTheHostWasSmallTakeTheirHeightsOnceThereIsRoom) {
  // Docked while the host is made, before it has its size: the toolkit gives
  // a new dock at most a share of the host, and the docks kept those slivers.
  frame->SetClientSize(640, 200);
  ASSERT_TRUE(gui::RunUntil([&] { return frame->GetClientSize().y == 200; }));
  ASSERT_TRUE(manager->CreatePane(kTop, {0, 0, 300, 150}, kit::DockDirection::Top));
  ASSERT_TRUE(manager->CreatePane(kBottom, {0, 0, 300, 140}, kit::DockDirection::Bottom));
  gui::Flush();
  ASSERT_LT(RectOf(kTop).height, 150);
  ASSERT_LT(RectOf(kBottom).height, 140);
  frame->SetClientSize(640, 700);
  EXPECT_TRUE(gui::RunUntil([&] { return RectOf(kTop).height >= 150 && RectOf(kBottom).height >= 140; }))
      << RectOf(kTop).height << ", " << RectOf(kBottom).height;
  // Made smaller again by the user, the window keeps the heights it gave.
  frame->SetClientSize(640, 600);
  ASSERT_TRUE(gui::RunUntil([&] { return frame->GetClientSize().y == 600; }));
  gui::Flush();
  EXPECT_GE(RectOf(kTop).height, 150);
}

TEST_F(AuiDockingPaneManagerTest, ADockStoredAsASliverOpensAtItsPanesSizeANarrowOneKeepsItsSize) {
  // A pane 180 pixels wide docked at the left, its layout stored with the
  // dock at a width of its own: a sliver (an older build saved docks 10
  // pixels wide; 30 leaves a strip of the content narrower than the caption
  // is high) opens at the pane's size; a narrow dock that shows some of the
  // content is the user's and keeps its width.
  ASSERT_TRUE(manager->CreatePane(kLeft, {0, 0, 180, 300}, kit::DockDirection::Left));
  gui::Flush();
  ASSERT_GE(RectOf(kLeft).width, 170);
  auto stored = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange px(stored, false);
    manager->SaveLayout(px);
  }
  std::string perspective;
  {
    kit::MemoryPropExchange px(stored, true);
    px.Exchange("Perspective", perspective);
  }
  const std::regex left_dock(R"(dock_size\(4,0,0\)=[0-9]+)");
  ASSERT_TRUE(std::regex_search(perspective, left_dock)) << perspective;
  struct Case {
    int stored;
    int least, most;  // the pane's width once the layout is in
  };
  for (const Case c : {Case{10, 170, 190}, Case{30, 170, 190}, Case{70, 60, 70}}) {
    std::string narrowed =
        std::regex_replace(perspective, left_dock, "dock_size(4,0,0)=" + std::to_string(c.stored));
    {
      kit::MemoryPropExchange px(stored, false);
      px.Exchange("Perspective", narrowed);
    }
    {
      kit::MemoryPropExchange px(stored, true);
      ASSERT_TRUE(manager->LoadLayout(px)) << c.stored;
    }
    gui::Flush();
    EXPECT_GE(RectOf(kLeft).width, c.least) << c.stored;
    EXPECT_LE(RectOf(kLeft).width, c.most) << c.stored;
  }
}

}  // namespace
