#include "kit/wx/scroll_bars.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include <gtk/gtk.h>

#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

class ScrollBarsTest : public ::testing::Test {
 protected:
  void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "scroll bars"); }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  // A scrolled window filling the frame, with more to show than fits.
  template <class Window>
  Window* Fill(long style) {
    auto* window = new Window(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    window->SetVirtualSize(2000, 2000);
    window->SetScrollRate(8, 8);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND);
    frame->SetSizer(sizer);
    return window;
  }
  wxFrame* frame = nullptr;
};

// Squeezed smaller than its bars (a group of a task panel in its first
// layout, a pane dragged to a sliver), a scrolled window shows none rather
// than bars shorter than their sliders, which the toolkit logs as criticals;
// given room again, its bars are back.
TEST_F(ScrollBarsTest, AWindowSqueezedSmallerThanItsBarsShowsNoneAndTheToolkitLogsNothing) {
  const int before = gui::ToolkitCriticals();
  for (const long style : {wxVSCROLL, wxHSCROLL | wxVSCROLL}) {
    SCOPED_TRACE(style == wxVSCROLL ? "vertical bar" : "both bars");
    auto* window = Fill<FitsItsScrollBars<wxScrolledWindow>>(style);
    frame->SetClientSize(400, 300);
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    EXPECT_EQ(gui::ToolkitCriticals(), before) << "at its first layout";
    for (const wxSize size : {wxSize(300, 20), wxSize(20, 200), wxSize(10, 10), wxSize(1, 1),
                              wxSize(400, 300)}) {
      gui::ResizeAndSettle(*frame, size.x, size.y);
      EXPECT_EQ(gui::ToolkitCriticals(), before) << size.x << " x " << size.y;
    }
    auto* scrolled = GTK_SCROLLED_WINDOW(window->GetHandle());
    ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(scrolled));
    GtkPolicyType horizontal = GTK_POLICY_ALWAYS, vertical = GTK_POLICY_ALWAYS;
    ASSERT_TRUE(gui::RunUntil([&] {
      gtk_scrolled_window_get_policy(scrolled, &horizontal, &vertical);
      return vertical == GTK_POLICY_AUTOMATIC;
    }));
    // A window made without a horizontal bar does not get one.
    EXPECT_EQ(horizontal, style & wxHSCROLL ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER);
    frame->Hide();
    frame->SetSizer(nullptr);
    window->Destroy();
  }
}

// A window moved to a parent not yet on screen (a docking pane going to its
// holder) and scrolled there starts no fade of bars the toolkit has taken
// down: the toolkit's overlay bars log criticals at each step of its timer.
TEST_F(ScrollBarsTest, AWindowMovedToAParentNotYetShownAndScrolledThereLogsNothing) {
  auto* window = Fill<FitsItsScrollBars<wxScrolledWindow>>(wxHSCROLL | wxVSCROLL);
  frame->SetClientSize(400, 300);
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  window->Scroll(0, 10);
  gui::Flush();
  const int before = gui::ToolkitCriticals();
  auto* holder = new wxFrame(nullptr, wxID_ANY, "holder");
  frame->SetSizer(nullptr);
  window->Reparent(holder);
  window->Scroll(5, 80);
  // The toolkit's fade steps every half second.
  EXPECT_FALSE(gui::RunUntil([&] { return gui::ToolkitCriticals() != before; },
                             std::chrono::milliseconds(1500)));
  holder->Destroy();
  gui::Flush();
}

}  // namespace
}  // namespace kit
