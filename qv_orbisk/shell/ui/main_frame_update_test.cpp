// The main frame's update check against the update stand-in, its upgrade
// command and the About box.
#include <gtest/gtest.h>

#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/shell_open.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/wx_ui_dispatcher.h"
#include "qv_orbisk/session/connect_status_manager.h"
#include "qv_orbisk/session/connection/connection_endpoints.h"
#include "qv_orbisk/shell/memory_settings_fixture.h"
#include "qv_orbisk/shell/program_news_fixture.h"
#include "qv_orbisk/shell/ui/about_dialog.h"
#include "qv_orbisk/shell/ui/main_app.h"
#include "qv_orbisk/shell/ui/main_frame.h"
#include "testing/gui/gui_harness.h"
#include "testing/build_paths.h"

namespace {

namespace gui = qv::testing::gui;

// Runs a real main frame against the local service in news_. No test starts the check itself: it
// comes with opening the frame, so the host and the served answer have to be set before OpenFrame.
class MainFrameUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    kit::UiDispatcher::SetMain(std::make_shared<kit::WxUiDispatcher>());
    install_panel_window_services();
    CConnectStatusManager::instance().SetStatus(CConnectStatusManager::kDisconnected, "");
    ASSERT_TRUE(news_.ok());
    // Targets are recorded in opened_ instead of being opened, and the true result reports
    // success. The function captures this fixture, so TearDown has to put the previous one back.
    previous_open_ = kit::SetShellOpenFunction([this](const std::string& target) {
      opened_.push_back(target);
      return true;
    });
  }
  void TearDown() override {
    // Released first, because a test that holds the updates can stop at a failed assertion before
    // its own Release. The frame then closes while the dispatcher and the resources it was made
    // with are still set.
    news_.endpoints.Release();
    CloseFrame();
    kit::SetShellOpenFunction(std::move(previous_open_));
    kit::UiDispatcher::SetMain(nullptr);
    kit::ResourceBundle::SetCurrent(nullptr);
  }

  void SetHost(std::string host) {
    settings_.OpenSection(kUpdateHostSection, false)->Exchange(kUpdateHostKey, host);
  }
  // A frame as start-up makes it, shown at once.
  bool OpenFrame() {
    frame_ = new COrbiskMainFrame();
    if (!frame_->CreateFrame()) return false;
    frame_->SetSize(wxRect(20, 20, 1024, 700));
    return gui::ShowAndWait(*frame_);
  }
  void CloseFrame() {
    // Destroy may delete a top-level window later, from the event loop, so the flush follows it.
    // The weak reference turns null with the deletion, which lets TearDown call this again after a
    // test has closed its frame.
    if (frame_) frame_->Destroy();
    gui::Flush();
  }
  // Whether the upgrade command is enabled once the check has ended.
  bool UpgradeEnabledAfterCheck() {
    // The frame counts as pending before its request is even queued, so this wait cannot end too
    // early. The result is stored before the deferred reset ends the check, so it is settled here.
    // Without a check the wait ends at once.
    EXPECT_TRUE(gui::RunUntil([&] { return !frame_->update_check_pending(); }));
    wxUpdateUIEvent update(COrbiskMainFrame::kUpgrade);
    update.SetEventObject(frame_);
    frame_->ProcessWindowEvent(update);
    EXPECT_EQ(update.GetEnabled(), frame_->update_available());
    return update.GetEnabled();
  }
  void SendCommand(int id) {
    // Sent straight to the frame, past the menu and its enabled state, so the handler also runs
    // while the upgrade is not available.
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(frame_);
    frame_->ProcessWindowEvent(command);
  }

  qv::testing::MemorySettings settings_;
  qv::testing::ProgramNewsService news_;
  // Does not own the frame: a wxWidgets top-level window is deleted through Destroy.
  wxWeakRef<COrbiskMainFrame> frame_;
  kit::ShellOpenFunction previous_open_;
  std::vector<std::string> opened_;
};

TEST_F(MainFrameUpdateTest, OnlyANewerServedReleaseEnablesTheUpgrade) {
  SetHost(news_.host());
  struct Case {
    const char* name;
    std::optional<std::string> version;  // none: the document below
    std::string document;
    unsigned status = 200;
    bool enabled = false;
  } cases[] = {
      {"same", "6.12.0.858", {}},
      {"newer build", "6.12.0.859", {}, 200, true},
      {"older", "6.11.0.1", {}},
      {"trailing blank", "6.12.0.858 ", {}},
      {"missing elements", std::nullopt, "<UpdatePlus><ReleaseHistory/></UpdatePlus>"},
      {"500 with an XML body", "7.0.0.0", {}, 500},
  };
  for (const auto& c : cases) {
    if (c.version) {
      news_.endpoints.SetReleaseVersion(*c.version);
    } else {
      news_.endpoints.SetConfiguration(c.document);
    }
    if (c.status != 200) news_.endpoints.SetUpdateStatus(c.status);
    ASSERT_TRUE(OpenFrame()) << c.name;
    EXPECT_EQ(UpgradeEnabledAfterCheck(), c.enabled) << c.name;
    CloseFrame();
  }
  // One request for each row shows that the disabled rows did ask the service and were not merely
  // skipped.
  EXPECT_EQ(news_.service().CountRequests(peers::ProgramNewsEndpoints::kUpdatePath),
            std::size(cases));
}

TEST_F(MainFrameUpdateTest, TheFrameIsShownWhileTheCheckWaits) {
  SetHost(news_.host());
  news_.endpoints.SetReleaseVersion("6.12.0.859");
  // Held before the frame opens, so the answer cannot arrive ahead of the expectations below.
  news_.endpoints.HoldUpdates();
  ASSERT_TRUE(OpenFrame());
  // Shown, usable, and the server still has not answered.
  ASSERT_TRUE(gui::RunUntil([&] {
    // Waits until the request has reached the service; pending alone would also be true while the
    // start is still queued.
    return news_.service().CountRequests(peers::ProgramNewsEndpoints::kUpdatePath) == 1;
  }));
  EXPECT_TRUE(frame_->IsShownOnScreen());
  EXPECT_TRUE(frame_->update_check_pending());
  EXPECT_FALSE(frame_->update_available());
  news_.endpoints.Release();
  EXPECT_TRUE(UpgradeEnabledAfterCheck());
}

TEST_F(MainFrameUpdateTest, AnUnreachableOrMissingHostOffersNothing) {
  unsigned short closed = 0;
  {
    // The service takes a port and gives it up at the end of the block, which leaves a port number
    // that this test no longer serves.
    peers::WebService gone({});
    closed = gone.Port();
  }
  SetHost("127.0.0.1:" + std::to_string(closed));
  ASSERT_TRUE(OpenFrame());
  EXPECT_FALSE(UpgradeEnabledAfterCheck());
  CloseFrame();
  // No host set (the default) or one that is no host: no request at all.
  for (const char* host : {"", "127.0.0.1/other"}) {
    // An empty host gives an empty address, and RunUpdateCheck then returns before it creates a
    // check, so nothing is ever pending.
    SetHost(host);
    ASSERT_TRUE(OpenFrame());
    gui::Flush();
    EXPECT_FALSE(frame_->update_check_pending()) << host;
    EXPECT_FALSE(UpgradeEnabledAfterCheck()) << host;
    CloseFrame();
  }
  EXPECT_EQ(news_.service().CountRequests(peers::ProgramNewsEndpoints::kUpdatePath), 0u);
}

TEST_F(MainFrameUpdateTest, TheUpgradeCommandTellsWhereTheNewVersionComesFrom) {
  ASSERT_TRUE(OpenFrame());
  // Answers the boxes with wxID_OK and keeps their requests, so no modal box waits for a user.
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  // Without a newer version the command does nothing.
  SendCommand(COrbiskMainFrame::kUpgrade);
  EXPECT_TRUE(boxes.Shown().empty());
  // Set directly, with no host and no check, as the command depends only on this state.
  frame_->SetUpdateAvailable(true, "6.12.0.859");
  SendCommand(COrbiskMainFrame::kUpgrade);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const kit::MessageBoxRequest& box = boxes.Shown()[0];
  EXPECT_EQ(box.caption, "Orbisk Upgrade");
  EXPECT_NE(box.text.find("6.12.0.859"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("package manager"), std::string::npos) << box.text;
  EXPECT_EQ(box.style & wxOK, wxOK);
  // Nothing is started, whatever the answer.
  EXPECT_TRUE(opened_.empty());
}

// The About box with one served endpoint, as after a normal start-up.
class AboutDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    // The endpoints' data sources answer on the user-interface thread.
    kit::UiDispatcher::SetMain(std::make_shared<kit::WxUiDispatcher>());
    ConnectionSettings::instance().SetAddress(kSIServerName, "127.0.0.1");
    ConnectionSettings::instance().SetPort(kSIServerName, 3090);
    ConnectionEndpoints::Install(std::make_shared<ConnectionEndpoints>());
  }
  void TearDown() override {
    // These settings outlive the test, so the address is emptied and a fresh endpoints object
    // replaces the one that served it.
    ConnectionSettings::instance().SetAddress(kSIServerName, "");
    ConnectionEndpoints::Install(std::make_shared<ConnectionEndpoints>());
    kit::UiDispatcher::SetMain(nullptr);
    kit::ResourceBundle::SetCurrent(nullptr);
  }
  static std::string ControlText(wxWindow& dialog, int id) {
    wxWindow* control = dialog.FindWindow(id);
    if (!control) return "(none)";
    // A text control keeps its content in its value, not in its label. A missing control gives
    // "(none)", which fails the comparison with a readable text.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) return edit->GetValue().utf8_string();
    return control->GetLabel().utf8_string();
  }
};

TEST_F(AboutDialogTest, ShowsVersionNotesTheOneServerAndTheNoticeOfThisYear) {
  EXPECT_EQ(CAboutDlg::ServedEndpoints(), std::vector<std::string>{"127.0.0.1:3090"});
  const int year = wxDateTime::Now().GetYear();
  CAboutDlg dialog;
  ASSERT_TRUE(dialog.Create(nullptr, CAboutDlg::ServedEndpoints()));
  EXPECT_EQ(ControlText(dialog, CAboutDlg::kVersionControl), "Version: 6.12.0 Build 858");
  const std::string notes = kit::ResourceBundle::Current()->Text(CAboutDlg::kNotesText);
  // Without this, the comparison below would also pass with both texts empty.
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(ControlText(dialog, CAboutDlg::kNotesControl), notes);
  EXPECT_EQ(ControlText(dialog, CAboutDlg::kServerControl), "Server\n127.0.0.1:3090\n");
  const std::string notice = ControlText(dialog, CAboutDlg::kNoticeControl);
  EXPECT_NE(notice.find("Copyright (C) " + std::to_string(year)), std::string::npos) << notice;
  EXPECT_NE(notice.find('\n'), std::string::npos) << notice;
  ASSERT_TRUE(gui::ShowAndWait(dialog));
  gui::SaveScreenshot(dialog, "about_dialog");
  dialog.Hide();

  // The heading stands even without servers, and each entry ends with its own line break.
  EXPECT_EQ(CAboutDlg::FormatServers({}), "Server\n");
  EXPECT_EQ(CAboutDlg::FormatServers({"a:1", "b:2"}), "Server\na:1\nb:2\n");
}

TEST_F(AboutDialogTest, TheFramesAboutCommandShowsItModally) {
  install_panel_window_services();
  wxWeakRef<COrbiskMainFrame> frame = new COrbiskMainFrame();
  ASSERT_TRUE(frame->CreateFrame());
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  std::string servers;
  // The first function blocks inside the dialog's modal loop until the second one ends it.
  gui::RunModal(
      [&] {
        wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
        frame->ProcessWindowEvent(about);
        return 0;
      },
      [&] {
        auto* dialog = gui::WaitForModal<CAboutDlg>();
        ASSERT_NE(dialog, nullptr);
        // Copied out before EndModal, because the dialog is a local of ShowAboutDialog and is gone
        // once that returns.
        servers = ControlText(*dialog, CAboutDlg::kServerControl);
        dialog->EndModal(wxID_OK);
      });
  EXPECT_EQ(servers, "Server\n127.0.0.1:3090\n");
  frame->Destroy();
  gui::Flush();
}

TEST_F(AboutDialogTest, WithoutItsLayoutThereIsNoDialog) {
  // Takes away the bundle that SetUp loaded. Create then fails, the case in which ShowAboutDialog
  // returns without showing anything, while the version text is still there.
  kit::ResourceBundle::SetCurrent(nullptr);
  CAboutDlg dialog;
  EXPECT_FALSE(dialog.Create(nullptr, {"127.0.0.1:3090"}));
  EXPECT_EQ(dialog.version_text(), "Version: 6.12.0 Build 858");
}

}  // namespace
