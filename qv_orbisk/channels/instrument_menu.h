// The context menu of every instrument list, as a plain list of entries: the
// list view turns it into its popup, shows it and hands the chosen id back to
// the command side. Which entries appear depends on the selection, the
// channel the list shows, the instrument's type and market and the user's
// rights; building the list here keeps that choice headless and testable.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qv_orbisk/channels/channel_object.h"

class UserPrivileges;

namespace qv::channels {

// One entry of a popup. A popup entry holds its sub-entries in `children`.
struct InstrumentMenuEntry {
  int id = 0;                // the command; 0 for a popup that is no command itself
  std::string caption;       // empty: the string resource whose id is `id`
  int icon_id = 0;           // a group-icon resource; 0: the command's own icon
  bool begin_group = false;  // a separator goes before it
  bool enabled = true;
  bool checked = false;
  bool popup = false;
  std::vector<InstrumentMenuEntry> children;

  bool operator==(const InstrumentMenuEntry&) const = default;
};
using InstrumentMenu = std::vector<InstrumentMenuEntry>;

// Command ids of the menu.
inline constexpr int kAddToWatchlistBase = 28000;  // + position of the watchlist
inline constexpr int kFirstTemplateCommand = 50001;
inline constexpr int kLastTemplateCommand = 51000;
inline constexpr int kAlertCommand = 3054;
inline constexpr int kPriceSpreadCommand = 3055;
inline constexpr int kPowerChartFrameCommand = 3120;
inline constexpr int kExportTemplatesCommand = 3203;
inline constexpr int kImportTemplatesCommand = 3204;

// The fact-sheet command of stock view page 0 to 9; 0 for any other page.
int fact_sheet_command(int page);
// The stock view page of a fact-sheet command; -1 for any other command.
int fact_sheet_page_of(int command);

// The group icon of the watchlist at a position: 1191 + index for 0 to 29,
// 1190 for any other index.
int channel_icon_id(int index);

// One entry per watchlist of the container, at ids base + position (a left
// out watchlist leaves its id unused). A watchlist holding `max_entries` codes
// or more is full: with `disable_full` it is captioned " (Full)" and disabled.
// Nothing for a missing container.
InstrumentMenu watchlist_menu_entries(const ChannelObject* container, int base_id,
                                      const ChannelObject* left_out, bool disable_full,
                                      int max_entries);

// What the menu needs to know beyond the selection and the channel.
struct InstrumentMenuSources {
  const UserPrivileges& rights;
  // The instrument's type code ("S" stock, "W" warrant, "I" index ...).
  std::function<std::string(const std::string& code)> type_of;
  // The user's watchlists container ("WATCHLISTS.ALL"); null when none.
  const ChannelObject* watchlists = nullptr;
  // The names of the saved stock-frame templates, in list order.
  std::vector<std::string> stock_frame_templates;
  // The display texts of the saved multiple-pane grid sizes ("2 x 2"), in order.
  std::vector<std::string> multiple_pane_layouts;
};

// The entries for the selection shown in `channel` (null: a list that is no
// channel). Empty for an empty selection.
InstrumentMenu build_instrument_menu(const ChannelObject* channel, const CodeList& selection,
                                     const InstrumentMenuSources& sources);

}  // namespace qv::channels
