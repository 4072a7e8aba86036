/*
 * Fills menus from the watchlist container of the channel repository in two ways. Generate builds
 * the renewable portfolio entries through the base class, while fill_watchlist_menu appends items
 * once to a menu given by the caller. Both look up the container at each call, so they reflect its
 * current children.
 */
#include "qv_orbisk/listviews/watchlist_control_button.h"

#include <wx/menu.h>

#include "qv_orbisk/channels/instrument_menu.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv2 {

using qv::channels::ChannelPtr;
using qv::channels::ChannelRepository;

CWatchlistControlButton::CWatchlistControlButton(wxMenu& menu, wxMenuItem* placeholder,
                                                 wxWindow* target)
    : CGeneratedMenuButton(menu, placeholder, target, kFirstEntryId, kLastEntryId) {}

void CWatchlistControlButton::Generate() {
  const ChannelPtr container =
      ChannelRepository::instance().find_channel(qv::channels::kWatchlistContainerCode);
  if (!container) return;
  int index = 0;
  for (const ChannelPtr& watchlist : *container) {
    if (!watchlist) continue;
    // The index advances just for watchlists that are shown, so an empty slot does not use up a
    // picture.
    AddChannelEntry(watchlist->code(), watchlist->caption(), load_channel_icon(index++), false);
  }
  // With a limit of 30, 29 watchlists still offer the entry and 30 do not.
  if (static_cast<int>(container->size()) < UserPrivileges::instance().GetMaxWatchlists())
    AddCommandEntry(kCreateCommand, "Create new ...", true);
  AddCommandEntry(kOrganizeCommand, "Organize ...", true);
}

int fill_watchlist_menu(wxMenu& menu, int base_id, const qv::channels::ChannelObject* left_out,
                        bool disable_full) {
  const ChannelPtr container =
      ChannelRepository::instance().find_channel(qv::channels::kWatchlistContainerCode);
  const qv::channels::InstrumentMenu entries = qv::channels::watchlist_menu_entries(
      container.get(), base_id, left_out, disable_full,
      UserPrivileges::instance().GetMaxWatchlistEntries());
  for (const qv::channels::InstrumentMenuEntry& entry : entries) {
    const std::size_t count = menu.GetMenuItemCount();
    // No separator is added at the top of an empty menu or directly after another separator.
    if (entry.begin_group && count > 0 && !menu.FindItemByPosition(count - 1)->IsSeparator())
      menu.AppendSeparator();
    auto* item = new wxMenuItem(&menu, entry.id, wxString::FromUTF8(entry.caption));
    // The bitmap is set before Append, since wxWidgets does not guarantee that one set afterwards
    // is shown.
    if (const wxBitmap icon = LoadMenuIcon(entry.icon_id); icon.IsOk()) item->SetBitmap(icon);
    menu.Append(item);
    item->Enable(entry.enabled);
  }
  // Separators are not counted, so the menu may have grown by more than this number.
  return static_cast<int>(entries.size());
}

}  // namespace qv2
