#include "qv_orbisk/listviews/channel_control_button.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>

#include "qv_orbisk/listviews/menu_button_fixture.h"

namespace qv2 {
namespace {

using namespace testing;

// A list channel: a folder kind without children shows as an entry too, but
// the scanner kind picks its own picture.
class ScannerChannel : public ChannelObject {
 public:
  using ChannelObject::ChannelObject;
  int get_kind() const override { return qv::channels::kScannerKind; }
};

class ChannelControlButtonTest : public MenuButtonTest {
 protected:
  void SetUp() override {
    MenuButtonTest::SetUp();
    // CHANNELS.TEST: a list, a sub-folder of two lists, a list with an
    // ampersand and a description.
    sub = Folder("SUB.TEST", "Top Lists",
                 {Folder("_TOP_A.TEST", "Top Active"),
                  std::make_shared<ScannerChannel>("_SCAN.TEST", "Scan Results")});
    root = Folder("CHANNELS.TEST", "Channels",
                  {Folder("MAIN.TEST", "Main Board"), sub,
                   std::make_shared<ChannelObject>("_SP500.TEST", "S&P 500", "The 500 largest")});
    qv::channels::ChannelRepository::instance().add_root(root);
    menu.Append(wxID_ANY, "Before");
    placeholder = menu.Append(3140, "Channels");
    menu.Append(wxID_ANY, "After");
  }

  ChannelPtr root;
  ChannelPtr sub;
  wxMenu menu;
  wxMenuItem* placeholder = nullptr;
};

TEST_F(ChannelControlButtonTest, FillsTheFolderInPlaceOfThePlaceholderOnceAndSubMenusOnTheirFirstOpening) {
  CChannelControlButton button(menu, placeholder, target, "CHANNELS.TEST");
  // Nothing is generated before the menu opens.
  EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Before", "Channels", "After"}));
  EXPECT_FALSE(button.filled());

  Open(menu);
  ASSERT_TRUE(button.filled());
  EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Before", "Main Board", ">Top Lists",
                                                    "S&&P 500", "After"}));
  EXPECT_EQ(ItemAt(menu, 3)->GetItemLabelText(), "S&P 500");
  EXPECT_EQ(ItemAt(menu, 3)->GetHelp(), "The 500 largest");
  for (std::size_t i = 1; i <= 3; ++i) EXPECT_TRUE(ItemAt(menu, i)->GetBitmap().IsOk()) << i;

  // The sub-menu fills when it opens or its entry is highlighted, not before.
  wxMenu* sub_menu = ItemAt(menu, 2)->GetSubMenu();
  ASSERT_EQ(button.sub_buttons().size(), 1u);
  EXPECT_EQ(&button.sub_buttons()[0]->menu(), sub_menu);
  EXPECT_EQ(button.sub_buttons()[0]->code(), "SUB.TEST");
  EXPECT_FALSE(button.sub_buttons()[0]->filled());
  wxMenuEvent highlight_other(wxEVT_MENU_HIGHLIGHT, ItemAt(menu, 1)->GetId(), &menu);
  menu.ProcessEvent(highlight_other);
  EXPECT_FALSE(button.sub_buttons()[0]->filled());
  wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, ItemAt(menu, 2)->GetId(), &menu);
  menu.ProcessEvent(highlight);
  EXPECT_TRUE(button.sub_buttons()[0]->filled());
  Open(*sub_menu);
  EXPECT_EQ(Labels(*sub_menu), (std::vector<std::string>{"Top Active", "Scan Results"}));

  // Later openings keep the entries: a channel added since is not listed.
  root->push_back(Folder("LATE.TEST", "Late"));
  Open(menu);
  Open(*sub_menu);
  EXPECT_EQ(menu.GetMenuItemCount(), 5u);
  EXPECT_EQ(sub_menu->GetMenuItemCount(), 2u);
  // Opening the sub-menu is not the opening of its parent.
  CChannelControlButton fresh_sub(*sub_menu, nullptr, target, "SUB.TEST");
  Open(menu);
  EXPECT_FALSE(fresh_sub.filled());
}

TEST_F(ChannelControlButtonTest, ChoosingAnEntrySendsTheChannelCommandWithItsCodeToTheTarget) {
  CChannelControlButton button(menu, placeholder, target, "CHANNELS.TEST");
  Open(menu);
  wxMenu* sub_menu = ItemAt(menu, 2)->GetSubMenu();
  Open(*sub_menu);

  // The toolkit sends a chosen entry's id to the entry's own menu.
  menu.SendEvent(ItemAt(menu, 1)->GetId());
  sub_menu->SendEvent(ItemAt(*sub_menu, 1)->GetId());
  menu.SendEvent(ItemAt(menu, 3)->GetId());
  const int kCommand = CChannelControlButton::kChannelCommand;
  EXPECT_EQ(chosen, (std::vector<Chosen>{{kCommand, "MAIN.TEST"},
                                         {kCommand, "_SCAN.TEST"},
                                         {kCommand, "_SP500.TEST"}}));
  EXPECT_EQ(button.CodeOf(ItemAt(menu, 1)->GetId()), "MAIN.TEST");
  EXPECT_EQ(button.CodeOf(ItemAt(*sub_menu, 0)->GetId()), "");  // the sub-menu's own

  // The menu's other items are not the button's: they reach the window as they are.
  chosen.clear();
  menu.SetInvokingWindow(target);
  menu.SendEvent(ItemAt(menu, 4)->GetId());
  menu.SetInvokingWindow(nullptr);
  EXPECT_EQ(chosen, (std::vector<Chosen>{{ItemAt(menu, 4)->GetId(), ""}}));
}

TEST_F(ChannelControlButtonTest, FindingAnEntryFillsOnlyTheMenusItSearches) {
  root->push_back(Folder("OTHER.TEST", "Other", {Folder("_LAST.TEST", "Last")}));
  CChannelControlButton button(menu, placeholder, target, "CHANNELS.TEST");
  wxMenuItem* item = button.FindEntry("_SCAN.TEST");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetItemLabelText(), "Scan Results");
  ASSERT_EQ(button.sub_buttons().size(), 2u);
  EXPECT_EQ(item->GetMenu(), &button.sub_buttons()[0]->menu());
  EXPECT_FALSE(button.sub_buttons()[1]->filled());
  // Chosen through its own menu, it sends its code.
  item->GetMenu()->SendEvent(item->GetId());
  EXPECT_EQ(chosen, (std::vector<Chosen>{{CChannelControlButton::kChannelCommand, "_SCAN.TEST"}}));
  // A folder is no entry; a code nowhere in the tree is found nowhere.
  EXPECT_EQ(button.FindEntry("SUB.TEST"), nullptr);
  EXPECT_EQ(button.FindEntry("NOWHERE.TEST"), nullptr);
  EXPECT_TRUE(button.sub_buttons()[1]->filled());
}

TEST_F(ChannelControlButtonTest, WithAChannelListAndABaseIdTheEntriesAreNumberedByTheirPlaceInTheList) {
  CChannelControlButton::ChannelList list;
  CChannelControlButton button(menu, placeholder, target, "CHANNELS.TEST", &list, 7000);
  Open(menu);
  EXPECT_EQ(ItemAt(menu, 1)->GetId(), 7000);
  EXPECT_EQ(ItemAt(menu, 3)->GetId(), 7001);
  // The sub-menu continues the list when it fills.
  wxMenu* sub_menu = ItemAt(menu, 2)->GetSubMenu();
  Open(*sub_menu);
  EXPECT_EQ(ItemAt(*sub_menu, 0)->GetId(), 7002);
  EXPECT_EQ(ItemAt(*sub_menu, 1)->GetId(), 7003);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]->code(), "MAIN.TEST");
  EXPECT_EQ(list[1]->code(), "_SP500.TEST");
  EXPECT_EQ(list[3]->code(), "_SCAN.TEST");

  // The creator maps the id back itself: no channel command is sent.
  menu.SetInvokingWindow(target);
  menu.SendEvent(7001);
  menu.SetInvokingWindow(nullptr);
  EXPECT_EQ(chosen, (std::vector<Chosen>{{7001, ""}}));
}

TEST_F(ChannelControlButtonTest, AMissingFolderLeavesNoEntriesAndNoPlaceholder) {
  CChannelControlButton button(menu, placeholder, target, "NOWHERE.TEST");
  Open(menu);
  EXPECT_TRUE(button.filled());
  EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Before", "After"}));
  EXPECT_TRUE(button.sub_buttons().empty());
}

TEST_F(ChannelControlButtonTest, TheMenuOnTheDisplayFillsItsSubMenuWhenTheUserOpensIt) {
  wxFrame frame(nullptr, wxID_ANY, "Channels", wxDefaultPosition, wxSize(420, 240));
  ASSERT_TRUE(gui::ShowAndWait(frame));
  gui::KeyboardFocus focus(frame);
  CChannelControlButton button(menu, placeholder, &frame, "CHANNELS.TEST");
  // Down to "Top Lists" (the third entry) and open it to the right; the
  // picture shows the sub-menu with its entries.
  // A menu that fills only as it opens is shown at its old size (an empty
  // box), so the sub-menu must be full when the toolkit opens it.
  bool full_when_opened = false;
  const auto open_sub_menu = [&] {
    ASSERT_EQ(button.sub_buttons().size(), 1u);
    CChannelControlButton& sub_button = *button.sub_buttons()[0];
    // Bound last, so heard before the button's own handler.
    sub_button.menu().Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
      event.Skip();
      if (event.GetMenu() == &sub_button.menu()) full_when_opened = sub_button.filled();
    });
    wxUIActionSimulator keys;
    for (int i = 0; i < 3; ++i) keys.Char(WXK_DOWN);
    keys.Char(WXK_RIGHT);
    gui::RunUntil([&] { return button.sub_buttons().size() == 1 &&
                               button.sub_buttons()[0]->filled(); });
  };
  ASSERT_TRUE(PopupAndPicture(frame, menu, "channel_menu", open_sub_menu, 2));
  EXPECT_TRUE(full_when_opened);
  EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Before", "Main Board", ">Top Lists",
                                                    "S&&P 500", "After"}));
  ASSERT_EQ(button.sub_buttons().size(), 1u);
  EXPECT_TRUE(button.sub_buttons()[0]->filled());
  EXPECT_EQ(Labels(button.sub_buttons()[0]->menu()),
            (std::vector<std::string>{"Top Active", "Scan Results"}));
}

TEST(ChannelControlButtonCaption, DoublesEveryAmpersand) {
  const std::pair<const char*, const char*> cases[] = {
      {"S&P 500", "S&&P 500"}, {"&&", "&&&&"}, {"Plain", "Plain"}, {"", ""}, {"A&", "A&&"}};
  for (const auto& [caption, shown] : cases)
    EXPECT_EQ(CChannelControlButton::EscapeCaption(caption), shown) << caption;
}

}  // namespace
}  // namespace qv2
