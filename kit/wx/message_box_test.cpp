/*
 * Checks that a scoped capture receives message box requests in place of a dialog, and that with
 * no capture a real modal dialog appears and its answer comes back.
 */
#include "kit/wx/message_box.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include "testing/gui/gui_harness.h"

namespace {

TEST(MessageBoxTest, ReplacementReadsWhatWouldBeShownAndAnswers) {
  {
    kit::ScopedMessageBoxCapture outer(wxID_OK);
    {
      kit::ScopedMessageBoxCapture inner(wxID_NO);
      EXPECT_EQ(kit::ShowWarning("Disk full"), wxID_NO);
      EXPECT_EQ(kit::MessageBox("Go on?", "Orders", wxYES_NO | wxICON_QUESTION), wxID_NO);
      ASSERT_EQ(inner.Shown().size(), 2u);
      EXPECT_EQ(inner.Shown()[0].caption, "Warning");
      // Masked because the style holds wxOK as well as the icon.
      EXPECT_EQ(inner.Shown()[0].style & wxICON_WARNING, wxICON_WARNING);
      EXPECT_EQ(inner.Shown()[1].text, "Go on?");
    }
    // The outer replacement is back in place.
    EXPECT_EQ(kit::ShowError("Bad"), wxID_OK);
    // Only "Bad" arrives here: the inner capture answered its two requests without passing them
    // outward.
    ASSERT_EQ(outer.Shown().size(), 1u);
    EXPECT_EQ(outer.Shown()[0].caption, "Error");
    EXPECT_EQ(outer.Shown()[0].style & wxICON_ERROR, wxICON_ERROR);
  }
}

TEST(MessageBoxTest, RealBoxIsShownOnTheDisplayAndAnswered) {
  // The real dialog: found among the top-level windows while it is modal.
  int answer = qv::testing::gui::RunModal(
      [] { return kit::ShowWarning("The connection was lost."); },
      [] {
        auto* box = qv::testing::gui::WaitForModal<wxDialog>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetTitle(), "Warning");
        qv::testing::gui::SaveScreenshot(*box, "kit_message_box_warning");
        // The id given here ends the modal loop and comes back through ShowWarning as the answer.
        box->EndModal(wxID_OK);
      });
  EXPECT_EQ(answer, wxID_OK);
}

}  // namespace
