/*
 * Drives a number popup on a real frame, stepping its number and offering its text to a callback
 * that accepts or refuses it. The fixture's callback records a text in `taken` before judging it,
 * so a test can check what was offered and in what order. The frame is shown before the popup is
 * built on it, and the popup goes before the frame.
 */
#include "kit/wx/number_popup.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

class NumberPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Popup", wxDefaultPosition, wxSize(300, 200));
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    popup = new NumberPopup(frame, "Greater Than", "1000",
                            [this](const std::string& text, std::string& note) {
                              taken.push_back(text);
                              // An empty text holds no foreign character either, so this check
                              // accepts it.
                              if (text.find_first_not_of("0123456789") != std::string::npos) {
                                note = "\"" + text + "\" is not a number";
                                return false;
                              }
                              return true;
                            });
  }
  void TearDown() override {
    popup->Destroy();
    frame->Destroy();
    gui::Flush();
  }
  wxFrame* frame = nullptr;
  NumberPopup* popup = nullptr;
  std::vector<std::string> taken;
};

TEST_F(NumberPopupTest, SpinStepsTheNumberInTheBoxNeverBelowZero) {
  struct Case {
    std::string text;
    int delta;
    std::string after;
  };
  // Text is read up to its first non-digit, so "12abc" counts as 12 and "abc" as 0. A negative
  // result is raised to zero: "-5" stepped by 2 would be -3 and gives "0". The largest 64-bit
  // number stays where it is instead of wrapping round.
  for (const Case& c : std::vector<Case>{{"1000", 1, "1001"},
                                         {"1", -1, "0"},
                                         {"0", -1, "0"},
                                         {"-5", 2, "0"},
                                         {"abc", 1, "1"},
                                         {"12abc", -1, "11"},
                                         {"9223372036854775807", 1, "9223372036854775807"},
                                         {"-9223372036854775808", -1, "0"}}) {
    popup->SetText(c.text);
    popup->Spin(c.delta);
    EXPECT_EQ(popup->GetText(), c.after) << c.text << " " << c.delta;
  }
}

TEST_F(NumberPopupTest, EnterClosesOnATakenTextAndShowsTheNoteOfARefusedOne) {
  popup->ShowAt(frame->GetScreenPosition() + wxPoint(10, 10));
  ASSERT_TRUE(gui::RunUntil([&] { return popup->IsShown(); }));
  popup->SetText("abc");
  EXPECT_FALSE(popup->Enter());
  EXPECT_TRUE(popup->IsShown());
  EXPECT_EQ(popup->GetNote(), "\"abc\" is not a number");
  // The Enter key of the box does the same.
  popup->SetText("250");
  // The event carries the box's own id and object, so it takes the route a typed Enter would.
  wxCommandEvent enter(wxEVT_TEXT_ENTER, popup->GetEdit()->GetId());
  enter.SetEventObject(popup->GetEdit());
  popup->GetEdit()->ProcessWindowEvent(enter);
  EXPECT_EQ(taken, (std::vector<std::string>{"abc", "250"}));
  EXPECT_TRUE(gui::RunUntil([&] { return !popup->IsShown(); }));
  // The note left by "abc" must be gone once "250" is taken.
  EXPECT_EQ(popup->GetNote(), "");
}

}  // namespace
}  // namespace kit
