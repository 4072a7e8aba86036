#include "qv_orbisk/shell/ui/main_frame.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_catalogue.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/listviews/channel_control_button.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/panels/ui/no_access_wnd.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace {

namespace gui = qv::testing::gui;

// The frame with its later hooks answered by the test.
class TestFrame : public COrbiskMainFrame {
 public:
  int connection_resets = 0;
  int filter_resets = 0;
  std::vector<std::string> searches;

 protected:
  void ResetConnections() override { ++connection_resets; }
  void ResetSearchMarketFilter() override { ++filter_resets; }
  void OpenSearchResults(const std::string& codes) override {
    searches.push_back(codes);
    if (open_searches) COrbiskMainFrame::OpenSearchResults(codes);
  }

 public:
  bool open_searches = false;
};

// A channel window of the manager as a tab: it registers, binds its title to
// the channel code and goes with its tab.
class ChannelChild : public kit::MdiChildFrame, public qv::channels::ChannelFrame {
 public:
  explicit ChannelChild(kit::MdiTabHost& host) : kit::MdiChildFrame(host, "") {
    qv::channels::CChannelManager::instance().OnChannelFramePreCreate(this);
  }
  ~ChannelChild() override {
    if (auto* manager = qv::channels::CChannelManager::existing())
      manager->OnChannelWindowDestroyed(this);
  }
  void activate() override {
    Activate();
    qv::channels::CChannelManager::instance().SetActiveChannelWindow(this);
  }
  void close() override { GetHost()->CloseChild(this); }
  bool is_keep_active() const override { return false; }
  void set_keep_active(bool) override {}
  bool is_maximised() const override { return true; }
  void show(bool) override {
    if (!shown_) GetHost()->AddChild(this, false);
    shown_ = true;
  }
  std::string placement() const override { return {}; }
  bool restore_placement(const std::string&) override { return false; }
  void exchange_settings(kit::PropExchange&, int) override {}

 protected:
  void attach(const std::string& code) override { SetTitle(code); }
  void detach() override {}

 private:
  bool shown_ = false;
};

// A channel window stand-in: a list of a few instruments.
class ListChild : public kit::MdiChildFrame {
 public:
  ListChild(kit::MdiTabHost& host, const std::string& title)
      : kit::MdiChildFrame(host, title,
                           kit::CommandIcons::Load(1166, *kit::ResourceBundle::Current())) {
    auto* list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_NONE);
    const char* columns[] = {"Code", "Name", "Last", "Change", "Volume"};
    for (int i = 0; i < 5; ++i) list->AppendColumn(columns[i], i < 2 ? wxLIST_FORMAT_LEFT : wxLIST_FORMAT_RIGHT, i == 1 ? 170 : 80);
    const char* rows[][5] = {{"D05", "DBS Group", "35.12", "+0.24", "4,120,300"},
                             {"O39", "OCBC Bank", "14.07", "-0.05", "3,880,100"},
                             {"U11", "UOB", "30.55", "+0.11", "1,992,400"},
                             {"Z74", "SingTel", "2.41", "0.00", "21,455,000"},
                             {"C6L", "Singapore Airlines", "6.62", "+0.03", "5,310,700"}};
    for (const auto& row : rows) {
      const long item = list->InsertItem(list->GetItemCount(), row[0]);
      for (int c = 1; c < 5; ++c) list->SetItem(item, c, row[c]);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list, 1, wxEXPAND);
    SetSizer(sizer);
  }
};

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(QV_RESOURCE_BUNDLE));
    install_panel_window_services();
    CConnectStatusManager::instance().SetStatus(CConnectStatusManager::kDisconnected, "");
    frame = new TestFrame();
    ASSERT_TRUE(frame->CreateFrame());
    frame->SetSize(wxRect(20, 20, 1280, 800));
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    // The start-up layout comes from the posted message.
    ASSERT_TRUE(gui::RunUntil([&] { return frame->size() == 3; }));
    gui::Flush();
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    gui::Flush();
    CConnectStatusManager::instance().SetStatus(CConnectStatusManager::kDisconnected, "");
    kit::ResourceBundle::SetCurrent(nullptr);
  }
  wxAuiManager& aui() { return frame->pane_manager().GetAuiManager(); }

  // The layout files the frame reads and writes go into a home of the test's own.
  qv::testing::ScopedTempHome home;
  wxWeakRef<TestFrame> frame;
};

TEST_F(MainFrameTest, ShowsMenuToolbarsStatusBarAndTheDefaultPanes) {
  wxMenuBar* menu = frame->GetMenuBar();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetMenuCount(), 6u);
  EXPECT_EQ(menu->GetMenuLabelText(0), "File");
  EXPECT_EQ(menu->GetMenuLabelText(2), "Channels");
  EXPECT_NE(menu->FindItem(COrbiskMainFrame::kFullScreen), nullptr);

  for (int bar : {COrbiskMainFrame::kStandardBar, COrbiskMainFrame::kClockBar}) {
    ASSERT_NE(frame->command_bars().GetToolBar(bar), nullptr) << bar;
    const wxAuiPaneInfo& pane = aui().GetPane(kit::CommandBars::PaneName(bar));
    EXPECT_TRUE(pane.IsShown() && pane.IsToolbar()) << bar;
    EXPECT_EQ(pane.dock_direction, wxAUI_DOCK_TOP) << bar;
    EXPECT_EQ(pane.dock_row, 0) << bar;
  }
  EXPECT_EQ(aui().GetPane(kit::CommandBars::PaneName(COrbiskMainFrame::kStandardBar)).caption,
            "Standard");
  ASSERT_NE(frame->market_clock(), nullptr);
  EXPECT_TRUE(frame->market_clock()->IsClockRunning());
  EXPECT_EQ(frame->command_bars().GetToolBar(COrbiskMainFrame::kClockBar)->FindControl(344),
            frame->market_clock());

  wxStatusBar* status = frame->GetStatusBar();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetFieldsCount(), COrbiskMainFrame::kStatusPanes);

  struct Pane {
    int id;
    int type;
    int direction;
    const char* caption;
  } panes[] = {{109000, 10, wxAUI_DOCK_LEFT, "Channel Navigator"},
               {109001, 9, wxAUI_DOCK_BOTTOM, "News"},
               {109002, 8, wxAUI_DOCK_RIGHT, "Stock Frame"}};
  for (const Pane& p : panes) {
    PaneletPtr panelet = frame->get_panelet(p.id);
    ASSERT_NE(panelet, nullptr) << p.id;
    EXPECT_EQ(panelet->get_type(), p.type);
    EXPECT_EQ(panelet->get_flags() & COrbiskMainFrame::kDefaultPaneletFlags,
              COrbiskMainFrame::kDefaultPaneletFlags);
    EXPECT_NE(dynamic_cast<CNoAccessPanel*>(panelet.get()), nullptr) << p.id;
    EXPECT_TRUE(panelet->is_open()) << p.id;
    EXPECT_EQ(panelet->get_caption(), p.caption);
    EXPECT_EQ(aui().GetPane(wxString::Format("pane%d", p.id)).dock_direction, p.direction);
  }

  // Two channel windows as tabs; the title follows the active one.
  frame->tab_host().AddChild(new ListChild(frame->tab_host(), "Top Active"));
  frame->tab_host().AddChild(new ListChild(frame->tab_host(), "Market Watch"));
  EXPECT_EQ(frame->GetTitle(), "Quorvex Orbisk - Market Watch");
  frame->SetStatusText("Ready", 0);
  gui::Flush();
  ASSERT_TRUE(gui::RunUntil([&] { return frame->market_clock()->GetText().size() == 8; }));
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*frame, "main_frame").empty());
}

TEST_F(MainFrameTest, ChannelsOpenAsListViewTabsOfTheFrame) {
  using qv::channels::CChannelManager;
  auto& repository = qv::channels::ChannelRepository::instance();
  repository.add_root(std::make_shared<qv::channels::SubscribableChannel>("KL_MAIN", "Main Board"));
  qv::channels::ChannelFrame* opened = CChannelManager::instance().OpenChannel("KL_MAIN");
  ASSERT_NE(dynamic_cast<qv2::CInstrumentListView*>(opened), nullptr);
  ASSERT_EQ(frame->tab_host().GetChildFrames().size(), 1u);
  EXPECT_EQ(frame->tab_host().GetActiveChild()->GetTitle(), "Main Board");
  EXPECT_EQ(frame->GetTitle(), "Quorvex Orbisk - Main Board");
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*frame, "main_frame_channel_tab").empty());
  frame->Destroy();
  gui::Flush();
  EXPECT_TRUE(CChannelManager::instance().open_windows().empty());
  CChannelManager::destroy_instance();
  repository.clear();
}

TEST_F(MainFrameTest, TheChannelsMenuListsTheChannelTreeAndItsEntriesOpenTheirChannels) {
  using qv::channels::CChannelManager;
  using qv::channels::ChannelObject;
  auto& repository = qv::channels::ChannelRepository::instance();
  auto exchange = std::make_shared<ChannelObject>("SGX_EXCH.SI", "SGX");
  exchange->push_back(std::make_shared<qv::channels::SubscribableChannel>("_TOP_A_COUNTERS.SI",
                                                                          "Top Active"));
  auto channels = std::make_shared<ChannelObject>(qv::channels::kChannelsCode, "Channels");
  channels->push_back(exchange);
  channels->push_back(std::make_shared<qv::channels::SubscribableChannel>("KL_MAIN", "Main Board"));
  repository.add_root(channels);

  wxMenu* menu = frame->GetMenuBar()->GetMenu(2);
  ASSERT_NE(frame->channels_button(), nullptr);
  ASSERT_EQ(&frame->channels_button()->menu(), menu);
  // The toolkit's opening of the menu and of its sub-menu fills them.
  wxMenuEvent open(wxEVT_MENU_OPEN, 0, menu);
  menu->ProcessEvent(open);
  ASSERT_EQ(menu->GetMenuItemCount(), 2u);
  EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "SGX");
  EXPECT_EQ(menu->FindItemByPosition(1)->GetItemLabelText(), "Main Board");
  wxMenu* sgx = menu->FindItemByPosition(0)->GetSubMenu();
  ASSERT_NE(sgx, nullptr);
  wxMenuEvent open_sgx(wxEVT_MENU_OPEN, 0, sgx);
  sgx->ProcessEvent(open_sgx);
  ASSERT_EQ(sgx->GetMenuItemCount(), 1u);

  // Choosing the entry opens its channel as a tab, as the channel command does.
  sgx->SendEvent(sgx->FindItemByPosition(0)->GetId());
  ASSERT_EQ(frame->tab_host().GetChildFrames().size(), 1u);
  EXPECT_EQ(frame->GetTitle(), "Quorvex Orbisk - Top Active");
  wxCommandEvent execute(wxEVT_MENU, qv2::CChannelControlButton::kChannelCommand);
  execute.SetString("KL_MAIN");
  frame->GetEventHandler()->ProcessEvent(execute);
  EXPECT_EQ(frame->tab_host().GetChildFrames().size(), 2u);
  EXPECT_EQ(frame->GetTitle(), "Quorvex Orbisk - Main Board");
  // A code that is no channel opens nothing.
  execute.SetString("NO_SUCH.SI");
  frame->GetEventHandler()->ProcessEvent(execute);
  EXPECT_EQ(frame->tab_host().GetChildFrames().size(), 2u);

  frame->Destroy();
  gui::Flush();
  CChannelManager::destroy_instance();
  repository.clear();
}

TEST_F(MainFrameTest, SearchResultsOpenTheQuickSearchChannelInOneTab) {
  using qv::channels::CChannelManager;
  auto& repository = qv::channels::ChannelRepository::instance();
  auto results =
      std::make_shared<qv::channels::SubscribableChannel>("QuickSearchResult.ALL", "Quick Search");
  repository.add_root(results);
  std::vector<kit::MdiTabHost*> hosts;
  CChannelManager::instance().RegisterViewFactory(
      qv::channels::ChannelView::kInstrumentList,
      [&](kit::MdiTabHost* host, int resource_id) -> qv::channels::ChannelFrame* {
        hosts.push_back(host);
        EXPECT_EQ(resource_id, 1232);
        return host ? new ChannelChild(*host) : nullptr;
      });
  frame->open_searches = true;
  for (const char* codes : {"D05.SI", "O39.SI"}) {
    frame->messages().PostMessage(COrbiskMainFrame::kQuickSearchResult, 0,
                                  reinterpret_cast<std::intptr_t>(new std::string(codes)));
    ASSERT_TRUE(gui::RunUntil([&] { return frame->searches.back() == codes; }));
    EXPECT_EQ(results->contents(), qv::channels::CodeList{codes});
  }
  // The second search reuses the window.
  EXPECT_EQ(hosts, std::vector<kit::MdiTabHost*>{&frame->tab_host()});
  ASSERT_EQ(frame->tab_host().GetChildFrames().size(), 1u);
  EXPECT_EQ(frame->tab_host().GetActiveChild()->GetTitle(), "QuickSearchResult.ALL");
  EXPECT_EQ(CChannelManager::instance().open_windows().size(), 1u);
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*frame, "main_frame_search_tab").empty());

  // Closing the frame closes the tab; the code becomes a recent one.
  frame->Destroy();
  gui::Flush();
  EXPECT_TRUE(CChannelManager::instance().open_windows().empty());
  EXPECT_EQ(CChannelManager::instance().recent_codes().front(), "QuickSearchResult.ALL");
  EXPECT_EQ(CChannelManager::instance().tab_host(), nullptr);
  CChannelManager::destroy_instance();
  repository.clear();
}

TEST_F(MainFrameTest, ChildFramesHoldTheirOwnPanesBarsAndMenu) {
  kit::MdiTabHost& tabs = frame->tab_host();
  auto* child = new CPaneletChildFrame(tabs, "Watchlist");
  ASSERT_TRUE(child->create_container());
  kit::CommandBars bars(child->pane_manager().GetAuiManager());
  ASSERT_NE(bars.AddToolBar(COrbiskMainFrame::kClockBar, COrbiskMainFrame::kClockResource, "Clock"),
            nullptr);
  tabs.AddChild(child);
  child->add_panelet(panelet_factory()->create_panelet(9, 0, -1), kit::DockDirection::Right);
  child->pane_manager().GetAuiManager().Update();
  gui::Flush();
  EXPECT_EQ(child->size(), 1u);
  EXPECT_EQ(child->get_panelet(109000)->get_container(), child);
  EXPECT_EQ(frame->size(), 3u);  // the frame's own panes are apart
  EXPECT_EQ(tabs.GetActiveChild(), child);

  // Its tab's menu closes it, panes and bars with it.
  std::vector<int> shown;
  tabs.SetMenuTracker([&](wxMenu& menu, const wxPoint&) {
    shown.push_back(static_cast<int>(menu.GetMenuItemCount()));
    return static_cast<int>(kit::MdiChildFrame::kClose);
  });
  // A tab has its place once its strip has been painted.
  ASSERT_TRUE(gui::RunUntil([&] { return !tabs.GetTabRect(child).IsEmpty(); }));
  const wxRect tab = tabs.GetTabRect(child);
  wxWeakRef<CPaneletChildFrame> alive(child);
  child->remove_all_panelets();
  EXPECT_TRUE(tabs.OnTabRightClick(tab.GetPosition() + wxPoint(tab.width / 2, tab.height / 2)));
  EXPECT_EQ(shown, std::vector<int>{4});
  EXPECT_FALSE(alive);
  EXPECT_TRUE(tabs.GetActivationOrder().empty());
}

TEST_F(MainFrameTest, ConnectionIndicatorFollowsTheConnectionStatus) {
  auto& status = CConnectStatusManager::instance();
  kit::CommandBars& bars = frame->command_bars();
  wxAuiToolBar* clock_bar = bars.GetToolBar(COrbiskMainFrame::kClockBar);
  struct Case {
    int status;
    bool enabled;
    int icon;
  } cases[] = {{CConnectStatusManager::kDisconnected, true, 1258},
               {CConnectStatusManager::kLoggedIn, false, 1260},
               {CConnectStatusManager::kUpdateRequired, false, 1260},
               {CConnectStatusManager::kDisconnected, true, 1258},
               {CConnectStatusManager::kRestartPending, false, 1258}};
  for (const Case& c : cases) {
    status.SetStatus(c.status, "");
    // Command routing does not change the light.
    clock_bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    EXPECT_EQ(bars.IsButtonEnabled(COrbiskMainFrame::kConnection), c.enabled) << c.status;
    EXPECT_EQ(bars.Icons().IconOf(COrbiskMainFrame::kConnection), c.icon) << c.status;
  }
}

TEST_F(MainFrameTest, StatusBarShowsTheLockKeys) {
  auto* child = new ListChild(frame->tab_host(), "Market Watch");
  frame->tab_host().AddChild(child);
  gui::Flush();
  gui::KeyboardFocus keyboard(*child->GetChildren().front());
  ASSERT_TRUE(keyboard.Ok());
  const bool caps_before = wxGetKeyState(WXK_CAPITAL);
  // Caps lock goes back as it was, whatever happens here.
  struct Restore {
    bool before;
    ~Restore() {
      if (wxGetKeyState(WXK_CAPITAL) != before) wxUIActionSimulator().Char(WXK_CAPITAL);
      gui::RunUntil([&] { return wxGetKeyState(WXK_CAPITAL) == before; });
    }
  } restore{caps_before};
  wxStatusBar* status = frame->GetStatusBar();
  frame->UpdateKeyIndicators();
  EXPECT_EQ(status->GetStatusText(1), caps_before ? "CAP" : "");
  wxUIActionSimulator().Char(WXK_CAPITAL);
  EXPECT_TRUE(gui::RunUntil([&] { return status->GetStatusText(1) == (caps_before ? "" : "CAP"); }));
  EXPECT_EQ(status->GetStatusText(2), wxGetKeyState(WXK_NUMLOCK) ? "NUM" : "");
}

TEST_F(MainFrameTest, FullScreenOnAndOffRestoresTheWindowRectangle) {
  const wxRect before = frame->GetRect();
  frame->ToggleFullScreen();
  EXPECT_TRUE(frame->IsFullScreenMode());
  const wxRect screen = wxDisplay(frame.get()).GetGeometry();
  // The window covers the whole screen (the system may add its borders).
  EXPECT_TRUE(gui::RunUntil([&] {
    const wxRect now = frame->GetRect();
    return now.width >= screen.width && now.height >= screen.height;
  })) << frame->GetRect().x << "," << frame->GetRect().y << " " << frame->GetRect().width << "x"
      << frame->GetRect().height;
  EXPECT_FALSE(frame->GetStatusBar()->IsShown());
  frame->DoMenuUpdates();
  EXPECT_TRUE(frame->GetMenuBar()->IsChecked(COrbiskMainFrame::kFullScreen));

  wxCommandEvent command(wxEVT_MENU, COrbiskMainFrame::kFullScreen);
  frame->ProcessWindowEvent(command);
  EXPECT_FALSE(frame->IsFullScreenMode());
  EXPECT_TRUE(gui::RunUntil([&] { return frame->GetRect() == before; }))
      << frame->GetRect().x << "," << frame->GetRect().y << " " << frame->GetRect().width << "x"
      << frame->GetRect().height;
  EXPECT_TRUE(frame->GetStatusBar()->IsShown());
  frame->DoMenuUpdates();
  EXPECT_FALSE(frame->GetMenuBar()->IsChecked(COrbiskMainFrame::kFullScreen));
}

TEST_F(MainFrameTest, CommandsMessagesAndHooks) {
  // Tray commands follow the desktop; ticker mode waits for its bar.
  frame->DoMenuUpdates();
  wxMenuBar* menu = frame->GetMenuBar();
  EXPECT_EQ(menu->IsEnabled(COrbiskMainFrame::kMinimizeToTray), frame->HasTray());
  EXPECT_FALSE(menu->IsEnabled(COrbiskMainFrame::kTickerMode));
  EXPECT_TRUE(menu->IsChecked(COrbiskMainFrame::kToggleNews));

  // The default panes toggle by their commands and come back in place.
  wxCommandEvent toggle(wxEVT_MENU, COrbiskMainFrame::kToggleNews);
  frame->ProcessWindowEvent(toggle);
  EXPECT_FALSE(frame->get_panelet(COrbiskMainFrame::kNewsPane)->is_open());
  frame->ProcessWindowEvent(toggle);
  EXPECT_TRUE(frame->get_panelet(COrbiskMainFrame::kNewsPane)->is_open());
  EXPECT_EQ(aui().GetPane("pane109001").dock_direction, wxAUI_DOCK_BOTTOM);

  // Search results arrive as a text the frame takes over.
  frame->messages().PostMessage(COrbiskMainFrame::kQuickSearchResult, 0,
                                reinterpret_cast<std::intptr_t>(new std::string("D05.SI,O39.SI")));
  ASSERT_TRUE(gui::RunUntil([&] { return !frame->searches.empty(); }));
  EXPECT_EQ(frame->searches, std::vector<std::string>{"D05.SI,O39.SI"});
  frame->on_instruments_loaded(1);
  EXPECT_EQ(frame->filter_resets, 0);
  frame->on_instruments_loaded(COrbiskMainFrame::kAllMarkets);
  EXPECT_EQ(frame->filter_resets, 1);

  // A new panelet floats; resetting the screen brings back the three ids.
  PaneletPtr added = frame->AddPanelet(16, 0, 0);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->get_pane_id(), 109003);
  EXPECT_TRUE(frame->pane_manager().IsFloating(109003));
  wxCommandEvent reset(wxEVT_MENU, COrbiskMainFrame::kResetScreen);
  frame->ProcessWindowEvent(reset);
  ASSERT_EQ(frame->size(), 3u);
  int id = 109000;
  for (const PaneletPtr& p : *frame) EXPECT_EQ(p->get_pane_id(), id++);

  // Closing resets the connections once.
  TestFrame* closing = frame.get();
  int* resets = &closing->connection_resets;
  EXPECT_EQ(*resets, 0);
  closing->Close(true);
  EXPECT_EQ(*resets, 1);
  EXPECT_TRUE(gui::RunUntil([&] { return !frame; }));
}

}  // namespace
