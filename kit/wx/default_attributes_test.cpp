#include "kit/wx/default_attributes.h"

#include <gtest/gtest.h>

#include <wx/control.h>
#include <wx/frame.h>

#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

// A control that counts how often the theme is asked for its defaults.
class CountingControl : public wxControl {
 public:
  using wxControl::wxControl;
  wxVisualAttributes GetDefaultAttributes() const override {
    ++asked;
    return wxControl::GetDefaultAttributes();
  }
  mutable int asked = 0;
};

// The theme is asked once for any number of paints, the answers are the
// theme's own, and a change of the system's colours asks again (a window
// that kept its first answer would paint in the old theme's colours).
TEST(CachedDefaultAttributesTest, AsksTheThemeOnceUntilTheColoursChange) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Attributes", wxPoint(0, 0), wxSize(200, 100));
  auto* cached = new kit::CachedDefaultAttributes<CountingControl>(frame, wxID_ANY);
  auto* plain = new CountingControl(frame, wxID_ANY);
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  // Once shown, its paints ask no more, where a plain control asks at
  // each.
  cached->asked = 0;
  plain->asked = 0;
  // What a paint's drawing context takes from its window, five times.
  for (int paint = 0; paint < 5; ++paint) {
    EXPECT_EQ(cached->GetForegroundColour(), plain->GetForegroundColour());
    EXPECT_EQ(cached->GetBackgroundColour(), plain->GetBackgroundColour());
    EXPECT_EQ(cached->GetFont(), plain->GetFont());
  }
  EXPECT_EQ(cached->asked, 0);
  EXPECT_GE(plain->asked, 5);
  plain->asked = 0;
  wxSysColourChangedEvent changed;
  changed.SetEventObject(cached);
  cached->GetEventHandler()->ProcessEvent(changed);
  EXPECT_EQ(cached->GetForegroundColour(), plain->GetForegroundColour());
  EXPECT_EQ(cached->asked, 1);
  frame->Destroy();
  gui::Flush();
}

}  // namespace
