#include "kit/wx/time_edit.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include <string>

#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

class TimeEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "Times");
    picker_ = new wxTimePickerCtrl(frame_, wxID_ANY);
    edit_ = kit::TimeEdit(picker_);
    frame_->Show();
  }
  void TearDown() override {
    frame_->Destroy();
    gui::Flush();
  }
  // Characters as the user types them into the picker's text.
  void Type(const std::string& keys) {
    wxWindow* target = picker_;
    for (wxWindow* child : picker_->GetChildren())
      if (dynamic_cast<wxTextCtrl*>(child)) target = child;
    target->SetFocus();
    for (char c : keys) {
      wxKeyEvent key(wxEVT_KEY_DOWN);
      key.m_keyCode = c;
      key.m_uniChar = static_cast<wxChar>(c);
      key.SetEventObject(target);
      target->GetEventHandler()->ProcessEvent(key);
    }
  }
  wxFrame* frame_ = nullptr;
  wxTimePickerCtrl* picker_ = nullptr;
  kit::TimeEdit edit_;
};

// Times of the day are shown and read back as four digits; anything else is
// refused and the time shown stays.
TEST_F(TimeEditTest, TimesOfTheDayAreTakenAndTheRestRefused) {
  struct Case {
    const char* digits;
    bool taken;
  } cases[] = {
      {"0930", true}, {"0000", true}, {"2359", true}, {"1200", true},
      {"2400", false}, {"2500", false}, {"1260", false}, {"930", false},
      {"09:30", false}, {"ab12", false}, {"", false}, {"-100", false},
  };
  ASSERT_TRUE(edit_.SetDigits("0815"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    const std::string before = edit_.GetDigits().value_or("none");
    EXPECT_EQ(edit_.SetDigits(c.digits), c.taken);
    EXPECT_EQ(edit_.GetDigits().value_or("none"), c.taken ? c.digits : before);
  }
  // Without a picker nothing is taken.
  kit::TimeEdit none;
  EXPECT_FALSE(none.SetDigits("0930"));
  EXPECT_FALSE(none.GetDigits());
}

// The hour typed past 23 never reaches the picker: the value stays a time
// of the day, and the user's changes are told.
TEST_F(TimeEditTest, AnHourTypedPast23IsNoTimeThePickerHolds) {
  int changes = 0;
  edit_.OnChanged([&] { ++changes; });
  ASSERT_TRUE(edit_.SetDigits("1000"));
  // "2" then "5": 25 is no hour, so the "5" starts the hour again.
  Type("25");
  EXPECT_EQ(edit_.GetDigits().value_or("none"), "0500");
  // "1" makes no hour with the "5" either; "4" does (14), then the minutes.
  Type("14");
  Type("42");
  EXPECT_EQ(edit_.GetDigits().value_or("none"), "1442");
  EXPECT_GT(changes, 0);
}

}  // namespace
