#include "qv_orbisk/shell/ui/main_frame.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "kit/wx/grid_combo_ctrl.h"
#include "kit/wx/iconize_alone.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/tray_icon.h"
#include "qv_orbisk/channels/channel_catalogue.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/desktop/announcement_manager.h"
#include "qv_orbisk/desktop/ticker_file.h"
#include "qv_orbisk/desktop/ui/ticker_bar.h"
#include "qv_orbisk/listviews/channel_control_button.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/listviews/pop_out_dialogs.h"
#include "qv_orbisk/listviews/stock_panels.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/ui/frame_wnd.h"
#include "qv_orbisk/portfolio/ui/portfolio_folder_view.h"
#include "qv_orbisk/scanner/ui/filter_scanner_view.h"
#include "qv_orbisk/session/connection/connection_endpoints.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "qv_orbisk/shell/ui/instrument_command_host.h"

namespace {

constexpr const char* kTitle = "Quorvex Orbisk";
constexpr const char* kTrayTip = "Double-Click to Restore to FullScreen";
constexpr const char* kCentrePane = "mdiclient";
// Reset Screen closes every window of the screen (a trading window and its
// order entry among them): asked first, since nothing brings them back.
constexpr const char* kResetScreenQuestion =
    "Reset the screen to its default layout?\nEvery open window will be closed.";
// Panel types of the default layout.
constexpr int kNavigatorType = 10;
constexpr int kNewsType = 9;
constexpr int kStockFrameType = 8;

wxBitmap BundlePicture(int id) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle) return wxBitmap();
  const wxImage picture = bundle->Picture(id);
  return picture.IsOk() ? wxBitmap(picture) : wxBitmap();
}

}  // namespace

COrbiskMainFrame::COrbiskMainFrame()
    : CWndPaneletContainerBase<wxFrame>(nullptr, wxID_ANY, kTitle, wxDefaultPosition,
                                        wxSize(1280, 800)) {
  SetName("COrbiskMainFrame");
  if (HasTray())
    tray_ =
        std::make_unique<kit::TrayIcon>(*this, kTrayMenu, kTrayIcon, kTrayTip, kRestoreFromTray);
  messages().On(kRestoreLayout, [this](std::uintptr_t, std::intptr_t) {
    // Docks laid out in a frame that has not got its size yet (the window
    // manager sizes a new window after it is mapped) keep slivers of a few
    // pixels: the first layout waits for the size, a while at most.
    if (HasItsSize() || layout_restored_) {
      ApplyStartupLayout();
    } else {
      layout_pending_ = true;
      layout_wait_.StartOnce(kLayoutWaitMs);
    }
    return 0L;
  });
  layout_wait_.SetOwner(this);
  Bind(
      wxEVT_TIMER, [this](wxTimerEvent&) {
        if (layout_pending_) ApplyStartupLayout();
      },
      layout_wait_.GetId());
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (layout_pending_ && HasItsSize()) {
      layout_pending_ = false;
      // After the frame has laid out its bars at that size.
      CallAfter([this] { ApplyStartupLayout(); });
    }
  });
  messages().On(kQuickSearchResult, [this](std::uintptr_t, std::intptr_t text) {
    // The codes come as a text the sender allocated; the frame owns it now.
    std::unique_ptr<std::string> codes(reinterpret_cast<std::string*>(text));
    if (codes) OpenSearchResults(*codes);
    return 1L;
  });
  messages().On(kLeaveTickerMode, [this](std::uintptr_t, std::intptr_t) {
    return RunFrameCommand(kLeaveTickerMode) ? 1L : 0L;
  });
  Bind(kit::EVT_GRID_COMBO_CHOICE, &COrbiskMainFrame::OnSearchChoice, this);
  Bind(wxEVT_MENU, &COrbiskMainFrame::OnCommand, this);
  Bind(wxEVT_UPDATE_UI, &COrbiskMainFrame::OnUpdateCommand, this);
  Bind(wxEVT_CLOSE_WINDOW, &COrbiskMainFrame::OnCloseWindow, this);
  Bind(wxEVT_IDLE, &COrbiskMainFrame::OnIdle, this);
  // The lock keys change with a key press, here or in another program
  // (the frame is activated again then): the indicators are read for a
  // moment after either, not at every idle time, each reading being a
  // round trip to the display server.
  const auto watch_keys = [this](wxEvent& event) {
    event.Skip();
    key_watch_until_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  };
  Bind(wxEVT_CHAR_HOOK, watch_keys);
  Bind(wxEVT_ACTIVATE, watch_keys);
}

COrbiskMainFrame::~COrbiskMainFrame() {
  messages().On(kRestoreLayout, {});
  messages().On(kQuickSearchResult, {});
  messages().On(kLeaveTickerMode, {});
  if (tabs_) tabs_->SetActivationHandler({});
  if (tabs_) tabs_->SetTitleHandler({});
  DetachChannelManager();
  HideTrayIcon();
  // The channel menu's buttons go before the menu bar they fill.
  channels_button_.reset();
  // The panes go before the windows they are docked in.
  remove_all_panelets();
  if (bars_) bars_->SetCreateControl({});
}

bool COrbiskMainFrame::CreateFrame() {
  if (!create_container()) return false;
  const wxBitmap icon = BundlePicture(kTrayIcon);
  if (icon.IsOk()) {
    wxIcon frame_icon;
    frame_icon.CopyFromBitmap(icon);
    SetIcon(frame_icon);
  }
  return true;
}

int COrbiskMainFrame::pre_install_panes() {
  status_ = CreateStatusBar(kStatusPanes, wxSTB_DEFAULT_STYLE);
  if (!status_) return 0;
  const int widths[kStatusPanes] = {-1, FromDIP(44), FromDIP(44), FromDIP(44)};
  status_->SetStatusWidths(kStatusPanes, widths);
  SetStatusText("Ready", 0);

  auto bundle = kit::ResourceBundle::Current();
  wxMenuBar* menu = bundle ? bundle->LoadMenuBar(kMenuBarResource) : nullptr;
  if (!menu) return 0;
  SetMenuBar(menu);
  InstallChannelsMenu(*menu);
  // "Minimize to Tray" is offered only where the desktop shows the icon; its
  // help line says why not elsewhere.
  if (!tray_)
    if (wxMenuItem* item = menu->FindItem(kMinimizeToTray))
      item->SetHelp(kit::TrayIcon::UnavailableReason());

  wxAuiManager& aui = pane_manager().GetAuiManager();
  tabs_ = new kit::MdiTabHost(this);
  tabs_->SetActivationHandler([this](kit::MdiChildFrame* child) { OnChildActivated(child); });
  tabs_->SetTitleHandler([this](kit::MdiChildFrame* child) { OnChildActivated(child); });
  AttachChannelManager();
  aui.AddPane(tabs_, wxAuiPaneInfo().Name(kCentrePane).CenterPane().PaneBorder(false));

  InstallCommandServices();
  bars_ = std::make_unique<kit::CommandBars>(aui);
  RegisterCommandIcons();
  if (!CreateCommandBars()) return 0;
  DockToolBars();
  RunUpdateCheck();
  return 1;
}

bool COrbiskMainFrame::post_install_panes() {
  if (!CWndPaneletContainerBase<wxFrame>::post_install_panes()) return false;
  messages().PostMessage(kRestoreLayout);
  return true;
}

PaneletPtr COrbiskMainFrame::AddPanelet(int type, unsigned flags, int position) {
  PaneletFactory* factory = panelet_factory();
  PaneletPtr panelet = factory ? factory->create_panelet(type, flags, -1) : PaneletPtr();
  if (!panelet) return panelet;
  add_panelet(panelet, static_cast<kit::DockDirection>(position));
  panelet->toggle_docking();
  return panelet;
}

bool COrbiskMainFrame::HasItsSize() const {
  // A client area too small for any pane is one the window manager has not
  // sized yet.
  const wxSize client = GetClientSize();
  const wxSize least = FromDIP(wxSize(kLeastLayoutWidth, kLeastLayoutHeight));
  return IsShownOnScreen() && client.x >= least.x && client.y >= least.y;
}

void COrbiskMainFrame::ApplyStartupLayout() {
  layout_pending_ = false;
  layout_wait_.Stop();
  RestoreStartupLayout();
  layout_restored_ = true;
}

void COrbiskMainFrame::ResetDefaultLayout() {
  remove_all_panelets();
  reset_pane_ids();
  PaneletFactory* factory = panelet_factory();
  if (!factory) return;
  const std::pair<int, kit::DockDirection> defaults[] = {
      {kNavigatorType, kit::DockDirection::Left},
      {kNewsType, kit::DockDirection::Bottom},
      {kStockFrameType, kit::DockDirection::Right},
  };
  for (const auto& [type, direction] : defaults) {
    if (PaneletPtr panelet = factory->create_panelet(type, kDefaultPaneletFlags, -1))
      add_panelet(panelet, direction);
  }
  pane_manager().GetAuiManager().Update();
}

void COrbiskMainFrame::InstallChannelsMenu(wxMenuBar& menu) {
  wxMenu* holder = nullptr;
  wxMenuItem* placeholder = menu.FindItem(kChannelsButton, &holder);
  if (!placeholder || !holder) return;
  channels_button_ = std::make_unique<qv2::CChannelControlButton>(
      *holder, placeholder, this, qv::channels::kChannelsCode);
  // GTK sizes a menu-bar menu before it sends the menu's opening, so a menu
  // first filled then shows as an empty box: fill it now when the channel
  // tree is already there (its sub-menus fill as they are highlighted).
  if (qv::channels::ChannelRepository::instance().find_channel(qv::channels::kChannelsCode))
    channels_button_->Fill();
}

void COrbiskMainFrame::AttachChannelManager() {
  auto& manager = qv::channels::CChannelManager::instance();
  manager.SetTabHost(tabs_);
  qv2::RegisterChannelViews(manager);
  qv2::RegisterScannerViews(manager);
  // Watchlists open as portfolios.
  qv2::RegisterPortfolioViews(manager);
  qv2::RegisterStockPanels(PaneletFactoryImpl::instance());
  RegisterFramePanels();
  manager.SetMenuTracker([this](const std::vector<qv::channels::ChannelMenuEntry>& entries) {
    wxMenu menu;
    for (const auto& entry : entries) {
      if (entry.begin_group && menu.GetMenuItemCount() > 0) menu.AppendSeparator();
      const wxString caption = wxString::FromUTF8(entry.caption);
      const wxString help = wxString::FromUTF8(entry.tooltip);
      wxMenuItem* item = entry.checked ? menu.AppendCheckItem(entry.id, caption, help)
                                       : menu.Append(entry.id, caption, help);
      if (entry.checked) item->Check(true);
      // A heading names its group; it is not a command.
      if (entry.label) item->Enable(false);
    }
    const int chosen = GetPopupMenuSelectionFromUser(menu);
    return chosen == wxID_NONE ? 0 : chosen;
  });
  AttachInstrumentCommands();
}

void COrbiskMainFrame::DetachChannelManager() {
  DetachInstrumentCommands();
  auto* manager = qv::channels::CChannelManager::existing();
  if (!manager || manager->tab_host() != tabs_) return;
  manager->SetTabHost(nullptr);
  manager->SetMenuTracker({});
}

void COrbiskMainFrame::LinkStockFrame() {
  // The docked stock frame follows the instrument chosen in any channel list,
  // through whichever caption a template gives it later.
  PaneletPtr panelet = get_panelet(kStockFramePane);
  auto* frame = panelet ? dynamic_cast<GeneralStockFrame*>(panelet->nested_container()) : nullptr;
  if (frame) qv::channels::CChannelManager::instance().attach(&frame->GetCaptionLink());
}

void COrbiskMainFrame::OpenSearchResults(const std::string& codes) {
  static const std::string kSearchChannel = "QuickSearchResult.ALL";
  auto channel = std::dynamic_pointer_cast<qv::channels::SubscribableChannel>(
      qv::channels::ChannelRepository::instance().find_channel(kSearchChannel));
  if (!channel) return;
  channel->clear_contents();
  channel->add_code(codes);
  qv::channels::CChannelManager::instance().OpenChannel(kSearchChannel);
}

void COrbiskMainFrame::ToggleDefaultPanelet(int pane_id) {
  PaneletPtr panelet = get_panelet(pane_id);
  if (!panelet) return;
  panelet->show(!panelet->is_open());
}

void COrbiskMainFrame::ToggleFullScreen() {
  if (!full_screen_) {
    saved_rect_ = GetRect();
    full_screen_ = true;
    ShowFullScreen(true, wxFULLSCREEN_NOBORDER | wxFULLSCREEN_NOCAPTION | wxFULLSCREEN_NOSTATUSBAR);
    if (status_) status_->Hide();
  } else {
    full_screen_ = false;
    ShowFullScreen(false);
    SetSize(saved_rect_);
    if (status_) status_->Show();
  }
  SendSizeEvent();
  pane_manager().GetAuiManager().Update();
}

bool COrbiskMainFrame::HasTray() const { return kit::TrayIcon::Available(); }

bool COrbiskMainFrame::MinimizeToTray() {
  if (!tray_) return false;
  if (!tray_->Show()) return false;
  RememberPlaceAndHide();
  return true;
}

void COrbiskMainFrame::RestoreFromTray() {
  HideTrayIcon();
  ShowWhereItWas();
}

void COrbiskMainFrame::EnterTickerMode() {
  if (ticker_bar_) return;
  auto* bar = new qv2::CTickerBar(this, messages().Target());
  ticker_bar_ = bar;
  RememberPlaceAndHide();
  bar->Initialize(qv2::get_ticker_settings_path());
}

void COrbiskMainFrame::LeaveTickerMode() {
  if (!ticker_bar_) return;
  ticker_bar_->Destroy();
  ticker_bar_ = nullptr;
  ShowWhereItWas();
}

void COrbiskMainFrame::RememberPlaceAndHide() {
  if (IsShown()) hidden_place_ = HiddenPlace{GetPosition(), GetClientSize(), IsMaximized()};
  Hide();
}

void COrbiskMainFrame::ShowWhereItWas() {
  // The outer rectangle given back to a hidden frame would be taken as its
  // client area: the window would grow by its decorations each time.
  if (hidden_place_ && !IsShown()) {
    if (hidden_place_->maximized) {
      if (!IsMaximized()) Maximize(true);
    } else {
      if (IsMaximized()) Maximize(false);
      SetClientSize(hidden_place_->client);
      Move(hidden_place_->position);
    }
  }
  Show();
  Raise();
}

qv2::CTickerBar* COrbiskMainFrame::ticker_bar() const {
  return dynamic_cast<qv2::CTickerBar*>(ticker_bar_.get());
}

void COrbiskMainFrame::HideTrayIcon() {
  if (tray_) tray_->Hide();
}

std::vector<wxTopLevelWindow*> COrbiskMainFrame::OwnedWindows() const {
  std::vector<wxTopLevelWindow*> owned;
  for (wxWindow* window : wxTopLevelWindows) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    if (top && top != this && top->IsShown() && top->GetParent() == this) owned.push_back(top);
  }
  return owned;
}

void COrbiskMainFrame::MinimizeOwnedWindows() {
  // Each on its own: the window manager would take the main frame down with
  // the first of them.
  for (wxTopLevelWindow* window : OwnedWindows()) kit::IconizeAlone(*window);
}

void COrbiskMainFrame::RestoreOwnedWindows() {
  auto owned = OwnedWindows();
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) kit::RestoreIconizedAlone(**it);
}

void COrbiskMainFrame::SetButtonState(int command, int icon, bool enabled) {
  if (icon >= 0) {
    if (auto bundle = kit::ResourceBundle::Current()) bars_->Icons().Register(icon, command, *bundle);
    bars_->RefreshIcons();
    bars_->SetManualUpdate(command, true);
  }
  bars_->EnableButton(command, enabled);
}

void COrbiskMainFrame::on_connection_status(int status) {
  if (!bars_ || !bars_->FindButton(kConnection)) return;
  switch (status) {
    case CConnectStatusManager::kDisconnected:
      SetButtonState(kConnection, kDisconnectedIcon, true);
      break;
    case CConnectStatusManager::kLoggedIn:
      SetButtonState(kConnection, kLoggedInIcon, false);
      break;
    default:
      SetButtonState(kConnection, -1, false);
      break;
  }
}

void COrbiskMainFrame::on_instruments_loaded(int market) {
  if (market == kAllMarkets) ResetSearchMarketFilter();
}

void COrbiskMainFrame::refresh() {
  if (bars_) {
    for (int id : bars_->GetBarIds()) bars_->GetToolBar(id)->Refresh();
  }
  if (tabs_) tabs_->Refresh();
}

void COrbiskMainFrame::OnChildActivated(kit::MdiChildFrame* child) {
  SetTitle(wxString::FromUTF8(child ? std::string(kTitle) + " - " + child->GetTitle() : kTitle));
}

void COrbiskMainFrame::UpdateKeyIndicators() {
  if (!status_) return;
  const std::pair<wxKeyCode, const char*> keys[] = {
      {WXK_CAPITAL, "CAP"}, {WXK_NUMLOCK, "NUM"}, {WXK_SCROLL, "SCRL"}};
  for (int i = 0; i < 3; ++i) {
    bool on = false;
    try {
      on = wxGetKeyState(keys[i].first);
    } catch (...) {
    }
    const std::string text = on ? keys[i].second : "";
    if (text == key_texts_[i + 1]) continue;
    key_texts_[i + 1] = text;
    status_->SetStatusText(text, i + 1);
  }
}

void COrbiskMainFrame::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (std::chrono::steady_clock::now() < key_watch_until_) UpdateKeyIndicators();
}

void COrbiskMainFrame::OnCommand(wxCommandEvent& event) {
  if (OnLayoutCommand(event.GetId())) return;
  switch (event.GetId()) {
    case kMinimizeToTray: MinimizeToTray(); break;
    case kRestoreFromTray: RestoreFromTray(); break;
    case kToggleStockFrame: ToggleDefaultPanelet(kStockFramePane); break;
    case kToggleNews: ToggleDefaultPanelet(kNewsPane); break;
    case kToggleNavigator: ToggleDefaultPanelet(kNavigatorPane); break;
    case kFullScreen: ToggleFullScreen(); break;
    case kMinimizeOwned: MinimizeOwnedWindows(); break;
    case kChannelsMenu: qv::channels::CChannelManager::instance().ShowChannelsMenu(); break;
    case qv2::CChannelControlButton::kChannelCommand:
      // A channel menu's entry: its code opens through the channel manager.
      qv::channels::CChannelManager::instance().OpenChannel(event.GetString().utf8_string());
      break;
    case kRestoreOwned: RestoreOwnedWindows(); break;
    case kResetScreen:
      if (kit::MessageBox(kResetScreenQuestion, kit::kWarningCaption, wxYES_NO | wxICON_QUESTION,
                          this) != wxID_YES)
        break;
      ResetDefaultLayout();
      LinkStockFrame();
      DockToolBars();
      break;
    case kConnection: break;
    case kUpgrade: LaunchUpgrade(); break;
    case wxID_ABOUT: ShowAboutDialog(); break;
    case kSearchMarket: OnSearchMarketMenu(); break;
    case wxID_EXIT: Close(); break;
    default:
      if (!RunFrameCommand(event.GetId())) event.Skip();
      break;
  }
}

void COrbiskMainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
  const int id = event.GetId();
  if (OnUpdateLayoutCommand(event)) return;
  switch (id) {
    case kFullScreen:
      event.Enable(true);
      event.Check(full_screen_);
      return;
    case kToggleStockFrame:
    case kToggleNews:
    case kToggleNavigator: {
      const int pane = id == kToggleStockFrame ? kStockFramePane
                       : id == kToggleNews     ? kNewsPane
                                               : kNavigatorPane;
      PaneletPtr panelet = get_panelet(pane);
      event.Enable(panelet != nullptr);
      event.Check(panelet && panelet->is_open());
      return;
    }
    case kMinimizeToTray:
    case kRestoreFromTray:
      event.Enable(tray_ != nullptr);
      return;
    case kMinimizeOwned:
    case kRestoreOwned:
    case kResetScreen:
    case kSearchMarket:
    case wxID_EXIT:
      event.Enable(true);
      return;
    case kConnection:
      // The connection light keeps the state the status gave it.
      return;
    case kUpgrade:
      event.Enable(update_available_);
      return;
    case wxID_ABOUT:
      event.Enable(true);
      return;
    default:
      if (UpdateFrameCommand(event)) return;
      break;
  }
  // The frame's own commands that are not built yet stay disabled; others
  // are left to their owners.
  const bool frame_command = (id >= 301 && id <= 355) || (id >= 801 && id <= 900) ||
                             (id >= 3086 && id <= 3202) || id == 4023;
  if (frame_command)
    event.Enable(false);
  else
    event.Skip();
}

void COrbiskMainFrame::OnCloseWindow(wxCloseEvent& event) {
  // The panes' questions (a chart's unsaved studies) come while every window
  // stands, before the layout is saved and the panes are destroyed.
  prepare_close();
  SaveLayoutOnClose();
  // The bar writes its file while the program still stands.
  if (ticker_bar_) {
    ticker_bar_->Destroy();
    ticker_bar_ = nullptr;
  }
  HideTrayIcon();
  event.Skip();
}

void COrbiskMainFrame::ResetConnections() { ConnectionEndpoints::instance().CloseAll(); }

bool COrbiskMainFrame::Destroy() {
  if (!destroying_) {
    destroying_ = true;
    try {
      ResetConnections();
    } catch (...) {
      // The window goes in any case.
    }
    HideTrayIcon();
    CConnectStatusManager::instance().detach(this);
    qv2::CPopOutDialog::DestroyAll();
    // The announcements' pop-ups have no parent: one open, or one arriving
    // while the program closes, would keep it running without its window.
    if (qv2::announcement_manager_created()) qv2::get_announcement_manager().EndPopups();
  }
  return CWndPaneletContainerBase<wxFrame>::Destroy();
}
