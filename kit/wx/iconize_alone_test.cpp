// A floating window iconized on its own under a window manager: its owner
// stays on the screen, and the window is its owner's transient again once
// restored; one shown before its owner stays above it. Without a window manager nothing iconifies: the case is skipped
// there, and runs under openbox (the test "kit_wx_test_under_a_window_manager").
#include "kit/wx/iconize_alone.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <chrono>

#include <wx/frame.h>

#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

GtkWindow* Owner(wxTopLevelWindow& window) {
  return gtk_window_get_transient_for(GTK_WINDOW(static_cast<GtkWidget*>(window.GetHandle())));
}

TEST(IconizeAloneTest, TheOwnerStaysAndTheWindowComesBackAsItsTransient) {
  if (!gui::UnderAWindowManager()) GTEST_SKIP() << "no window manager on this display";
  auto* main = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(20, 20), wxSize(600, 400));
  auto* floating = new wxFrame(main, wxID_ANY, "Floating", wxPoint(80, 80), wxSize(240, 160),
                               wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT);
  ASSERT_TRUE(gui::ShowAndWait(*main));
  ASSERT_TRUE(gui::ShowAndWait(*floating));
  ASSERT_NE(Owner(*floating), nullptr);

  IconizeAlone(*floating);
  ASSERT_TRUE(gui::RunUntil([&] { return floating->IsIconized(); }));
  // The window manager iconifies a family in one go: once the server has
  // answered a round trip and its events are handled, the main frame would
  // be iconic too.
  gdk_display_sync(gdk_display_get_default());
  gui::Flush();
  EXPECT_FALSE(main->IsIconized());

  RestoreIconizedAlone(*floating);
  ASSERT_TRUE(gui::RunUntil([&] { return !floating->IsIconized(); }));
  EXPECT_EQ(Owner(*floating), GTK_WINDOW(static_cast<GtkWidget*>(main->GetHandle())));
  main->Destroy();
  gui::Flush();
}

// A layout that opens with floating windows shows them before the main
// window: they must still stay above it when the user clicks it.
TEST(IconizeAloneTest, AFloatingWindowShownBeforeItsOwnerStaysAboveItWhenTheOwnerIsRaised) {
  if (!gui::UnderAWindowManager()) GTEST_SKIP() << "no window manager on this display";
  auto* main = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(20, 20), wxSize(600, 400));
  auto* floating = new wxFrame(main, wxID_ANY, "Floating", wxPoint(80, 80), wxSize(240, 160),
                               wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT);
  StaysAboveItsOwner(*floating);
  ASSERT_TRUE(gui::ShowAndWait(*floating));
  ASSERT_TRUE(gui::ShowAndWait(*main));
  main->Raise();
  gdk_display_sync(gdk_display_get_default());
  gui::Flush();
  ASSERT_TRUE(gui::RunUntil([&] { return StackedAbove(*floating, *main).has_value(); }));
  // The window manager restacks in its own time: the floating window comes
  // out on top within a moment, or stays under for good.
  EXPECT_TRUE(gui::RunUntil([&] { return StackedAbove(*floating, *main) == true; },
                            std::chrono::seconds(3)))
      << "the main window covers the floating one";
  main->Destroy();
  gui::Flush();
}

}  // namespace
}  // namespace kit
