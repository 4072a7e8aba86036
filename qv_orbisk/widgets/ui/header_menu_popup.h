// The report grid's menus, from their data form, as toolkit popup menus:
// entries keep their command ids, texts (mnemonics included), check marks
// and enabled state.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/widgets/report_header_menu.h"

class wxMenu;
class wxWindow;

namespace kit {
class MenuIds;
}

namespace widget {

// One entry of a menu built in code: a command, or a check item when
// `checkable`.
MenuEntry MenuItem(int id, std::string text, bool checkable = false, bool checked = false);

// The menu of the entries; those the toolkit takes no id of (the lists'
// "Mark..." entries, 39346 and up) show under the stand-ins of `ids`, which
// turns the chosen id back into the entry's.
std::unique_ptr<wxMenu> MakePopupMenu(const std::vector<MenuEntry>& entries, kit::MenuIds& ids);

// Shows the entries as a popup menu at the pointer over the window and
// gives the id of the one the user chose, or wxID_NONE. A tracker set for
// tests takes the menu in place of the user (and gives the id chosen in it).
int ChooseFromPopupMenu(wxWindow& window, const std::vector<MenuEntry>& entries);
using PopupMenuTracker = std::function<int(wxWindow& window, wxMenu& menu)>;
void SetPopupMenuTracker(PopupMenuTracker tracker);

}  // namespace widget
