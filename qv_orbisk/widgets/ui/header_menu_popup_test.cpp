/*
 * Builds the header menu from a small made-up grid state, converts it to a toolkit menu and checks
 * that ids, labels, check marks, enabled state and submenus come through. It covers the menu
 * builder and the conversion together, without showing a popup.
 */
#include "qv_orbisk/widgets/ui/header_menu_popup.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <string>

#include "kit/wx/menu_ids.h"

namespace widget {
namespace {

using namespace header_command;

TEST(HeaderMenuPopup, KeepsIdsTextsChecksAndSubmenus) {
  HeaderMenuInput input;
  for (const char* caption : {"Code", "P&L", " "}) {
    HeaderMenuColumn c;
    c.caption = caption;
    c.menu_name = "Arrow";
    // Compared as a string, since comparing the pointers would not compare the text. "P&L" is the
    // one hidden column, so it alone must be unchecked below.
    c.visible = std::string(caption) != "P&L";
    input.columns.push_back(c);
  }
  input.clicked_alignment = 2;
  input.client_width = 500;
  input.views = {"Default", "Wide"};
  kit::MenuIds ids;
  const std::unique_ptr<wxMenu> menu = MakePopupMenu(BuildHeaderMenu(input, 0), ids);

  // Counts the top level only, separators included; entries inside submenus do not add to it.
  ASSERT_EQ(menu->GetMenuItemCount(), 10u);  // with "Fit Columns into View"
  EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabel(), "Sort &Ascending");
  EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), kSortAscending);
  EXPECT_TRUE(menu->FindItemByPosition(4)->IsSeparator());
  EXPECT_EQ(menu->FindItemByPosition(9)->GetId(), kFitIntoView);

  // Lookup by id also searches the submenus, while lookup by position stays on the top level.
  wxMenuItem* right = menu->FindItem(kAlignRight);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->GetItemLabel(), "Alight Right");
  EXPECT_TRUE(right->IsCheckable());
  EXPECT_TRUE(right->IsChecked());
  EXPECT_FALSE(menu->FindItem(kAlignLeft)->IsChecked());

  // Column ids are kFirstColumn plus the index, so "P&L" at index 1 is found here.
  wxMenuItem* pl = menu->FindItem(kFirstColumn + 1);
  ASSERT_NE(pl, nullptr);
  // A single & would mark a mnemonic; the doubled one shows as a plain &.
  EXPECT_EQ(pl->GetItemLabel(), "P&&L");
  EXPECT_EQ(pl->GetItemLabelText(), "P&L");  // what the user sees
  EXPECT_FALSE(pl->IsChecked());
  // The blank caption of column 2 gives nothing to read, so its menu name appears in brackets.
  EXPECT_EQ(menu->FindItem(kFirstColumn + 2)->GetItemLabel(), "[Arrow]");
  EXPECT_TRUE(menu->FindItem(kFirstColumn + 2)->IsChecked());

  EXPECT_FALSE(menu->FindItem(kSaveAs)->IsEnabled());
  EXPECT_FALSE(menu->FindItem(kOrganize)->IsEnabled());
  EXPECT_TRUE(menu->FindItem(kSaveAsDefault)->IsEnabled());
  // Views count from 0 in the id and from 1 in the label: "Wide" at index 1 gets the mnemonic 2.
  EXPECT_EQ(menu->FindItem(kFirstView + 1)->GetItemLabel(), "&2 Wide");
  wxMenuItem* views = menu->FindItemByPosition(6);
  ASSERT_NE(views->GetSubMenu(), nullptr);
  EXPECT_EQ(views->GetItemLabel(), "&Template Views");
}

}  // namespace
}  // namespace widget
