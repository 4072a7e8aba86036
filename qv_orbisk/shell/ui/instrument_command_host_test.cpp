/*
 * Sends numbered commands through a channel manager into a real CMainFrameInstrumentHost and
 * checks what comes out: browser windows, URLs for the system browser, no-access values and the
 * fact sheet. The first fixture replaces the browser windows and the shell's open function with
 * recorders; the second uses real browser frames against a local web service. Both build the host
 * without a panelet container. The user's rights and the open function are shared by the whole
 * process, so the first fixture puts back what it saved of them.
 */
#include "qv_orbisk/shell/ui/instrument_command_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "kit/shell_open.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/desktop/ui/browser_frame.h"
#include "qv_orbisk/desktop/ui/browser_windows.h"
#include "qv_orbisk/listviews/factsheet_frame.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/shell/memory_settings_fixture.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "qv_orbisk/shell/web_links_fixture.h"
#include "testing/gui/gui_harness.h"

namespace {

// The channel manager's instrument commands through the main frame's host,
// with a browser-window double, the open-URL double and a no-access dialog
// that only notes its value.
class MainFrameInstrumentHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.set_site("https://portal.test");
    // The recorder captures this fixture, so the previous function must be back before the fixture
    // dies; TearDown does that. Returning true reports the target as opened.
    previous_open_ = kit::SetShellOpenFunction([this](const std::string& target) {
      opened_.push_back(target);
      return true;
    });
    host_.SetNoAccessDialog([this](int value) { no_access_.push_back(value); });
    manager_.SetInstrumentCommandHost(&host_);
    UserPrivileges& rights = UserPrivileges::instance();
    // Only the data rights are saved; TearDown sets them again with the feature text empty.
    saved_data_ = rights.GetDataPrivileges();
  }
  void TearDown() override {
    UserPrivileges::instance().SetPrivileges("", saved_data_, "");
    kit::SetShellOpenFunction(std::move(previous_open_));
  }
  // Builds 128 zeros with a single "1" at index `bit`: 12 sets the thirteenth character, and -1
  // leaves all of them off. The data rights are read and passed back because SetPrivileges takes
  // them in the same call.
  static void grant_feature(int bit) {
    std::string features(128, '0');
    if (bit >= 0) features[static_cast<std::size_t>(bit)] = '1';
    UserPrivileges& rights = UserPrivileges::instance();
    rights.SetPrivileges(features, rights.GetDataPrivileges(), "");
  }
  // The "&" directly after "?" is part of the expected text: redirect("google") ends in
  // "?&type=google".
  static std::string redirect(const std::string& query) {
    return "https://portal.test/home/redirect.html?&type=" + query;
  }

  qv::testing::MemorySettings settings_;
  // The order of these members matters: the host refers to windows_, and the manager points at
  // host_. Members are destroyed in reverse, so the manager goes first and the windows after the
  // host.
  qv::testing::FakeWindows windows_;
  CMainFrameInstrumentHost host_{nullptr, &windows_};
  qv::channels::CChannelManager manager_;
  kit::ShellOpenFunction previous_open_;
  std::vector<std::string> opened_;
  std::vector<int> no_access_;
  std::string saved_data_;
};

TEST_F(MainFrameInstrumentHostTest, TheSameBrowserCommandTwiceLeavesOneWindow) {
  // Without this right 3068 would end in the no-access dialog, as the next test shows.
  grant_feature(12);
  manager_.ExecuteInstrumentCommand(3068, {"D05.SI"});
  manager_.ExecuteInstrumentCommand(3068, {"D05.SI"});
  ASSERT_EQ(windows_.made.size(), 2u);
  // Two windows were made but one is open: the repeated command closed the first, and made[1] is
  // the survivor.
  EXPECT_EQ(windows_.open_count(), 1);
  EXPECT_TRUE(*windows_.made[1].open);
  EXPECT_EQ(windows_.made[1].url, redirect("quote_movement&id=D05.SI&platform=orbisk"));
  // Another command does not replace the 3068 window but opens beside it, hence two open.
  manager_.ExecuteInstrumentCommand(3078, {"D05.SI"});
  EXPECT_EQ(windows_.made.back().title, "Intrinsic Value Calculator");
  EXPECT_EQ(windows_.open_count(), 2);
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(no_access_.empty());
}

TEST_F(MainFrameInstrumentHostTest, SystemPagesAndNoAccessCases) {
  // No feature at all is granted, yet the five page commands below must still go through.
  grant_feature(-1);
  const std::vector<std::pair<int, std::string>> pages = {{3073, "ir_home"},
                                                          {3074, "ir_annoucement"},
                                                          {3075, "ir_email_alert"},
                                                          {3076, "forum"},
                                                          {3077, "google"}};
  // The code holds an "&" on purpose: unescaped it would end the id parameter, so the URL must
  // carry "A%26B.SI".
  for (const auto& [command, type] : pages) manager_.ExecuteInstrumentCommand(command, {"A&B.SI"});
  std::vector<std::string> expected;
  for (const auto& page : pages) expected.push_back(redirect(page.second + "&id=A%26B.SI"));
  // Comparing whole vectors checks the order too, and that no command opened a page twice.
  EXPECT_EQ(opened_, expected);

  for (int command : {3048, 3060, 3062, 3068})
    manager_.ExecuteInstrumentCommand(command, {"D05.SI"});
  // One value for each refused command, in order: 3048, 3060 and 3068 report 0, while 3062 reports
  // its own number.
  EXPECT_EQ(no_access_, (std::vector<int>{0, 0, 3062, 0}));
  EXPECT_TRUE(windows_.made.empty());
}

TEST_F(MainFrameInstrumentHostTest, PanelsWithoutAWindowOpenNothing) {
  // No maker for this type: no no-access stand-in either.
  EXPECT_EQ(host_.panel_factory()->create_panelet(99999, 0, -1), nullptr);
  EXPECT_EQ(host_.panelet_container(), nullptr);
  // The host was built with a null container, so there is nowhere to float a panel.
  EXPECT_EQ(manager_.OpenFloatingPanel(3, "D05.SI"), nullptr);
}

}  // namespace

TEST_F(MainFrameInstrumentHostTest, FactSheetCommandsShowTheOneSharedWindowOnTheirPage) {
  EXPECT_EQ(host_.fact_sheet(), nullptr);
  manager_.ExecuteInstrumentCommand(3044, {"D05.SI"});
  CFactsheetFrame* sheet = host_.fact_sheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->SharedWindow(), nullptr);
  EXPECT_TRUE(sheet->SharedWindow()->IsShown());
  // 3044 asks for page 1 and 3052, further down, for page 9; the page has to change although the
  // window is reused.
  EXPECT_EQ(sheet->preferred_page(), 1);
  EXPECT_EQ(sheet->code(), "D05.SI");
  // The size given to the window when open_fact_sheet first makes it.
  EXPECT_EQ(sheet->SharedWindow()->GetSize(), wxSize(1050, 600));

  // Closed by the user, then asked for again: the same window, shown again.
  sheet->SharedWindow()->Close();
  EXPECT_FALSE(sheet->SharedWindow()->IsShown());
  manager_.ExecuteInstrumentCommand(3052, {"D05.SI"});
  // The same pointer as before the close proves that the window was hidden and not made anew.
  EXPECT_EQ(host_.fact_sheet(), sheet);
  EXPECT_EQ(sheet->preferred_page(), 9);
  EXPECT_TRUE(sheet->SharedWindow()->IsShown());
  EXPECT_EQ(sheet->code(), "D05.SI");
  // Closing only hides this window, so the test has to destroy it itself.
  sheet->SharedWindow()->Destroy();
}

namespace {

// The same commands with the program's own browser frames, the web-service
// stand-in as the portal.
class MainFrameBrowserFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Started first, because the portal address in the settings is the one the service reports.
    service_ = std::make_unique<peers::WebService>(peers::WebService::Options{});
    settings_.set_site(service_->BaseUrl());
    manager_.SetInstrumentCommandHost(&host_);
  }
  void TearDown() override {
    // The service stops last, so whatever Flush still runs finds it up.
    manager_.SetInstrumentCommandHost(nullptr);
    qv::testing::gui::Flush();
    service_->Stop();
  }
  // The frame of the command's window, once it shows a page titled so.
  static qv2::CBrowserFrame* WaitForFrame(const std::string& title) {
    qv2::CBrowserFrame* found = nullptr;
    // Looks for the frame among the children of the top-level windows, for up to 20 seconds; on a
    // timeout the result is null. Windows already being deleted are skipped, since wx destroys
    // top-level windows late and a replaced one may still be listed.
    qv::testing::gui::RunUntil([&] {
      // Cleared on each pass, so a frame seen earlier that has since gone or changed its page is
      // not returned.
      found = nullptr;
      for (wxWindow* top : wxTopLevelWindows)
        for (wxWindow* child : top->GetChildren())
          if (auto* frame = dynamic_cast<qv2::CBrowserFrame*>(child); frame && !top->IsBeingDeleted())
            if (frame->Html().View().PageTitle() == title) found = frame;
      return found != nullptr;
    }, std::chrono::seconds(20));
    return found;
  }

  qv::testing::MemorySettings settings_;
  std::unique_ptr<peers::WebService> service_;
  CMainFrameInstrumentHost host_{nullptr, &qv2::CBrowserFrameWindows::instance()};
  qv::channels::CChannelManager manager_;
};

TEST_F(MainFrameBrowserFramesTest, ARowsPageOpenedTwiceGivesOneFrameAndADeadPortalLeavesItUsable) {
  manager_.ExecuteInstrumentCommand(3065, {"D05.SI"});
  ASSERT_NE(WaitForFrame("time_sale D05.SI"), nullptr);
  manager_.ExecuteInstrumentCommand(3065, {"D05.SI"});
  qv2::CBrowserFrame* frame = WaitForFrame("time_sale D05.SI");
  ASSERT_NE(frame, nullptr);
  // Waits for the count instead of checking it at once, as the replaced frame may need a few
  // events to go.
  ASSERT_TRUE(qv::testing::gui::RunUntil([] { return qv2::CBrowserFrame::OpenFrames() == 1; }));

  // The portal gone: the page says so, and the frame's commands still work.
  peers::WebService gone({});
  // This second service runs only to obtain an address and is then stopped, so the URL leads
  // nowhere, while service_ stays up for the recovery below.
  settings_.set_site(gone.BaseUrl());
  gone.Stop();
  // Navigated directly and not by a command, so one and the same frame is followed through failure
  // and recovery.
  frame->Navigate(build_redirect_url(21, std::string("D05.SI"), true));
  ASSERT_TRUE(qv::testing::gui::RunUntil(
      [&] { return frame->Html().View().PageTitle() == "This page could not be loaded"; },
      std::chrono::seconds(20)));
  EXPECT_TRUE(frame->IsCommandEnabled(qv2::CBrowserFrame::kRefresh));
  settings_.set_site(service_->BaseUrl());
  frame->Navigate(build_redirect_url(21, std::string("Z74.SI"), true));
  // The title comes from the loaded page, so finding it shows that the frame recovered from the
  // error page.
  EXPECT_NE(WaitForFrame("time_sale Z74.SI"), nullptr);
  EXPECT_EQ(qv2::CBrowserFrame::OpenFrames(), 1);
}

}  // namespace
