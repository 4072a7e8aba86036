// The report grid's menus, from their data form, as toolkit popup menus:
// entries keep their command ids, texts (mnemonics included), check marks
// and enabled state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/widgets/report_header_menu.h"

class wxMenu;
class wxWindow;

namespace widget {

// One entry of a menu built in code: a command, or a check item when
// `checkable`.
MenuEntry MenuItem(int id, std::string text, bool checkable = false, bool checked = false);

std::unique_ptr<wxMenu> MakePopupMenu(const std::vector<MenuEntry>& entries);

// Shows the entries as a popup menu at the pointer over the window and
// gives the id of the one the user chose, or wxID_NONE.
int ChooseFromPopupMenu(wxWindow& window, const std::vector<MenuEntry>& entries);

}  // namespace widget
