#include "qv_orbisk/listviews/no_access_control_button.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <set>

#include "qv_orbisk/listviews/generated_menu_button.h"
#include "qv_orbisk/listviews/menu_button_fixture.h"
#include "qv_orbisk/session/account_message.h"
#include "qv_orbisk/session/account_message_fixture.h"
#include "qv_orbisk/session/ui/user_subscribe_dlg.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv2 {
namespace {

using namespace testing;
using Button = CQvNoAccessControlButton;

class NoAccessButtonTest : public MenuButtonTest {
 protected:
  void SetUp() override {
    MenuButtonTest::SetUp();
    previous_ = Button::SetDialog([this](const std::string& feature) { shown.push_back(feature); });
    menu.Append(wxID_ANY, "Before");
    placeholder = menu.Append(311, "Ta Filter");
    menu.Append(wxID_ANY, "After");
  }
  void TearDown() override {
    Button::SetDialog(std::move(previous_));
    MenuButtonTest::TearDown();
  }

  std::vector<std::string> shown;
  wxMenu menu;
  wxMenuItem* placeholder = nullptr;

 private:
  Button::DialogFunction previous_;
};

TEST_F(NoAccessButtonTest, TheEntryTakesThePlaceholdersPlaceCaptionedWithTheFeature) {
  struct Case {
    std::string feature;
    std::string caption;
  };
  for (const Case& c : {Case{"Ta Filter", "Ta Filter"}, Case{"", "No Access"}}) {
    SCOPED_TRACE(c.caption);
    Button button(menu, placeholder, c.feature);
    EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Before", c.caption, "After"}));
    EXPECT_EQ(button.item(), ItemAt(menu, 1));
    EXPECT_EQ(button.GetCaption(), c.caption);
    EXPECT_EQ(button.item()->GetId(), button.GetId());
    EXPECT_EQ(button.item()->GetHelp(), "No Access");
    EXPECT_TRUE(button.item()->GetBitmap().IsOk());
    placeholder = button.item();
  }
  // Without a placeholder in the menu the entry is appended.
  Button appended(menu, nullptr, "Scanner");
  EXPECT_EQ(Labels(menu).back(), "Scanner");
}

TEST_F(NoAccessButtonTest, EachFeatureTextKeepsOneIdOfItsOwnForTheRun) {
  const int filter = Button::CommandIdOf("Ta Filter");
  EXPECT_EQ(Button::CommandIdOf("Ta Filter"), filter);
  EXPECT_NE(Button::CommandIdOf("ta filter"), filter);
  EXPECT_NE(Button::CommandIdOf(""), filter);
  std::set<int> ids;
  for (const char* feature : {"Ta Filter", "ta filter", "", "Scanner", "Alerts"}) {
    const int id = Button::CommandIdOf(feature);
    EXPECT_GE(id, Button::kFirstId);
    EXPECT_LE(id, Button::kLastId);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 5u);
  // Two buttons of one feature share the id; the id is outside the generated
  // entries' ranges and is no channel command.
  Button first(menu, placeholder, "Ta Filter");
  Button second(menu, nullptr, "Ta Filter");
  EXPECT_EQ(first.GetId(), filter);
  EXPECT_EQ(second.GetId(), filter);
  EXPECT_NE(filter, CGeneratedMenuButton::kChannelCommand);
}

TEST_F(NoAccessButtonTest, ChoosingTheEntryShowsTheNoAccessDialogForItsFeature) {
  Button button(menu, placeholder, "Ta Filter");
  Button other(menu, nullptr, "Scanner");
  Choose(*button.item());
  Choose(*ItemAt(menu, 0));
  Choose(*other.item());
  EXPECT_EQ(shown, (std::vector<std::string>{"Ta Filter", "Scanner"}));
  // The window showing the menu hears of each choice too.
  EXPECT_EQ(chosen.size(), 3u);
  EXPECT_EQ(chosen[0].id, button.GetId());
}

TEST_F(NoAccessButtonTest, TheProgramsDialogIsTheModalSubscribeDialogOfTheNoAccessCase) {
  Button::SetDialog(nullptr);
  // The program's settings as a configured installation has them.
  const AccountMessageSettings saved = AccountMessageSettings::Program();
  AccountMessageSettings::Program() = session_testing::FilledAccountMessageSettings();
  Button button(menu, placeholder, "Ta Filter");
  const AccountMessage expected =
      make_account_message(AccountMessage::kNoAccess, 0, UserPrivileges::instance(),
                           AccountMessageSettings::Program());
  bool seen = false;
  gui::RunModal(
      [&] {
        button.Execute();
        return 0;
      },
      [&] {
        auto* dialog = gui::WaitForModal<CUserSubscribeDlg>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetParent(), nullptr);
        EXPECT_EQ(dialog->GetMessage().main_text, expected.main_text);
        EXPECT_FALSE(dialog->GetMessage().main_text.empty());
        gui::SaveScreenshot(*dialog, "no_access_dialog");
        seen = true;
        dialog->EndModal(wxID_OK);
      });
  EXPECT_TRUE(seen);
  AccountMessageSettings::Program() = saved;
}

TEST_F(NoAccessButtonTest, TheEntryOnTheDisplay) {
  wxFrame frame(nullptr, wxID_ANY, "No access", wxDefaultPosition, wxSize(260, 160));
  ASSERT_TRUE(gui::ShowAndWait(frame));
  gui::KeyboardFocus focus(frame);
  Button button(menu, placeholder, "Ta Filter");
  EXPECT_TRUE(PopupAndPicture(frame, menu, "no_access_menu"));
}

}  // namespace
}  // namespace qv2
