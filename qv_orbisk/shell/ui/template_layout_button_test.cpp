/*
 * Checks the layout menu by flattening it to one line of text and comparing that after each
 * opening. The first two tests feed names from a local vector that the button reads by reference,
 * so a change shows only after the next rebuild. The last goes through the template store instead.
 */
#include "qv_orbisk/shell/ui/template_layout_button.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/shell/ui/layout_files.h"
#include "testing/temp_folder.h"

namespace {

// The menu as its labels, a sub-menu as "label>" followed by its entries in
// brackets, a separator as "-", each entry's id after "=".
std::string Describe(const wxMenu& menu) {
  // Only ids from 300 to 999 are printed, so Exit, which has a toolkit id, appears as a bare
  // label.
  std::string text;
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (!text.empty()) text += " | ";
    if (item->IsSeparator()) {
      text += "-";
      continue;
    }
    text += item->GetItemLabelText().utf8_string();
    if (item->GetSubMenu())
      text += "> [" + Describe(*item->GetSubMenu()) + "]";
    else if (item->GetId() >= 300 && item->GetId() < 1000)
      text += "=" + std::to_string(item->GetId());
  }
  return text;
}

// Sends the opening event straight to the menu, so no popup is shown. The event must carry the
// menu itself, because the button compares that pointer before rebuilding.
void Open(wxMenu& menu) {
  wxMenuEvent open(wxEVT_MENU_OPEN, 0, &menu);
  menu.ProcessEvent(open);
}

constexpr const char* kCommands =
    "Manual> [Import...=330 | Export...=327] | Save as...=316 | Organize...=322";

TEST(TemplateLayoutButtonTest, EntriesStandAtThePlaceholderAndFollowTheTemplatesAtEachOpening) {
  wxMenu menu;
  menu.Append(329, "Reset Screen");
  wxMenuItem* placeholder = menu.Append(CTemplateLayoutButton::kPlaceholder, "Layouts");
  menu.Append(wxID_EXIT, "Exit");
  std::vector<std::string> names;
  CTemplateLayoutButton button(menu, placeholder, [&] { return names; });
  // Without saved layouts only the commands.
  EXPECT_EQ(Describe(menu), "Reset Screen=329 | " + std::string(kCommands) + " | Exit");

  // The ampersand must come back as a plain character in the label, not be taken as a mnemonic
  // mark.
  names = {"Two & more", "Morning"};
  Open(menu);
  EXPECT_EQ(Describe(menu), "Reset Screen=329 | " + std::string(kCommands) +
                                " | - | Two & more=801 | Morning=802 | Exit");
  // The sub-menu's opening changes nothing.
  names = {"Evening"};
  Open(*menu.FindItem(CTemplateLayoutButton::kImport)->GetMenu());
  EXPECT_EQ(menu.FindItem(802)->GetItemLabelText(), "Morning");

  // Going from two names to one also shows that the whole old run is removed and that Exit keeps
  // its place behind the new one.
  Open(menu);
  EXPECT_EQ(Describe(menu),
            "Reset Screen=329 | " + std::string(kCommands) + " | - | Evening=801 | Exit");
  // With no names left, the separator must go too.
  names.clear();
  Open(menu);
  EXPECT_EQ(Describe(menu), "Reset Screen=329 | " + std::string(kCommands) + " | Exit");
}

TEST(TemplateLayoutButtonTest, AtMostTheTemplatesWithALoadingIdAreListed) {
  wxMenu menu;
  std::vector<std::string> names;
  for (int i = 0; i < 120; ++i) names.push_back("layout " + std::to_string(i));
  CTemplateLayoutButton button(menu, nullptr, [&] { return names; });
  // The commands, a separator and 801 to 899.
  EXPECT_EQ(menu.GetMenuItemCount(), 3u + 1u + 99u);
  EXPECT_NE(menu.FindItem(CTemplateLayoutButton::kLastTemplate), nullptr);
  EXPECT_EQ(menu.FindItem(CTemplateLayoutButton::kLastTemplate + 1), nullptr);
}

TEST(TemplateLayoutButtonTest, ListsTheStoredLayoutTemplatesByName) {
  // Declared first, so it outlives the menu and the button.
  qv::testing::ScopedTempHome home;
  wxMenu menu;
  CTemplateLayoutButton button(menu, nullptr);
  EXPECT_EQ(Describe(menu), kCommands);
  // The adapter's callback writes nothing, since only the template names matter here.
  SerializableUIAdapter layout([](kit::PropExchange&) {});
  ASSERT_TRUE(SaveLayoutTemplate(layout, "Trading"));
  ASSERT_TRUE(SaveLayoutTemplate(layout, "Default"));
  Open(menu);
  // Default gets 801 although it was saved second: ids follow the store's list order, not the
  // order of saving.
  EXPECT_EQ(Describe(menu), std::string(kCommands) + " | - | Default=801 | Trading=802");
}

}  // namespace
