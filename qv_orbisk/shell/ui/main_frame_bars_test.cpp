#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/uiaction.h>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_catalogue.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/channels/instrument_menu.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/desktop/ui/display_container.h"
#include "qv_orbisk/desktop/ui/market_summary_bar.h"
#include "qv_orbisk/widgets/ui/counter_search_combo.h"
#include "qv_orbisk/listviews/no_access_control_button.h"
#include "qv_orbisk/session/connection/connection_shell.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/shell/ui/main_frame.h"
#include "qv_orbisk/widgets/ui/mini_chart.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"
#include "testing/build_paths.h"

namespace {

namespace gui = qv::testing::gui;
using Entry = COrbiskMainFrame::SearchMarketEntry;

constexpr const char* kStaff = "desk_staff";

// The frame with the search control, the change of user and the bars' menus
// answered by the test.
class BarsFrame : public COrbiskMainFrame {
 public:
  std::vector<int> filters;
  std::vector<std::string> users;
  // What the next bar menu shows, and the caption chosen in it (none: empty).
  std::vector<Entry> shown;
  std::string choice;

 protected:
  void ResetConnections() override {}
  void SetSearchMarketFilter(int market) override { filters.push_back(market); }
  void ChangeUser(const std::string& user) override { users.push_back(user); }
  int TrackBarMenu(wxAuiToolBar&, wxMenu& menu, const wxPoint&) override {
    shown.clear();
    int chosen = 0;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
      if (item->IsSeparator()) {
        shown.push_back({});
        continue;
      }
      const std::string caption = item->GetItemLabelText().utf8_string();
      shown.push_back({0, caption, item->IsChecked()});
      if (caption == choice) chosen = item->GetId();
    }
    return chosen;
  }
};

// A bit text with the given bits set.
std::string Bits(const std::vector<int>& bits) {
  std::string text(128, '0');
  for (int bit : bits) text[static_cast<std::size_t>(bit)] = '1';
  return text;
}

// An account: its feature and data bits, edition and login name.
struct Account {
  std::vector<int> features = {};
  std::vector<int> data = {};
  int edition = 0;
  std::string login = "reader";
  std::string alternate = {};
};

class MainFrameBarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    set_service_account_names({kStaff});
    saved_markets_ = MarketSettings::instance().get_markets();
    ConnectionShell::Program().connection_settings = [this] { return &settings_out_; };
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    gui::Flush();
    if (qv::channels::CChannelManager::existing()) qv::channels::CChannelManager::destroy_instance();
    qv::channels::ChannelRepository::instance().clear();
    ConnectionShell::Program().connection_settings = {};
    MarketSettings::instance().set_markets(saved_markets_);
    UserPrivileges::instance().SetPrivileges("", "", "");
    UserPrivileges::instance().SetEdition(0);
    LoginProfile::instance().user_id.clear();
    LoginProfile::instance().alternate_user.clear();
    set_service_account_names({});
    kit::ResourceBundle::SetCurrent(nullptr);
  }

  void Start(const Account& account) {
    UserPrivileges::instance().SetPrivileges(Bits(account.features), Bits(account.data), "");
    UserPrivileges::instance().SetEdition(account.edition);
    LoginProfile::instance().user_id = account.login;
    LoginProfile::instance().alternate_user = account.alternate;
    frame = new BarsFrame();
    ASSERT_TRUE(frame->CreateFrame());
    frame->SetSize(wxRect(20, 20, 1280, 800));
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    gui::Flush();
  }
  kit::CommandBars& bars() { return frame->command_bars(); }
  wxAuiToolBar* bar(int id) { return bars().GetToolBar(id); }
  // The stored alternate user of the next start.
  std::string StoredAlternateUser() {
    LoginProfile next;
    kit::MemoryPropExchange in(settings_, true);
    next.Load(in);
    return next.alternate_user;
  }

  // The layout files the frame reads and writes go into a home of the test's own.
  qv::testing::ScopedTempHome home;
  wxWeakRef<BarsFrame> frame;
  std::shared_ptr<kit::PropNode> settings_ = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange settings_out_{settings_, false};
  std::vector<MarketInfo> saved_markets_;
};

TEST_F(MainFrameBarsTest, TheBarsAndIconsAUserGetsFollowTheirPrivileges) {
  using F = COrbiskMainFrame;
  struct Case {
    const char* who;
    Account account;
    std::vector<int> bars;
    bool charts, trading, formulas;
    // Icons of the commands that swap with the privileges, in this order:
    // 3060, 3068, 3062, 3064, 3111, 3112.
    std::vector<int> icons;
  } cases[] = {
      {"a restricted reader", {.features = {5}},
       {F::kStandardBar, F::kStockDatabaseBar, F::kMarketSummaryBar, F::kChannelsBar, F::kClockBar,
        F::kAnnouncementsBar, F::kSearchBar},
       false, false, false, {1137, 1137, 1161, 1141, 1243, 1243}},
      {"staff with an edition and every privilege",
       {.features = {10, 12, 17}, .data = {56}, .edition = 1, .login = kStaff},
       {F::kStandardBar, F::kStockDatabaseBar, F::kMarketSummaryBar, F::kChannelsBar, F::kClockBar,
        F::kPaneLayoutBar, F::kAnnouncementsBar, F::kSearchBar, F::kChangeUserBar},
       true, true, true, {-1, -1, -1, -1, -1, -1}},
  };
  auto watchlists = std::make_shared<qv::channels::ChannelObject>("WATCHLISTS.ALL", "Watchlists");
  watchlists->push_back(std::make_shared<qv::channels::SubscribableChannel>("WL_1", "Banks"));
  qv::channels::ChannelRepository::instance().add_root(watchlists);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    Start(c.account);
    EXPECT_EQ(bars().GetBarIds(), c.bars);
    wxAuiToolBar* channels = bar(F::kChannelsBar);
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->FindTool(F::kChartButton) != nullptr, c.charts);
    EXPECT_EQ(channels->FindTool(F::kTradingPanel) != nullptr, c.trading);
    EXPECT_EQ(bars().FindButton(F::kUploadFormula) != nullptr, c.formulas);
    // The menu's and the bar's commands run for the staff accounts only.
    for (int command : {F::kUploadFormula, F::kDeleteFormula}) {
      wxUpdateUIEvent update(command);
      frame->ProcessWindowEvent(update);
      EXPECT_TRUE(update.GetSetEnabled()) << command;
      EXPECT_EQ(update.GetEnabled(), c.formulas) << command;
    }
    EXPECT_EQ(frame->change_user_box() != nullptr, c.formulas);
    if (c.formulas) {
      // Each of the two staff buttons starts a group at the end of its bar.
      wxAuiToolBar* staff = bar(F::kChangeUserBar);
      const int count = static_cast<int>(staff->GetToolCount());
      ASSERT_GE(count, 5);
      EXPECT_EQ(staff->FindToolByIndex(count - 1)->GetId(), F::kDeleteFormula);
      EXPECT_EQ(staff->FindToolByIndex(count - 2)->GetKind(), wxITEM_SEPARATOR);
      EXPECT_EQ(staff->FindToolByIndex(count - 3)->GetId(), F::kUploadFormula);
      EXPECT_EQ(staff->FindToolByIndex(count - 4)->GetKind(), wxITEM_SEPARATOR);
      EXPECT_EQ(bars().GetButtonText(F::kUploadFormula), "Upload Fml");
      EXPECT_EQ(bars().GetButtonText(F::kDeleteFormula), "Delete Fml");
    }

    kit::CommandIcons& icons = bars().Icons();
    std::vector<int> swapped;
    for (int command : {3060, 3068, 3062, 3064, 3111, 3112}) swapped.push_back(icons.IconOf(command));
    EXPECT_EQ(swapped, c.icons);
    // Some icons of the table, and the channel icons of the three watchlist menus.
    EXPECT_EQ(icons.IconOf(F::kFullScreen), 1253);
    EXPECT_EQ(icons.IconOf(1167), 1168);
    EXPECT_EQ(icons.IconOf(1118), 1118);
    for (int i : {0, 29}) {
      for (int base : {28000, 28500, 29000})
        EXPECT_EQ(icons.IconOf(base + i), qv::channels::channel_icon_id(i)) << base + i;
    }
    EXPECT_EQ(icons.IconOf(28030), -1);
    // The buttons that show their caption beside the icon.
    for (int command : std::initializer_list<int>{1118, 1163, 1167, 1179, F::kSearchMarket, 3188})
      EXPECT_FALSE(bars().GetButtonText(command).empty()) << command;
    EXPECT_EQ(bars().GetButtonText(F::kChannelsButton), "");

    // Every place of the bars is there: the live controls whose windows are
    // missing as plain buttons, the menu buttons as popups.
    // The market summary follows the index option.
    ASSERT_NE(frame->summary_bar(), nullptr);
    EXPECT_EQ(frame->summary_bar()->GetId(), F::kSummaryStrip);
    EXPECT_EQ(frame->summary_bar()->code(), OptionManagerImpl::instance().GetIndexCode());
    EXPECT_EQ(frame->summary_bar()->GetSize().x, frame->summary_bar()->PreferredWidth());
    // The strips stand at their places, scrolling to the left at 20 ms.
    for (qv2::CDisplayContainer* strip : {frame->channel_strip(), frame->announcement_strip()}) {
      ASSERT_NE(strip, nullptr);
      EXPECT_EQ(strip->tape().GetScrollDirection(), qv2::kScrollToLeft);
      EXPECT_EQ(strip->tape().GetScrollSpeed(), 20);
      EXPECT_TRUE(strip->ScrollClockRunning());
    }
    EXPECT_EQ(frame->channel_strip()->GetId(), F::kChannelStrip);
    EXPECT_EQ(frame->channel_strip()->GetSize(), frame->FromDIP(wxSize(431, 20)));
    EXPECT_NE(frame->channel_strip()->tape_as<qv2::ChannelUnits>(), nullptr);
    EXPECT_EQ(frame->announcement_strip()->GetParent(), bars().GetToolBar(F::kAnnouncementsBar));
    EXPECT_NE(frame->announcement_strip()->tape_as<qv2::AnnouncementUnits>(), nullptr);
    // Its bar, the last of the top row, runs on to the frame's right edge.
    wxWindow* announcements = bars().GetToolBar(F::kAnnouncementsBar);
    const auto right = [&] {
      return frame->ScreenToClient(announcements->GetScreenRect().GetBottomRight()).x + 1;
    };
    EXPECT_TRUE(gui::RunUntil([&] { return std::abs(right() - frame->GetClientSize().x) <= 3; }))
        << right() << " of " << frame->GetClientSize().x;
    // At least as wide as it was made (where the row has the room).
    EXPECT_GE(frame->announcement_strip()->GetMinSize().x, frame->FromDIP(150));
    EXPECT_TRUE(qv2::announcement_manager_created());
    // The index chart is a live control of its place.
    EXPECT_NE(frame->mini_chart(), nullptr);
    // The search bar holds the instrument search box, on the bar it stands in.
    ASSERT_NE(frame->search_combo(), nullptr);
    EXPECT_EQ(frame->search_combo()->GetParent(), bars().GetToolBar(F::kSearchBar));
    std::vector<int> popups = {F::kChannelsButton, F::kTaFilterButton, 312, 313, 314, 3017,
                               F::kWatchlistButton, 1118, 1163, 1167};
    if (c.charts) popups.push_back(F::kChartButton);
    if (c.account.edition) popups.push_back(F::kLayoutsButton);
    for (int id : popups) {
      EXPECT_NE(bars().FindButton(id), nullptr) << id;
      EXPECT_NE(bars().GetPopup(id), nullptr) << id;
    }
    EXPECT_EQ(bars().GetPopup(F::kLayoutsButton) != nullptr, c.account.edition > 0);
    // The menu buttons stand in their popups' menus: opening fills them.
    for (int id : {F::kWatchlistButton, F::kLayoutsButton}) {
      if (!bars().GetPopup(id)) continue;
      wxMenu& menu = bars().GetPopup(id)->menu();
      wxMenuEvent open(wxEVT_MENU_OPEN, 0, &menu);
      menu.ProcessEvent(open);
    }
    wxMenu& watchlist_menu = bars().GetPopup(F::kWatchlistButton)->menu();
    ASSERT_GE(watchlist_menu.GetMenuItemCount(), 2u);
    EXPECT_EQ(watchlist_menu.FindItemByPosition(0)->GetItemLabelText(), "Banks");
    EXPECT_NE(watchlist_menu.FindItem(3093), nullptr);  // "Organize ..."
    if (c.account.edition) {
      wxMenu& layouts = bars().GetPopup(F::kLayoutsButton)->menu();
      EXPECT_NE(layouts.FindItem(316), nullptr);  // "Save as..."
      EXPECT_NE(layouts.FindItem(322), nullptr);  // "Organize..."
      EXPECT_EQ(layouts.FindItem(F::kLayoutsButton), nullptr);  // the placeholder went
    }

    // The rows of 9.110: Standard, Channels, Stock Database, Clock and the
    // announcements; below, Market Summary, Search, Change User, PaneLayout.
    // A top row too full for the announcement strip's least width wraps its
    // bar to a row of its own below the others; the layout keeps it where
    // it was docked.
    auto& aui = frame->pane_manager().GetAuiManager();
    const auto place = [&](int id) {
      const wxAuiPaneInfo& pane = aui.GetPane(kit::CommandBars::PaneName(id));
      std::pair<int, int> at(pane.dock_row, pane.dock_pos);
      if (bars().DockedPlace(id, &at.first, &at.second)) {
        EXPECT_EQ(id, F::kAnnouncementsBar);
        EXPECT_EQ(pane.dock_row, 2);
      }
      return at;
    };
    std::vector<std::vector<int>> rows(2);
    for (int id : c.bars) {
      const wxAuiPaneInfo& pane = aui.GetPane(kit::CommandBars::PaneName(id));
      ASSERT_TRUE(pane.IsOk() && pane.IsShown()) << id;
      ASSERT_LT(place(id).first, 2) << id;
      rows[place(id).first].push_back(id);
    }
    for (auto& row : rows) {
      std::sort(row.begin(), row.end(),
                [&](int a, int b) { return place(a).second < place(b).second; });
    }
    std::vector<std::vector<int>> expected = {
        {F::kStandardBar, F::kChannelsBar, F::kStockDatabaseBar, F::kClockBar, F::kAnnouncementsBar},
        {F::kMarketSummaryBar, F::kSearchBar}};
    if (c.formulas) expected[1].push_back(F::kChangeUserBar);
    if (c.account.edition) expected[1].push_back(F::kPaneLayoutBar);
    EXPECT_EQ(rows, expected);
    gui::SaveScreenshot(*frame, c.formulas ? "main_frame_bars_staff" : "main_frame_bars_reader");
    frame->Destroy();
    gui::Flush();
  }
}

TEST_F(MainFrameBarsTest, TheSearchMarketMenuListsTheMarketsTheUserSeesAndNamesTheChoice) {
  // Four active markets in table order, one inactive; the user sees 8 and 2.
  MarketSettings::instance().set_markets({MarketInfo(8, "JPX", "", "", "", 100, 1),
                                          MarketInfo(0, "SGX", "", "", "", 100, 1),
                                          MarketInfo(2, "HKEX", "", "", "", 100, 1),
                                          MarketInfo(9, "ASX", "", "", "", 100, 0),
                                          MarketInfo(7, "NYSE", "", "", "", 100, 1)});
  Start({.data = {81, 113, 33}});
  EXPECT_EQ(frame->SearchMarketCaption(), "All");

  // The command as the bar's button sends it; "All" is checked by the caption.
  wxAuiToolBar* search = bar(COrbiskMainFrame::kSearchBar);
  ASSERT_NE(search, nullptr);
  auto press = [&](const std::string& choice) {
    frame->choice = choice;
    wxCommandEvent click(wxEVT_TOOL, COrbiskMainFrame::kSearchMarket);
    click.SetEventObject(search);
    search->ProcessWindowEvent(click);
  };
  press("HKEX");
  EXPECT_EQ(frame->shown, (std::vector<Entry>{{0, "All", true}, {}, {0, "JPX", false},
                                               {0, "HKEX", false}}));
  EXPECT_EQ(frame->SearchMarketCaption(), "HKEX");
  EXPECT_EQ(frame->filters, std::vector<int>{2});

  // "All" after a market: the caption and the filter of every market.
  press("All");
  EXPECT_EQ(frame->shown[3], (Entry{0, "HKEX", true}));
  EXPECT_FALSE(frame->shown[0].checked);
  EXPECT_EQ(frame->SearchMarketCaption(), "All");
  EXPECT_EQ(frame->filters, (std::vector<int>{2, 2046}));
  // Nothing chosen changes nothing.
  press("");
  EXPECT_EQ(frame->SearchMarketCaption(), "All");

  // The menu's ids, and choices outside them that change nothing.
  EXPECT_EQ(COrbiskMainFrame::SearchMarketMenu("JPX"),
            (std::vector<Entry>{{40000, "All", false}, {}, {40009, "JPX", true}, {40003, "HKEX", false}}));
  frame->ChooseSearchMarket(40001 + 8);
  EXPECT_EQ(frame->SearchMarketCaption(), "JPX");
  for (int none : {0, 39999, 40001 + 2047}) {
    frame->ChooseSearchMarket(none);
    EXPECT_EQ(frame->SearchMarketCaption(), "JPX") << none;
  }
  EXPECT_EQ(frame->filters, (std::vector<int>{2, 2046, 8}));
  // Without markets the menu is "All" alone.
  MarketSettings::instance().set_markets({});
  EXPECT_EQ(COrbiskMainFrame::SearchMarketMenu("SGX"),
            (std::vector<Entry>{{40000, "All", false}, {}}));
}

TEST_F(MainFrameBarsTest, TheSearchMarketComesBackAfterARestartWhileTheUserMaySeeIt) {
  MarketSettings::instance().set_markets(
      {MarketInfo(8, "JPX", "", "", "", 100, 1), MarketInfo(2, "HKEX", "", "", "", 100, 1)});
  const Account sees_both{.data = {81, 113, 33}};
  Start(sees_both);
  frame->ChooseSearchMarket(40001 + 2);
  ASSERT_EQ(frame->SearchMarketCaption(), "HKEX");
  auto layout = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange store(layout, false);
  frame->DoPropExchange(store, 0);
  auto restart = [&](const Account& account) {
    frame->Destroy();
    gui::Flush();
    Start(account);
    kit::MemoryPropExchange load(layout, true);
    frame->DoPropExchange(load, 0);
  };
  restart(sees_both);
  EXPECT_EQ(frame->SearchMarketCaption(), "HKEX");
  EXPECT_EQ(frame->search_market_choice(), 40003);
  EXPECT_EQ(frame->filters, std::vector<int>{2});
  // A user who may no longer see the market searches every market.
  restart({});
  EXPECT_EQ(frame->SearchMarketCaption(), "All");
  EXPECT_EQ(frame->search_market_choice(), 40000);
  EXPECT_TRUE(frame->filters.empty());
}

TEST_F(MainFrameBarsTest, TheChangeUserBoxShowsTheImpersonatedUserOnceAndHandsOnWhatIsTyped) {
  // The start after a change of user: the box shows the user, disabled, and
  // the stored alternate user is cleared for the next start.
  {
    kit::MemoryPropExchange out(settings_, false);
    LoginProfile::instance().SaveAlternateUser(out, "client_7");
  }
  ASSERT_EQ(StoredAlternateUser(), "client_7");
  Start({.login = kStaff, .alternate = StoredAlternateUser()});
  wxComboBox* box = frame->change_user_box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetValue(), "client_7");
  EXPECT_FALSE(box->IsEnabled());
  EXPECT_EQ(StoredAlternateUser(), "");
  gui::Flush();
  EXPECT_FALSE(box->IsEnabled());  // the frame's update handlers leave it so
  gui::SaveScreenshot(*frame, "main_frame_change_user");
  frame->Destroy();
  gui::Flush();

  // The next start is a normal one; Enter hands the typed id on.
  Start({.login = kStaff, .alternate = StoredAlternateUser()});
  box = frame->change_user_box();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsEnabled());
  EXPECT_EQ(box->GetValue(), "");
  box->ChangeValue("client_9");
  wxCommandEvent enter(wxEVT_TEXT_ENTER, COrbiskMainFrame::kChangeUser);
  enter.SetEventObject(box);
  box->ProcessWindowEvent(enter);
  EXPECT_EQ(frame->users, std::vector<std::string>{"client_9"});

  // A user who is no staff account is never shown one.
  frame->Destroy();
  gui::Flush();
  Start({.alternate = "client_7"});
  EXPECT_EQ(frame->change_user_box(), nullptr);
}

TEST_F(MainFrameBarsTest, TheChannelsPopupDropsTheChannelTreeAndOpensTheChosenChannel) {
  using qv::channels::ChannelObject;
  using qv::channels::SubscribableChannel;
  auto& repository = qv::channels::ChannelRepository::instance();
  auto exchange = std::make_shared<ChannelObject>("SGX_EXCH.SI", "SGX");
  exchange->push_back(std::make_shared<SubscribableChannel>("_TOP_A_COUNTERS.SI", "Top Active"));
  auto channels = std::make_shared<ChannelObject>(qv::channels::kChannelsCode, "Channels");
  channels->push_back(exchange);
  channels->push_back(std::make_shared<SubscribableChannel>("KL_MAIN", "Main Board"));
  channels->push_back(std::make_shared<SubscribableChannel>("S&P_500", "S&P 500"));
  repository.add_root(channels);
  auto scans = std::make_shared<ChannelObject>("TASCANNER_FOLDER.SI", "TA Scans");
  scans->push_back(std::make_shared<SubscribableChannel>("TA_MACD.SI", "MACD Cross"));
  repository.add_root(scans);

  // Without the scan feature the TA button holds the no-access entry.
  Start({});
  wxMenu& no_scans = bars().GetPopup(COrbiskMainFrame::kTaFilterButton)->menu();
  ASSERT_EQ(no_scans.GetMenuItemCount(), 1u);
  EXPECT_EQ(no_scans.FindItemByPosition(0)->GetItemLabelText(), "Ta Filter");
  EXPECT_EQ(no_scans.FindItemByPosition(0)->GetId(),
            qv2::CQvNoAccessControlButton::CommandIdOf("Ta Filter"));
  frame->Destroy();
  gui::Flush();

  Start({.features = {14}});
  // With it, the scan folder's lists, filled as the menu opens.
  wxMenu& ta = bars().GetPopup(COrbiskMainFrame::kTaFilterButton)->menu();
  wxMenuEvent open_ta(wxEVT_MENU_OPEN, 0, &ta);
  ta.ProcessEvent(open_ta);
  ASSERT_EQ(ta.GetMenuItemCount(), 1u);
  EXPECT_EQ(ta.FindItemByPosition(0)->GetItemLabelText(), "MACD Cross");

  // A click on the Channels button drops its menu on the display; the
  // opening fills it from the channel tree and a chosen list opens in a tab.
  gui::KeyboardFocus focus(frame->tab_host());
  wxAuiToolBar* channel_bar = bar(COrbiskMainFrame::kChannelsBar);
  wxMenu& menu = bars().GetPopup(COrbiskMainFrame::kChannelsButton)->menu();
  std::vector<std::string> labels;
  bool opened = false;
  menu.Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    event.Skip();
    if (event.GetMenu() != &menu || opened) return;
    opened = true;
    frame->CallAfter([&] {
      for (const wxMenuItem* item : menu.GetMenuItems())
        labels.push_back(item->GetItemLabel().utf8_string());
      gui::SaveScreenshot(*frame, "main_frame_channels_popup");
      // The list "Main Board", chosen while the menu is down.
      if (menu.GetMenuItemCount() == 3) menu.SendEvent(menu.FindItemByPosition(1)->GetId());
      wxUIActionSimulator().Char(WXK_ESCAPE);
    });
  });
  wxCommandEvent click(wxEVT_TOOL, COrbiskMainFrame::kChannelsButton);
  click.SetEventObject(channel_bar);
  channel_bar->ProcessWindowEvent(click);
  EXPECT_TRUE(opened);
  EXPECT_EQ(labels, (std::vector<std::string>{"SGX", "Main Board", "S&&P 500"}));
  ASSERT_EQ(frame->tab_host().GetChildFrames().size(), 1u);
  EXPECT_EQ(frame->GetTitle(), "Quorvex Orbisk - Main Board");
}

}  // namespace

TEST_F(MainFrameBarsTest, TheIndexChartFillsItsPlaceAndFollowsTheSummaryBarsIndex) {
  OptionManagerImpl& options = OptionManagerImpl::instance();
  const int saved = options.GetMktSummaryIndexOption();
  options.SetMktSummaryIndexOption(OptionManagerImpl::kIndexSTI);
  Start({});
  qv2::CQvMiniChartCtrl* chart = frame->mini_chart();
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->GetParent(), bar(COrbiskMainFrame::kMarketSummaryBar));
  EXPECT_EQ(bars().FindButton(COrbiskMainFrame::kMiniChart), nullptr) << "no plain button left";
  EXPECT_EQ(chart->code(), "STI.SI");
  options.SetMktSummaryIndexOption(OptionManagerImpl::kIndexKLCI);
  EXPECT_EQ(chart->code(), "0200I.MY");
  options.SetMktSummaryIndexOption(OptionManagerImpl::kIndexKLCI);
  EXPECT_EQ(chart->code(), "0200I.MY");
  frame->Destroy();
  gui::Flush();
  // The chart left the options' listeners with its bar.
  options.SetMktSummaryIndexOption(saved);
}
