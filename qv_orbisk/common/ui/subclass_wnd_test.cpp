/*
 * Checks the order in which chained hooks see a window's events, and how hooks leave the chain.
 * Watchers and the frame's own size handler write to one log, so its sequence shows who saw an
 * event and when. The watchers are locals of each test and so unhook before TearDown destroys the
 * frame.
 */
#include "qv_orbisk/common/ui/subclass_wnd.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <string>
#include <vector>

#include "testing/gui/gui_harness.h"

namespace {

// Records the size events it sees, in a log shared with the other watchers.
class Watcher : public CSubclassWnd {
 public:
  Watcher(std::string name, std::vector<std::string>& log, bool swallow = false)
      : name_(std::move(name)), log_(log), swallow_(swallow) {}

 protected:
  bool WindowProc(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_SIZE) log_.push_back(name_);
    if (event.GetEventType() == wxEVT_DESTROY) log_.push_back(name_ + " sees destroy");
    // Only size events are ever stopped; a destroy event passes on even from a swallowing watcher.
    return swallow_ && event.GetEventType() == wxEVT_SIZE;
  }

 private:
  std::string name_;
  // Held by reference, so the log must outlive the watcher.
  std::vector<std::string>& log_;
  bool swallow_;
};

class SubclassWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "hooks");
    frame_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      log_.push_back("window");
      e.Skip();
    });
  }
  void TearDown() override {
    // The pointer is null when a test has deleted the frame itself.
    if (frame_) frame_->Destroy();
  }
  std::vector<std::string> Send() {
    // Drops size events logged before this call, such as those from creating the frame.
    log_.clear();
    wxSizeEvent size(wxSize(10, 10));
    size.SetEventObject(frame_);
    frame_->HandleWindowEvent(size);
    return log_;
  }
  using Log = std::vector<std::string>;
  wxFrame* frame_;
  Log log_;
};

TEST_F(SubclassWndTest, LaterHooksSeeEventsFirstAndUnhookInAnyOrder) {
  Watcher first("first", log_), second("second", log_);
  first.HookWindow(frame_);
  second.HookWindow(frame_);
  EXPECT_EQ(CSubclassWnd::HookCount(frame_), 2u);
  EXPECT_EQ(Send(), (Log{"second", "first", "window"}));
  // Takes out the lower hook while the other stays above it, so the chain must close over the gap.
  first.HookWindow(nullptr);
  EXPECT_EQ(Send(), (Log{"second", "window"}));
  second.HookWindow(nullptr);
  EXPECT_EQ(Send(), (Log{"window"}));
  // With no handler pushed, a window is its own event handler again.
  EXPECT_EQ(frame_->GetEventHandler(), frame_);
  EXPECT_EQ(CSubclassWnd::HookCount(frame_), 0u);
}

TEST_F(SubclassWndTest, AHookCanStopAnEvent) {
  Watcher below("below", log_), stopper("stopper", log_, true);
  below.HookWindow(frame_);
  stopper.HookWindow(frame_);
  EXPECT_EQ(Send(), (Log{"stopper"}));
  {
    Watcher gone("gone", log_);
    gone.HookWindow(frame_);
  }  // unhooked by its destructor
  EXPECT_EQ(Send(), (Log{"stopper"}));
}

TEST_F(SubclassWndTest, AWindowDyingWhileHookedLetsGoOfEveryHook) {
  Watcher first("first", log_), second("second", log_);
  first.HookWindow(frame_);
  second.HookWindow(frame_);
  bool windowSawDestroy = false;
  frame_->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
    windowSawDestroy = windowSawDestroy || e.GetEventObject() == frame_;
    e.Skip();
  });
  wxWindow* dying = frame_;
  log_.clear();
  // Deletes directly because Destroy() may put off a top-level window's deletion until later.
  delete frame_;  // no pushed handler may remain when the window's destructor checks
  frame_ = nullptr;
  EXPECT_FALSE(first.IsHooked());
  EXPECT_FALSE(second.IsHooked());
  // The pointer is dangling by now and serves only as a lookup key; it is not dereferenced.
  EXPECT_EQ(CSubclassWnd::HookCount(dying), 0u);
  // The top hook unhooks the ones below before the event could reach them, so "first" logs
  // nothing.
  EXPECT_EQ(log_, (Log{"second sees destroy"}));
  EXPECT_TRUE(windowSawDestroy);
}

}  // namespace
