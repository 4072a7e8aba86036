/*
 * Builds the dialog for several account messages on real toolkit windows and reads its controls
 * back by their ids. The message texts come from the fixture's settings, while the URL opener and
 * error reporter are swapped for recorders in the click test, so that test starts no browser and
 * shows no message box. The last test compares actual screen pixels and therefore needs a display.
 */
#include "qv_orbisk/session/ui/user_subscribe_dlg.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "qv_orbisk/session/account_message_fixture.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/gui/gui_harness.h"

namespace {

using qv::testing::gui::RunUntil;

// The privileges are built from options_, so options_ has to stay declared before them.
class UserSubscribeDlgTest : public ::testing::Test {
 protected:
  OptionManagerImpl options_;
  UserPrivileges privileges_{options_};
  AccountMessageSettings settings_ = session_testing::FilledAccountMessageSettings();
};

// An absent window and one that is not a static text both give "<missing>", so comparing with that
// word doubles as a presence check.
std::string Label(wxWindow* dlg, int id) {
  auto* w = wxDynamicCast(dlg->FindWindow(id), wxStaticText);
  return w ? w->GetLabel().utf8_string() : "<missing>";
}

TEST_F(UserSubscribeDlgTest, ShowsTheCaseTextsAndLink) {
  privileges_.SetPrivileges("", "", "QV_MY");
  CUserSubscribeDlg dlg(AccountMessage::kInvalidLogin, 0, nullptr, privileges_, settings_);
  EXPECT_EQ(dlg.GetTitle().utf8_string(), "Invalid Username or Password");
  EXPECT_EQ(Label(&dlg, CUserSubscribeDlg::kMainTextId),
            "Quorvex Orbisk is for members only.\nTo subscribe, please click on the link below:");
  EXPECT_EQ(Label(&dlg, CUserSubscribeDlg::kSupportTextId),
            "Alternatively, you can contact membership support at:\n"
            "Email: members.my@example.com\nTel: +60 3 0000 0000");
  auto* link = wxDynamicCast(dlg.FindWindow(CUserSubscribeDlg::kLinkId), wxHyperlinkCtrl);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetLabel().utf8_string(), "portal.example.com");
  EXPECT_EQ(link->GetURL().utf8_string(), "https://portal.example.com/home/redirect.html?&type=51");
}

// Before the portal's links are installed a message has no address: the
// dialog shows its texts without a link (a link control with neither address
// nor caption is refused by the toolkit).
TEST_F(UserSubscribeDlgTest, AMessageWithoutAnAddressHasNoLink) {
  // Both changes must come before the dialog is constructed, because the settings go in through
  // its constructor.
  settings_.redirect_url = nullptr;
  settings_.portal_host.clear();
  CUserSubscribeDlg dlg(AccountMessage::kNoAccess, 0, nullptr, privileges_, settings_);
  EXPECT_EQ(dlg.GetTitle().utf8_string(), "No Access");
  EXPECT_EQ(dlg.FindWindow(CUserSubscribeDlg::kLinkId), nullptr);
  EXPECT_NE(Label(&dlg, CUserSubscribeDlg::kMainTextId), "<missing>");
}

TEST_F(UserSubscribeDlgTest, LinkClickOpensTheAddressAndAFailureIsReportedWithTheDialogOpen) {
  CUserSubscribeDlg dlg(AccountMessage::kNoAccess, 0, nullptr, privileges_, settings_);
  std::vector<std::string> opened, errors;
  // Captured by reference, so changing it later changes the result of the opener already
  // installed.
  bool browser_starts = true;
  dlg.SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return browser_starts;
  });
  dlg.SetErrorReporter([&](const std::string& text, const std::string& caption) {
    errors.push_back(caption + ": " + text);
  });
  dlg.Show();
  auto* link = dlg.FindWindow(CUserSubscribeDlg::kLinkId);
  ASSERT_NE(link, nullptr);
  // ProcessEvent handles the made-up click before it returns, so the recorded calls can be checked
  // straight after click().
  auto click = [&] {
    wxHyperlinkEvent event(link, link->GetId(), wxDynamicCast(link, wxHyperlinkCtrl)->GetURL());
    link->GetEventHandler()->ProcessEvent(event);
  };
  click();
  browser_starts = false;
  click();
  const std::string url = "https://portal.example.com/home/redirect.html?&type=56";
  // Both clicks reach the opener, but only the second, for which it returned false, leaves an
  // error.
  EXPECT_EQ(opened, (std::vector<std::string>{url, url}));
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "Error opening URL: Failed to open browser. Please check if you have at "
                        "least one browser installed on your PC."}));
  EXPECT_TRUE(dlg.IsShown());
}

TEST_F(UserSubscribeDlgTest, DrawsOnTheScreen) {
  // 41 zeros followed by "1" set the character at index 41, counted from 0.
  privileges_.SetPrivileges(std::string(41, '0') + "1", "", "QV_SG");
  CUserSubscribeDlg dlg(AccountMessage::kNoAccess, AccountMessage::kPartnerCommand, nullptr,
                        privileges_, settings_);
  dlg.Show();
  ASSERT_TRUE(RunUntil([&] { return dlg.IsShownOnScreen(); }));
  // Let the first paint run: a few rounds of the toolkit's queue after mapping.
  int rounds = 0;
  // The condition counts its own evaluations and first holds on the 21st; the result is not
  // checked because this is only a wait.
  RunUntil([&] { return ++rounds > 20; });
  const wxRect rect = dlg.GetScreenRect();
  ASSERT_GT(rect.width, 100);
  ASSERT_GT(rect.height, 60);
  wxBitmap shot(rect.width, rect.height);
  {
    // The inner scope destroys the memory DC, which releases the bitmap before it is converted to
    // an image.
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  }
  const wxImage image = shot.ConvertToImage();
  // A drawn dialog holds text in more than one colour on its background.
  std::set<unsigned> colours;
  // Every second pixel in both directions is sampled and packed into one number, so red 0x12,
  // green 0x34, blue 0x56 becomes 0x123456.
  for (int y = 0; y < image.GetHeight(); y += 2)
    for (int x = 0; x < image.GetWidth(); x += 2)
      colours.insert(image.GetRed(x, y) << 16 | image.GetGreen(x, y) << 8 | image.GetBlue(x, y));
  EXPECT_GT(colours.size(), 3u);
  if (const char* out = std::getenv("ORBISK_SCREENSHOT")) image.SaveFile(out, wxBITMAP_TYPE_PNG);
}

}  // namespace
