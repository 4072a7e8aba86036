/*
 * Drives both login pages as a user would while `AskLoginEntries` blocks in their modal loops.
 * `RunModal` takes the blocking call and a second function that works the user id page. That
 * function cannot wait for the password page, which opens after the first page's loop has ended,
 * so it leaves an `OnPasswordPage` timer behind to answer it. The results are checked after the
 * call has returned.
 */
#include "qv_orbisk/session/ui/login_dialog.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <optional>

#include "kit/wx/message_box.h"
#include "qv_orbisk/session/ui/login_password_dlg.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

// The page of the user id.
wxTextEntryDialog* UserPage() {
  // The predicate accepts nothing but a `wxTextEntryDialog`, which is what makes the downcast
  // valid.
  return static_cast<wxTextEntryDialog*>(
      gui::WaitForModalWindow([](wxWindow& w) { return dynamic_cast<wxTextEntryDialog*>(&w); }));
}

void TypePassword(CLoginPasswordDlg& page, const char* text) {
  auto* field = wxDynamicCast(page.FindWindow(CLoginPasswordDlg::kPasswordId), wxTextCtrl);
  ASSERT_NE(field, nullptr);
  field->SetValue(text);
}

// Runs `act` on the password page once it is modal: the page opens only
// after the user id's page has left its modal loop, so a timer looks for it
// (for a few seconds at most).
class OnPasswordPage : public wxTimer {
 public:
  // The timer starts at construction, and so does the time limit; create it just before the
  // password page is due.
  explicit OnPasswordPage(std::function<void(CLoginPasswordDlg&)> act)
      : act_(std::move(act)), until_(std::chrono::steady_clock::now() + gui::kGuiWaitLimit) {
    Start(20);
  }
  void Notify() override {
    for (wxWindow* w : wxTopLevelWindows) {
      auto* page = dynamic_cast<CLoginPasswordDlg*>(w);
      // A page that exists but is not yet modal is passed over until a later tick, since
      // `EndModal` needs a running modal loop.
      if (!page || !page->IsModal() || !act_) continue;
      // Stopping the timer and emptying `act_` before the call keeps a later tick from running the
      // action twice. The action may close the page, so the method returns at once instead of
      // walking on through the window list.
      Stop();
      auto act = std::move(act_);
      act_ = nullptr;
      return act(*page);
    }
    if (std::chrono::steady_clock::now() < until_) return;
    Stop();
    ADD_FAILURE() << "no password page";
  }

 private:
  std::function<void(CLoginPasswordDlg&)> act_;
  std::chrono::steady_clock::time_point until_;
};

// Sends the OK click straight to the dialog, whose own handler validates the field and ends the
// modal loop. The event is processed before this returns, so callers can test `IsModal()` on the
// next line.
void PressOk(wxDialog& dialog) {
  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
  ok.SetEventObject(&dialog);
  dialog.ProcessWindowEvent(ok);
}

TEST(LoginDialogTest, AnEmptyUserIdIsRefusedAtItsFieldAndThePageStays) {
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  std::string user_id, password;
  bool save = false;
  bool asked = false;
  // Declared outside the functions so that the timer outlives the one that starts it, and optional
  // so that its time limit does not start running yet.
  std::optional<OnPasswordPage> password_page;
  gui::RunModal(
      [&] {
        asked = AskLoginEntries(user_id, password, save, "");
        return 0;
      },
      [&] {
        wxTextEntryDialog* page = UserPage();
        ASSERT_NE(page, nullptr);
        for (const char* refused : {"", "   "}) {
          page->SetValue(refused);
          PressOk(*page);
          EXPECT_TRUE(page->IsModal()) << "\"" << refused << "\"";
        }
        // One box for the empty text and one for the three blanks.
        ASSERT_EQ(boxes.Shown().size(), 2u);
        EXPECT_EQ(boxes.Shown()[0].text, "Please enter your user ID.");
        EXPECT_EQ(boxes.Shown()[0].caption, "Login");
        gui::SaveScreenshot(*page, "login_dialog_user_id");
        page->SetValue(" alice ");
        PressOk(*page);
        EXPECT_FALSE(page->IsModal());
        password_page.emplace([](CLoginPasswordDlg& secret) {
          TypePassword(secret, "s3cret");
          PressOk(secret);
        });
      });
  // `asked` turns true only when both pages were answered with OK.
  ASSERT_TRUE(gui::RunUntil([&] { return asked; }));
  EXPECT_EQ(user_id, "alice");
  EXPECT_EQ(password, "s3cret");
  // Still two: the accepted id raised no further box.
  EXPECT_EQ(boxes.Shown().size(), 2u);
}

TEST(LoginDialogTest, CancelOnEitherPageChangesNothing) {
  // The first round cancels at the user id; the second answers it with "bob" and cancels at the
  // password, so "old" surviving shows that the id is not written early.
  for (const bool at_password : {false, true}) {
    SCOPED_TRACE(at_password ? "password" : "user id");
    std::string user_id = "old", password = "kept";
    bool save = false;
    // Starts true so that the false expected below has to come from the call.
    bool answered = true;
    std::optional<OnPasswordPage> password_page;
    gui::RunModal(
        [&] {
          answered = AskLoginEntries(user_id, password, save, "");
          return 0;
        },
        [&] {
          wxTextEntryDialog* page = UserPage();
          ASSERT_NE(page, nullptr);
          EXPECT_EQ(page->GetValue(), "old");
          if (!at_password) {
            page->EndModal(wxID_CANCEL);
            return;
          }
          page->SetValue("bob");
          PressOk(*page);
          password_page.emplace(
              [](CLoginPasswordDlg& secret) { secret.EndModal(wxID_CANCEL); });
        });
    EXPECT_FALSE(answered);
    EXPECT_EQ(user_id, "old");
    EXPECT_EQ(password, "kept");
  }
}

}  // namespace
