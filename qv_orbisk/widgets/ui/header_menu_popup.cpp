#include "qv_orbisk/widgets/ui/header_menu_popup.h"

#include <wx/menu.h>
#include <wx/window.h>

namespace widget {

MenuEntry MenuItem(int id, std::string text, bool checkable, bool checked) {
  MenuEntry e;
  e.id = id;
  e.text = std::move(text);
  e.checkable = checkable;
  e.checked = checked;
  return e;
}

std::unique_ptr<wxMenu> MakePopupMenu(const std::vector<MenuEntry>& entries) {
  auto menu = std::make_unique<wxMenu>();
  for (const MenuEntry& e : entries) {
    if (e.IsSeparator()) {
      menu->AppendSeparator();
      continue;
    }
    const wxString text = wxString::FromUTF8(e.text);
    if (!e.submenu.empty() || e.id == 0) {
      menu->AppendSubMenu(MakePopupMenu(e.submenu).release(), text);
      continue;
    }
    wxMenuItem* item =
        menu->Append(e.id, text, wxEmptyString, e.checkable ? wxITEM_CHECK : wxITEM_NORMAL);
    if (e.checkable) item->Check(e.checked);
    item->Enable(e.enabled);
  }
  return menu;
}

int ChooseFromPopupMenu(wxWindow& window, const std::vector<MenuEntry>& entries) {
  const std::unique_ptr<wxMenu> menu = MakePopupMenu(entries);
  return window.GetPopupMenuSelectionFromUser(*menu);
}

}  // namespace widget
