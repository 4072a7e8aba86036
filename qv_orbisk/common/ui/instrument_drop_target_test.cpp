/*
 * Checks which texts count as an instrument code, then that a target registered on a panel passes
 * an accepted code to its listener. The drop is made by calling OnDropText directly, so no mouse
 * drag is needed.
 */
#include "qv_orbisk/common/ui/instrument_drop_target.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "testing/gui/gui_harness.h"

namespace {

TEST(InstrumentDropTargetTest, OnlyInstrumentCodesAreTaken) {
  // The lengths sit on both sides of the limits: 9 bytes of prefix plus 54 make 63, which is
  // accepted, and one more is refused. The last text is given its length of 21 so that the NUL and
  // what follows it stay in the string.
  struct Case {
    std::string text;
    std::optional<std::string> code;
  } cases[] = {
      {"INSTCODE:Z74.SI", "Z74.SI"},
      {"INSTCODE:D05", "D05"},
      {"INSTCODE:A", std::nullopt},  // 10 characters
      {"INSTCODE:" + std::string(54, 'X'), std::string(54, 'X')},
      {"INSTCODE:" + std::string(55, 'X'), std::nullopt},  // 64 characters
      {"xINSTCODE:D05", std::nullopt},
      {"instcode:D05", std::nullopt},
      {"D05 is a bank", std::nullopt},
      {std::string("INSTCODE:D05\0trailing", 21), "D05"},
  };
  for (const auto& c : cases) EXPECT_EQ(instrument_code_of_drop(c.text), c.code) << c.text;
}

TEST(InstrumentDropTargetTest, DropOnAPanelDeliversTheCode) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "drop", wxPoint(40, 40), wxSize(200, 120));
  auto* panel = new wxPanel(frame);
  std::vector<std::string> attached;
  auto* target = new CAttachOleDrogTarget;
  target->SetListener([&](const std::string& code) { attached.push_back(code); });
  // The panel owns the target from here on, so the test does not delete it.
  panel->SetDropTarget(target);
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(*frame));
  auto* registered = dynamic_cast<CAttachOleDrogTarget*>(panel->GetDropTarget());
  ASSERT_NE(registered, nullptr);
  EXPECT_TRUE(registered->OnDropText(20, 20, "INSTCODE:Z74.SI"));
  EXPECT_FALSE(registered->OnDropText(20, 20, "Z74.SI"));
  EXPECT_FALSE(registered->OnDropText(20, 20, "INSTCODE:"));
  // The two refused texts must not have reached the listener.
  EXPECT_EQ(attached, (std::vector<std::string>{"Z74.SI"}));
  // Without a listener an accepted code is still a successful drop.
  registered->SetListener({});
  EXPECT_TRUE(registered->OnDropText(20, 20, "INSTCODE:D05"));
  frame->Destroy();
}

}  // namespace
