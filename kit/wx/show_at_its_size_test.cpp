// A frame with a menu bar shown the first time under a window manager: the
// toolkit lays the bar out at the frame's size, not in the 2 x 1 window it
// realizes a new frame in (a critical for the squeezed items). Without a
// window manager the frame is shown at once and the case is skipped; it runs
// under openbox, as the program's first frame (a later one is shown at once,
// its decorations known), as "kit_wx_test_first_frame_under_a_window_manager".
#include "kit/wx/show_at_its_size.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

TEST(ShowAtItsSizeTest, AFramesMenuBarIsLaidOutAtTheFramesSizeFromTheFirstShow) {
  if (!gui::UnderAWindowManager()) GTEST_SKIP() << "no window manager on this display";
  // As a program's main frame is made: made at its size and centred.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Menus", wxDefaultPosition, wxSize(900, 600));
  auto* bar = new wxMenuBar();
  for (const char* title :
       {"File", "View", "Channels", "Portfolio", "Charts", "Tools", "Window", "Help"}) {
    auto* menu = new wxMenu();
    menu->Append(wxID_ANY, "Entry");
    bar->Append(menu, title);
  }
  frame->SetMenuBar(bar);
  // A status bar and a window in the client area, as a main frame has them.
  frame->CreateStatusBar(4);
  new wxPanel(frame);
  frame->Centre();
  const int before = gui::ToolkitCriticals();
  ShowAtItsSize(*frame);
  frame->Update();
  // Until the window manager has told the frame's extents, the window is
  // realized but not mapped: whatever lays its children out meanwhile (the
  // map itself among them) lays them out in this allocation.
  auto* widget = static_cast<GtkWidget*>(frame->GetHandle());
  // The frame's size less the window manager's decorations, when a window
  // shown before told them.
  EXPECT_GT(gtk_widget_get_allocated_width(widget), 800);
  EXPECT_GT(gtk_widget_get_allocated_height(widget), 500);
  ASSERT_TRUE(gui::RunUntil([&] { return gtk_widget_get_mapped(widget) != 0; }));
  gdk_display_sync(gdk_display_get_default());
  gui::Flush();
  EXPECT_EQ(gui::ToolkitCriticals(), before);
  frame->Destroy();
  gui::Flush();
}

}  // namespace
}  // namespace kit
