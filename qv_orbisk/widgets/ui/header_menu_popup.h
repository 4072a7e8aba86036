// The report grid's header menu, from its data form, as a toolkit popup
// menu: entries keep their command ids, texts (mnemonics included), check
// marks and enabled state.
#pragma once

#include <memory>
#include <vector>

#include "qv_orbisk/widgets/report_header_menu.h"

class wxMenu;

namespace widget {

std::unique_ptr<wxMenu> MakePopupMenu(const std::vector<MenuEntry>& entries);

}  // namespace widget
