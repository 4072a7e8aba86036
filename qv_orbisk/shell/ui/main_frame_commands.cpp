// The commands the main frame carries out itself: the web portal's pages,
// panels that belong to no channel window, the alerts and market scanner
// channels, the saved charts of the channel tree and the clearing of the
// grids' saved views. Commands whose dialogs the program does not have stay
// disabled in the menus and bars.
#include <optional>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include "kit/shell_open.h"
#include "kit/wx/message_box.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/chart_channels.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/chart/ui/chart_list_dialog.h"
#include "qv_orbisk/common/attachable_observer.h"
#include "qv_orbisk/common/ui/window_helpers.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/formula/ui/fml_upload_dlg.h"
#include "qv_orbisk/listviews/index_list_view.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/listviews/navigator_tree.h"
#include "qv_orbisk/listviews/pop_out_dialogs.h"
#include "qv_orbisk/portfolio/ui/watchlist_dialogs.h"
#include "qv_orbisk/session/connection/connection_shell.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/ui/user_subscribe_dlg.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "qv_orbisk/shell/ui/main_frame.h"
#include "qv_orbisk/trading/ui/trade_system_frame.h"
#include "qv_orbisk/widgets/report_views.h"

namespace {

using qv::channels::ChannelRepository;
using qv::channels::ChartContainerChannel;

constexpr const char* kClearViewsQuestion =
    "Click OK will clear all your previously saved default views.";
constexpr const char* kAlertDisabled = "Alert is disabled.";
constexpr const char* kAlertsCode = "ALERTS.ALL";
constexpr const char* kMarketScannerCode = "_MarketScanner.SI";
// The code the market ticker follows from the start: the whole market.
constexpr const char* kAllCountersCode = "All Counters";
// The ticker, screener and trading panels cannot be hidden, only closed.
constexpr unsigned kUnhideablePanel = Panelet::kNoHideable;

// Commands that open a page of the web portal, by their redirect type.
struct RedirectCommand {
  int command;
  int type;
};
constexpr RedirectCommand kRedirectCommands[] = {
    {COrbiskMainFrame::kFaqPage, 53},           {COrbiskMainFrame::kHomePage, 51},
    {COrbiskMainFrame::kFeedbackPage, 54},      {COrbiskMainFrame::kProfilePage, 52},
    {COrbiskMainFrame::kRenewPage, 55},         {COrbiskMainFrame::kAddOptionPage, 56},
    {COrbiskMainFrame::kSmsCreditPage, 59},     {COrbiskMainFrame::kPaymentHistoryPage, 57},
    {COrbiskMainFrame::kEventHistoryPage, 58},  {COrbiskMainFrame::kHelpPage, 601},
    {wxID_HELP, 601},
};

std::optional<int> RedirectTypeOf(int command) {
  for (const RedirectCommand& entry : kRedirectCommands)
    if (entry.command == command) return entry.type;
  return std::nullopt;
}

// The grids whose columns the user can save as their "Default" view.
const std::vector<std::string>& GridSettingsNames() {
  static const std::vector<std::string> names = {
      qv2::CInstrumentListView::kSettingsName, qv2::CTopInstrumentListView::kSettingsName,
      qv2::CTopWarrantListView::kSettingsName, qv2::CIndexListView::kSettingsName};
  return names;
}

std::shared_ptr<ChartContainerChannel> SavedCharts() {
  return std::dynamic_pointer_cast<ChartContainerChannel>(
      ChannelRepository::instance().find_channel(qv::channels::kChartContainerCode));
}

}  // namespace

void COrbiskMainFrame::ShowInNavigator(const std::string& code) {
  PaneletPtr navigator = get_panelet(kNavigatorPane);
  if (!navigator) return;
  if (!navigator->is_open()) navigator->show(true);
  if (auto* tree = dynamic_cast<qv2::CNavigatorTreeCtrl*>(navigator->get_wnd()))
    tree->SelectChannel(code);
}

std::string COrbiskMainFrame::CommandTitle(int id) const {
  // "&Export Charts..." gives "Export Charts".
  wxMenuBar* bar = GetMenuBar();
  wxString text = bar && bar->FindItem(id) ? wxStripMenuCodes(bar->GetLabel(id)) : wxString();
  text.Trim();
  while (text.EndsWith(".")) text.RemoveLast();
  return text.utf8_string();
}

void COrbiskMainFrame::InstallCommandServices() {
  // The saved charts' export and import ask for their folder over the frame.
  qv::channels::ChartChannelShell::Program().browse_for_folder =
      [frame = wxWeakRef<COrbiskMainFrame>(this)] {
        return browse_for_folder(frame ? frame->folder_title_ : std::string(), frame.get());
      };
  // The account messages link to the portal's pages; without the links their
  // dialogs would hold a link with neither address nor caption.
  auto& account = AccountMessageSettings::Program();
  if (!account.redirect_url)
    account.redirect_url = [](int type) { return build_redirect_url(type, std::nullopt, false); };
}

bool COrbiskMainFrame::RunFrameCommand(int id) {
  if (const std::optional<int> type = RedirectTypeOf(id)) {
    OpenRedirectPage(*type);
    return true;
  }
  auto& channels = qv::channels::CChannelManager::instance();
  switch (id) {
    case kWebSite: kit::ShellOpen(get_site_url()); return true;
    case kTickerMode:
      EnterTickerMode();
      return true;
    case kUploadFormula:
    case kDeleteFormula:
      // Other users' scripts: a service account's work only.
      if (is_service_account(LoginProfile::instance().user_id))
        qv2::RunFmlUploadDialog(id == kUploadFormula);
      return true;
    case kLeaveTickerMode:
      LeaveTickerMode();
      return true;
    case kClearSavedViews: ClearSavedViews(); return true;
    case kAddStockFrame: AddPanelet(kGeneralStockFrameType, 0, 0); return true;
    case kAddFrame: AddPanelet(kGeneralFrameType, 0, 0); return true;
    case kAddMarketTicker: AddMarketTicker(); return true;
    case kMarketScanner: channels.OpenChannel(kMarketScannerCode); return true;
    case kAlerts:
    case kAlertsButton: OpenAlerts(); return true;
    case kMarketScreener: OpenMarketScreener(); return true;
    case kTradingPanel: OpenTradingPanel(); return true;
    case kDirectDeal: qv2::show_direct_deal_dialog(this); return true;
    case kBuyingIn: qv2::show_buying_in_dialog(this); return true;
    case kOptions: ConnectionShell::Program().show_options_dialog(0, true); return true;
    case kNewChart:
      // The Part only adds the entry; the navigator shows it so that the
      // user sees what the command did.
      if (auto charts = SavedCharts())
        if (const auto chart = charts->create_chart_channel()) ShowInNavigator(chart->code());
      return true;
    case kExportCharts:
      // Nothing happens unless the repository holds the charts' folder.
      folder_title_ = CommandTitle(id);
      qv::channels::export_saved_charts(ChannelRepository::instance());
      return true;
    case kImportCharts:
      folder_title_ = CommandTitle(id);
      if (auto charts = SavedCharts()) charts->import_charts();
      return true;
    case kOrganizeCharts: OrganizeCharts(); return true;
    case kNewWatchlist: qv2::CreateNewPortfolio(this); return true;
    case kOrganizeWatchlists: qv2::OrganizeWatchlists(this); return true;
    // The popup buttons' menus carry the real commands.
    case kStockListingsButton:
    case kPopupButton1163:
    case kPopupButton1167: return true;
    default: return false;
  }
}

bool COrbiskMainFrame::UpdateFrameCommand(wxUpdateUIEvent& event) {
  const int id = event.GetId();
  if (RedirectTypeOf(id)) {
    event.Enable(true);
    return true;
  }
  switch (id) {
    case kTickerMode:
      event.Enable(!ticker_bar_);
      return true;
    case kUploadFormula:
    case kDeleteFormula:
      event.Enable(is_service_account(LoginProfile::instance().user_id));
      return true;
    case kWebSite:
    case kClearSavedViews:
    case kPanelsMenu:
    case kAddStockFrame:
    case kAddFrame:
    case kAddMarketTicker:
    case kMarketScanner:
    case kAlerts:
    case kAlertsButton:
    case kMarketScreener:
    case kDirectDeal:
    case kBuyingIn:
    case kOptions:
    case kStockListingsButton:
    case kPopupButton1163:
    case kPopupButton1167: event.Enable(true); return true;
    case kTradingPanel:
      event.Enable(UserPrivileges::instance().HasTradePrivilege(kTradingBroker));
      return true;
    case kNewChart:
    case kExportCharts:
    case kImportCharts:
    case kOrganizeCharts: event.Enable(SavedCharts() != nullptr); return true;
    // The dialogs work on the user's own watchlists.
    case kNewWatchlist:
    case kOrganizeWatchlists:
      event.Enable(ChannelRepository::instance().find_watchlist_container(
                       qv::channels::kWatchlistContainerCode) != nullptr);
      return true;
    default: return false;
  }
}

void COrbiskMainFrame::OrganizeCharts() {
  const auto charts = SavedCharts();
  if (!charts) return;
  std::vector<std::pair<std::string, std::string>> saved;
  for (const auto& channel : *charts) {
    auto chart = std::dynamic_pointer_cast<qv::channels::ChartChannel>(channel);
    if (chart) saved.emplace_back(chart->code(), chart->get_chart_data());
  }
  auto& engine = CDataMediator::instance().instrument_engine();
  CChartConfig dialog(this,
                      CChartConfig::MakeRows(saved, [&engine](const std::string& code) {
                        return engine.get_instrument(code).short_name;
                      }),
                      [charts](const std::vector<std::string>& files) {
                        charts->apply_chart_list_changes(files);
                      });
  dialog.ShowModal();
}

void COrbiskMainFrame::OpenRedirectPage(int type) {
  kit::ShellOpen(build_redirect_url(type, std::nullopt, false));
}

void COrbiskMainFrame::ClearSavedViews() {
  if (kit::MessageBox(kClearViewsQuestion, kit::kWarningCaption,
                      wxOK | wxCANCEL | wxICON_WARNING, this) != wxID_OK)
    return;
  widget::ClearDefaultViews(GridSettingsNames());
}

void COrbiskMainFrame::OpenAlerts() {
  if (UserPrivileges::instance().CanAccessInstrument(kAlertsCode)) {
    qv::channels::CChannelManager::instance().OpenChannel(kAlertsCode);
    return;
  }
  kit::MessageBox(kAlertDisabled, kit::kWarningCaption, wxOK | wxICON_WARNING, this);
}

void COrbiskMainFrame::AddMarketTicker() {
  PaneletPtr panelet = AddPanelet(kMarketTickerType, kUnhideablePanel, 0);
  if (auto* observer = dynamic_cast<qv2::AttachableObserver*>(panelet.get()))
    observer->attach_code(kAllCountersCode);
}

void COrbiskMainFrame::OpenMarketScreener() {
  if (UserPrivileges::instance().HasPrivilege18())
    AddPanelet(kMarketScreenerType, kUnhideablePanel, 0);
  else
    ShowNoAccessMessage();
}

void COrbiskMainFrame::ShowNoAccessMessage() {
  CUserSubscribeDlg dialog(AccountMessage::kNoAccess, 0, this, UserPrivileges::instance());
  dialog.ShowModal();
}

void COrbiskMainFrame::OpenTradingPanel() {
  if (!UserPrivileges::instance().HasTradePrivilege(kTradingBroker)) return;
  // One trading panel: the remembered one while it is still in the frame. A
  // pane id alone is not enough, as a reset hands the same ids out again.
  PaneletPtr open = get_panelet(trading_pane_id_);
  if (!open || open != trading_panel_.lock()) {
    // A trading panel the start-up layout brought back is the one.
    open = nullptr;
    for (const PaneletPtr& panelet : panelets()) {
      if (panelet && panelet->get_type() == kTradeSystemType) open = panelet;
    }
  }
  if (open) {
    trading_pane_id_ = open->get_pane_id();
    trading_panel_ = open;
    if (auto* window = dynamic_cast<trading::CTradeSystemFrame*>(open->get_wnd())) window->Reveal();
    return;
  }
  PaneletPtr panelet = AddPanelet(kTradeSystemType, kUnhideablePanel, 0);
  if (!panelet) return;
  trading_pane_id_ = panelet->get_pane_id();
  trading_panel_ = panelet;
}
