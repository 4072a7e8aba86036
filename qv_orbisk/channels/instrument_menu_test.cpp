#include "qv_orbisk/channels/instrument_menu.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/channels/watchlist_test_fixture.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv::channels {
namespace {

// Feature and data bit texts alike: "1" at each listed position.
std::string bits(std::initializer_list<int> granted) {
  return data_module::testing::data_bits(granted);
}

// A menu in one line, "|" before an entry that begins a group. The outline
// gives ids and popups by caption; the items give "id:caption", with "-"
// after a disabled entry.
std::string render(const InstrumentMenu& menu, bool with_captions) {
  // Icons, check marks and sub-entries never reach the text, so tests that care about them read
  // the entry itself. The outline also hides the id of a popup and whether an entry is disabled.
  std::string text;
  for (const InstrumentMenuEntry& entry : menu) {
    // The blank goes in before the bar, so a group that starts later in the menu reads " |3054";
    // the fact-sheet test relies on that when it cuts the text.
    if (!text.empty()) text += ' ';
    if (entry.begin_group) text += '|';
    if (with_captions) {
      text += std::to_string(entry.id) + ":" + entry.caption;
      if (!entry.enabled) text += '-';
    } else {
      text += entry.popup ? "[" + entry.caption + "]" : std::to_string(entry.id);
    }
  }
  return text;
}
std::string outline(const InstrumentMenu& menu) { return render(menu, false); }
std::string items(const InstrumentMenu& menu) { return render(menu, true); }

// Searches one level only: a nested popup needs a second call on its parent's children. The result
// points into `menu`, so the menu has to be a named object that outlives it.
const InstrumentMenuEntry* find_popup(const InstrumentMenu& menu, const std::string& caption) {
  for (const InstrumentMenuEntry& entry : menu)
    if (entry.popup && entry.caption == caption) return &entry;
  return nullptr;
}

// Instruments of several types and markets, the user's rights and three
// watchlists.
class InstrumentMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rights and the menu sources both ask type_of, so they agree on the type of a code.
    rights_.SetInstrumentTypeLookup([this](const std::string& code) { return type_of(code); });
    // The size is read before the push: the first watchlist gets 0 as its first argument and 1 for
    // its code and number, the second 0 + 1 and 2, and so on.
    auto add_watchlist = [this](const std::string& caption, int codes) {
      const auto watchlist = std::make_shared<WatchlistChannel>(
          watchlists_.size(), "SGD",
          make_watchlist_code(static_cast<std::int64_t>(watchlists_.size() + 1)), caption,
          static_cast<std::int64_t>(watchlists_.size() + 1), 1001);
      CodeList list;
      for (int i = 0; i < codes; ++i) list.push_back("C" + std::to_string(i) + ".SI");
      watchlist->set_contents(list);
      watchlists_.push_back(watchlist);
    };
    // With a limit of 80 the three sizes give a list with room, one exactly at the limit and an
    // empty one.
    add_watchlist("Banks", 2);
    add_watchlist("Full one", 80);
    add_watchlist("S&P 500", 0);
  }

  // A code missing from the table, such as ZZ.SI, comes back as "UN"; the "code not cached" row
  // depends on it.
  std::string type_of(const std::string& code) const {
    const auto it = types_.find(code);
    return it == types_.end() ? "UN" : it->second;
  }

  // The templates and layouts are copied into the sources at each call, so a test changes the
  // members first and then builds again. Rights and watchlists are passed by reference and
  // pointer.
  InstrumentMenu build(const ChannelObject* channel, const CodeList& selection) {
    InstrumentMenuSources sources{.rights = rights_,
                                  .type_of = [this](const std::string& c) { return type_of(c); },
                                  .watchlists = &watchlists_,
                                  .stock_frame_templates = templates_,
                                  .multiple_pane_layouts = layouts_};
    return build_instrument_menu(channel, selection, sources);
  }

  // Has to stay above rights_, which is constructed from it: members are initialised in the order
  // of their declaration.
  OptionManagerImpl options_;
  UserPrivileges rights_{options_};
  std::map<std::string, std::string> types_{{"D05.SI", "S"}, {"W1.SI", "W"},   {"STI.SI", "I"},
                                            {"F1.SI", "F"},  {"EUR.WLD", "X"}, {"MB.MY", "S"},
                                            {"HS.HK", "S"},  {"NV.NQ", "S"}};
  ChannelObject watchlists_{"WATCHLISTS.ALL", "Portfolio"};
  std::vector<std::string> templates_;
  std::vector<std::string> layouts_;
  ChannelObject alerts_{"ALERTS.ALL", "Alerts"};
};

// Reports whatever kind a test asks for, so the menu's choice by channel kind can be tried without
// building a real alert or watchlist channel.
struct KindChannel : ChannelObject {
  KindChannel(int kind, std::string code) : ChannelObject(std::move(code), "List"), kind(kind) {}
  int get_kind() const override { return kind; }
  int kind;
};

TEST_F(InstrumentMenuTest, SingleCodeEntriesFollowTypeMarketChannelAndRights) {
  const KindChannel alert(kAlertKind, "ALERTS.ALL");
  const KindChannel watchlist(kWatchlistKind, "*9WL01");
  const KindChannel plain(kInstrumentListKind, "SGX_EXCH.ALL");
  // A null `channel` stands for a list that is no channel. `data` holds the data privilege bits;
  // the feature bits stay empty in this test.
  struct Case {
    const char* name;
    const ChannelObject* channel;
    const char* code;
    std::string data;
    const char* expected;
  };
  // The three index rows show the effect of rights on one code. Without bits STI.SI gets 3043, the
  // portfolio popup, 3054 and 3062; bit 2 adds 3052 and 3064; bit 0 adds those two and also 3056
  // and the Power Frame popup. A separator belongs to whichever entry comes first in its group:
  // 3054 normally follows the portfolio popup, but begins the group itself on a watchlist, where a
  // single code gets no such popup.
  const std::vector<Case> cases = {
      {"stock on an alert channel: one fact sheet, no alert, no 3073-3075", &alert, "D05.SI",
       bits({0}),
       "|3043 |[Add to Portfolio] |3055 3078 |3056 3057 3059 3060 3061 |[Power Frame...] |3062 "
       "3064 |3065 3066 3067 3068 |3069 3194 |3076 3077"},
      {"stock outside any channel", nullptr, "D05.SI", bits({0}),
       "|3043 |[Add to Portfolio] 3054 |3055 3078 |3056 3057 3059 3060 3061 |[Power Frame...] "
       "|3062 3064 |3065 3066 3067 3068 |3069 3194 |3073 3074 3075 |3076 3077"},
      {"warrant with view but no real-time rights", &plain, "W1.SI", bits({2}),
       "3043 3052 |[Add to Portfolio] 3054 |3055 3078 |3062 3064 |3077"},
      {"warrant without view rights", &plain, "W1.SI", bits({}),
       "3043 |[Add to Portfolio] 3054 |3062 |3077"},
      {"index without view rights", &plain, "STI.SI", bits({}),
       "3043 |[Add to Portfolio] 3054 |3062"},
      {"index in real time", &plain, "STI.SI", bits({0}),
       "3043 3052 |[Add to Portfolio] 3054 |3056 |[Power Frame...] |3062 3064"},
      {"index viewable with delayed data", &plain, "STI.SI", bits({2}),
       "3043 3052 |[Add to Portfolio] 3054 |3062 3064"},
      {"stock of market 1 on a watchlist: no portfolio, alert begins a group", &watchlist, "MB.MY",
       bits({16}),
       "3043 3044 3045 3079 1331 3046 3047 3051 3052 |3054 |3055 3078 |3056 3057 3059 3060 3061 "
       "|[Power Frame...] |3062 3064 |3065 3066 3067 3068 |3069 |3073 3074 3075 |3076 3077"},
      {"stock of a market without the local pages", &plain, "HS.HK", bits({80}),
       "3043 3044 3045 3079 1331 3046 3047 3052 |[Add to Portfolio] 3054 |3055 3078 |3056 3057 "
       "3059 3060 3061 |[Power Frame...] |3062 3064 |3065 3066 3067 3068 |3076 3077"},
      {"stock without view rights", &plain, "NV.NQ", bits({}),
       "3043 |[Add to Portfolio] 3054 |3062 |3076 3077"},
      {"world rate", &plain, "EUR.WLD", bits({}),
       "3043 3052 |[Add to Portfolio] 3054 |[Power Frame...] |3062 3064"},
      {"future without view rights ends after the alert", &plain, "F1.SI", bits({}),
       "3043 |[Add to Portfolio] 3054"},
      {"future in real time", &plain, "F1.SI", bits({0}),
       "3043 3052 |[Add to Portfolio] 3054 |3056 3057 3059 3060 3061 |[Power Frame...] |3062 "
       "3064 |3065 3066 3068"},
      {"code not cached", &plain, "ZZ.SI", bits({2}),
       "3043 3052 |[Add to Portfolio] 3054 |3062 3064 |3065 3066 3068"},
  };
  for (const Case& c : cases) {
    // Set anew for each row, since rows with no bits expect the grants of the row before to be
    // gone.
    rights_.SetPrivileges("", c.data, "");
    EXPECT_EQ(outline(build(c.channel, {c.code})), c.expected) << c.name;
  }
}

TEST_F(InstrumentMenuTest, FactSheetPagesFollowTheStockViews) {
  const KindChannel plain(kInstrumentListKind, "SGX_EXCH.ALL");
  struct Case {
    const char* name;
    const char* code;
    std::string features;
    std::string data;
    const char* pages;  // the menu up to the portfolio popup
  };
  // Page 3048 needs one of two grants, data bit 10 or feature bit 13. The W1.SI row holds data bit
  // 10 and still gets only 3043 and 3052, because the type is checked as well.
  const std::vector<Case> cases = {
      {"consensus and local pages", "D05.SI", "", bits({0, 10}),
       "3043 3044 3045 3079 1331 3046 3047 3048 3051 3052"},
      {"consensus by the feature bit", "D05.SI", bits({13}), bits({0}),
       "3043 3044 3045 3079 1331 3046 3047 3048 3051 3052"},
      {"no consensus", "D05.SI", "", bits({0}), "3043 3044 3045 3079 1331 3046 3047 3051 3052"},
      {"not a stock", "W1.SI", "", bits({0, 10}), "3043 3052"},
      {"market not viewable", "D05.SI", "", bits({}), "3043"},
  };
  for (const Case& c : cases) {
    rights_.SetPrivileges(c.features, c.data, "");
    const InstrumentMenu menu = build(&plain, {c.code});
    std::string pages = outline(menu);
    // On this channel the portfolio popup comes right after the fact-sheet pages, so the text
    // before it is the pages alone. If the popup were missing, find would return npos, the whole
    // menu would be kept and the comparison would fail.
    pages = pages.substr(0, pages.find(" |[Add to Portfolio]"));
    EXPECT_EQ(pages, c.pages) << c.name;
    // Rows without 3048 check nothing here; the comparison above already covers its absence.
    for (const InstrumentMenuEntry& entry : menu)
      if (entry.id == 3048) {
        EXPECT_EQ(entry.icon_id, 1323) << c.name;
      }
  }
  // Command 1331 lies outside the run of the other pages, so a command cannot be worked out as
  // first id plus page. Pages 10 and -1 lie just outside the valid range.
  EXPECT_EQ(fact_sheet_command(4), 1331);
  EXPECT_EQ(fact_sheet_command(10), 0);
  EXPECT_EQ(fact_sheet_command(-1), 0);
}

TEST_F(InstrumentMenuTest, SeveralCodesOfferMultiplePanesPortfolioAndAlerts) {
  const KindChannel alert(kAlertKind, "ALERTS.ALL");
  const KindChannel watchlist(kWatchlistKind, "*9WL01");
  rights_.SetPrivileges("", bits({0}), "");
  // The part all three channels share. Unlike a single code, several codes do get the portfolio
  // popup on a watchlist; only the alert channel changes the menu, by dropping 3054.
  const std::string panes =
      "|[Time && Sales] [Volume Distribution Chart] [Market Depth] [Quote Movements] "
      "[Dynamic Charts] |[Add to Portfolio]";
  EXPECT_EQ(outline(build(&watchlist, {"D05.SI", "W1.SI"})), panes + " |3054");
  EXPECT_EQ(outline(build(nullptr, {"D05.SI", "W1.SI"})), panes + " |3054");
  EXPECT_EQ(outline(build(&alert, {"D05.SI", "W1.SI"})), panes);
  EXPECT_TRUE(build(&watchlist, {}).empty());

  // Each popup starts with the layout editor, then the saved grids.
  layouts_ = {"2 x 2", "3 x 1"};
  // Built again because the earlier menus were made before the layouts were set.
  const InstrumentMenu menu = build(&watchlist, {"D05.SI", "W1.SI"});
  // Each popup has its own block of ids: the round number opens the editor and the grids count up
  // from 1, so "2 x 2" is 110001 under Time && Sales and 150001 under Dynamic Charts.
  const struct {
    const char* caption;
    int icon;
    const char* items;
  } popups[] = {
      {"Time && Sales", 1127, "110000:Add/Delete ... |110001:2 x 2 110002:3 x 1"},
      {"Volume Distribution Chart", 1120, "120000:Add/Delete ... |120001:2 x 2 120002:3 x 1"},
      {"Market Depth", 1148, "130000:Add/Delete ... |130001:2 x 2 130002:3 x 1"},
      {"Quote Movements", 1138, "140000:Add/Delete ... |140001:2 x 2 140002:3 x 1"},
      {"Dynamic Charts", 1162, "150000:Add/Delete ... |150001:2 x 2 150002:3 x 1"},
  };
  for (const auto& p : popups) {
    const InstrumentMenuEntry* entry = find_popup(menu, p.caption);
    // Fatal, because the checks below dereference the pointer.
    ASSERT_NE(entry, nullptr) << p.caption;
    EXPECT_EQ(entry->id, 0) << p.caption;
    EXPECT_EQ(entry->icon_id, p.icon) << p.caption;
    EXPECT_EQ(items(entry->children), p.items) << p.caption;
  }
}

TEST_F(InstrumentMenuTest, PortfolioPopupListsTheWatchlistsWithFullOnesDisabled) {
  rights_.SetPrivileges("", bits({0}), "");
  const InstrumentMenu menu = build(nullptr, {"D05.SI"});
  const InstrumentMenuEntry* portfolio = find_popup(menu, "Add to Portfolio");
  ASSERT_NE(portfolio, nullptr);
  // This popup carries the id of its first child, where the multiple-pane popups carry 0.
  EXPECT_EQ(portfolio->id, kAddToWatchlistBase);
  EXPECT_EQ(portfolio->icon_id, 1118);
  // A full watchlist is still listed, so the ids after it do not move.
  EXPECT_EQ(items(portfolio->children), "|28000:Banks 28001:Full one (Full)- 28002:S&P 500");

  // A restricted account's limit is lower: the first list is not full yet.
  rights_.SetPrivileges(bits({5}), bits({0}), "");
  // Fifty codes are below the 80 that applied above but reach the restricted limit, so Banks now
  // turns up as full and disabled.
  watchlists_.front()->set_contents(CodeList(50, "X.SI"));
  const InstrumentMenu restricted = build(nullptr, {"D05.SI"});
  EXPECT_EQ(items(find_popup(restricted, "Add to Portfolio")->children),
            "|28000:Banks (Full)- 28001:Full one (Full)- 28002:S&P 500");

  // No container: an empty popup.
  const InstrumentMenuSources sources{.rights = rights_,
                                      .type_of = {},
                                      .watchlists = nullptr,
                                      .stock_frame_templates = {},
                                      .multiple_pane_layouts = {}};
  // The sources hold an empty type_of too, and calling an empty std::function throws, so this also
  // checks that the builder copes without a type lookup.
  const InstrumentMenu bare = build_instrument_menu(nullptr, {"D05.SI"}, sources);
  // The popup itself must still be there; only its list of children is empty.
  ASSERT_NE(find_popup(bare, "Add to Portfolio"), nullptr);
  EXPECT_TRUE(find_popup(bare, "Add to Portfolio")->children.empty());
}

TEST_F(InstrumentMenuTest, WatchlistEntriesKeepPositionsAsIds) {
  // Leaving out the middle list leaves a gap at 501 instead of moving S&P 500 down.
  EXPECT_EQ(items(watchlist_menu_entries(&watchlists_, 500, watchlists_[1].get(), true, 80)),
            "|500:Banks 502:S&P 500");
  // The separator belongs to position 0 and not to the first entry shown: with Banks left out, 501
  // starts the menu without one.
  EXPECT_EQ(items(watchlist_menu_entries(&watchlists_, 500, watchlists_[0].get(), true, 80)),
            "501:Full one (Full)- 502:S&P 500");
  // With `disable_full` off, the list of 80 codes keeps its plain caption and stays enabled.
  EXPECT_EQ(items(watchlist_menu_entries(&watchlists_, 500, nullptr, false, 80)),
            "|500:Banks 501:Full one 502:S&P 500");
  // Two codes against a limit of 2 count as full, so the comparison includes the limit itself.
  EXPECT_EQ(items(watchlist_menu_entries(&watchlists_, 500, nullptr, true, 2)),
            "|500:Banks (Full)- 501:Full one (Full)- 502:S&P 500");
  EXPECT_TRUE(watchlist_menu_entries(nullptr, 500, nullptr, true, 80).empty());

  const InstrumentMenu entries = watchlist_menu_entries(&watchlists_, 500, nullptr, true, 80);
  EXPECT_EQ(entries[0].icon_id, 1191);
  // The icon follows the position: 1191 + 2 = 1193.
  EXPECT_EQ(entries[2].icon_id, 1193);
  // Index 29 is the last with an icon of its own, 1191 + 29 = 1220; the values on either side of
  // the range share 1190.
  EXPECT_EQ(channel_icon_id(29), 1220);
  EXPECT_EQ(channel_icon_id(30), 1190);
  EXPECT_EQ(channel_icon_id(-1), 1190);
}

TEST_F(InstrumentMenuTest, PowerFrameMenuListsTheStockFrameTemplates) {
  rights_.SetPrivileges("", bits({0}), "");
  // Builds a new menu on each call, so it sees the templates as they are at that moment. It
  // returns text because pointers into its local menu would not outlive the call.
  const auto power_items = [this] {
    const InstrumentMenu menu = build(nullptr, {"STI.SI"});
    const InstrumentMenuEntry* power = find_popup(menu, "Power Frame...");
    // ASSERT_NE returns without a value and so cannot be used in a lambda that returns a string.
    // The null check does its work, and the empty string then fails the caller's comparison.
    EXPECT_NE(power, nullptr);
    if (power == nullptr) return std::string();
    EXPECT_EQ(power->icon_id, 1254);
    // The export and import popup sits inside the Power Frame popup, hence the search in its
    // children.
    const InstrumentMenuEntry* transfer = find_popup(power->children, "Export/Import Templates");
    EXPECT_NE(transfer, nullptr);
    if (transfer != nullptr) {
      EXPECT_EQ(items(transfer->children), "|3203:Export... 3204:Import...");
    }
    return items(power->children);
  };
  EXPECT_EQ(power_items(), "3120:Power Chart Frame |0:Export/Import Templates");
  // A template with an empty name still takes its place and its id, 50002.
  templates_ = {"Trader", ""};
  EXPECT_EQ(power_items(),
            "3120:Power Chart Frame |0:Export/Import Templates |50001:Trader 50002:");

  // Ids stop at the end of the template range.
  templates_.assign(1005, "T");
  const InstrumentMenu menu = build(nullptr, {"STI.SI"});
  const InstrumentMenu& entries = find_popup(menu, "Power Frame...")->children;
  // The 2 are the chart frame command and the export/import popup. Ids 50001 to 51000 make room
  // for 1000 templates, so the last five of the 1005 get no entry.
  EXPECT_EQ(entries.size(), 2u + 1000u);
  EXPECT_EQ(entries.back().id, kLastTemplateCommand);
}

// The user's watchlists on the stand-in, copied into a "WATCHLISTS.ALL"
// container of the channel tree: "Banks" two codes short of the limit of 80,
// then "Tech".
class InstrumentCommandTest : public testing::WatchlistLiveTest {
 protected:
  void SetUp() override {
    WatchlistLiveTest::SetUp();
    // The option manager is shared by the whole process, so the setting is kept here and put back
    // in TearDown.
    insert_last_ = OptionManagerImpl::instance().IsInsertAsLastEntry();
    std::string banks;
    for (int i = 0; i < 78; ++i) banks += "<C" + std::to_string(i) + ".SI>";
    folder(7, testing::kAlice, "Banks", 1, banks);
    folder(12, testing::kAlice, "Tech", 2, "<U11.SI>");
    container_ = std::make_shared<WatchlistContainerChannel>(kWatchlistContainerCode, "Portfolio");
    container_->attach(&heard_);
    // The watchlists arrive asynchronously; the tests index positions 0 and 1 and need both in
    // place.
    ASSERT_TRUE(settle([this] { return container_->size() == 2; }));
    // The manager is never handed the container, so the repository is where the two meet.
    ChannelRepository::instance().add_root(container_);
  }
  void TearDown() override {
    round_trip();  // the stand-in takes the writes before it goes
    ChannelRepository::instance().clear();
    // heard_ is declared after container_ and is therefore destroyed first; detaching keeps the
    // container from holding a listener that is gone.
    container_->detach(&heard_);
    OptionManagerImpl::instance().SetInsertAsLastEntry(insert_last_ ? 1 : 0);
    WatchlistLiveTest::TearDown();
  }

  // The position is the same number that is added to kAddToWatchlistBase in a command.
  const CodeList& codes_of(std::size_t position) const {
    return (*container_)[position]->contents();
  }

  std::shared_ptr<WatchlistContainerChannel> container_;
  testing::HeardListener heard_;
  CChannelManager manager_;
  bool insert_last_ = false;
};

TEST_F(InstrumentCommandTest, AddingToAWatchlistStopsAtTheFirstRefusedCode) {
  OptionManagerImpl::instance().SetInsertAsLastEntry(1);
  // Banks holds 78 codes, so A and B take places 78 and 79 and C is the first over the limit.
  manager_.ExecuteInstrumentCommand(kAddToWatchlistBase, {"A.SI", "B.SI", "C.SI", "D.SI"});
  const CodeList& banks = codes_of(0);
  // Fatal, because the next lines index up to 79.
  ASSERT_EQ(banks.size(), 80u);
  EXPECT_EQ(banks[78], "A.SI");
  EXPECT_EQ(banks[79], "B.SI");
  // C was refused with one box; D was not tried.
  EXPECT_EQ(
      warnings,
      (std::vector<std::string>{"Warning: Reach maximum 80 of available entries for 'Banks'."}));

  // A full watchlist refuses even a code it holds.
  warnings.clear();
  manager_.ExecuteInstrumentCommand(kAddToWatchlistBase, {"C0.SI"});
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(codes_of(0).size(), 80u);

  // At the top unless the user chose the end; a held code stays where it is.
  warnings.clear();
  OptionManagerImpl::instance().SetInsertAsLastEntry(0);
  // Each new code goes to the top in turn: X gives X, U11; U11 is already held and is passed over
  // without a warning; Y then gives Y, X, U11.
  manager_.ExecuteInstrumentCommand(kAddToWatchlistBase + 1, {"X.SI", "U11.SI", "Y.SI"});
  EXPECT_EQ(codes_of(1), (CodeList{"Y.SI", "X.SI", "U11.SI"}));
  EXPECT_TRUE(warnings.empty());

  // Ids past the watchlists and empty selections change nothing.
  manager_.ExecuteInstrumentCommand(kAddToWatchlistBase + 2, {"Z.SI"});
  manager_.ExecuteInstrumentCommand(kAddToWatchlistBase + 1, {});
  // One below the base, so it belongs to no watchlist.
  manager_.ExecuteInstrumentCommand(kAddToWatchlistBase - 1, {"Z.SI"});
  EXPECT_EQ(codes_of(0).size(), 80u);
  EXPECT_EQ(codes_of(1).size(), 3u);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(InstrumentCommandTest, TheManagersMenuListsTheUsersWatchlists) {
  // Two more codes bring Banks to exactly 80, which the menu must then show as full.
  manager_.ExecuteInstrumentCommand(kAddToWatchlistBase, {"A.SI", "B.SI"});
  const InstrumentMenu menu = manager_.BuildInstrumentMenuForCode(nullptr, "D05.SI");
  const InstrumentMenuEntry* portfolio = find_popup(menu, "Add to Portfolio");
  ASSERT_NE(portfolio, nullptr);
  EXPECT_EQ(items(portfolio->children), "|28000:Banks (Full)- 28001:Tech");
  // An empty code counts as no selection, like the empty list below.
  EXPECT_TRUE(manager_.BuildInstrumentMenuForCode(nullptr, "").empty());
  EXPECT_TRUE(manager_.BuildInstrumentMenu(nullptr, {}).empty());
}

}  // namespace
}  // namespace qv::channels
