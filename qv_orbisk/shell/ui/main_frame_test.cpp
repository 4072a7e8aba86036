/*
 * Drives a real main window under gtest and checks what a user would see of it: panes, tabs,
 * menus, title, status bar, full screen, ticker mode and the effect of its menu commands.
 * MainFrameTest builds the window and waits for its start-up layout of three panes, and
 * FrameCommandTest adds helpers that send command ids and read back enabled states and pane ids.
 * Part of the state lies outside the window, in singletons such as the channel manager, the
 * channel repository and the user privileges, so tests that fill them empty them again. Results
 * that arrive by posted message are awaited with gui::RunUntil, and modal questions are answered
 * by a message box capture or by a second function run while the dialog is open.
 */
#include "qv_orbisk/shell/ui/main_frame.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>

#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "kit/memory_prop_exchange.h"
#include "kit/shell_open.h"
#include "kit/wx/cut_texts.h"
#include "kit/wx/message_box.h"
#include "kit/wx/profile_store.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_catalogue.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/channels/chart_channels.h"
#include "qv_orbisk/chart/ui/chart_list_dialog.h"
#include "qv_orbisk/common/ui/window_helpers.h"
#include "qv_orbisk/desktop/announcement_manager.h"
#include "qv_orbisk/desktop/ticker_file.h"
#include "qv_orbisk/desktop/ui/announcement_dlg.h"
#include "qv_orbisk/desktop/ui/ticker_bar.h"
#include "qv_orbisk/listviews/channel_control_button.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/listviews/navigator_tree.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/panelet_frames.h"
#include "qv_orbisk/panels/ui/no_access_wnd.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/ui/user_subscribe_dlg.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "qv_orbisk/widgets/report_views.h"
#include "qv_orbisk/widgets/ui/counter_search_combo.h"
#include "testing/build_paths.h"
#include "testing/file_text.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace {

namespace gui = qv::testing::gui;

// The frame with its later hooks answered by the test.
class TestFrame : public COrbiskMainFrame {
 public:
  int connection_resets = 0;
  int filter_resets = 0;
  // One entry per search, in order of arrival, holding the code text just as the frame passed it
  // on.
  std::vector<std::string> searches;

 protected:
  // This hook and the next one count the call and leave out the base class, so closing the frame
  // or loading instruments resets nothing real.
  void ResetConnections() override { ++connection_resets; }
  void ResetSearchMarketFilter() override { ++filter_resets; }
  void ShowNoAccessMessage() override {
    ++no_access_shown;
    if (real_no_access) COrbiskMainFrame::ShowNoAccessMessage();
  }

 public:
  int no_access_shown = 0;
  // Off by default because the real message is a modal dialog: it would block the test unless the
  // command runs inside gui::RunModal.
  bool real_no_access = false;

 protected:
  // The codes are recorded before the base class acts, so the list grows by one whether or not a
  // tab is opened for them.
  void OpenSearchResults(const std::string& codes) override {
    searches.push_back(codes);
    if (open_searches) COrbiskMainFrame::OpenSearchResults(codes);
  }

 public:
  // While this is off a search is just noted down. A test that turns it on must have the quick
  // search channel in the repository, as the real method opens that channel.
  bool open_searches = false;
};

// A channel window of the manager as a tab: it registers, binds its title to
// the channel code and goes with its tab.
class ChannelChild : public kit::MdiChildFrame, public qv::channels::ChannelFrame {
 public:
  // The tab starts with an empty title, which attach fills in later. The window registers with the
  // manager in its constructor, before it has a code or a place in the tab strip.
  explicit ChannelChild(kit::MdiTabHost& host) : kit::MdiChildFrame(host, "") {
    qv::channels::CChannelManager::instance().OnChannelFramePreCreate(this);
  }
  ~ChannelChild() override {
    // The manager may have been destroyed before this window. existing() is then null and there is
    // no registration left to take back.
    if (auto* manager = qv::channels::CChannelManager::existing())
      manager->OnChannelWindowDestroyed(this);
  }
  // Both sides have to hear of it: the tab host brings the tab to the front, and the manager notes
  // which channel window is the active one.
  void activate() override {
    Activate();
    qv::channels::CChannelManager::instance().SetActiveChannelWindow(this);
  }
  // The host does the closing. The manager learns of it from the destructor, so its list of open
  // windows shrinks once the window is really deleted.
  void close() override { GetHost()->CloseChild(this); }
  bool is_keep_active() const override { return false; }
  void set_keep_active(bool) override {}
  bool is_maximised() const override { return true; }
  // The argument is ignored. The first call puts the window into the tab strip and later calls do
  // nothing, so showing a reused window does not add a second tab for it.
  void show(bool) override {
    if (!shown_) GetHost()->AddChild(this, false);
    shown_ = true;
  }
  // There is no placement to keep: the saved text is empty and restoring one reports false.
  std::string placement() const override { return {}; }
  bool restore_placement(const std::string&) override { return false; }
  void exchange_settings(kit::PropExchange&, int) override {}

 protected:
  // The title is the channel's code and not its display name, so the search test finds
  // "QuickSearchResult.ALL" on the tab where the channel itself is called "Quick Search".
  void attach(const std::string& code) override { SetTitle(code); }
  void detach() override {}

 private:
  // Set by the first show and not reset, as a closed window is deleted rather than hidden.
  bool shown_ = false;
};

// A channel window stand-in: a list of a few instruments.
class ListChild : public kit::MdiChildFrame {
 public:
  // The icon comes from the current resource bundle, which is dereferenced without a check, so
  // SetUp must have set the bundle before a test makes one of these.
  ListChild(kit::MdiTabHost& host, const std::string& title)
      : kit::MdiChildFrame(host, title,
                           kit::CommandIcons::Load(1166, *kit::ResourceBundle::Current())) {
    // The list is the window's first child. The keyboard tests rely on that when they give the
    // focus to GetChildren().front().
    auto* list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_NONE);
    const char* columns[] = {"Code", "Name", "Last", "Change", "Volume"};
    // The two text columns align left and the three number columns right; the name column gets a
    // width of 170 where the others get 80.
    for (int i = 0; i < 5; ++i) list->AppendColumn(columns[i], i < 2 ? wxLIST_FORMAT_LEFT : wxLIST_FORMAT_RIGHT, i == 1 ? 170 : 80);
    const char* rows[][5] = {{"D05", "DBS Group", "35.12", "+0.24", "4,120,300"},
                             {"O39", "OCBC Bank", "14.07", "-0.05", "3,880,100"},
                             {"U11", "UOB", "30.55", "+0.11", "1,992,400"},
                             {"Z74", "SingTel", "2.41", "0.00", "21,455,000"},
                             {"C6L", "Singapore Airlines", "6.62", "+0.03", "5,310,700"}};
    for (const auto& row : rows) {
      // Inserting at the current item count appends the row. The insertion fills column 0 with the
      // code, so the inner loop starts at column 1.
      const long item = list->InsertItem(list->GetItemCount(), row[0]);
      for (int c = 1; c < 5; ++c) list->SetItem(item, c, row[c]);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list, 1, wxEXPAND);
    SetSizer(sizer);
  }
};

// The fixture for tests of the whole window. It leaves a shown frame with its three default panes,
// and its TearDown copes with tests that have already destroyed that frame.
class MainFrameTest : public ::testing::Test {
 protected:
  // The temporary home is a member, so it exists before this runs and the frame cannot pick up
  // layout files left by another test. The bundle, the panel services and the disconnected status
  // are put in place before the frame is created, so that each test starts from the same state.
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    install_panel_window_services();
    CConnectStatusManager::instance().SetStatus(CConnectStatusManager::kDisconnected, "");
    // No smart pointer owns the frame. wxWidgets deletes it some time after Destroy, and the weak
    // reference then turns null by itself.
    frame = new TestFrame();
    ASSERT_TRUE(frame->CreateFrame());
    frame->SetSize(wxRect(20, 20, 1280, 800));
    // The layout is built by a message handled after the window is shown, so the wait that follows
    // must succeed before a test may rely on the three panes.
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    // The start-up layout comes from the posted message.
    ASSERT_TRUE(gui::RunUntil([&] { return frame->size() == 3; }));
    gui::Flush();
  }
  // Many tests destroy the frame themselves, hence the null check. Destroy merely schedules the
  // deletion; the flush carries it out, so the frame is gone before the status is set back and the
  // bundle is taken away.
  void TearDown() override {
    if (frame) frame->Destroy();
    gui::Flush();
    CConnectStatusManager::instance().SetStatus(CConnectStatusManager::kDisconnected, "");
    kit::ResourceBundle::SetCurrent(nullptr);
  }
  // The docking manager beneath the frame's pane manager, for checks on dock side, row and caption
  // that the panelets themselves do not report.
  wxAuiManager& aui() { return frame->pane_manager().GetAuiManager(); }

  // The layout files the frame reads and writes go into a home of the test's own.
  qv::testing::ScopedTempHome home;
  // Weak so that tests can see the deletion: it turns null once the destroyed window has really
  // been deleted, not at the call of Destroy.
  wxWeakRef<TestFrame> frame;
};

// Checks the first start as a whole. The positions and ids found here, such as "Channels" as menu
// 2 or pane 109001 for the news, are used as plain numbers by other tests.
TEST_F(MainFrameTest, ShowsMenuToolbarsStatusBarAndTheDefaultPanes) {
  wxMenuBar* menu = frame->GetMenuBar();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetMenuCount(), 8u);
  EXPECT_EQ(menu->GetMenuLabelText(0), "File");
  EXPECT_EQ(menu->GetMenuLabelText(2), "Channels");
  EXPECT_NE(menu->FindItem(COrbiskMainFrame::kFullScreen), nullptr);

  // Both bars must share the top row, so each is expected in dock row 0 and not one below the
  // other.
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
  // The clock in the toolbar must be the very object the frame hands out, not a second one with
  // the same look.
  EXPECT_EQ(frame->command_bars().GetToolBar(COrbiskMainFrame::kClockBar)->FindControl(344),
            frame->market_clock());

  wxStatusBar* status = frame->GetStatusBar();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetFieldsCount(), COrbiskMainFrame::kStatusPanes);

  // One row per default pane: its id, the panelet type it was created from, its dock side and its
  // caption.
  struct Pane {
    int id;
    int type;
    int direction;
    const char* caption;
  } panes[] = {{109000, 10, wxAUI_DOCK_LEFT, "Channel Navigator"},
               {109001, 9, wxAUI_DOCK_BOTTOM, "News"},
               {109002, 15, wxAUI_DOCK_RIGHT, "Stock Frame"}};
  for (const Pane& p : panes) {
    PaneletPtr panelet = frame->get_panelet(p.id);
    ASSERT_NE(panelet, nullptr) << p.id;
    EXPECT_EQ(panelet->get_type(), p.type);
    // Masking with the default flags asks that each of them is set, while the panelet may carry
    // further flags without failing the check.
    EXPECT_EQ(panelet->get_flags() & COrbiskMainFrame::kDefaultPaneletFlags,
              COrbiskMainFrame::kDefaultPaneletFlags);
    // The stock frame is a frame of its own; the others wait for their windows.
    if (p.type == 15)
      EXPECT_NE(dynamic_cast<GeneralStockFrame*>(panelet->nested_container()), nullptr);
    else
      EXPECT_NE(dynamic_cast<CNoAccessPanel*>(panelet.get()), nullptr) << p.id;
    EXPECT_TRUE(panelet->is_open()) << p.id;
    EXPECT_EQ(panelet->get_caption(), p.caption);
    // The docking manager knows a pane by a name made from its id, so the pane with id 109001 is
    // found as "pane109001".
    EXPECT_EQ(aui().GetPane(wxString::Format("pane%d", p.id)).dock_direction, p.direction);
  }

  // Two channel windows as tabs; the title follows the active one.
  frame->tab_host().AddChild(new ListChild(frame->tab_host(), "Top Active"));
  frame->tab_host().AddChild(new ListChild(frame->tab_host(), "Market Watch"));
  // The tab added last becomes the active one, so the window title names "Market Watch" and not
  // "Top Active".
  EXPECT_EQ(frame->GetTitle(), "Quorvex Orbisk - Market Watch");
  frame->SetStatusText("Ready", 0);
  gui::Flush();
  // The clock gets its eight characters from a running timer, not at creation. Waiting for them
  // means that the search for cut texts and the screenshot see the clock at its full width.
  ASSERT_TRUE(gui::RunUntil([&] { return frame->market_clock()->GetText().size() == 8; }));
  gui::Flush();
  // At its first start's size every caption and label reads whole.
  EXPECT_EQ(kit::DescribeCutTexts(kit::FindCutTexts(*frame)), "");
  EXPECT_FALSE(gui::SaveScreenshot(*frame, "main_frame").empty());
}

// The announcement pop-ups have no parent. One arriving while the frame goes
// (the server's push comes when it comes) must not open: it would keep the
// program running without its window. It is not taken as seen either, so the
// next start pops it up; the next main window shows pop-ups again.
TEST_F(MainFrameTest, AnAnnouncementArrivingAsTheFrameGoesNeverOpensOnItsOwn) {
  kit::MemorySettingsStore settings;
  // The manager reads and writes through this pointer, and the store lives on the test's stack, so
  // the pointer is set back to null at the end of the test.
  kit::SetApplicationSettings(&settings);
  qv2::CAnnouncementManagerImpl& manager = qv2::StartAnnouncementManager();
  // Hands the manager a batch of one new record, as a server push would, and may be called with or
  // without a main window.
  auto push = [&](std::int64_t id) {
    qv2::AnnouncementRecord record(id, 11);
    record.headline = "notice " + std::to_string(id);
    const std::deque<qv2::AnnouncementRecord> batch{record};
    manager.on_records(batch.begin(), batch.end(), data_module::kNewRecords);
  };
  // Destroyed top-level windows stay in the global list until pending events are handled. Leaving
  // out those scheduled for destruction counts the dialogs that are still really open.
  auto open_dialogs = [] {
    int count = 0;
    for (wxWindow* window : wxTopLevelWindows)
      if (dynamic_cast<qv2::AnnouncementDlg*>(window) && !wxTheApp->IsScheduledForDestruction(window))
        ++count;
    return count;
  };
  // A first push while the frame is alive proves that pop-ups work at all. Without it, the zero
  // counts further down would prove nothing.
  push(1001);
  EXPECT_EQ(open_dialogs(), 1);
  frame->Destroy();
  push(1002);  // the frame is going, not yet deleted
  gui::Flush();
  // The flush has deleted the frame, so the next push meets the second situation: no window at all
  // instead of one on its way out.
  ASSERT_FALSE(frame);
  push(1003);  // the frame is gone
  EXPECT_EQ(open_dialogs(), 0);
  EXPECT_FALSE(manager.HasDialog(1002));
  EXPECT_FALSE(manager.HasDialog(1003));
  // The last popped id stays at 1001 although 1002 and 1003 arrived. Had it moved on, the two
  // unseen announcements would count as shown at the next start.
  EXPECT_EQ(qv2::PopupAnnoucement::LastPopped(), 1001u);

  // Starting the manager again plays the part of the next main window: it lifts the block on
  // pop-ups, so 1004 opens and becomes the last popped id.
  qv2::StartAnnouncementManager();
  push(1004);
  EXPECT_EQ(open_dialogs(), 1);
  EXPECT_EQ(qv2::PopupAnnoucement::LastPopped(), 1004u);
  // The dialog has no parent that would take it down, so it is ended here; the flush then carries
  // out its deletion before the last count.
  manager.EndPopups();
  gui::Flush();
  EXPECT_EQ(open_dialogs(), 0);
  kit::SetApplicationSettings(nullptr);
}

TEST_F(MainFrameTest, ChannelsOpenAsListViewTabsOfTheFrame) {
  using qv::channels::CChannelManager;
  auto& repository = qv::channels::ChannelRepository::instance();
  // OpenChannel is given a bare code, so the channel has to be in the repository before the call.
  repository.add_root(std::make_shared<qv::channels::SubscribableChannel>("KL_MAIN", "Main Board"));
  qv::channels::ChannelFrame* opened = CChannelManager::instance().OpenChannel("KL_MAIN");
  // No view factory is registered by this test, so the cast shows that the program's own list view
  // is what opens for an ordinary channel.
  ASSERT_NE(dynamic_cast<qv2::CInstrumentListView*>(opened), nullptr);
  ASSERT_EQ(frame->tab_host().GetChildFrames().size(), 1u);
  // The tab shows the channel's name, and the frame's title takes it over from the active tab.
  EXPECT_EQ(frame->tab_host().GetActiveChild()->GetTitle(), "Main Board");
  EXPECT_EQ(frame->GetTitle(), "Quorvex Orbisk - Main Board");
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*frame, "main_frame_channel_tab").empty());
  // The frame goes first, so that its tabs can sign off from a manager that still exists. The
  // manager and then the repository are emptied afterwards, because both are shared with the tests
  // that follow.
  frame->Destroy();
  gui::Flush();
  EXPECT_TRUE(CChannelManager::instance().open_windows().empty());
  CChannelManager::destroy_instance();
  repository.clear();
}

// The docked stock frame shows the instrument chosen in the channel lists, and
// goes on doing so after a template has put its own caption in place of the first.
TEST_F(MainFrameTest, TheStockFrameFollowsTheListsAfterATemplateReplacedItsCaption) {
  using qv::channels::CChannelManager;
  PaneletPtr panelet = frame->get_panelet(109002);
  ASSERT_NE(panelet, nullptr);
  // The stock frame is a container nested inside its panelet, so it is reached through
  // nested_container() and not by casting the panelet.
  auto* stock = dynamic_cast<GeneralStockFrame*>(panelet->nested_container());
  ASSERT_NE(stock, nullptr);
  CChannelManager& lists = CChannelManager::instance();
  // Stands for the user choosing an instrument in a list: the manager passes the code on to
  // whatever follows the lists.
  lists.attach_code("D05.SI");
  // The observer is fetched anew for each check. Applying a template replaces the caption, and a
  // pointer kept from before would then belong to a deleted one.
  ASSERT_NE(stock->GetCaptionObserver(), nullptr);
  EXPECT_EQ(stock->GetCaptionObserver()->code(), "D05.SI");

  TemplateList templates(GeneralStockFrame::kKind);
  CTemplateGroupHelper helper(&templates, "", get_template_extension());
  // The template is saved from this same frame, so applying it changes nothing but the objects:
  // the old caption goes and a new one is built from the file.
  const auto item = helper.SaveAs(stock, "Quotes");
  ASSERT_TRUE(item);
  // Catches message boxes that would otherwise wait for a click; the list is expected to be still
  // empty at the end.
  kit::ScopedMessageBoxCapture boxes(0);
  ASSERT_TRUE(stock->ApplyTemplate(*item));
  gui::Flush();
  // Two codes in a row show that the new caption keeps following the lists and was not just filled
  // in once when it was made.
  for (const char* code : {"O39.SI", "U11.SI"}) {
    lists.attach_code(code);
    ASSERT_NE(stock->GetCaptionObserver(), nullptr);
    EXPECT_EQ(stock->GetCaptionObserver()->code(), code);
  }
  EXPECT_TRUE(boxes.Shown().empty());
  frame->Destroy();
  gui::Flush();
  CChannelManager::destroy_instance();
}

TEST_F(MainFrameTest, TheChannelsMenuListsTheChannelTreeAndItsEntriesOpenTheirChannels) {
  using qv::channels::CChannelManager;
  using qv::channels::ChannelObject;
  auto& repository = qv::channels::ChannelRepository::instance();
  // The tree has two levels: "Channels" holds the group "SGX", with "Top Active" in it, and the
  // single channel "Main Board". So the menu must show a sub-menu beside a plain entry.
  auto exchange = std::make_shared<ChannelObject>("SGX_EXCH.SI", "SGX");
  exchange->push_back(std::make_shared<qv::channels::SubscribableChannel>("_TOP_A_COUNTERS.SI",
                                                                          "Top Active"));
  auto channels = std::make_shared<ChannelObject>(qv::channels::kChannelsCode, "Channels");
  channels->push_back(exchange);
  channels->push_back(std::make_shared<qv::channels::SubscribableChannel>("KL_MAIN", "Main Board"));
  repository.add_root(channels);

  wxMenu* menu = frame->GetMenuBar()->GetMenu(2);
  ASSERT_NE(frame->channels_button(), nullptr);
  // The toolbar button and the menu bar share one menu object, so filling it for one of them fills
  // it for the other.
  ASSERT_EQ(&frame->channels_button()->menu(), menu);
  // The toolkit's opening of the menu and of its sub-menu fills them.
  wxMenuEvent open(wxEVT_MENU_OPEN, 0, menu);
  menu->ProcessEvent(open);
  // The root "Channels" gets no entry of its own; its two children are the top level of the menu.
  ASSERT_EQ(menu->GetMenuItemCount(), 2u);
  EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "SGX");
  EXPECT_EQ(menu->FindItemByPosition(1)->GetItemLabelText(), "Main Board");
  wxMenu* sgx = menu->FindItemByPosition(0)->GetSubMenu();
  ASSERT_NE(sgx, nullptr);
  // The sub-menu needs an opening event of its own; the one sent to its parent menu does not stand
  // in for it.
  wxMenuEvent open_sgx(wxEVT_MENU_OPEN, 0, sgx);
  sgx->ProcessEvent(open_sgx);
  ASSERT_EQ(sgx->GetMenuItemCount(), 1u);

  // Choosing the entry opens its channel as a tab, as the channel command does.
  sgx->SendEvent(sgx->FindItemByPosition(0)->GetId());
  ASSERT_EQ(frame->tab_host().GetChildFrames().size(), 1u);
  EXPECT_EQ(frame->GetTitle(), "Quorvex Orbisk - Top Active");
  // The second way in: the channel command carries the code as the event's string, so one command
  // id serves for all channels.
  wxCommandEvent execute(wxEVT_MENU, qv2::CChannelControlButton::kChannelCommand);
  execute.SetString("KL_MAIN");
  frame->GetEventHandler()->ProcessEvent(execute);
  EXPECT_EQ(frame->tab_host().GetChildFrames().size(), 2u);
  EXPECT_EQ(frame->GetTitle(), "Quorvex Orbisk - Main Board");
  // A code that is no channel opens nothing.
  execute.SetString("NO_SUCH.SI");
  frame->GetEventHandler()->ProcessEvent(execute);
  // The unknown code is passed over without a tab, and the two tabs opened before stay.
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
  // Gets one entry for each window the factory is asked to make, so its length later tells whether
  // the second search made a new one.
  std::vector<kit::MdiTabHost*> hosts;
  // Puts the simple ChannelChild in place of the real list view. The factory captures local
  // variables by reference, so the manager holding it must be destroyed before the test returns,
  // as happens at the end.
  CChannelManager::instance().RegisterViewFactory(
      qv::channels::ChannelView::kInstrumentList,
      [&](kit::MdiTabHost* host, int resource_id) -> qv::channels::ChannelFrame* {
        hosts.push_back(host);
        EXPECT_EQ(resource_id, 1232);
        // Without a tab host there is nowhere to put a tab, so no window is made.
        return host ? new ChannelChild(*host) : nullptr;
      });
  frame->open_searches = true;
  // The first search as message 9, the second as the toolbar search box
  // hands its choice to the frame.
  for (const char* codes : {"D05.SI", "O39.SI"}) {
    if (std::string(codes) == "D05.SI") {
      // The text travels as a plain integer through the message queue. The frame takes the string
      // over and frees it, so the sender must not touch it after posting.
      frame->messages().PostMessage(COrbiskMainFrame::kQuickSearchResult, 0,
                                    reinterpret_cast<std::intptr_t>(new std::string(codes)));
    } else {
      ASSERT_NE(frame->search_combo(), nullptr);
      EXPECT_TRUE(frame->search_combo()->SendChoice("StockSearch", codes));
    }
    ASSERT_TRUE(gui::RunUntil([&] { return frame->searches.back() == codes; }));
    // The channel's contents are replaced and not added to: after the second search it holds
    // "O39.SI" alone.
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
  // The tabs go with the frame during this flush. The manager must then have forgotten its open
  // windows and its tab host, or it would keep pointers to deleted objects.
  gui::Flush();
  EXPECT_TRUE(CChannelManager::instance().open_windows().empty());
  // The code is remembered when the window closes, so it stands at the front of the recent codes
  // after the frame has gone.
  EXPECT_EQ(CChannelManager::instance().recent_codes().front(), "QuickSearchResult.ALL");
  EXPECT_EQ(CChannelManager::instance().tab_host(), nullptr);
  CChannelManager::destroy_instance();
  repository.clear();
}

// A child frame is a pane container of its own inside a tab. The test gives it a toolbar and a
// pane with ids that the main frame uses too, and checks that neither side mixes them up.
TEST_F(MainFrameTest, ChildFramesHoldTheirOwnPanesBarsAndMenu) {
  kit::MdiTabHost& tabs = frame->tab_host();
  auto* child = new CPaneletChildFrame(tabs, "Watchlist");
  // The child has no pane manager of use before its container is created, so this comes ahead of
  // the toolbars and panes.
  ASSERT_TRUE(child->create_container());
  kit::CommandBars bars(child->pane_manager().GetAuiManager());
  ASSERT_NE(bars.AddToolBar(COrbiskMainFrame::kClockBar, COrbiskMainFrame::kClockResource, "Clock"),
            nullptr);
  tabs.AddChild(child);
  // The id -1 leaves the numbering to the container. Each container counts for itself, so the
  // child's first pane becomes 109000 although the main frame already has a pane of that id.
  child->add_panelet(panelet_factory()->create_panelet(9, 0, -1), kit::DockDirection::Right);
  // wxAUI applies changes to panes at Update, not when they are made.
  child->pane_manager().GetAuiManager().Update();
  gui::Flush();
  EXPECT_EQ(child->size(), 1u);
  EXPECT_EQ(child->get_panelet(109000)->get_container(), child);
  EXPECT_EQ(frame->size(), 3u);  // the frame's own panes are apart
  EXPECT_EQ(tabs.GetActiveChild(), child);

  // Its tab's menu closes it, panes and bars with it.
  std::vector<int> shown;
  // Takes the place of the pop-up menu: it notes how many entries were offered and answers as if
  // the user had picked the close command.
  tabs.SetMenuTracker([&](wxMenu& menu, const wxPoint&) {
    shown.push_back(static_cast<int>(menu.GetMenuItemCount()));
    return static_cast<int>(kit::MdiChildFrame::kClose);
  });
  // A tab has its place once its strip has been painted.
  ASSERT_TRUE(gui::RunUntil([&] { return !tabs.GetTabRect(child).IsEmpty(); }));
  const wxRect tab = tabs.GetTabRect(child);
  wxWeakRef<CPaneletChildFrame> alive(child);
  // The child's panelets are removed while it is still alive, ahead of the close that deletes it.
  child->remove_all_panelets();
  // The click lands in the middle of the tab. The single 4 in the list below means that the menu
  // was offered once, with four entries.
  EXPECT_TRUE(tabs.OnTabRightClick(tab.GetPosition() + wxPoint(tab.width / 2, tab.height / 2)));
  EXPECT_EQ(shown, std::vector<int>{4});
  // The child is already deleted when the click handler returns; no flush is needed in between.
  EXPECT_FALSE(alive);
  EXPECT_TRUE(tabs.GetActivationOrder().empty());
}

TEST_F(MainFrameTest, ConnectionIndicatorFollowsTheConnectionStatus) {
  auto& status = CConnectStatusManager::instance();
  kit::CommandBars& bars = frame->command_bars();
  wxAuiToolBar* clock_bar = bars.GetToolBar(COrbiskMainFrame::kClockBar);
  // Each row gives a status, whether the button can be pressed and its icon. The disconnected
  // status comes twice so that the way back from a logged-in state is tested too. A pending
  // restart shows the same icon as disconnected but cannot be pressed.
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
    // The button is read after a round of idle-time updates, since a general enable handler could
    // undo there what the status change has set.
    EXPECT_EQ(bars.IsButtonEnabled(COrbiskMainFrame::kConnection), c.enabled) << c.status;
    EXPECT_EQ(bars.Icons().IconOf(COrbiskMainFrame::kConnection), c.icon) << c.status;
  }
}

TEST_F(MainFrameTest, StatusBarShowsTheLockKeys) {
  auto* child = new ListChild(frame->tab_host(), "Market Watch");
  frame->tab_host().AddChild(child);
  gui::Flush();
  // The simulated key press goes to whatever window has the keyboard, so the test first makes sure
  // that this is a window of the frame.
  gui::KeyboardFocus keyboard(*child->GetChildren().front());
  ASSERT_TRUE(keyboard.Ok());
  const bool caps_before = wxGetKeyState(WXK_CAPITAL);
  // Caps lock goes back as it was, whatever happens here.
  struct Restore {
    bool before;
    // Runs when the test ends, also after a failed assertion. The key toggles, so it is pressed
    // just when the state differs, and the wait lets the press take effect before the frame is
    // torn down.
    ~Restore() {
      if (wxGetKeyState(WXK_CAPITAL) != before) wxUIActionSimulator().Char(WXK_CAPITAL);
      gui::RunUntil([&] { return wxGetKeyState(WXK_CAPITAL) == before; });
    }
  } restore{caps_before};
  wxStatusBar* status = frame->GetStatusBar();
  // Brings the fields up to date at once, so that the first check does not depend on when the
  // frame last did so itself.
  frame->UpdateKeyIndicators();
  EXPECT_EQ(status->GetStatusText(1), caps_before ? "CAP" : "");
  wxUIActionSimulator().Char(WXK_CAPITAL);
  // The expected text is the opposite of the starting state: with caps lock off before, "CAP" must
  // appear, and with it on, the field must become empty. No direct update is called here; the
  // frame has to notice the key by itself.
  EXPECT_TRUE(gui::RunUntil([&] { return status->GetStatusText(1) == (caps_before ? "" : "CAP"); }));
  // Num lock is compared with the real key and not toggled, so the test leaves it alone.
  EXPECT_EQ(status->GetStatusText(2), wxGetKeyState(WXK_NUMLOCK) ? "NUM" : "");
}

TEST_F(MainFrameTest, FullScreenOnAndOffRestoresTheWindowRectangle) {
  // Taken before the switch, as the size to come back to; the second half compares position and
  // size with it exactly.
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
  // Check marks are refreshed by this call and not at the moment of the switch, so it comes before
  // each look at the menu.
  frame->DoMenuUpdates();
  EXPECT_TRUE(frame->GetMenuBar()->IsChecked(COrbiskMainFrame::kFullScreen));

  wxCommandEvent command(wxEVT_MENU, COrbiskMainFrame::kFullScreen);
  // Full screen was entered by a direct call and is left through the menu command, so one test
  // covers both ways in.
  frame->ProcessWindowEvent(command);
  EXPECT_FALSE(frame->IsFullScreenMode());
  // The desktop may apply the new rectangle some time after the request, so the test waits for it
  // instead of reading it once.
  EXPECT_TRUE(gui::RunUntil([&] { return frame->GetRect() == before; }))
      << frame->GetRect().x << "," << frame->GetRect().y << " " << frame->GetRect().width << "x"
      << frame->GetRect().height;
  EXPECT_TRUE(frame->GetStatusBar()->IsShown());
  frame->DoMenuUpdates();
  EXPECT_FALSE(frame->GetMenuBar()->IsChecked(COrbiskMainFrame::kFullScreen));
}

TEST_F(MainFrameTest, CommandsMessagesAndHooks) {
  // Tray commands follow the desktop.
  frame->DoMenuUpdates();
  wxMenuBar* menu = frame->GetMenuBar();
  // Not each desktop offers a tray, so the entry is compared with HasTray() and the test holds on
  // both kinds.
  EXPECT_EQ(menu->IsEnabled(COrbiskMainFrame::kMinimizeToTray), frame->HasTray());
  // Where it is off, its help line gives the reason.
  EXPECT_EQ(menu->FindItem(COrbiskMainFrame::kMinimizeToTray)->GetHelp().empty(), frame->HasTray());
  EXPECT_TRUE(menu->IsEnabled(COrbiskMainFrame::kTickerMode));
  EXPECT_TRUE(menu->IsChecked(COrbiskMainFrame::kToggleNews));

  // The default panes toggle by their commands and come back in place.
  wxCommandEvent toggle(wxEVT_MENU, COrbiskMainFrame::kToggleNews);
  frame->ProcessWindowEvent(toggle);
  // Toggling closes the pane but leaves its panelet in the frame. That is why it can still be
  // fetched here and later return to the bottom dock.
  EXPECT_FALSE(frame->get_panelet(COrbiskMainFrame::kNewsPane)->is_open());
  frame->ProcessWindowEvent(toggle);
  EXPECT_TRUE(frame->get_panelet(COrbiskMainFrame::kNewsPane)->is_open());
  EXPECT_EQ(aui().GetPane("pane109001").dock_direction, wxAUI_DOCK_BOTTOM);

  // Search results arrive as a text the frame takes over.
  frame->messages().PostMessage(COrbiskMainFrame::kQuickSearchResult, 0,
                                reinterpret_cast<std::intptr_t>(new std::string("D05.SI,O39.SI")));
  ASSERT_TRUE(gui::RunUntil([&] { return !frame->searches.empty(); }));
  // The whole text arrives as one search with its comma inside; the frame does not split it before
  // opening the results. With open_searches off, nothing is opened.
  EXPECT_EQ(frame->searches, std::vector<std::string>{"D05.SI,O39.SI"});
  // Instruments of one market leave the search filter alone. Just the notice for all markets
  // resets it, so the count stays at 0 here and becomes 1 after the next call.
  frame->on_instruments_loaded(1);
  EXPECT_EQ(frame->filter_resets, 0);
  frame->on_instruments_loaded(COrbiskMainFrame::kAllMarkets);
  EXPECT_EQ(frame->filter_resets, 1);

  // A new panelet floats; resetting the screen brings back the three ids.
  PaneletPtr added = frame->AddPanelet(16, 0, 0);
  ASSERT_NE(added, nullptr);
  // The three default panes hold 109000 to 109002, so the first one added gets the next number.
  EXPECT_EQ(added->get_pane_id(), 109003);
  EXPECT_TRUE(frame->pane_manager().IsFloating(109003));
  wxCommandEvent reset(wxEVT_MENU, COrbiskMainFrame::kResetScreen);
  {
    kit::ScopedMessageBoxCapture yes(wxID_YES);
    frame->ProcessWindowEvent(reset);
  }
  ASSERT_EQ(frame->size(), 3u);
  // Counts up along with the panes, so it checks both the ids and their order: 109000, 109001,
  // 109002.
  int id = 109000;
  for (const PaneletPtr& p : *frame) EXPECT_EQ(p->get_pane_id(), id++);

  // Closing resets the connections once.
  TestFrame* closing = frame.get();
  // Close merely schedules the deletion, so the counter inside the frame may still be read
  // directly after it. It must not be read once events have run, which is why the wait for the
  // frame's end comes last.
  int* resets = &closing->connection_resets;
  EXPECT_EQ(*resets, 0);
  closing->Close(true);
  EXPECT_EQ(*resets, 1);
  EXPECT_TRUE(gui::RunUntil([&] { return !frame; }));
}

TEST_F(MainFrameTest, TickerModeHidesTheWindowBehindTheBarUntilTheBarIsLeft) {
  qv::testing::ScopedTempHome home;
  wxCommandEvent ticker(wxEVT_MENU, COrbiskMainFrame::kTickerMode);
  frame->ProcessWindowEvent(ticker);
  qv2::CTickerBar* bar = frame->ticker_bar();
  ASSERT_NE(bar, nullptr);
  // The window is hidden and not closed: the bar is its child and needs it alive until the user
  // comes back.
  EXPECT_FALSE(frame->IsShown());
  EXPECT_TRUE(bar->IsShown());
  EXPECT_EQ(bar->GetParent(), frame.get());
  // A second 301 keeps the one bar.
  frame->ProcessWindowEvent(ticker);
  // The same pointer shows that the command found the open bar and did not replace it.
  EXPECT_EQ(frame->ticker_bar(), bar);

  // "Restore to FullScreen" posts 1280: the window comes back, the bar goes
  // and its file is written.
  ASSERT_TRUE(bar->OnTickerCommand(qv2::TickerContents::kRestore));
  ASSERT_TRUE(gui::RunUntil([&] { return frame->ticker_bar() == nullptr && frame->IsShown(); }));
  EXPECT_TRUE(std::filesystem::is_regular_file(qv2::get_ticker_settings_path()));
  gui::Flush();
}

// --- The frame's own commands, sent as menu events.

// A bit text with the given positions granted.
std::string Bits(std::initializer_list<int> granted) {
  // Starts with 64 zeros and sets the given positions, counted from 0: Bits({5}) has a '1' as its
  // sixth character. The positions index the text directly, so they must lie between 0 and 63.
  std::string bits(64, '0');
  for (int bit : granted) bits[bit] = '1';
  return bits;
}

// Adds to the window fixture what the command tests share: sending a command as the menu would,
// asking whether it is enabled, and listing or closing panes.
class FrameCommandTest : public MainFrameTest {
 protected:
  // The privileges are a singleton and would carry over into the next test. They are set back
  // after the frame has gone, so no window reacts to the change.
  void TearDown() override {
    MainFrameTest::TearDown();
    UserPrivileges::instance().SetPrivileges("", "NULL", "");
  }
  // The handler has finished when this returns. The event does not pass through the menu, so a
  // command that is greyed out there is delivered all the same; tests use that to check that the
  // handler refuses by itself.
  void Send(int command) {
    wxCommandEvent event(wxEVT_MENU, command);
    frame->ProcessWindowEvent(event);
  }
  // Whether the frame's update handler enables the command.
  std::optional<bool> Enabled(int command) {
    // There are two ways to get no answer: no handler took the event, or one took it without
    // setting a state. Both give nullopt, which differs from true and from false, so a comparison
    // with either fails.
    wxUpdateUIEvent event(command);
    if (!frame->ProcessWindowEvent(event) || !event.GetSetEnabled()) return std::nullopt;
    return event.GetEnabled();
  }
  // Ids in the frame's own order, so comparing with a list checks the sequence as well as the
  // members.
  std::vector<int> PaneIds() const {
    std::vector<int> ids;
    for (const PaneletPtr& p : *frame) ids.push_back(p->get_pane_id());
    return ids;
  }
  // Sends the event that a click on the pane's close button would send, so the frame follows the
  // user's path and not a direct removal. An unknown id fails the test before the event is built.
  void ClosePane(int pane_id) {
    wxAuiPaneInfo& info = aui().GetPane(wxString::Format("pane%d", pane_id));
    ASSERT_TRUE(info.IsOk()) << pane_id;
    wxAuiManagerEvent close(wxEVT_AUI_PANE_CLOSE);
    close.SetManager(&aui());
    close.SetPane(&info);
    aui().ProcessEvent(close);
  }
};

TEST_F(FrameCommandTest, TheMenuBarCarriesTheCommandsEnabledWhereTheyCanRun) {
  // The state expected of a user with no privileges set, no container for charts or watchlists in
  // the repository and no update announced.
  struct Case {
    int command;
    bool enabled;
  } cases[] = {
      {305, true},
      {306, true},
      {318, true},
      {320, true},
      {321, true},
      {325, true},
      {329, true},
      {335, true},
      {336, true},
      {337, true},
      {340, true},
      {341, true},
      {348, true},
      {349, true},
      {350, true},
      {351, true},
      {352, true},
      {353, true},
      {3100, true},
      {3188, true},
      {343, true},
      {346, true},
      {310, true},
      {301, true},
      // Staff only: this session's user is no service account.
      {354, false},
      {355, false},
      // Without the user's watchlists' container there is nothing to organise.
      {3093, false},
      {3121, false},
      // No update known, no trading right, no saved charts' folder.
      {339, false},
      {4023, false},
      {3122, false},
      {3189, false},
      {3201, false},
      {3202, false},
  };
  wxMenuBar* menu = frame->GetMenuBar();
  // Menu states are worked out at this call, so it has to come before the table is read.
  frame->DoMenuUpdates();
  for (const Case& c : cases) {
    ASSERT_NE(menu->FindItem(c.command), nullptr) << c.command;
    EXPECT_EQ(menu->IsEnabled(c.command), c.enabled) << c.command;
  }
  // Buttons whose menus carry the real commands, and the help key, are the
  // frame's and always enabled.
  for (int command : {319, 1118, 1163, 1167, 1179, static_cast<int>(wxID_HELP)})
    EXPECT_EQ(Enabled(command), true) << command;

  // The flag alone decides about this entry: nothing else changes between the two rounds of menu
  // updates.
  frame->SetUpdateAvailable(true);
  frame->DoMenuUpdates();
  EXPECT_TRUE(menu->IsEnabled(COrbiskMainFrame::kUpgrade));

}

TEST_F(FrameCommandTest, TheMenusOpenFromTheMenuBarAsTheUserSeesThem) {
  wxMenuBar* bar = frame->GetMenuBar();
  auto* child = new ListChild(frame->tab_host(), "Market Watch");
  frame->tab_host().AddChild(child);
  gui::Flush();
  gui::KeyboardFocus keyboard(*child->GetChildren().front());
  ASSERT_TRUE(keyboard.Ok());
  wxMenu* opened = nullptr;
  // Sub-menus send the same event; the test for a parent keeps them out, so that opened names a
  // menu of the bar. Skip lets the frame's own handlers see the event, some of which fill menus as
  // they open.
  frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    if (event.GetMenu() && !event.GetMenu()->GetParent()) opened = event.GetMenu();
    event.Skip();
  });
  // A click on the first title opens "File"; the arrow keys walk the bar.
  const wxRect titles = bar->GetScreenRect();
  wxUIActionSimulator input;
  // The 16 units are scaled to the screen's resolution, so the click falls on the first title at
  // other scalings too.
  input.MouseMove(titles.x + bar->FromDIP(16), titles.y + titles.height / 2);
  input.MouseClick();
  ASSERT_TRUE(gui::RunUntil([&] { return opened == bar->GetMenu(0); }));
  EXPECT_FALSE(gui::SaveScreenshot(*frame, "main_frame_menu_file").empty());
  // Each step is one press of the right arrow key, so the rows must name the menus from 1 to 7
  // without a gap. Those with a null name are walked through without a screenshot.
  const struct {
    std::size_t menu;
    const char* shot;
  } walk[] = {{1, "main_frame_menu_view"}, {2, nullptr}, {3, "main_frame_menu_portfolio"},
              {4, "main_frame_menu_charts"}, {5, "main_frame_menu_tools"}, {6, nullptr},
              {7, "main_frame_menu_help"}};
  for (const auto& step : walk) {
    input.Char(WXK_RIGHT);
    ASSERT_TRUE(gui::RunUntil([&] { return opened == bar->GetMenu(step.menu); })) << step.menu;
    if (step.shot) {
      EXPECT_FALSE(gui::SaveScreenshot(*frame, step.shot).empty());
    }
  }
  // The first press closes the open menu. Where the menu bar still holds the keyboard after that,
  // the second one releases it.
  input.Char(WXK_ESCAPE);
  input.Char(WXK_ESCAPE);
  gui::Flush();
}

// Ctrl+Q quits, as on every desktop program: the key sends "Exit" (the
// frame's close), whichever window of the frame has the keyboard.
TEST_F(FrameCommandTest, CtrlQSendsExit) {
  auto* child = new ListChild(frame->tab_host(), "Market Watch");
  frame->tab_host().AddChild(child);
  gui::Flush();
  gui::KeyboardFocus keyboard(*child->GetChildren().front());
  ASSERT_TRUE(keyboard.Ok());
  int exits = 0;
  // Bound last, so called first: the test keeps the frame open.
  frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
    // The exit event is not skipped, so it stops here and the frame's own handler does not close
    // the window. Other commands are passed on.
    if (event.GetId() == wxID_EXIT) ++exits;
    else event.Skip();
  });
  wxUIActionSimulator().Char('q', wxMOD_CONTROL);
  EXPECT_TRUE(gui::RunUntil([&] { return exits == 1; }));
  EXPECT_TRUE(frame->IsShown());
}

TEST_F(FrameCommandTest, WebPagesOpenTheirRedirectLinksInTheBrowser) {
  // The site address is shared by the whole program, so the old value is kept and put back at the
  // end.
  const std::string site_before = default_site_url();
  set_default_site_url("https://portal.example");
  std::vector<std::string> opened;
  // No browser starts: the replacement notes the address and reports success. It refers to a local
  // list, so the previous function must be put back before that list goes.
  auto previous = kit::SetShellOpenFunction([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  // The common part of the addresses; each command adds its own type. Command 335, for instance,
  // must open this text with "faq" at its end, while 305 opens the bare site.
  const std::string redirect = "https://portal.example/home/redirect.html?&type=";
  struct Case {
    int command;
    std::string url;
  } cases[] = {
      {335, redirect + "faq"},
      {336, redirect + "qvorbisk_home"},
      {337, redirect + "feedback"},
      {340, redirect + "profile"},
      {349, redirect + "renew_membership"},
      {350, redirect + "add_option"},
      {351, redirect + "sms_credit"},
      {352, redirect + "payment_history"},
      {353, redirect + "event_history"},
      {3100, redirect + "orbisk_help"},
      {wxID_HELP, redirect + "orbisk_help"},
      {305, "https://portal.example"},
  };
  for (const Case& c : cases) {
    opened.clear();
    Send(c.command);
    // Comparing the whole list also catches a command that opens its page twice.
    EXPECT_EQ(opened, std::vector<std::string>{c.url}) << c.command;
  }
  kit::SetShellOpenFunction(std::move(previous));
  set_default_site_url(site_before);
}

TEST_F(FrameCommandTest, PanelCommandsAddFloatingPanelsAndTheDefaultOnesToggleInPlace) {
  struct Added {
    int command;
    int type;
    std::string code;  // the code an instrument observer is attached to
  } added[] = {{320, 15, ""}, {321, 16, ""}, {325, 29, "All Counters"}};
  for (const Added& a : added) {
    const std::size_t before = frame->size();
    Send(a.command);
    ASSERT_EQ(frame->size(), before + 1) << a.command;
    // New panelets go to the end of the frame's list, so the last one is what the command has just
    // added.
    const PaneletPtr panelet = frame->panelets().back();
    EXPECT_EQ(panelet->get_type(), a.type) << a.command;
    EXPECT_TRUE(frame->pane_manager().IsFloating(panelet->get_pane_id())) << a.command;
    // Not each panel is an observer, so the cast may give null. That is an error just where a code
    // is expected; for the others an observer, if there is one, must not be attached to anything
    // yet.
    auto* observer = dynamic_cast<qv2::AttachableObserver*>(panelet.get());
    if (!a.code.empty()) {
      ASSERT_NE(observer, nullptr);
      EXPECT_EQ(observer->code(), a.code);
    } else if (observer) {
      EXPECT_EQ(observer->code(), "") << a.command;
    }
  }

  struct Toggle {
    int command;
    int pane;
    int direction;
  } toggles[] = {{303, 109002, wxAUI_DOCK_RIGHT},
                 {304, 109001, wxAUI_DOCK_BOTTOM},
                 {307, 109000, wxAUI_DOCK_LEFT}};
  wxMenuBar* menu = frame->GetMenuBar();
  for (const Toggle& t : toggles) {
    Send(t.command);
    // A default pane that is toggled off is closed but still a member of the frame, so get_panelet
    // must still return it. The second command then reopens the same pane at its old dock side.
    EXPECT_FALSE(frame->get_panelet(t.pane)->is_open()) << t.command;
    frame->DoMenuUpdates();
    EXPECT_FALSE(menu->IsChecked(t.command)) << t.command;
    Send(t.command);
    EXPECT_TRUE(frame->get_panelet(t.pane)->is_open()) << t.command;
    EXPECT_EQ(aui().GetPane(wxString::Format("pane%d", t.pane)).dock_direction, t.direction);
    frame->DoMenuUpdates();
    EXPECT_TRUE(menu->IsChecked(t.command)) << t.command;
  }

  // Resetting the screen leaves the three default panels.
  kit::ScopedMessageBoxCapture yes(wxID_YES);
  Send(COrbiskMainFrame::kResetScreen);
  // The three panels added at the start of the test have gone as well, and the default ones carry
  // their first ids again.
  EXPECT_EQ(PaneIds(), (std::vector<int>{109000, 109001, 109002}));
}

// Reset Screen closes every window, the trading window among them: the user
// is asked first, and No leaves the screen as it is.
TEST_F(FrameCommandTest, ResetScreenAsksBeforeItClosesTheWindows) {
  // Position 56 in the second text is the right that lets the trading panel open; the first text,
  // for the features, grants nothing.
  UserPrivileges::instance().SetPrivileges(Bits({}), Bits({56}), "");
  Send(COrbiskMainFrame::kTradingPanel);
  Send(320);
  // Three default panes, the trading panel and the one added by command 320.
  ASSERT_EQ(frame->size(), 5u);
  const std::vector<int> before = PaneIds();
  struct Case {
    int answer;
    std::vector<int> panes;
  } cases[] = {{wxID_NO, before}, {wxID_YES, {109000, 109001, 109002}}};
  // No has to come first: it needs the five panes still open to show that nothing was closed, and
  // Yes then closes them.
  for (const Case& c : cases) {
    kit::ScopedMessageBoxCapture boxes(c.answer);
    Send(COrbiskMainFrame::kResetScreen);
    // Each round has its own capture, so exactly one question must be asked per command.
    ASSERT_EQ(boxes.Shown().size(), 1u) << c.answer;
    EXPECT_EQ(boxes.Shown()[0].text,
              "Reset the screen to its default layout?\nEvery open window will be closed.");
    EXPECT_EQ(boxes.Shown()[0].style & wxYES_NO, wxYES_NO);
    EXPECT_EQ(PaneIds(), c.panes) << c.answer;
  }
}

TEST_F(FrameCommandTest, AlertsOpenTheirChannelOnlyWithTheRight) {
  using qv::channels::CChannelManager;
  auto& repository = qv::channels::ChannelRepository::instance();
  repository.add_root(std::make_shared<qv::channels::SubscribableChannel>("ALERTS.ALL", "Alerts"));
  // In this text a '1' takes something away: with position 5 set, alerts are refused, and with 64
  // zeros they are open. Each case runs once by the menu's command and once by the button's.
  struct Case {
    const char* what;
    std::string features;
    int command;
    bool opened;
  } cases[] = {
      {"restricted account, menu", Bits({5}), 348, false},
      {"restricted account, button", Bits({5}), 1179, false},
      {"full account, menu", Bits({}), 348, true},
      {"full account, button", Bits({}), 1179, true},
  };
  // The restricted cases run first, since they expect that no tab is open. The last case finds the
  // tab of the one before and must reuse it, so the count stays at one.
  for (const Case& c : cases) {
    UserPrivileges::instance().SetPrivileges(c.features, "", "");
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    Send(c.command);
    if (c.opened) {
      EXPECT_TRUE(boxes.Shown().empty()) << c.what;
      ASSERT_EQ(frame->tab_host().GetChildFrames().size(), 1u) << c.what;
      EXPECT_EQ(frame->tab_host().GetActiveChild()->GetTitle(), "Alerts") << c.what;
    } else {
      ASSERT_EQ(boxes.Shown().size(), 1u) << c.what;
      EXPECT_EQ(boxes.Shown()[0].text, "Alert is disabled.");
      EXPECT_EQ(boxes.Shown()[0].caption, "Warning");
      // Both button flags are masked, so the box must offer OK and no Cancel.
      EXPECT_EQ(boxes.Shown()[0].style & (wxOK | wxCANCEL), wxOK);
      EXPECT_TRUE(frame->tab_host().GetChildFrames().empty()) << c.what;
    }
  }
  frame->Destroy();
  gui::Flush();
  CChannelManager::destroy_instance();
  repository.clear();
}

TEST_F(FrameCommandTest, MarketScreenerNeedsItsRight) {
  UserPrivileges::instance().SetPrivileges(Bits({}), "", "");
  Send(COrbiskMainFrame::kMarketScreener);
  EXPECT_EQ(frame->no_access_shown, 1);
  // The refusal comes without a half-made panel: the frame still has its three default panes.
  EXPECT_EQ(frame->size(), 3u);

  // The account's "No Access" message, modal over the frame, with its link
  // to the portal's subscription page.
  const std::string site_before = default_site_url();
  set_default_site_url("https://portal.example");
  frame->real_no_access = true;
  // The first function sends the command and stays inside it for as long as the dialog is open.
  // The second runs meanwhile, checks the dialog and ends it, which lets the first return.
  gui::RunModal(
      [&] {
        Send(COrbiskMainFrame::kMarketScreener);
        return 0;
      },
      [&] {
        auto* dialog = gui::WaitForModal<CUserSubscribeDlg>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetParent(), frame.get());
        EXPECT_EQ(dialog->GetMessage().caption, "No Access");
        EXPECT_EQ(dialog->GetMessage().link_url,
                  "https://portal.example/home/redirect.html?&type=add_option");
        // Without this the command would not return, as the dialog runs its own event loop.
        dialog->EndModal(wxID_OK);
      });
  set_default_site_url(site_before);
  EXPECT_EQ(frame->no_access_shown, 2);
  EXPECT_EQ(frame->size(), 3u);

  // Position 18 of the features text opens the screener. The message count must then stay at 2
  // while the frame gains a fourth pane, of type 33.
  UserPrivileges::instance().SetPrivileges(Bits({18}), "", "");
  Send(COrbiskMainFrame::kMarketScreener);
  EXPECT_EQ(frame->no_access_shown, 2);
  ASSERT_EQ(frame->size(), 4u);
  EXPECT_EQ(frame->panelets().back()->get_type(), 33);
}

TEST_F(FrameCommandTest, ATradingPanelTheLayoutBroughtBackIsTheOneTheCommandShows) {
  UserPrivileges::instance().SetPrivileges(Bits({}), Bits({56}), "");
  // As a start-up layout restores it: no command opened it.
  PaneletPtr restored = frame->AddPanelet(COrbiskMainFrame::kTradeSystemType, 0, 0);
  ASSERT_NE(restored, nullptr);
  const std::size_t before = frame->size();
  Send(COrbiskMainFrame::kTradingPanel);
  EXPECT_EQ(frame->size(), before);
  // The command looks for a panel of the trading type and takes over its id. Had it relied on an
  // id remembered from its own last opening, it would have added a second panel here.
  EXPECT_EQ(frame->trading_pane_id(), restored->get_pane_id());
}

TEST_F(FrameCommandTest, TheTradingPanelOpensOnceAndAgainAfterItWentAway) {
  // Without the trading right of the broker nothing opens.
  Send(COrbiskMainFrame::kTradingPanel);
  EXPECT_EQ(frame->size(), 3u);
  // The value -1 stands for no trading panel; it is not the id of a pane.
  EXPECT_EQ(frame->trading_pane_id(), -1);

  UserPrivileges::instance().SetPrivileges(Bits({}), Bits({56}), "");
  EXPECT_EQ(Enabled(COrbiskMainFrame::kTradingPanel), true);
  // Sent twice on purpose: the second command must find the panel of the first, so the frame ends
  // with four panes and not five.
  Send(COrbiskMainFrame::kTradingPanel);
  Send(COrbiskMainFrame::kTradingPanel);
  ASSERT_EQ(frame->size(), 4u);
  const int first = frame->trading_pane_id();
  EXPECT_EQ(frame->get_panelet(first)->get_type(), 35);

  // The user closes it: it leaves the frame, and the command opens a new one.
  ClosePane(first);
  // A closed trading panel is removed from the frame, unlike the default panes, and the removal
  // happens while events are handled, so the test has to wait for it.
  ASSERT_TRUE(gui::RunUntil([&] { return frame->get_panelet(first) == nullptr; }));
  Send(COrbiskMainFrame::kTradingPanel);
  ASSERT_EQ(frame->size(), 4u);
  const int second = frame->trading_pane_id();
  EXPECT_NE(second, first);

  // After a reset other panels get the old pane ids; the one with the
  // trading panel's id is no trading panel, so the command opens one.
  {
    kit::ScopedMessageBoxCapture yes(wxID_YES);
    Send(COrbiskMainFrame::kResetScreen);
  }
  while (frame->size() < 6u && !frame->get_panelet(second)) Send(COrbiskMainFrame::kAddFrame);
  // The loop before this ends when the old id has been given to a plain frame or when there are
  // six panes. This check makes sure that it ended for the first reason.
  ASSERT_NE(frame->get_panelet(second), nullptr);
  const std::size_t before = frame->size();
  Send(COrbiskMainFrame::kTradingPanel);
  // The remembered id now belongs to a panel of another type. The command has to compare the type
  // and not just the id, or it would show that panel and add nothing.
  ASSERT_EQ(frame->size(), before + 1);
  EXPECT_EQ(frame->get_panelet(frame->trading_pane_id())->get_type(), 35);
}

TEST_F(FrameCommandTest, ClearingSavedViewsAsksFirst) {
  qv::testing::ScopedTempHome home;
  // The settings file lies in the test's own home, so clearing views cannot reach the settings of
  // the person who runs the test.
  kit::ProfileStore store(home.Home() / "settings.ini");
  kit::SetApplicationSettings(&store);
  // The view's settings name is also the folder name of its templates: the default view is the
  // file Default.xml in the folder of that name under the template root.
  const std::string grid = qv2::CTopInstrumentListView::kSettingsName;
  const auto default_view = std::filesystem::path(CTemplateGroupHelper::GetRootFolder()) / grid /
                            "Default.xml";
  const auto other_view = default_view.parent_path() / "Wide.xml";
  // Saves three things: the default view, a named view "Wide", and a value in the older settings
  // section. The command must remove the first and the third and leave the second.
  auto save_views = [&] {
    TemplateList list(grid);
    widget::GetTemplateGroup(grid, list);
    SerializableUIAdapter columns([](kit::PropExchange& px) {
      int width = 80;
      px.Exchange("Width", width);
    });
    ASSERT_TRUE(list.items[0]->Save(&columns));
    ASSERT_TRUE(CTemplateGroupHelper(&list, "", get_template_extension()).SaveAs(&columns, "Wide"));
    auto px = store.OpenSection(std::string(widget::kLegacyViewSection) + "/Other", false);
    std::string kept = "x";
    px->Exchange("Value", kept);
    // The section is closed before the store is written out, so that its value is part of what
    // Flush saves.
    px.reset();
    ASSERT_TRUE(store.Flush());
  };
  // Reads the value back into an empty text. If the section has been removed nothing is loaded,
  // the text stays empty and the result is false.
  auto has_legacy_section = [&] {
    auto px = store.OpenSection(std::string(widget::kLegacyViewSection) + "/Other", true);
    std::string value;
    px->Exchange("Value", value);
    return !value.empty();
  };
  save_views();

  // Cancel comes first and must leave all as it was; OK then works on the same saved views, so
  // they need to be saved just once.
  struct Case {
    int answer;
    bool cleared;
  } cases[] = {{wxID_CANCEL, false}, {wxID_OK, true}};
  for (const Case& c : cases) {
    kit::ScopedMessageBoxCapture boxes(c.answer);
    Send(COrbiskMainFrame::kClearSavedViews);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "Click OK will clear all your previously saved default views.");
    EXPECT_EQ(boxes.Shown()[0].caption, "Warning");
    EXPECT_EQ(boxes.Shown()[0].style & (wxOK | wxCANCEL | wxICON_WARNING),
              wxOK | wxCANCEL | wxICON_WARNING);
    // The file and the settings section are expected to go together, so a view kept in either form
    // would fail the case.
    EXPECT_EQ(std::filesystem::exists(default_view), !c.cleared) << c.answer;
    EXPECT_EQ(has_legacy_section(), !c.cleared) << c.answer;
    // Views saved under other names are the user's own; they stay.
    EXPECT_TRUE(std::filesystem::exists(other_view)) << c.answer;
  }
  // The store is a local variable, so the program must stop pointing to it before the test
  // returns.
  kit::SetApplicationSettings(nullptr);
}

TEST_F(FrameCommandTest, SavedChartCommandsNeedTheChartsFolder) {
  qv::testing::ScopedTempHome home;
  auto& shell = qv::channels::ChartChannelShell::Program();
  // The shell belongs to the whole program, and the replacement below refers to local variables.
  // The previous picker is put back once the folder steps are done.
  const auto previous_picker = shell.browse_for_folder;
  int picks = 0;
  std::string picked;
  // Answers in place of the folder dialog and counts how often it was asked. An empty text means
  // that the user cancelled.
  shell.browse_for_folder = [&] {
    ++picks;
    return picked;
  };
  const auto kind_folder = std::filesystem::path(CTemplateGroupHelper::GetRootFolder()) /
                           qv::channels::kChartTemplateKind;

  // Without "DYNAMIC_CHARTS.ALL" the commands do nothing.
  for (int command : {3122, 3201, 3202}) {
    EXPECT_EQ(Enabled(command), false) << command;
    Send(command);
  }
  // The commands were sent although they are disabled, and none of them got as far as asking for a
  // folder.
  EXPECT_EQ(picks, 0);
  EXPECT_FALSE(std::filesystem::exists(kind_folder));

  // The chart container is given this engine at its creation, so the engine is declared before it,
  // and the repository is emptied before the engine goes.
  data_module::InstrumentEngine instruments;
  auto charts = std::make_shared<qv::channels::ChartContainerChannel>(
      qv::channels::kChartContainerCode, "Charts", instruments);
  auto& repository = qv::channels::ChannelRepository::instance();
  repository.add_root(charts);
  ASSERT_EQ(charts->size(), 1u);  // a first empty chart
  EXPECT_EQ(Enabled(COrbiskMainFrame::kNewChart), true);

  Send(COrbiskMainFrame::kNewChart);
  ASSERT_EQ(charts->size(), 2u);
  // A new chart is written to disk at once, under its channel code with ".xml", which is the file
  // that the export below copies.
  EXPECT_TRUE(std::filesystem::exists(kind_folder / (charts->at(1)->code() + ".xml")));

  // Export copies the chart files into the folder the user picks.
  const auto exported = home.Home() / "exported";
  std::filesystem::create_directories(exported);
  picked = exported.string();
  Send(COrbiskMainFrame::kExportCharts);
  EXPECT_EQ(picks, 1);
  EXPECT_TRUE(std::filesystem::exists(exported / (charts->at(1)->code() + ".xml")));

  // Import takes a picked folder's charts in as new ones; a cancelled picker
  // changes nothing.
  picked.clear();
  Send(COrbiskMainFrame::kImportCharts);
  EXPECT_EQ(picks, 2);
  // The picker was asked, as the count shows, but the empty answer ends the import before a chart
  // is added.
  EXPECT_EQ(charts->size(), 2u);
  const auto incoming = home.Home() / "incoming";
  std::filesystem::create_directories(incoming);
  // A chart file made by hand, with a name that is not a channel code: the import has to accept it
  // and take the symbol from inside the file.
  qv::testing::WriteWholeFile(incoming / "mine.xml",
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<Setting Symbol=\"D05.SI\" Simplified=\"Yes\"/>\n");
  picked = incoming.string();
  Send(COrbiskMainFrame::kImportCharts);
  EXPECT_EQ(picks, 3);
  ASSERT_EQ(charts->size(), 3u);
  auto imported = std::dynamic_pointer_cast<qv::channels::ChartChannel>(charts->at(2));
  ASSERT_NE(imported, nullptr);
  // The text comes from the file's Symbol attribute, so the contents were read and not just a new
  // empty chart added.
  EXPECT_EQ(imported->get_chart_data(), "D05.SI");

  // The frame's own picker carries the command's title.
  shell.browse_for_folder = previous_picker;
  for (const auto& [command, title] :
       {std::pair{COrbiskMainFrame::kExportCharts, "Export Charts"},
        std::pair{COrbiskMainFrame::kImportCharts, "Import Charts"}}) {
    // The picker is the real dialog here, so each command runs in a modal loop while the second
    // function reads the title and cancels. Cancelling keeps both commands from touching files.
    gui::RunModal(
        [&] {
          Send(command);
          return 0;
        },
        [&] {
          auto* picker = gui::WaitForModal<FolderPicker>();
          ASSERT_NE(picker, nullptr);
          EXPECT_EQ(picker->GetTitle(), title);
          picker->EndModal(wxID_CANCEL);
        });
  }
  // The container is taken out of the shared repository, so the next test again starts without a
  // charts folder.
  repository.clear();
}

// "New Dynamic Chart" only adds an entry to the navigator's Charts folder: the
// navigator shows, also when the user had closed it, with the new entry
// selected, so that the user sees what the command did.
TEST_F(FrameCommandTest, ANewDynamicChartIsShownSelectedInTheNavigator) {
  qv::testing::ScopedTempHome home;
  data_module::InstrumentEngine instruments;
  auto root = std::make_shared<qv::channels::SubscribableChannel>(qv::channels::kRootCode, "Channels");
  // The container begins with one empty chart of its own, which is why the count reaches 2 after
  // the first new one.
  auto charts = std::make_shared<qv::channels::ChartContainerChannel>(
      qv::channels::kChartContainerCode, "Charts", instruments);
  root->push_back(charts);
  auto& repository = qv::channels::ChannelRepository::instance();
  repository.add_root(root);
  // The program's navigator, not the tests' stand-in pane.
  qv2::RegisterNavigatorPanel();
  frame->ResetDefaultLayout();
  gui::Flush();
  const PaneletPtr navigator = frame->get_panelet(COrbiskMainFrame::kNavigatorPane);
  ASSERT_NE(navigator, nullptr);
  auto* tree = dynamic_cast<qv2::CNavigatorTreeCtrl*>(navigator->get_wnd());
  ASSERT_NE(tree, nullptr);
  // The tree is filled from the repository, so the channels had to be added before this call.
  tree->BuildTree();
  // Closed on purpose, so that the first round shows the command opening the navigator again.
  navigator->show(false);
  ASSERT_TRUE(gui::RunUntil([&] { return !navigator->is_open(); }));

  // The first round meets a closed navigator and the second an open one; the chart counts are 2
  // and then 3.
  for (int round = 0; round < 2; ++round) {
    Send(COrbiskMainFrame::kNewChart);
    ASSERT_EQ(charts->size(), 2u + round);
    const std::string code = charts->back()->code();
    EXPECT_TRUE(navigator->is_open()) << code;
    const wxTreeItemId selected = tree->GetSelection();
    ASSERT_TRUE(selected.IsOk()) << code;
    EXPECT_EQ(tree->CodeOf(selected), code);
    // Being selected is not enough: the entry could lie in a collapsed folder or outside the
    // visible part of the tree.
    EXPECT_TRUE(tree->IsVisible(selected)) << code;
  }
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*frame, "new_dynamic_chart_in_navigator").empty());
  // The panes go while the channels their tree shows still exist. Clearing the maker for type 10,
  // the navigator's type, then keeps the real tree out of the tests that follow, and the
  // repository is emptied last.
  frame->remove_all_panelets();
  PaneletFactoryImpl::instance().set_window_maker(10, {});
  repository.clear();
}

// The organiser of saved charts as a user opens it: from the Charts menu.
TEST_F(FrameCommandTest, TheChartsMenuOpensTheChartOrganiserWhoseOkReordersTheCharts) {
  qv::testing::ScopedTempHome home;
  data_module::InstrumentEngine instruments;
  auto charts = std::make_shared<qv::channels::ChartContainerChannel>(
      qv::channels::kChartContainerCode, "Charts", instruments);
  auto& repository = qv::channels::ChannelRepository::instance();
  repository.add_root(charts);
  // Two more charts beside the first empty one, because three rows are needed to tell moving to
  // the top from a mere swap.
  charts->create_chart_channel();
  charts->create_chart_channel();
  ASSERT_EQ(charts->size(), 3u);
  // Reads the symbols in the container's present order, so calling it after the dialog shows the
  // effect on the channels and not on the dialog's rows.
  const auto symbols = [&] {
    std::vector<std::string> codes;
    for (const auto& channel : *charts)
      codes.push_back(std::dynamic_pointer_cast<qv::channels::ChartChannel>(channel)->get_chart_data());
    return codes;
  };
  const char* const saved[] = {"C1.SI", "C2.SI", "C3.SI"};
  for (std::size_t i = 0; i < 3; ++i)
    std::dynamic_pointer_cast<qv::channels::ChartChannel>(charts->at(i))->save_chart(saved[i]);

  wxMenuBar* bar = frame->GetMenuBar();
  // The menu is found by its label and not by a fixed position. If there is none, the value stays
  // -1 and the check below stops the test before it is used as an index.
  int chartsMenu = -1;
  for (std::size_t m = 0; m < bar->GetMenuCount(); ++m)
    if (bar->GetMenuLabelText(m) == "Charts") chartsMenu = static_cast<int>(m);
  ASSERT_GE(chartsMenu, 0);
  wxMenuItem* item = bar->GetMenu(static_cast<std::size_t>(chartsMenu))->FindItem(COrbiskMainFrame::kOrganizeCharts);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetItemLabelText(), "Organize Dynamic Charts...");
  EXPECT_EQ(Enabled(COrbiskMainFrame::kOrganizeCharts), true);

  std::vector<CChartConfig::Row> shown;
  gui::RunModal(
      [&] {
        Send(COrbiskMainFrame::kOrganizeCharts);
        return 0;
      },
      [&] {
        auto* dialog = gui::WaitForModal<CChartConfig>();
        ASSERT_NE(dialog, nullptr);
        // Copied before anything is moved, so the later checks see the order in which the dialog
        // opened.
        shown = dialog->Rows();
        // Rows count from 0, so this is the third chart. Moving it to the top turns C1, C2, C3
        // into C3, C1, C2.
        dialog->Report().SetFocusedRow(2);
        dialog->RunCommand(CChartConfig::kMoveToTop);
        // The new order reaches the charts through OK. The button event goes through the dialog's
        // own handler, which applies the order and ends the modal loop.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog->ProcessWindowEvent(ok);
      });
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].code, "C1.SI");
  EXPECT_EQ(shown[2].code, "C3.SI");
  EXPECT_EQ(symbols(), (std::vector<std::string>{"C3.SI", "C1.SI", "C2.SI"}));
  repository.clear();
}

}  // namespace
