// The login page of the options sheet, worked as a user does, with the
// settings file read again as at the next start.
#include "qv_orbisk/options/login_options_page.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <string>

#include "kit/wx/message_box.h"
#include "kit/wx/profile_store.h"
#include "qv_orbisk/options/options_sheet_fixture.h"
#include "qv_orbisk/session/connection/connection_endpoints.h"
#include "qv_orbisk/session/login_profile.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;

class LoginPageTest : public options_testing::OptionsSheetTest {
 protected:
  void SetUp() override {
    OptionsSheetTest::SetUp();
    LoginProfile& profile = LoginProfile::instance();
    profile.user_id = "former";
    profile.password = "kept";
    profile.auto_save = 1;
    AutoConnectSetting::instance().set_value(0);
  }
  void TearDown() override {
    LoginProfile& profile = LoginProfile::instance();
    profile.user_id.clear();
    profile.password.clear();
    profile.password_digest.clear();
    AutoConnectSetting::instance().set_value(1);
    OptionsSheetTest::TearDown();
  }
  bool RunSheet(unsigned mask, const std::function<void(COptionsPropShts&)>& drive,
                const std::string& no_keyring = {}) {
    OptionsPageContext context;
    context.no_keyring = no_keyring;
    return OptionsSheetTest::RunSheet(mask, drive, context);
  }
  static wxTextCtrl& Text(wxWindow& sheet, int id) { return Get<wxTextCtrl>(sheet, id); }
  static wxCheckBox& Box(wxWindow& sheet, int id) { return Get<wxCheckBox>(sheet, id); }
};

// The connect step's sheet: the login and market pages, of which the login
// page is built; what the user typed is kept only when the sheet is
// confirmed, and the password never goes into the file.
TEST_F(LoginPageTest, OkStoresTheTrimmedLoginAndCancelLeavesWhatThePageFound) {
  struct Case {
    const char* name;
    int button;
    bool keyring;
    std::string user, profile_user, password;
    int auto_save, auto_connect;
  };
  const Case cases[] = {
      {"ok", wxID_OK, true, "  demo  ", "demo", "s3cret word", 0, 1},
      {"cancel", wxID_CANCEL, true, "  demo  ", "former", "kept", 1, 0},
      // Without a keyring the box stays as the profile had it and is off.
      {"no keyring", wxID_OK, false, "demo", "demo", "s3cret word", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(File());
    LoginProfile::instance().user_id = "former";
    LoginProfile::instance().password = "kept";
    LoginProfile::instance().auto_save = 1;
    AutoConnectSetting::instance().set_value(0);
    const bool ok = RunSheet(
        0x1001,
        [&](COptionsPropShts& sheet) {
          // The connect step's login and market pages.
          ASSERT_EQ(sheet.GetBookCtrl()->GetPageCount(), 2u);
          EXPECT_EQ(sheet.GetBookCtrl()->GetPageText(0), "Login");
          EXPECT_EQ(sheet.GetBookCtrl()->GetPageText(1), "Markets");
          EXPECT_EQ(Text(sheet, CUserOptions::kUserId).GetValue(), "former");
          EXPECT_TRUE(Text(sheet, CUserOptions::kPassword).HasFlag(wxTE_PASSWORD));
          EXPECT_EQ(Box(sheet, CUserOptions::kSavePassword).IsEnabled(), c.keyring);
          Text(sheet, CUserOptions::kUserId).SetValue(c.user);
          Text(sheet, CUserOptions::kPassword).SetValue("s3cret word");
          if (c.keyring) Box(sheet, CUserOptions::kSavePassword).SetValue(false);
          Box(sheet, CUserOptions::kAutoConnect).SetValue(true);
          // Nothing reaches the profile before OK.
          EXPECT_EQ(LoginProfile::instance().user_id, "former");
          Press(sheet, c.button);
        },
        c.keyring ? "" : "No keyring answers on this desktop.");
    EXPECT_EQ(ok, c.button == wxID_OK);
    const LoginProfile& profile = LoginProfile::instance();
    EXPECT_EQ(profile.user_id, c.profile_user);
    EXPECT_EQ(profile.password, c.password);
    EXPECT_EQ(profile.auto_save, c.auto_save);
    EXPECT_EQ(AutoConnectSetting::instance().value(), c.auto_connect);
    if (c.button != wxID_OK) {
      EXPECT_FALSE(std::filesystem::exists(File()));
      continue;
    }
    // The next start reads the login back, the password not among it.
    EXPECT_EQ(FileText().find("s3cret"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    kit::ProfileStore again(File());
    auto px = again.OpenSection(LoginProfile::kSection, true);
    LoginProfile read;
    read.Load(*px);
    AutoConnectSetting connect;
    connect.set_value(0);
    connect.Load(*px);
    EXPECT_EQ(read.user_id, "demo");
    EXPECT_EQ(read.auto_save, c.auto_save);
    EXPECT_EQ(connect.value(), 1);
  }
}

TEST_F(LoginPageTest, AnIdOfBlanksIsRefusedAtItsFieldAndTheSheetStays) {
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  const bool ok = RunSheet(options_page::kLogin, [&](COptionsPropShts& sheet) {
    Text(sheet, CUserOptions::kUserId).SetValue("   ");
    Press(sheet, wxID_OK);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Please enter your user ID.");
    EXPECT_TRUE(sheet.IsModal());
    gui::Flush();
    EXPECT_FALSE(gui::SaveScreenshot(sheet, "options_login").empty());
    Text(sheet, CUserOptions::kUserId).SetValue("demo");
    Press(sheet, wxID_OK);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(LoginProfile::instance().user_id, "demo");
}

}  // namespace
}  // namespace qv2
