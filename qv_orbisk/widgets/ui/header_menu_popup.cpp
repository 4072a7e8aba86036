/*
 * Builds toolkit menus recursively from menu entries and shows them, or hands them to a tracker
 * when one is set. One id table is shared by all levels of a menu: it gives each command the id it
 * is shown under, and the same table turns the chosen id back into the command.
 */
#include "qv_orbisk/widgets/ui/header_menu_popup.h"

#include <wx/menu.h>
#include <wx/window.h>

#include "kit/wx/menu_ids.h"

namespace widget {

MenuEntry MenuItem(int id, std::string text, bool checkable, bool checked) {
  MenuEntry e;
  e.id = id;
  e.text = std::move(text);
  e.checkable = checkable;
  e.checked = checked;
  return e;
}

std::unique_ptr<wxMenu> MakePopupMenu(const std::vector<MenuEntry>& entries, kit::MenuIds& ids) {
  auto menu = std::make_unique<wxMenu>();
  for (const MenuEntry& e : entries) {
    if (e.IsSeparator()) {
      menu->AppendSeparator();
      continue;
    }
    const wxString text = wxString::FromUTF8(e.text);
    // An entry that is no separator but has id 0 is a submenu too, even with nothing in it.
    if (!e.submenu.empty() || e.id == 0) {
      // The parent menu takes ownership of the submenu, hence release().
      menu->AppendSubMenu(MakePopupMenu(e.submenu, ids).release(), text);
      continue;
    }
    wxMenuItem* item = menu->Append(ids.Shown(e.id), text, wxEmptyString,
                                    e.checkable ? wxITEM_CHECK : wxITEM_NORMAL);
    // Only check items may be given a check mark; the toolkit rejects it on normal ones.
    if (e.checkable) item->Check(e.checked);
    item->Enable(e.enabled);
  }
  return menu;
}

namespace {

PopupMenuTracker& popup_menu_tracker() {
  static PopupMenuTracker tracker;
  return tracker;
}

}  // namespace

// An empty function brings the real popup back.
void SetPopupMenuTracker(PopupMenuTracker tracker) { popup_menu_tracker() = std::move(tracker); }

int ChooseFromPopupMenu(wxWindow& window, const std::vector<MenuEntry>& entries) {
  kit::MenuIds ids;
  const std::unique_ptr<wxMenu> menu = MakePopupMenu(entries, ids);
  // At the pointer, where the right click was.
  const int shown = popup_menu_tracker() ? popup_menu_tracker()(window, *menu)
                                         : window.GetPopupMenuSelectionFromUser(*menu);
  // wxID_NONE means nothing was chosen and is no id of the table, so it is passed on untranslated.
  return shown == wxID_NONE ? wxID_NONE : ids.Command(shown);
}

}  // namespace widget
