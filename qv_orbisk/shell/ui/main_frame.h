// The program's one top-level window: channel windows as tabs in the centre,
// panelets docked around them, the command bars with the market clock and the
// connection light, the status bar with the keyboard indicators, the full
// screen mode and the notification-area icon. It is a panelet container, so
// its panes are kept and restored like those of any container frame.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/mdi_tab_host.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/datacache/instrument_engine.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"
#include "qv_orbisk/session/connect_status_manager.h"
#include "qv_orbisk/shell/ui/status_clock.h"
#include "qv_orbisk/shell/update_check.h"
#include "qv_orbisk/widgets/ui/counter_search_combo.h"

class wxMenu;
class wxMenuItem;
class wxStatusBar;
class CMainFrameInstrumentHost;
class CTemplateLayoutButton;
namespace kit {
class GridComboChoiceEvent;
class TrayIcon;
}
namespace qv2 {
class CChannelControlButton;
class CQvMiniChartCtrl;
class CDisplayContainer;
class CTickerBar;
class CMarketSummaryBar;
class CCounterSearchCombo;
}

// A tab of the main frame that is a panelet container of its own: a channel
// window's frame, with panes and command bars docked in it.
using CPaneletChildFrame = CWndPaneletContainerBase<kit::MdiChildFrame>;

class COrbiskMainFrame : public CWndPaneletContainerBase<wxFrame>,
                         public RefreshableUI,
                         public ConnectionStatusObserver,
                         public data_module::InstrumentListener {
 public:
  enum Command : int {
    kTickerMode = 301,
    kMinimizeToTray = 302,
    kToggleStockFrame = 303,
    kToggleNews = 304,
    kWebSite = 305,
    kFullScreen = 306,
    kToggleNavigator = 307,
    kRestoreOwned = 317,
    kMinimizeOwned = 324,
    kChannelsMenu = 323,
    kResetScreen = 329,
    kClock = 344,
    kConnection = 345,
    kRestoreFromTray = 3089,
    // The menu bar's placeholder of the channel tree's menu.
    kChannelsButton = 3140,
    // Places and buttons of the command bars.
    kChannelStrip = 309,
    kTaFilterButton = 311,
    kSummaryStrip = 326,
    kLayoutsButton = 342,
    kAnnouncementStrip = 347,
    kWatchlistButton = 3004,
    kSearchMarket = 3086,
    kSearchCombo = 3087,
    kMiniChart = 3099,
    kChartButton = 3126,
    kChangeUser = 3146,
    // The search market menu: all markets, then 40001 + market id.
    kSearchAllMarkets = qv2::SearchMarketEntry::kAll,
    kSearchFirstMarket = qv2::SearchMarketEntry::kFirstMarket,
  };
  // The frame's own commands of the menus and bars (main_frame_commands.cpp).
  enum FrameCommand : int {
    kOptions = 310,
    kClearSavedViews = 318,
    kPanelsMenu = 319,
    kAddStockFrame = 320,
    kAddFrame = 321,
    kAddMarketTicker = 325,
    kFaqPage = 335,
    kHomePage = 336,
    kFeedbackPage = 337,
    kUpgrade = 339,
    kProfilePage = 340,
    kMarketScanner = 341,
    kDirectDeal = 343,
    kBuyingIn = 346,
    kAlerts = 348,
    kRenewPage = 349,
    kAddOptionPage = 350,
    kSmsCreditPage = 351,
    kPaymentHistoryPage = 352,
    kEventHistoryPage = 353,
    kUploadFormula = 354,
    kDeleteFormula = 355,
    kStockListingsButton = 1118,
    kPopupButton1163 = 1163,
    kPopupButton1167 = 1167,
    kAlertsButton = 1179,
    kOrganizeWatchlists = 3093,
    kHelpPage = 3100,
    kNewWatchlist = 3121,
    kNewChart = 3122,
    kMarketScreener = 3188,
    kOrganizeCharts = 3189,
    kExportCharts = 3201,
    kImportCharts = 3202,
    kTradingPanel = 4023,
  };
  // Panel types the commands add.
  static constexpr int kGeneralStockFrameType = 15;
  static constexpr int kGeneralFrameType = 16;
  static constexpr int kMarketTickerType = 29;
  static constexpr int kMarketScreenerType = 33;
  static constexpr int kTradeSystemType = 35;
  // The broker whose trading right shows the trading panel.
  static constexpr int kTradingBroker = 5;
  enum Message : unsigned {
    kQuickSearchResult = 9,
    kLeaveTickerMode = 1280,
    kRestoreLayout = 3945,
  };
  enum BarId : int {
    kStandardBar = 20,
    kStockDatabaseBar = 21,
    kMarketSummaryBar = 22,
    kChannelsBar = 23,
    kClockBar = 24,
    kPaneLayoutBar = 25,
    kAnnouncementsBar = 26,
    kSearchBar = 27,
    kChangeUserBar = 28,
  };
  static constexpr int kMenuBarResource = 50;
  static constexpr int kStandardResource = 50;
  static constexpr int kClockResource = 209;
  // Status bar panes: the message, then caps, num and scroll lock.
  static constexpr int kStatusPanes = 4;
  static constexpr int kDisconnectedIcon = 1258;
  static constexpr int kLoggedInIcon = 1260;
  static constexpr int kTrayIcon = 1133;
  static constexpr int kTrayMenu = 1128;
  static constexpr unsigned kDefaultPaneletFlags = 0x202;
  // The market-wide instrument list.
  static constexpr int kAllMarkets = 2046;
  // The pane ids of the default panelets.
  static constexpr int kNavigatorPane = 109000;
  static constexpr int kNewsPane = 109001;
  static constexpr int kStockFramePane = 109002;

  COrbiskMainFrame();
  ~COrbiskMainFrame() override;

  // The window's creation: status bar, menu bar, command bars, tabs and the
  // docking panes; false when the status bar, the menu bar or the panes fail.
  bool CreateFrame();

  // A panelet of the type from the factory, added at the docking position
  // (kit::DockDirection) and floated; empty when the factory gave none.
  PaneletPtr AddPanelet(int type, unsigned flags, int position);
  // The channel navigator left, the news at the bottom, the stock frame right.
  void ResetDefaultLayout();
  // The bars in their standard rows.
  void DockToolBars();

  // The pane id of the trading panel the frame opened (-1: none yet).
  int trading_pane_id() const { return trading_pane_id_; }
  // Forgets every grid's saved default columns once the user agrees.
  void ClearSavedViews();
  // The saved dynamic charts' list (dialog 1332).
  void OrganizeCharts();

  void ToggleFullScreen();
  bool IsFullScreenMode() const { return full_screen_; }
  // The start-up layout has been restored (whatever number of panes it has).
  bool layout_restored() const { return layout_restored_; }
  // Whether the desktop offers a notification area.
  bool HasTray() const;
  bool MinimizeToTray();
  void RestoreFromTray();
  // Ticker mode: the main window hidden, the ticker bar up; leaving it
  // destroys the bar (which writes its file) and shows the window again.
  void EnterTickerMode();
  void LeaveTickerMode();
  // The ticker bar while ticker mode is on, else null.
  qv2::CTickerBar* ticker_bar() const;
  // Top-level windows of the program owned by this one and shown.
  std::vector<wxTopLevelWindow*> OwnedWindows() const;
  void MinimizeOwnedWindows();
  void RestoreOwnedWindows();

  kit::MdiTabHost& tab_host() { return *tabs_; }
  kit::CommandBars& command_bars() { return *bars_; }
  // The "Channels" menu of the menu bar: the folders and lists of
  // "CHANNELS.ALL"; null when the menu bar has no place for it.
  qv2::CChannelControlButton* channels_button() const { return channels_button_.get(); }
  COrbiskMarketTime* market_clock() const { return clock_.get(); }
  // The index chart of the market summary bar; null when the bar has none.
  qv2::CQvMiniChartCtrl* mini_chart() const;
  // The toolbar's strips (null until their toolbars are made).
  qv2::CDisplayContainer* channel_strip() const;
  qv2::CDisplayContainer* announcement_strip() const;
  qv2::CMarketSummaryBar* summary_bar() const;
  static constexpr const char* kTopCountersChannel = "_TOP_A_COUNTERS.SI";
  // The keyboard indicator texts the status bar shows ("CAP", "NUM", "SCRL"
  // while on, empty while off).
  void UpdateKeyIndicators();

  // The frame's destruction: the connections are reset and the tray icon
  // hidden first.
  bool Destroy() override;

  // The update check and the About box (main_frame_update.cpp).
  // Whether the update check found a newer program (enables kUpgrade).
  bool update_available() const { return update_available_; }
  void SetUpdateAvailable(bool available, std::string version = {});
  // Whether the update check has started and its answer has not come yet.
  bool update_check_pending() const { return update_check_ != nullptr; }
  // Tells the user which version is newer and that it comes through the
  // system's package manager; nothing is launched.
  void LaunchUpgrade();
  // The modal About box (wxID_ABOUT).
  void ShowAboutDialog();

  void refresh() override;
  void on_connection_status(int status) override;
  void on_instruments_loaded(int market) override;

  // --- the screen's layout (main_frame_layout.cpp)
  enum LayoutCommand : int {
    kSaveLayoutAs = 316,
    kOrganizeLayouts = 322,
    kExportLayout = 327,
    kImportLayout = 330,
    kLoadDefaultLayout = 332,
    kLoadFirstLayout = 333,
    kLoadSecondLayout = 334,
    kFirstLayoutTemplate = 801,
    kLastLayoutTemplate = 900,
  };
  static constexpr int kLayoutVersion = 6;
  // The whole layout, in this order: "Ver", the panes, "CommandBars",
  // "MainFrame" ("WinPos", "FullScreen"), "ChannelSetting". Loading refuses
  // any version but 5 and 6 before it applies anything, and reads the
  // toolbars from version 6 only; storing drops closed panelets other than
  // the three default ones.
  void DoPropExchange(kit::PropExchange& px, int mode) override;
  // The layout into a layout file (owner-only); false when it failed.
  bool SaveLayoutFile(const std::string& path);
  // The layout of a layout file; false (nothing changed when the file is
  // unreadable or of another version) when it could not be applied.
  bool ReadLayoutFile(const std::string& path, std::string* problem = nullptr);
  // Import: a chosen file's layout, the default layout when it fails.
  void ImportLayout();
  // Export: the layout into a chosen file.
  void ExportLayout();
  // The layout file of slot 332, 333 or 334; a failure leaves the screen.
  bool LoadFixedLayout(int slot);
  // Command 801 + n: the n-th layout template; false when there is none.
  bool LoadLayoutTemplate(int command);
  // The file dialogs of import and export (save: export), with the title and
  // the folder they open in: the chosen path, or nothing when cancelled.
  // Tests answer them; empty: the real dialogs.
  struct LayoutFileQuestion {
    bool save = false;
    std::string title;
    std::string folder;
  };
  using LayoutFileChooser = std::function<std::optional<std::string>(const LayoutFileQuestion&)>;
  void SetLayoutFileChooser(LayoutFileChooser chooser) { layout_chooser_ = std::move(chooser); }
  // The saved-layouts button of toolbar placeholder 342, standing in `menu`
  // at `placeholder` (null: appended); its commands come to this frame when
  // the menu is shown over it or over one of its toolbars. The caller keeps
  // it with the menu and lets it go first.
  std::unique_ptr<CTemplateLayoutButton> CreateTemplateLayoutButton(wxMenu& menu,
                                                                    wxMenuItem* placeholder);

 protected:
  int pre_install_panes() override;
  bool post_install_panes() override;

  // Hooks of later work; the base does nothing more than said.
  // The start-up layout (3945): "Default", or "Default.bak" when the two
  // differ, or "Default" does not read, and the user asks for the previous
  // one; the default layout when neither is read.
  virtual void RestoreStartupLayout();
  // Follows the chosen instruments of channel windows with the stock frame.
  virtual void LinkStockFrame();
  // Instrument search results (message 9): the codes as text, shown as the
  // channel "QuickSearchResult.ALL".
  virtual void OpenSearchResults(const std::string& codes);
  // All markets' instruments loaded: the search box lists them again, and
  // the search bar's market caption says so.
  virtual void ResetSearchMarketFilter();
  // Checks for a newer program once the frame is shown, on a worker; the
  // answer sets the update-available flag.
  virtual void RunUpdateCheck();
  // Saves the screen layout while the frame closes: the file "Default", its
  // copy "Default.bak" and the layout template "Default". The copy is not
  // made when the start-up did not read a layout and left a backup unused:
  // that backup is the last good layout.
  virtual void SaveLayoutOnClose();
  // Closes every server connection as the frame goes.
  virtual void ResetConnections();
  // The tab host's activation: the frame's title follows the active child.
  virtual void OnChildActivated(kit::MdiChildFrame* child);
  // A control of a toolbar placeholder (null: the default button).
  virtual wxControl* CreateToolbarControl(wxAuiToolBar& bar, const kit::ToolBarItem& item);
  // The account's "No Access" message for a feature the user may not use,
  // modal over the frame.
  virtual void ShowNoAccessMessage();

  // Command bars (main_frame_bars.cpp).
 public:
  // One entry of the search market menu; id 0 is a separator.
  using SearchMarketEntry = qv2::SearchMarketEntry;
  // "All", a separator, then each active market the user may see, checked
  // where the caption names it.
  static std::vector<SearchMarketEntry> SearchMarketMenu(const std::string& caption);
  // Command 3086: the market menu under the "Search" bar; the choice names
  // the search's market.
  void OnSearchMarketMenu();
  // A choice of that menu: the caption and the search's market follow it;
  // any other id changes nothing.
  void ChooseSearchMarket(int chosen);
  // The last choice of that menu (the layout keeps it).
  int search_market_choice() const { return search_market_choice_; }
  // The caption of the "Search" bar's first item; empty without that bar.
  std::string SearchMarketCaption() const;
  // The instrument search box of the "Search" bar (3087); null without it.
  qv2::CCounterSearchCombo* search_combo() const;
  // The change-user box of the "Change User" bar; null without that bar.
  wxComboBox* change_user_box() const { return change_user_.get(); }

 protected:
  // Shows a popup menu of the bars at a point of `bar`; the chosen id, 0 for none.
  virtual int TrackBarMenu(wxAuiToolBar& bar, wxMenu& menu, const wxPoint& at);
  // The search box's market (2046 all).
  virtual void SetSearchMarketFilter(int market);
  // Hands a user id typed into the change-user box to the change of user.
  virtual void ChangeUser(const std::string& user);
  // Fills the menu of a popup button of the bars.
  virtual void FillToolbarPopup(wxAuiToolBar& bar, const kit::ToolBarItem& item,
                                kit::PopupButton& popup);
  // Keeps a menu button that stands in a popup's menu until the bars go.
  void KeepPopupOwner(std::shared_ptr<void> owner) { popup_owners_.push_back(std::move(owner)); }

 private:
  void RegisterCommandIcons();
  bool CreateCommandBars();
  wxControl* CreateChangeUserBox(wxAuiToolBar& bar);
  wxControl* CreateMiniChart(wxAuiToolBar& bar);
  // The instrument search box of place 3087; its choices go to the frame.
  wxControl* CreateSearchCombo(wxAuiToolBar& bar);
  void OnSearchChoice(kit::GridComboChoiceEvent& event);
  void SetButtonState(int command, int icon, bool enabled);
  void ToggleDefaultPanelet(int pane_id);
  // Shows the navigator, when it is closed, with the channel's entry selected.
  void ShowInNavigator(const std::string& code);
  // The commands of main_frame_commands.cpp: true when the id was one of them.
  bool RunFrameCommand(int id);
  bool UpdateFrameCommand(wxUpdateUIEvent& event);
  // The dialogs the frame's commands use that the program gives the channels.
  void InstallCommandServices();
  void OpenRedirectPage(int type);
  void OpenAlerts();
  void AddMarketTicker();
  void OpenMarketScreener();
  void OpenTradingPanel();
  void OnCommand(wxCommandEvent& event);
  void OnUpdateCommand(wxUpdateUIEvent& event);
  void OnCloseWindow(wxCloseEvent& event);
  void OnIdle(wxIdleEvent& event);
  void HideTrayIcon();
  // Puts the channel menu's button where the menu bar holds its placeholder.
  void InstallChannelsMenu(wxMenuBar& menu);
  // The channel manager opens its windows in the tabs and shows its quick
  // menu over this frame; both end with the frame.
  void AttachChannelManager();
  void DetachChannelManager();
  // The instrument menus and commands of every list open their windows
  // through this frame (instrument_command_host.cpp).
  void AttachInstrumentCommands();
  void DetachInstrumentCommands();

  void StartUpdateCheck(std::string url);
  // The layout commands (main_frame_layout.cpp); true when the id is one.
  bool OnLayoutCommand(int id);
  bool OnUpdateLayoutCommand(wxUpdateUIEvent& event);
  std::optional<std::string> ChooseLayoutFile(bool save);
  void StoreLayout(kit::PropExchange& px, int mode);
  void LoadLayout(kit::PropExchange& px, int mode);

  wxStatusBar* status_ = nullptr;
  kit::MdiTabHost* tabs_ = nullptr;
  std::unique_ptr<kit::CommandBars> bars_;
  std::unique_ptr<kit::TrayIcon> tray_;
  std::unique_ptr<qv2::CChannelControlButton> channels_button_;
  std::unique_ptr<CMainFrameInstrumentHost> instrument_host_;
  wxWeakRef<COrbiskMarketTime> clock_;
  wxWeakRef<wxWindow> mini_chart_;
  wxWeakRef<wxWindow> channel_strip_;
  wxWeakRef<wxWindow> announcement_strip_;
  wxWeakRef<wxWindow> summary_bar_;
  int trading_pane_id_ = -1;
  std::weak_ptr<Panelet> trading_panel_;
  bool full_screen_ = false;
  bool destroying_ = false;
  wxRect saved_rect_;
  // Where the window stood when it was hidden for the tray or ticker mode:
  // its outer corner, its client size (a hidden frame is sized without its
  // decorations) and whether it was maximised.
  struct HiddenPlace {
    wxPoint position;
    wxSize client;
    bool maximized = false;
  };
  std::optional<HiddenPlace> hidden_place_;
  void RememberPlaceAndHide();
  void ShowWhereItWas();
  wxWeakRef<wxWindow> ticker_bar_;
  std::string key_texts_[kStatusPanes];
  // Until when idle times read the lock keys (after a key press or an
  // activation of the frame).
  std::chrono::steady_clock::time_point key_watch_until_ = std::chrono::steady_clock::now() +
                                                           std::chrono::seconds(2);
  std::unique_ptr<UpdateCheck> update_check_;
  bool update_available_ = false;
  std::string update_version_;
  LayoutFileChooser layout_chooser_;
  // The title of a file or folder dialog a command opens: the command's
  // text in the menu bar, without its key mark and dots.
  std::string CommandTitle(int id) const;
  std::string folder_title_;
  // The start-up read no layout and did not use the backup there is.
  bool keep_layout_backup_ = false;
  // The start-up's Default layout could not be read: the close saves
  // nothing over it.
  bool keep_layout_file_ = false;
  bool layout_restored_ = false;
  // The start-up layout waits for the frame's size (HasItsSize), at most
  // kLayoutWaitMs.
  static constexpr int kLeastLayoutWidth = 400;
  static constexpr int kLeastLayoutHeight = 300;
  static constexpr int kLayoutWaitMs = 3000;
  bool HasItsSize() const;
  void ApplyStartupLayout();
  bool layout_pending_ = false;
  wxTimer layout_wait_;
  // The menu buttons in the bars' popup menus; they go before the menus.
  std::vector<std::shared_ptr<void>> popup_owners_;
  wxWeakRef<wxComboBox> change_user_;
  wxWeakRef<wxWindow> search_combo_;
  int search_market_choice_ = kSearchAllMarkets;
};
