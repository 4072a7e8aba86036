/*
 * Drives a real toolbar in a shown frame with simulated mouse input and checks the two results a
 * drag or click can have: the commands that reach the frame and the order of the buttons. The
 * fixture's helpers wait for the pointer or the capture to change before a test goes on, since
 * input arrives asynchronously. Each test starts from a new bar with "Favourites" and four plain
 * buttons.
 */
#include "qv_orbisk/widgets/ui/drawing_toolbar.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

class DrawingToolbarTest : public ::testing::Test {
 protected:
  static constexpr int kFav = DrawingToolbar::kFavourites;
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Drawing", wxPoint(60, 60), wxSize(360, 120));
    bar = new DrawingToolbar(frame, wxID_ANY, wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_PLAIN_BACKGROUND);
    bar->AddTool(kFav, "Favourites", gui::SolidSquare(*wxYELLOW));
    for (int command : {13001, 13002, 13003, 13004})
      bar->AddTool(command, "Tool", gui::SolidSquare(wxColour(40 * (command - 13000), 90, 160)));
    bar->Realize();
    bar->SetSize(bar->GetBestSize());
    // The bar's tool events propagate to its parent, so the frame records every command run.
    frame->Bind(wxEVT_TOOL, [this](wxCommandEvent& e) { runs.push_back(e.GetId()); });
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    frame->Raise();
    gui::Flush();
  }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  // A point of the button on the screen, `dx` from its centre.
  wxPoint On(int command, int dx = 0) const {
    const wxRect r = bar->GetToolRect(command);
    return bar->ClientToScreen(wxPoint(r.x + r.width / 2 + dx, r.y + r.height / 2));
  }
  // The simulated input reaches the bar through the display: each step
  // waits until the bar has seen it.
  void MoveTo(const wxPoint& at) {
    // Screen coordinates, as On() gives them.
    sim.MouseMove(at);
    gui::RunUntil([&] { return wxGetMousePosition() == at; });
    gui::Flush();
  }
  void Press(const wxPoint& at) {
    MoveTo(at);
    sim.MouseDown();
    // The bar captures the mouse when a button is pressed, "Favourites" included, so the capture
    // shows that the press has arrived.
    gui::RunUntil([&] { return bar->HasCapture(); });
  }
  void Release() {
    sim.MouseUp();
    // The capture is given up before the command runs or the button moves; the flush after it lets
    // that handling finish.
    gui::RunUntil([&] { return !bar->HasCapture(); });
    gui::Flush();
  }
  bool MarkerShows() {
    // Waits for a marker, so it suits only tests that expect one; the absence of a marker is
    // checked directly.
    return gui::RunUntil([&] { return !bar->GetDropMarker().IsEmpty(); });
  }

  wxUIActionSimulator sim;
  wxFrame* frame = nullptr;
  DrawingToolbar* bar = nullptr;
  std::vector<int> runs;
  // The order SetUp adds the buttons in, for tests that expect no move.
  const std::vector<int> start{kFav, 13001, 13002, 13003, 13004};
};

TEST_F(DrawingToolbarTest, AClickRunsItsCommandOnce) {
  Press(On(13002));
  Release();
  EXPECT_EQ(runs, std::vector<int>{13002});
  EXPECT_EQ(bar->GetCommands(), start);
  // A disabled button runs nothing.
  bar->EnableTool(13003, false);
  bar->Refresh();
  // The press is still taken and captured; the enabled state is asked only at the release.
  Press(On(13003));
  Release();
  EXPECT_EQ(runs, std::vector<int>{13002});
}

TEST_F(DrawingToolbarTest, AShortDragOntoANeighbourMovesTheButtonInFrontOfIt) {
  // The press lands 3 pixels inside the left edge of 13003 and the move ends 7 pixels beyond it,
  // which is on 13002 but within the 16 pixels that show no marker.
  const int half = bar->GetToolRect(13003).width / 2;
  Press(On(13003, -half + 3));
  MoveTo(On(13003, -half - 7));  // 10 pixels: onto 13002, no marker
  EXPECT_TRUE(bar->GetDropMarker().IsEmpty());
  Release();
  EXPECT_EQ(bar->GetCommands(), (std::vector<int>{kFav, 13001, 13003, 13002, 13004}));
  EXPECT_TRUE(runs.empty());
}

TEST_F(DrawingToolbarTest, ALongDragBackOntoItselfRunsIt) {
  Press(On(13004));
  // Two buttons away, which is beyond the marker's threshold.
  MoveTo(On(13002));
  ASSERT_TRUE(MarkerShows());
  // The marker stands at the left edge of the nearest button.
  EXPECT_EQ(bar->GetDropMarker().x, bar->GetToolRect(13002).x);
  // Only the button under the release decides, so the long way round still counts as a click.
  MoveTo(On(13004));
  Release();
  EXPECT_EQ(runs, std::vector<int>{13004});
  EXPECT_EQ(bar->GetCommands(), start);
}

TEST_F(DrawingToolbarTest, FavouritesNeverMovesNorTakesADrop) {
  Press(On(13001));
  // The drop is refused at the release, in MoveButton.
  MoveTo(On(kFav));
  Release();
  EXPECT_EQ(bar->GetCommands(), start);
  Press(On(kFav));
  MoveTo(On(13003));
  EXPECT_TRUE(bar->GetDropMarker().IsEmpty());
  Release();
  EXPECT_EQ(bar->GetCommands(), start);
  EXPECT_TRUE(runs.empty());
  // The direct calls check the refusal in both roles, without the mouse.
  EXPECT_FALSE(bar->MoveButton(kFav, 13002));
  EXPECT_FALSE(bar->MoveButton(13002, kFav));
}

TEST_F(DrawingToolbarTest, AReleaseAwayFromTheBarLeavesNoMarker) {
  Press(On(13002));
  // 60 pixels below the button passes the threshold vertically, and 13004 is still the nearest
  // along the bar.
  MoveTo(On(13004) + wxPoint(0, 60));
  ASSERT_TRUE(MarkerShows());
  Release();
  EXPECT_TRUE(bar->GetDropMarker().IsEmpty());
  // Motion after the release must not bring the marker back, as no button is pressed any more.
  MoveTo(On(13003));
  MoveTo(On(13004));
  EXPECT_TRUE(bar->GetDropMarker().IsEmpty());
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(bar->GetCommands(), start);
}

}  // namespace
