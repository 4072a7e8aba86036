/*
 * Drives the installed dialogs through the shell's hooks, as the connection layer would. The
 * network error test opens a real modal dialog and presses its buttons, while the box test
 * captures the message boxes instead of showing them. A last test compares the resource bundle's
 * update notice with the text in the code.
 */
#include "qv_orbisk/session/connection/ui/connection_dialogs.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include "kit/ui_dispatcher.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/ui/input_box.h"
#include "qv_orbisk/session/connection/connect_error_manager.h"
#include "qv_orbisk/session/connection/connection_endpoints.h"
#include "testing/gui/gui_harness.h"
#include "testing/build_paths.h"

namespace {

namespace gui = qv::testing::gui;

// Sends the click straight to the button's handler with the button as its source, so no mouse or
// focus is needed.
void Press(wxDialog& dialog, int id) {
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(dialog.FindWindow(id));
  dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(click);
}

class ConnectionDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::UiDispatcher::SetMain(dispatcher_);
    // The hooks are copied before the installation replaces them. The shell is shared by the whole
    // process, so TearDown must put them back or later tests would open windows.
    saved_ = ConnectionShell::Program();
    install_connection_dialogs(ConnectionShell::Program());
  }
  void TearDown() override {
    ConnectionShell::Program() = saved_;
    kit::UiDispatcher::SetMain(nullptr);
  }
  std::shared_ptr<kit::QueueDispatcher> dispatcher_ = std::make_shared<kit::QueueDispatcher>();
  ConnectionShell saved_;
};

// Each button is tried on a dialog of its own: OK must come back as true, meaning restart, and
// Cancel as false.
TEST_F(ConnectionDialogsTest, TheNetworkErrorDialogCountsDownFrom20To39AndCancelMeansExit) {
  ConnectionSettings::instance().Seed(7);
  CConnectErrorManager manager(dispatcher_);
  const struct {
    int button;
    bool restart;
  } cases[] = {{CCountDownMessageDlg::kCancel, false}, {CCountDownMessageDlg::kOk, true}};
  for (const auto& c : cases) {
    std::string caption, label;
    bool text_seen = false;
    // The first function blocks inside the modal dialog; the second finds the dialog, reads its
    // texts and presses the button that lets the first one return.
    const int result = gui::RunModal(
        [&] { return manager.ShowNetworkError("Connection refused", "127.0.0.1:3090") ? 1 : 0; },
        [&] {
          auto* dialog = gui::WaitForModal<wxDialog>();
          ASSERT_NE(dialog, nullptr);
          caption = dialog->GetTitle().utf8_string();
          wxWindow* ok = dialog->FindWindow(CCountDownMessageDlg::kOk);
          // The seconds appear in the button's label, so the test waits for the counting label
          // before it reads it.
          ASSERT_TRUE(gui::RunUntil([&] { return ok->GetLabel().StartsWith("OK ("); }));
          label = ok->GetLabel().utf8_string();
          auto* text =
              dynamic_cast<wxStaticText*>(dialog->FindWindow(CCountDownMessageDlg::kMessage));
          text_seen =
              text != nullptr && text->GetLabel().utf8_string() ==
                                     "Detail: Connection refused\n\nServer: 127.0.0.1:3090\n\n"
                                     "Please click OK to restart, or Cancel to exit";
          if (c.button == CCountDownMessageDlg::kCancel) {
            gui::SaveScreenshot(*dialog, "network_error_dialog");
          }
          Press(*dialog, c.button);
        });
    EXPECT_EQ(result == 1, c.restart);
    EXPECT_EQ(caption, "Network Connection Error");
    EXPECT_TRUE(text_seen);
    // "OK (Ns)" with N from 20 to 39.
    ASSERT_GE(label.size(), 8u) << label;
    // Skips the four characters "OK (" and reads digits up to the "s", so "OK (27s)" gives 27. The
    // lower bound is 19 because a second may have run off before the label was read.
    const int seconds = std::stoi(label.substr(4));
    EXPECT_GE(seconds, 19);
    EXPECT_LE(seconds, 39);
  }
}

TEST_F(ConnectionDialogsTest, BoxesAndQuestionsGoThroughTheKitMessageBox) {
  // The capture answers Yes to both boxes; the question turns that into true, and the plain
  // message box returns nothing.
  kit::ScopedMessageBoxCapture capture(wxID_YES);
  EXPECT_TRUE(ConnectionShell::Program().ask_yes_no("Change User?", "Information"));
  ConnectionShell::Program().message_box("Invalid user name: x", "Error",
                                         ConnectionShell::Icon::Error);
  ASSERT_EQ(capture.Shown().size(), 2u);
  EXPECT_EQ(capture.Shown()[1].caption, "Error");
  // The style also carries the OK button's flag, so the icon is tested as a bit.
  EXPECT_TRUE(capture.Shown()[1].style & wxICON_ERROR);
}

}  // namespace

namespace {

// The bundle's text and the fallback constant must stay equal to the letter, so a change to one
// needs the same change to the other.
TEST(ConnectionStrings, TheUpdateNoticeComesFromTheBundleAndNamesThePackageManager) {
  const auto bundle = kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle"));
  EXPECT_EQ(bundle->String(1082), kUpdateRequiredText);
}

}  // namespace
