// The portfolio menu of the command bars: the user's watchlists (the children
// of "WATCHLISTS.ALL") as channel entries, regenerated at every opening, then
// "Create new ..." while the user may keep more watchlists and "Organize ..."
// last. Also the "Add to Portfolio" menus of the lists: one entry per
// watchlist, numbered from a base id by its position.
#pragma once

#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/listviews/generated_menu_button.h"

namespace qv2 {

class CWatchlistControlButton : public CGeneratedMenuButton {
 public:
  // The owner's commands of the fixed entries.
  static constexpr int kCreateCommand = 3121;
  static constexpr int kOrganizeCommand = 3093;
  // The ids of the generated watchlist entries.
  static constexpr int kFirstEntryId = 32000;
  static constexpr int kLastEntryId = 32099;

  // The button in `menu`, standing at the item `placeholder` (an item of
  // `menu`); chosen watchlists go to `target` as the channel command.
  CWatchlistControlButton(wxMenu& menu, wxMenuItem* placeholder, wxWindow* target);

 private:
  void Generate() override;
};

// Appends one entry per watchlist at id `base_id` + its position, with its
// picture; `left_out` (may be null) is skipped and leaves its id unused. With
// `disable_full` a watchlist at the user's entry limit is captioned " (Full)"
// and disabled. Nothing without the watchlist container. The number of
// entries appended.
int fill_watchlist_menu(wxMenu& menu, int base_id, const qv::channels::ChannelObject* left_out,
                        bool disable_full);

}  // namespace qv2
