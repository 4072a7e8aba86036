// A page inside a dialog keeps Enter and Escape from closing the dialog;
// the same keys in a plain panel of the dialog still close it.
#include "qv_orbisk/common/ui/child_dlg_base.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "testing/gui/gui_harness.h"

namespace {

// Calls the static rule directly, so no window has to be shown or focused. With no focused control
// Enter is still kept, because only a multi-line text box is exempt.
TEST(ChildDlgBaseTest, KeysThatStopInThePage) {
  auto* frame = new wxDialog(nullptr, wxID_ANY, "keys");
  auto* line = new wxTextCtrl(frame, wxID_ANY);
  auto* lines = new wxTextCtrl(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
  const struct {
    int key;
    const wxWindow* focus;
    bool kept;
  } cases[] = {
      {WXK_ESCAPE, line, true},         {WXK_RETURN, line, true},   {WXK_NUMPAD_ENTER, nullptr, true},
      {WXK_RETURN, lines, false},       {WXK_ESCAPE, lines, true},  {WXK_TAB, line, false},
      {'A', line, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChildDlgBase::KeepsKey(c.key, c.focus), c.kept) << c.key;
  // Destroying the dialog also deletes the two text boxes, its children.
  frame->Destroy();
}

TEST(ChildDlgBaseTest, EscapeInThePageLeavesTheDialogOpen) {
  auto* dialog = new wxDialog(nullptr, wxID_ANY, "page");
  auto* page = new ChildDlgBase(dialog);
  auto* in_page = new wxTextCtrl(page, wxID_ANY);
  auto* plain = new wxPanel(dialog);
  auto* in_plain = new wxTextCtrl(plain, wxID_ANY);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(page);
  sizer->Add(plain);
  sizer->Add(new wxButton(dialog, wxID_OK), 0);
  // Gives Escape a Cancel button to act on in the plain panel.
  sizer->Add(new wxButton(dialog, wxID_CANCEL), 0);
  dialog->SetSizerAndFit(sizer);
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(*dialog));
  // Sends the key as a char hook event from the given control, so it travels up through the
  // parents. The page looks at the event object before the real focus, so focus need not be moved.
  const auto escape_in = [](wxWindow* control) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(key);
    qv::testing::gui::Flush();
  };
  // The page goes first, since the second Escape closes the dialog.
  escape_in(in_page);
  EXPECT_TRUE(dialog->IsShown());
  escape_in(in_plain);
  EXPECT_FALSE(dialog->IsShown());
  // Closing only hid the dialog, so it still has to be destroyed.
  dialog->Destroy();
}

}  // namespace
