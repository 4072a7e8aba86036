// The trade login and change-password dialogs on the display, against the
// trade-hub stand-in: the entries' checks at their field, the hub's refusals
// in red with the dialog kept, logons and password changes that go through,
// and nothing of the entries left once a dialog has closed.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <chrono>
#include <memory>
#include <string>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/screen_picture.h"
#include "kit/wx/wx_ui_dispatcher.h"
#include "peers/trade_hub/trade_hub.h"
#include "qv_orbisk/trading/trade_system_manager.h"
#include "qv_orbisk/trading/ui/change_password_dlg.h"
#include "qv_orbisk/trading/ui/trade_login_dlg.h"
#include "qv_orbisk/trading/ui/trade_user_interface_wx.h"
#include "qv_orbisk/trading/ui/trade_hub_dialog_fixture.h"
#include "testing/build_paths.h"
#include "testing/file_text.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"
#include "testing/wait.h"

namespace trading {
namespace {

namespace gui = qv::testing::gui;

// The id must belong to a text entry of the dialog, since the cast is not checked. The tests also
// call this after ShowModal has returned; the window still exists then, so it shows whether
// closing emptied the entry.
std::string ValueOf(wxWindow& dialog, int id) {
  return static_cast<wxTextCtrl*>(dialog.FindWindow(id))->GetValue().utf8_string();
}

// ChangeValue replaces the whole text and, unlike SetValue, sends no text event. Typing "s3cret"
// over "wrong" therefore leaves just "s3cret".
void Type(wxWindow& dialog, int id, const std::string& text) {
  static_cast<wxTextCtrl*>(dialog.FindWindow(id))->ChangeValue(wxString::FromUTF8(text));
}

// ProcessEvent runs the handler before Press returns, so a test can look at the dialog's state on
// the next line. The event goes straight to the handlers and does not ask whether the button is
// enabled, which lets a test press a disabled OK. The dialog's own handler sees the click because
// command events travel up from the button to its parents.
void Press(wxWindow& dialog, int button_id) {
  wxWindow* button = dialog.FindWindow(button_id);
  ASSERT_NE(button, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, button_id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

// The login dialog's id is used for the change-password dialog too, so both layouts must give
// their error line this same id.
wxStaticText& ErrorLine(wxWindow& dialog) {
  return *static_cast<wxStaticText*>(dialog.FindWindow(CTradeSystemLoginDlg::kErrorControl));
}

// Whether the error line shows red writing on the display.
bool ShowsRed(wxWindow& dialog) {
  // The pixels are read from the screen and not from the label, so the label is repainted and the
  // events flushed first; otherwise the picture could still show the line as it was before.
  wxWindow& line = ErrorLine(dialog);
  line.Refresh();
  line.Update();
  gui::Flush();
  const wxImage picture = kit::ReadScreenArea(line.GetScreenRect());
  int red = 0;
  for (int y = 0; y < picture.GetHeight(); ++y) {
    for (int x = 0; x < picture.GetWidth(); ++x) {
      // A pixel counts as red when red is strong and both other channels are weak: (200, 40, 40)
      // counts, while white (255, 255, 255) and grey (128, 128, 128) do not.
      if (picture.GetRed(x, y) > 160 && picture.GetGreen(x, y) < 90 && picture.GetBlue(x, y) < 90)
        ++red;
    }
  }
  // A few stray pixels are not writing: 10 red pixels still give false, 11 give true.
  return red > 10;
}

bool IsMasked(wxWindow& dialog, int id) {
  return dialog.FindWindow(id)->HasFlag(wxTE_PASSWORD);
}

// Joins the hub fixture to the real wx user interface, so that a request of the client can open
// the real dialogs.
class TradeDialogsTest : public TradeHubDialogTest {
 protected:
  // SetUp calls this after it has made client_, and the dereference depends on that order.
  std::shared_ptr<TradeUserInterface> MakeUserInterface() override {
    return std::make_shared<WxTradeUserInterface>(*client_, [] { return nullptr; });
  }

  // Logs on as alice without a dialog.
  void LogOn() { ASSERT_EQ(client_->Connect("alice", "s3cret"), ""); }

};

TEST_F(TradeDialogsTest, ThePasswordChecksNameTheFieldTheyAreAbout) {
  struct Case {
    const char* name;
    std::string old_password, new_password, confirm;
    std::string error;
    int field;
  };
  using D = CChangePasswordDlg;
  // The order of the two checks matters in the first case: "abc", "abc", "xyz" breaks both rules,
  // and the error expected is the one for an unchanged password, at the new-password field.
  // Comparison is by exact case, so "Abc" to "abc" is a real change while "NewPin" and "newpin" do
  // not match. An empty error with field 0 marks entries that pass.
  const Case cases[] = {
      {"same as old, confirmation differing too", "abc", "abc", "xyz", D::kSameAsOld,
       D::kNewPasswordControl},
      {"all three alike", "abc", "abc", "abc", D::kSameAsOld, D::kNewPasswordControl},
      {"all empty", "", "", "", D::kSameAsOld, D::kNewPasswordControl},
      {"confirmation differing in case only", "abc", "NewPin", "newpin", D::kNoMatch,
       D::kConfirmPasswordControl},
      {"confirmation missing", "abc", "newpin", "", D::kNoMatch, D::kConfirmPasswordControl},
      {"old differing from new in case only", "Abc", "abc", "abc", "", 0},
      {"empty old password", "", "newpin", "newpin", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int field = 0;
    // The rule is first tried without a window; the dialog below must then come to the same
    // verdict from the same entries.
    EXPECT_EQ(D::CheckPasswords(c.old_password, c.new_password, c.confirm, &field), c.error);
    EXPECT_EQ(field, c.field);

    // The same on the window: the text in red, the field it is about focused
    // and the dialog kept; entries that pass close it with OK.
    D dialog;
    // This dialog is given no client, so entries that pass end it with OK at once and no hub is
    // asked.
    ASSERT_TRUE(dialog.Create(nullptr));
    for (int id : {D::kOldPasswordControl, D::kNewPasswordControl, D::kConfirmPasswordControl})
      EXPECT_TRUE(IsMasked(dialog, id));
    // Starting from "unset" makes the empty old password a real check: had the strings started
    // empty, a GetPasswords that wrote nothing would pass that case.
    std::string old_password = "unset", new_password = "unset";
    const int result = gui::RunModal([&] { return dialog.ShowModal(); },
                                     [&] {
                                       Type(dialog, D::kOldPasswordControl, c.old_password);
                                       Type(dialog, D::kNewPasswordControl, c.new_password);
                                       Type(dialog, D::kConfirmPasswordControl, c.confirm);
                                       Press(dialog, wxID_OK);
                                       // Entries that pass have already ended the dialog inside
                                       // Press, so the checks for a refused entry and the closing
                                       // Cancel do not apply.
                                       if (c.error.empty()) return;
                                       EXPECT_TRUE(dialog.IsModal());
                                       EXPECT_EQ(dialog.GetErrorText(), c.error);
                                       EXPECT_TRUE(ShowsRed(dialog));
                                       gui::Flush();
                                       EXPECT_EQ(wxWindow::FindFocus(), dialog.FindWindow(c.field));
                                       // A refused entry keeps the dialog modal, so the step must
                                       // end it itself or ShowModal would not return.
                                       Press(dialog, wxID_CANCEL);
                                     });
    EXPECT_EQ(result, c.error.empty() ? wxID_OK : wxID_CANCEL);
    dialog.GetPasswords(old_password, new_password);
    if (c.error.empty()) {
      EXPECT_EQ(old_password, c.old_password);
      EXPECT_EQ(new_password, c.new_password);
    }
    // The entries must be empty after Cancel as well as after OK, so this runs for all the cases.
    for (int id : {D::kOldPasswordControl, D::kNewPasswordControl, D::kConfirmPasswordControl})
      EXPECT_EQ(ValueOf(dialog, id), "") << id;
  }
}

TEST_F(TradeDialogsTest, AWrongPasswordIsShownInRedAndNothingIsKept) {
  CTradeSystemLoginDlg dialog(*client_);
  ASSERT_TRUE(dialog.Create(nullptr));
  EXPECT_FALSE(IsMasked(dialog, CTradeSystemLoginDlg::kUserIdControl));
  EXPECT_TRUE(IsMasked(dialog, CTradeSystemLoginDlg::kPasswordControl));
  const int result = gui::RunModal([&] { return dialog.ShowModal(); }, [&] {
    Type(dialog, CTradeSystemLoginDlg::kUserIdControl, "alice");
    Type(dialog, CTradeSystemLoginDlg::kPasswordControl, "wrong");
    // Taken before the first OK, this shows that the red found later comes from the refusal and
    // not from the layout.
    EXPECT_FALSE(ShowsRed(dialog));
    Press(dialog, wxID_OK);
    // The logon runs in the background, so the refusal has to be waited for. GetErrorText stays
    // empty while connecting, even though the label then shows a progress text, so the first text
    // seen here is the logon's outcome.
    ASSERT_TRUE(gui::RunUntil([&] { return !dialog.GetErrorText().empty(); }));
    gui::SaveScreenshot(dialog, "trade_login_refused");
    EXPECT_EQ(dialog.GetErrorText(), "Invalid User ID or Password");
    EXPECT_TRUE(ShowsRed(dialog));
    // The dialog stays with the entries for another try.
    EXPECT_TRUE(dialog.IsModal());
    EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
    // A refusal only selects the password again; clearing the entries is left to Finish, which
    // runs on Cancel, on closing and on success.
    EXPECT_EQ(ValueOf(dialog, CTradeSystemLoginDlg::kUserIdControl), "alice");
    EXPECT_EQ(ValueOf(dialog, CTradeSystemLoginDlg::kPasswordControl), "wrong");
    Press(dialog, wxID_CANCEL);
  });
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedOut);
  // Finish cleared the entries and the error line before it ended the modal loop. The dialog is a
  // local of the test, so its controls can still be read here.
  EXPECT_EQ(ValueOf(dialog, CTradeSystemLoginDlg::kUserIdControl), "");
  EXPECT_EQ(ValueOf(dialog, CTradeSystemLoginDlg::kPasswordControl), "");
  EXPECT_EQ(dialog.GetErrorText(), "");
  // The password went to the hub encrypted, and into no log.
  EXPECT_EQ(qv::testing::ReadWholeFile(Home() / "Log.txt").find("wrong"), std::string::npos);
}

TEST_F(TradeDialogsTest, ARefusedLogonThenTheRightPasswordLogsOn) {
  CTradeSystemLoginDlg dialog(*client_);
  ASSERT_TRUE(dialog.Create(nullptr));
  const int result = gui::RunModal([&] { return dialog.ShowModal(); }, [&] {
    Type(dialog, CTradeSystemLoginDlg::kUserIdControl, "alice");
    Type(dialog, CTradeSystemLoginDlg::kPasswordControl, "wrong");
    Press(dialog, wxID_OK);
    ASSERT_TRUE(gui::RunUntil([&] { return !dialog.GetErrorText().empty(); }));
    EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedOut);
    // Only the password is typed again: the second try relies on the refused one having left
    // "alice" in place.
    Type(dialog, CTradeSystemLoginDlg::kPasswordControl, "s3cret");
    // No Cancel follows, because the accepted logon ends the dialog with OK by itself.
    Press(dialog, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedIn);
  // One session after two tries: the refused logon must leave none behind.
  EXPECT_EQ(hub_->session_count(), 1u);
}

TEST_F(TradeDialogsTest, ALongRefusalIsShownWholeInsideTheDialog) {
  // With this reply set, the hub refuses even the right password, and the client turns the reply
  // into the long sentence checked below.
  hub_->set_logon_reply("3=KX11");
  CTradeSystemLoginDlg dialog(*client_);
  ASSERT_TRUE(dialog.Create(nullptr));
  gui::RunModal([&] { return dialog.ShowModal(); }, [&] {
    Type(dialog, CTradeSystemLoginDlg::kUserIdControl, "alice");
    Type(dialog, CTradeSystemLoginDlg::kPasswordControl, "s3cret");
    Press(dialog, wxID_OK);
    ASSERT_TRUE(gui::RunUntil([&] { return !dialog.GetErrorText().empty(); }));
    // The label holds the text broken into lines; GetErrorText turns the breaks back into blanks,
    // so it compares equal to the sentence in one piece.
    EXPECT_EQ(dialog.GetErrorText(),
              "Account has been suspend, please contact system administrator to reset your "
              "account status");
    const wxRect line = ErrorLine(dialog).GetRect();
    EXPECT_LE(line.GetRight(), dialog.GetClientSize().x);
    // This tells three lines from two. With characters 16 pixels high, show_red_text asks for 3 *
    // 16 + 8 = 56 pixels for three lines, above the 48 required here, but only 2 * 16 + 8 = 40 for
    // two.
    EXPECT_GE(line.height, 3 * ErrorLine(dialog).GetCharHeight());
    // OnLogonDone must call Fit() after setting the text, or the taller line could reach over the
    // OK button.
    EXPECT_LE(line.GetBottom(), dialog.FindWindow(wxID_OK)->GetRect().GetTop());
    gui::SaveScreenshot(dialog, "trade_login_long_refusal");
    Press(dialog, wxID_CANCEL);
  });
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedOut);
}

TEST_F(TradeDialogsTest, TheDialogPaintsWhileTheHubKeepsItWaiting) {
  hub_->set_silent(true);
  CTradeSystemLoginDlg dialog(*client_);
  ASSERT_TRUE(dialog.Create(nullptr));
  gui::RunModal([&] { return dialog.ShowModal(); }, [&] {
    Type(dialog, CTradeSystemLoginDlg::kUserIdControl, "alice");
    Type(dialog, CTradeSystemLoginDlg::kPasswordControl, "s3cret");
    Press(dialog, wxID_OK);
    // The event loop runs (this wait is on it) while the logon is awaited.
    EXPECT_TRUE(dialog.IsConnecting());
    // OnOK disables the button and sets the connecting flag before it starts the logon, so both
    // can be checked without waiting.
    EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
    // Press gets past the disabled button, so what is tried here is the early return in OnOK.
    Press(dialog, wxID_OK);  // a second OK starts no second logon
    // The fixture shortens the logon timeout to 1500 ms, which keeps this wait short.
    ASSERT_TRUE(gui::RunUntil([&] { return !dialog.IsConnecting(); }));
    EXPECT_EQ(dialog.GetErrorText(), "KX Trade-Hub did not answer the logon");
    EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
    // A second OK tries again: this time the hub answers.
    hub_->set_silent(false);
    Press(dialog, wxID_OK);
  });
  EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedIn);
  EXPECT_EQ(ValueOf(dialog, CTradeSystemLoginDlg::kPasswordControl), "");
}

// Cancel makes Finish replace alive_, so the late callback finds its token expired and, as the
// logon succeeded, calls Logout. The hub is asked with a zero timeout inside RunUntil because the
// callback comes through this thread's event loop; a blocking wait here would hold it up.
TEST_F(TradeDialogsTest, ALogonThatComesAfterTheUserGaveUpIsEnded) {
  // The hub's answer trickles in, so that Cancel comes first.
  hub_->set_split(1);
  CTradeSystemLoginDlg dialog(*client_);
  ASSERT_TRUE(dialog.Create(nullptr));
  const int result = gui::RunModal([&] { return dialog.ShowModal(); }, [&] {
    Type(dialog, CTradeSystemLoginDlg::kUserIdControl, "alice");
    Type(dialog, CTradeSystemLoginDlg::kPasswordControl, "s3cret");
    Press(dialog, wxID_OK);
    EXPECT_TRUE(dialog.IsConnecting());
    // Nothing runs the event loop between OK and Cancel, so the logon cannot be reported to the
    // dialog first.
    Press(dialog, wxID_CANCEL);
  });
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_EQ(ValueOf(dialog, CTradeSystemLoginDlg::kPasswordControl), "");
  // The logon the hub accepted after all is logged out again.
  EXPECT_TRUE(gui::RunUntil([&] { return hub_->wait_for_requests("5", 1, std::chrono::milliseconds(0)); }));
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedOut);
}

TEST_F(TradeDialogsTest, ALogonTheHubAcceptsClosesTheDialogWithOk) {
  bool logged_on = false;
  gui::RunModal([&] { return (logged_on = RunTradeLoginDialog(nullptr, *client_)) ? 1 : 0; },
                [&] {
                  // RunTradeLoginDialog makes the dialog and destroys it after the modal loop, so
                  // the test has to look it up and must not use the pointer beyond these steps.
                  auto* dialog = gui::WaitForModal<CTradeSystemLoginDlg>();
                  ASSERT_NE(dialog, nullptr);
                  Type(*dialog, CTradeSystemLoginDlg::kUserIdControl, "alice");
                  Type(*dialog, CTradeSystemLoginDlg::kPasswordControl, "s3cret");
                  Press(*dialog, wxID_OK);
                });
  EXPECT_TRUE(logged_on);
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedIn);
  EXPECT_EQ(client_->GetUserId(), "alice");
  // The client sends these two requests on its own after the logon. They may reach the hub after
  // the dialog has closed, hence the waits.
  EXPECT_TRUE(hub_->wait_for_requests("L", 1, qv::testing::kWaitLimit));
  EXPECT_TRUE(hub_->wait_for_requests("P", 1, qv::testing::kWaitLimit));
}

// The window the login waits over (the main frame) closed, or destroyed at
// once, while the dialog is up: the dialog ends as Cancel and nothing is
// freed twice.
TEST_F(TradeDialogsTest, TheWindowUnderTheLoginGoingEndsItAsCancelled) {
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "closed");
    // The weak reference turns null when the frame is deleted, so the test can ask later whether
    // it is gone without touching a deleted window.
    wxWeakRef<wxFrame> top(new wxFrame(nullptr, wxID_ANY, "Main", wxDefaultPosition,
                                       wxSize(800, 500)));
    ASSERT_TRUE(gui::ShowAndWait(*top));
    // Starts as true so that the false expected below can only come from RunTradeLoginDialog.
    bool logged_on = true;
    const int result = gui::RunModal(
        [&] { return (logged_on = RunTradeLoginDialog(top, *client_)) ? 1 : 0; }, [&] {
          auto* dialog = gui::WaitForModal<CTradeSystemLoginDlg>();
          ASSERT_NE(dialog, nullptr);
          Type(*dialog, CTradeSystemLoginDlg::kUserIdControl, "alice");
          // Both ways reach OnOwnerGoing, through the destroy event or the close event. It skips
          // the event, so the frame's own handling still goes on, and ends the login as Cancel.
          // Close(true) leaves the frame no veto.
          if (destroy)
            top->Destroy();
          else
            top->Close(true);
        });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(logged_on);
    // wx deletes a top-level window at idle time, not inside Destroy() or Close(), so the pending
    // events must run before the reference is checked.
    gui::Flush();
    EXPECT_FALSE(top);
    EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedOut);
  }
}

TEST_F(TradeDialogsTest, ARequestWhileLoggedOutOpensTheLoginDialog) {
  // The request itself opens the login and returns only after that modal loop has ended, so it
  // takes the place of ShowModal here.
  gui::RunModal([&] { return client_->RequestAccountList().empty() ? 1 : 0; }, [&] {
    auto* dialog = gui::WaitForModal<CTradeSystemLoginDlg>();
    ASSERT_NE(dialog, nullptr);
    Type(*dialog, CTradeSystemLoginDlg::kUserIdControl, "alice");
    Type(*dialog, CTradeSystemLoginDlg::kPasswordControl, "s3cret");
    Press(*dialog, wxID_OK);
  });
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedIn);
  // The logon's own account list, and the one that was asked for.
  EXPECT_TRUE(hub_->wait_for_requests("L", 2, qv::testing::kWaitLimit));
}

TEST_F(TradeDialogsTest, APasswordChangeGoesThroughAndClosesTheDialog) {
  // The change needs a logged-on client; LogOn connects directly, so the modal dialog awaited
  // below is the change-password one.
  LogOn();
  bool changed = false;
  gui::RunModal([&] { return (changed = RunChangePasswordDialog(nullptr, *client_)) ? 1 : 0; },
                [&] {
                  auto* dialog = gui::WaitForModal<CChangePasswordDlg>();
                  ASSERT_NE(dialog, nullptr);
                  Type(*dialog, CChangePasswordDlg::kOldPasswordControl, "s3cret");
                  Type(*dialog, CChangePasswordDlg::kNewPasswordControl, "n3w");
                  Type(*dialog, CChangePasswordDlg::kConfirmPasswordControl, "n3w");
                  Press(*dialog, wxID_OK);
                });
  EXPECT_TRUE(changed);
  // Asks the hub itself, so the test does not rest on the dialog's answer alone.
  EXPECT_EQ(hub_->password_of("alice"), "n3w");
  // The new password opens the hub from now on.
  client_->Logout();
  // Connect returns the error text, so the empty string means the logon succeeded.
  EXPECT_EQ(client_->Connect("alice", "n3w"), "");
}

TEST_F(TradeDialogsTest, ARefusedPasswordChangeIsShownInTheDialogThatStays) {
  LogOn();
  // Set up before the change is sent, so that a message box would be recorded and answered with OK
  // instead of stopping the test.
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  // Given a client, the dialog does not close on valid entries: it sends the change and waits for
  // the hub's answer.
  CChangePasswordDlg dialog(client_.get());
  ASSERT_TRUE(dialog.Create(nullptr));
  const int result = gui::RunModal([&] { return dialog.ShowModal(); }, [&] {
    Type(dialog, CChangePasswordDlg::kOldPasswordControl, "wrong");
    Type(dialog, CChangePasswordDlg::kNewPasswordControl, "n3w");
    Type(dialog, CChangePasswordDlg::kConfirmPasswordControl, "n3w");
    Press(dialog, wxID_OK);
    EXPECT_TRUE(dialog.IsWaitingForHub());
    ASSERT_TRUE(gui::RunUntil([&] { return !dialog.IsWaitingForHub(); }));
    EXPECT_EQ(dialog.GetErrorText(), "Fail to change PIN");
    gui::SaveScreenshot(dialog, "change_password_refused");
    EXPECT_TRUE(ShowsRed(dialog));
    EXPECT_TRUE(dialog.IsModal());
    // The hub's refusal puts the focus on the old password, the entry that is corrected next; the
    // other two keep "n3w" for the second try.
    EXPECT_EQ(wxWindow::FindFocus(), dialog.FindWindow(CChangePasswordDlg::kOldPasswordControl));
    // The old password corrected, the change goes through.
    Type(dialog, CChangePasswordDlg::kOldPasswordControl, "s3cret");
    Press(dialog, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(hub_->password_of("alice"), "n3w");
  // The dialog said it; no box repeats it.
  gui::Flush();
  // Counterpart of the next test: while a dialog is up to show the refusal, no message box may
  // appear as well.
  EXPECT_TRUE(boxes.Shown().empty());
  for (int id : {CChangePasswordDlg::kOldPasswordControl, CChangePasswordDlg::kNewPasswordControl,
                 CChangePasswordDlg::kConfirmPasswordControl})
    EXPECT_EQ(ValueOf(dialog, id), "") << id;
}

TEST_F(TradeDialogsTest, ARefusalAfterTheDialogWentIsShownInABox) {
  LogOn();
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  // The empty result means only that the request went out. The hub's refusal of "wrong" comes
  // later, and with no dialog open it has to appear in a box.
  ASSERT_EQ(client_->ChangePassword("wrong", "n3w"), "");
  ASSERT_TRUE(gui::RunUntil([&] { return !boxes.Shown().empty(); }));
  EXPECT_EQ(boxes.Shown().front().caption, "Change Password fail");
  EXPECT_EQ(boxes.Shown().front().text, "Fail to change PIN");
}

}  // namespace
}  // namespace trading
