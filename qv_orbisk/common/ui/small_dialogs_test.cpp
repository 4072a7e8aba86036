/*
 * Checks the layout arithmetic with fixed sizes, then runs the real input box and countdown
 * message. In the dialog tests one callable opens the dialog and blocks on it, while a second
 * finds the modal window and presses its buttons or keys. The dialogs answer 1 when accepted and 2
 * when cancelled, and the input box keeps the typed text for reading afterwards.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "qv_orbisk/common/ui/input_box.h"
#include "qv_orbisk/common/ui/small_dialog_layout.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

TEST(SmallDialogLayoutTest, InputBoxWidensItsEditForALongCaption) {
  const DialogScale scale;
  const wxSize icon(32, 32);
  // The edit is as wide as the prompt's column, or four thirds of the caption.
  const auto shortCaption = layout_input_box(scale, 30, wxSize(100, 15), icon);
  // The prompt starts after the left margin, the icon and two gaps: 10 + 32 + 2 * 5 = 52.
  EXPECT_EQ(shortCaption.prompt, wxRect(52, 10, 100, 15));
  // The top is 10 + 15 + 5 = 30. The caption asks for only 4 * 30 / 3 = 40, so the width comes
  // from the prompt's right edge, 52 + 100.
  EXPECT_EQ(shortCaption.edit, wxRect(52, 30, 152, 20));
  const auto longCaption = layout_input_box(scale, 300, wxSize(100, 15), icon);
  // The caption wins here: 4 * 300 / 3 = 400 against 152.
  EXPECT_EQ(longCaption.edit.width, 400);
  // The width is the edit's right edge 452 plus two margins. The height is the edit's bottom 50, a
  // double gap, the button and four margins.
  EXPECT_EQ(longCaption.client, wxSize(472, 50 + 10 + 20 + 40));
  // The icon is centred between the top margin and the edit's bottom.
  EXPECT_EQ(longCaption.icon, wxRect(10, 14, 32, 32));
  EXPECT_EQ(longCaption.ok, wxRect((452 - 140) / 3, 60, 80, 20));
  EXPECT_EQ(longCaption.cancel.x, 2 * longCaption.ok.x + 80);
  // Lengths scale with the display's resolution.
  EXPECT_EQ(layout_input_box(DialogScale{1.5, 2.0}, 0, wxSize(0, 0), icon).ok.height, 40);
}

TEST(SmallDialogLayoutTest, CountDownCentresTextAndIconAgainstEachOther) {
  const wxSize icon(32, 32);
  const std::vector<wxSize> three(3, wxSize(50, 8)), five(5, wxSize(50, 16));
  // Three short lines (24 high) are centred against the icon ...
  const auto small = layout_count_down_dialog(DialogScale{}, three, 10, icon);
  EXPECT_EQ(small.message.height, 24);
  // The text starts half the spare height lower: (32 - 24) / 2 = 4.
  EXPECT_EQ(small.message.y, 10 + 4);
  EXPECT_EQ(small.icon.y, 10);
  // ... and the icon against five tall ones (80 high).
  const auto tall = layout_count_down_dialog(DialogScale{}, five, 10, icon);
  // Five lines of 16 make 80, so the icon moves down (80 - 32) / 2 = 24 and the text keeps the top
  // margin.
  EXPECT_EQ(tall.icon.y, 10 + 24);
  EXPECT_EQ(tall.message.y, 10);
  EXPECT_EQ(tall.ok.y, 90 + 10);
  // The right edge is at least room for two buttons, or 1.4 captions.
  EXPECT_EQ(small.client.x, 180 + 20);
  // 400 * 1.4 = 560 exceeds both the text's edge, 52 + 60, and the 180 the buttons need.
  EXPECT_EQ(layout_count_down_dialog(DialogScale{}, three, 400, icon).client.x, 560 + 20);
  EXPECT_EQ(split_message_lines("a\nbb\n"), (std::vector<std::string>{"a", "bb", ""}));
}

// Presses a button of the dialog as a click does.
void Press(wxWindow& dialog, int id) {
  // A failed assertion returns from this helper only; the calling test goes on.
  auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(id));
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  // The handlers run before this returns, and neither the mouse pointer nor the keyboard focus
  // matters.
  button->HandleWindowEvent(click);
}

TEST(InputBoxTest, TypedTextIsTakenWithTheReturnKey) {
  CInputBox box("Watchlist", 1);
  const int result = gui::RunModal(
      [&] { return box.ShowDialog("Rename Watchlist", "Enter the new name:", nullptr); },
      [] {
        auto* dialog = gui::WaitForModal<wxDialog>();
        ASSERT_NE(dialog, nullptr);
        auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CInputBox::kEdit));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->GetValue(), "Watchlist");
        // Simulated keys go to whichever window has the focus, so the edit must hold it before any
        // are sent.
        gui::KeyboardFocus keyboard(*edit);
        ASSERT_TRUE(keyboard.Ok());
        wxUIActionSimulator keys;
        keys.Char('a', wxMOD_CONTROL);  // select the old name, then type over it
        keys.Text("Banks 2");
        // The keys arrive through the event loop, so the text has to be waited for; Return must
        // not overtake it.
        ASSERT_TRUE(gui::RunUntil([&] { return edit->GetValue() == "Banks 2"; }))
            << edit->GetValue().utf8_string();
        gui::SaveScreenshot(*dialog, "input_box_rename");
        keys.Char(WXK_RETURN);
      });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(box.GetText(), "Banks 2");
}

// OK on an empty edit is tried under both settings. With refusal on, the dialog stays and Cancel
// gives 2; with it off, OK closes the dialog at once and gives 1.
TEST(InputBoxTest, RefusedEmptyTextKeepsTheDialogOpenUntilCancelled) {
  struct Case {
    int refuseEmpty;
    int result;
  } cases[] = {{1, 2}, {0, 1}};
  for (const auto& c : cases) {
    CInputBox box("", c.refuseEmpty);
    bool stayedOpen = false;
    const int result = gui::RunModal([&] { return box.ShowDialog("Name", "Name:", nullptr); },
                                     [&] {
                                       auto* dialog = gui::WaitForModal<wxDialog>();
                                       ASSERT_NE(dialog, nullptr);
                                       Press(*dialog, CInputBox::kOk);
                                       gui::Flush();
                                       stayedOpen = dialog->IsModal();
                                       // A dialog that refused OK still runs its modal loop, and
                                       // the test would hang without this press.
                                       if (stayedOpen) Press(*dialog, CInputBox::kCancel);
                                     });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(stayedOpen, c.refuseEmpty == 1);
    EXPECT_EQ(box.GetText(), "");
  }
}

// Nobody presses a button here: result 1 has to come from the countdown running out.
TEST(CountDownMessageTest, CountsDownOnTheOkButtonAndPressesIt) {
  CCountDownMessageDlg box("Connection", "The connection was lost.\nRestart the program?", 2);
  std::vector<std::string> labels;
  const auto start = std::chrono::steady_clock::now();
  const int result =
      gui::RunModal([&] { return box.ShowDialog(nullptr); },
                    [&] {
                      auto* dialog = gui::WaitForModal<wxDialog>();
                      ASSERT_NE(dialog, nullptr);
                      auto* ok = dialog->FindWindow(CCountDownMessageDlg::kOk);
                      labels.push_back(ok->GetLabel().utf8_string());
                      gui::SaveScreenshot(*dialog, "count_down_message_start");
                      // The label is matched exactly, so this waits for the moment one second is
                      // left of the two.
                      ASSERT_TRUE(gui::RunUntil([&] { return ok->GetLabel() == "OK (1s)"; }));
                      labels.push_back(ok->GetLabel().utf8_string());
                      gui::SaveScreenshot(*dialog, "count_down_message_1s");
                    });
  EXPECT_EQ(result, 1);
  // Slightly under the full two seconds, to leave room for timer inaccuracy.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  // The button opens with its plain label and shows the seconds only once the countdown has
  // ticked.
  EXPECT_EQ(labels, (std::vector<std::string>{"&OK", "OK (1s)"}));
}

TEST(CountDownMessageTest, CancelOrEscapeDuringTheCountDownCancels) {
  for (bool escape : {false, true}) {
    // Thirty seconds is long enough that the countdown does not answer before the key or button
    // does.
    CCountDownMessageDlg box("Formula", "Stop the formula?", 30);
    const int result = gui::RunModal([&] { return box.ShowDialog(nullptr); },
                                     [&] {
                                       auto* dialog = gui::WaitForModal<wxDialog>();
                                       ASSERT_NE(dialog, nullptr);
                                       if (!escape) {
                                         Press(*dialog, CCountDownMessageDlg::kCancel);
                                         return;
                                       }
                                       // The key needs a focused window inside the dialog. OK is
                                       // chosen, so the test also shows that Escape cancels while
                                       // the accepting button has the focus.
                                       dialog->FindWindow(CCountDownMessageDlg::kOk)->SetFocus();
                                       wxUIActionSimulator().Char(WXK_ESCAPE);
                                     });
    EXPECT_EQ(result, 2) << escape;
  }
}

}  // namespace
