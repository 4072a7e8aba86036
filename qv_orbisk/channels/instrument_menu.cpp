/*
 * Turns a selection of codes, the channel it sits in and the user's rights into a tree of menu
 * entries, and maps fact-sheet pages to command numbers and back. A MenuBuilder serves one call:
 * it takes one path for a single code and another for several, and its helpers append to one
 * shared list, so the order of the calls is the order of the menu. Groups are marked on their
 * first entry by begin_group, so leaving an entry out can mean moving that mark. Nothing here runs
 * a command; the entries only carry its number.
 */
#include "qv_orbisk/channels/instrument_menu.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv::channels {
namespace {

// The position is the page number and both lookups below depend on it: 3079 is page 3 and 1331
// page 4. Sorting the numbers would make commands open other pages.
constexpr std::array<int, 10> kFactSheetCommands = {3043, 3044, 3045, 3079, 1331,
                                                    3046, 3047, 3048, 3051, 3052};
constexpr int kConsensusFactSheetCommand = 3048;

InstrumentMenuEntry command(int id, bool begin_group = false, std::string caption = {}) {
  InstrumentMenuEntry entry;
  entry.id = id;
  entry.caption = std::move(caption);
  entry.begin_group = begin_group;
  return entry;
}

InstrumentMenuEntry popup(int id, std::string caption, int icon_id, bool begin_group,
                          InstrumentMenu children) {
  InstrumentMenuEntry entry = command(id, begin_group, std::move(caption));
  entry.icon_id = icon_id;
  entry.popup = true;
  entry.children = std::move(children);
  return entry;
}

bool one_of(int value, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Builds the entries of one menu; the helpers append to `menu`.
class MenuBuilder {
 public:
  // A null channel counts as neither alert nor watchlist; has_channel_ keeps it apart from a
  // channel of another kind.
  MenuBuilder(const ChannelObject* channel, const CodeList& selection,
              const InstrumentMenuSources& sources)
      : sources_(sources),
        rights_(sources.rights),
        selection_(selection),
        alert_channel_(channel != nullptr && channel->get_kind() == kAlertKind),
        watchlist_channel_(channel != nullptr && channel->get_kind() == kWatchlistKind),
        has_channel_(channel != nullptr) {}

  // Moves the list out, so a builder is good for one call. An empty selection gives an empty menu.
  InstrumentMenu build() {
    if (selection_.empty()) return {};
    if (selection_.size() == 1)
      build_single(selection_.front());
    else
      build_several();
    return std::move(menu_);
  }

 private:
  void add(int id, bool begin_group = false) { menu_.push_back(command(id, begin_group)); }

  void build_single(const std::string& code) {
    // Comes first because the loop below searches the entries made so far for the consensus page;
    // where that page was not added, the loop changes nothing.
    add_fact_sheets(code);
    // Without a type_of function the type is empty, and the code takes the last branch below, like
    // any type not named there.
    const std::string type = sources_.type_of ? sources_.type_of(code) : std::string();
    const int market = static_cast<int>(qv::market_of_instrument(code));
    // The consensus page shows whether the user may open it.
    for (InstrumentMenuEntry& entry : menu_)
      if (entry.id == kConsensusFactSheetCommand)
        entry.icon_id = rights_.HasMarketBit5(market) ? 1323 : 1325;
    if (!watchlist_channel_) add_portfolio_menu();
    // The portfolio popup normally starts the group. On a watchlist it is left out, so the alert
    // entry has to start it.
    if (!alert_channel_) add(kAlertCommand, watchlist_channel_);

    const bool viewable = rights_.CanViewMarket(market);
    const bool real_time = rights_.HasMarketBit0(market) || rights_.HasMarketBit1(market);
    if (type == "S" || type == "W") {
      if (viewable) {
        add(3055, true);
        add(3078);
        add_chart_block(real_time);
        if (real_time) {
          add(3065, true);
          add(3066);
          add(3067);
          add(3068);
        }
      } else {
        add(3062, true);
      }
      if (type == "W") {
        add(3077, true);
        // Stops here because the market lists below could add 3077 a second time.
        return;
      }
      if (market == 0) {
        add(3069, true);
        add(3194);
      } else if (market == 1) {
        add(3069, true);
      }
      // A stock of market 1 outside the alert channel gets 3069, then 3073 to 3075, then 3076 and
      // 3077; one of market 9 gets only the last two.
      if (!alert_channel_ && one_of(market, {0, 1, 7})) {
        add(3073, true);
        add(3074);
        add(3075);
      }
      if (one_of(market, {0, 1, 2, 7, 9, 15, 16, 17})) {
        add(3076, true);
        add(3077);
      }
    } else if (type == "I") {
      if (viewable) {
        if (real_time) {
          add(3056, true);
          add_power_frame_menu();
        }
        add(3062, true);
        add(3064);
      } else {
        add(3062, true);
      }
    } else if ((type == "X" || type == "F") && market == qv::WLD) {
      // This branch does not ask whether the market is viewable or real-time.
      add_power_frame_menu();
      add(3062, true);
      add(3064);
    } else if (viewable) {
      add_chart_block(real_time);
      add(3065, true);
      add(3066);
      add(3068);
    }
  }

  void build_several() {
    struct PaneFamily {
      const char* caption;
      int icon_id;
      // The number of the dialog entry; layout i gets base + i + 1, so the first Time && Sales
      // layout is 110001. The bases lie 10000 apart, which leaves room for 9999 layouts before the
      // next family's numbers.
      int base_id;
    };
    static constexpr std::array<PaneFamily, 5> kFamilies = {{
        {"Time && Sales", 1127, 110000},
        {"Volume Distribution Chart", 1120, 120000},
        {"Market Depth", 1148, 130000},
        {"Quote Movements", 1138, 140000},
        {"Dynamic Charts", 1162, 150000},
    }};
    for (const PaneFamily& family : kFamilies) {
      InstrumentMenu layouts{command(family.base_id, false, "Add/Delete ...")};
      for (std::size_t i = 0; i < sources_.multiple_pane_layouts.size(); ++i)
        layouts.push_back(command(family.base_id + static_cast<int>(i) + 1, i == 0,
                                  sources_.multiple_pane_layouts[i]));
      // The list is empty only for the first family, so the five popups form one group.
      menu_.push_back(popup(0, family.caption, family.icon_id, menu_.empty(), std::move(layouts)));
    }
    add_portfolio_menu();
    if (!alert_channel_) add(kAlertCommand, true);
  }

  // One entry 3043 where the list is no channel or shows alerts; otherwise
  // the pages the instrument offers.
  void add_fact_sheets(const std::string& code) {
    if (alert_channel_ || !has_channel_) {
      add(kFactSheetCommands[0], true);
      return;
    }
    // The rights decide which pages appear, but their order follows the table; a view number
    // outside the table is ignored.
    const std::vector<int> views = rights_.GetAvailableStockViews(code);
    for (int page = 0; page < static_cast<int>(kFactSheetCommands.size()); ++page)
      if (std::find(views.begin(), views.end(), page) != views.end())
        add(kFactSheetCommands[static_cast<std::size_t>(page)]);
  }

  void add_chart_block(bool real_time) {
    if (real_time) {
      add(3056, true);
      add(3057);
      add(3059);
      add(3060);
      add(3061);
      add_power_frame_menu();
    }
    add(3062, true);
    add(3064);
  }

  void add_portfolio_menu() {
    // The popup has the same number as its first child, whose id is the base plus 0.
    menu_.push_back(popup(kAddToWatchlistBase, "Add to Portfolio", 1118, true,
                          watchlist_menu_entries(sources_.watchlists, kAddToWatchlistBase, nullptr,
                                                 true, rights_.GetMaxWatchlistEntries())));
  }

  void add_power_frame_menu() {
    InstrumentMenu entries{command(kPowerChartFrameCommand, false, "Power Chart Frame")};
    entries.push_back(popup(0, "Export/Import Templates", 0, true,
                            {command(kExportTemplatesCommand, true, "Export..."),
                             command(kImportTemplatesCommand, false, "Import...")}));
    // Templates beyond the reserved range of numbers are left out, as their ids would run past
    // kLastTemplateCommand.
    const std::size_t count = std::min<std::size_t>(
        sources_.stock_frame_templates.size(), kLastTemplateCommand - kFirstTemplateCommand + 1);
    for (std::size_t i = 0; i < count; ++i)
      entries.push_back(command(kFirstTemplateCommand + static_cast<int>(i), i == 0,
                                sources_.stock_frame_templates[i]));
    menu_.push_back(popup(0, "Power Frame...", 1254, true, std::move(entries)));
  }

  // References to the caller's objects, so the builder must not outlive the call that made it.
  const InstrumentMenuSources& sources_;
  const UserPrivileges& rights_;
  const CodeList& selection_;
  const bool alert_channel_;
  const bool watchlist_channel_;
  const bool has_channel_;
  InstrumentMenu menu_;
};

}  // namespace

// Answers 0 for a page outside the table, while the reverse lookup below answers -1, because 0 is
// a valid page.
int fact_sheet_command(int page) {
  if (page < 0 || page >= static_cast<int>(kFactSheetCommands.size())) return 0;
  return kFactSheetCommands[static_cast<std::size_t>(page)];
}

int fact_sheet_page_of(int command) {
  const auto it = std::find(kFactSheetCommands.begin(), kFactSheetCommands.end(), command);
  return it == kFactSheetCommands.end() ? -1 : static_cast<int>(it - kFactSheetCommands.begin());
}

// Indexes 0 to 29 give 1191 to 1220; anything else gets 1190.
int channel_icon_id(int index) { return index >= 0 && index < 30 ? 1191 + index : 1190; }

InstrumentMenu watchlist_menu_entries(const ChannelObject* container, int base_id,
                                      const ChannelObject* left_out, bool disable_full,
                                      int max_entries) {
  InstrumentMenu entries;
  if (container == nullptr) return entries;
  int position = 0;
  for (const ChannelPtr& watchlist : *container) {
    // Counted before the skip, so a number always stands for the place in the container: with the
    // second of three left out, the ids are base + 0 and base + 2.
    const int i = position++;
    if (watchlist.get() == left_out) continue;
    // A list that has just reached the maximum is already full. It is marked and disabled only if
    // the caller asks for it with disable_full.
    const bool full = static_cast<int>(watchlist->contents().size()) >= max_entries;
    InstrumentMenuEntry entry = command(base_id + i, i == 0, watchlist->caption());
    if (full && disable_full) {
      entry.caption += " (Full)";
      entry.enabled = false;
    }
    entry.icon_id = channel_icon_id(i);
    entries.push_back(std::move(entry));
  }
  return entries;
}

InstrumentMenu build_instrument_menu(const ChannelObject* channel, const CodeList& selection,
                                     const InstrumentMenuSources& sources) {
  return MenuBuilder(channel, selection, sources).build();
}

}  // namespace qv::channels
