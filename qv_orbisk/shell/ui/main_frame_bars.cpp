// The main frame's command bars: which toolbars a user gets, the controls and
// menu buttons that take the places of their placeholders, the command icons,
// the search market menu and the change-user box.
#include <wx/combobox.h>
#include <wx/menu.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_catalogue.h"
#include "qv_orbisk/channels/instrument_menu.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/desktop/ui/display_container.h"
#include "qv_orbisk/desktop/ui/market_summary_bar.h"
#include "qv_orbisk/listviews/channel_control_button.h"
#include "qv_orbisk/listviews/chart_channel_control_button.h"
#include "qv_orbisk/widgets/ui/counter_search_combo.h"
#include "qv_orbisk/listviews/generated_menu_button.h"
#include "qv_orbisk/listviews/no_access_control_button.h"
#include "qv_orbisk/listviews/watchlist_control_button.h"
#include "qv_orbisk/session/connection/connect_error_manager.h"
#include "qv_orbisk/session/connection/connection_shell.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/shell/ui/main_frame.h"
#include "qv_orbisk/shell/ui/template_layout_button.h"
#include "qv_orbisk/shell/ui/web_links_button.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/widgets/ui/mini_chart.h"

namespace {

constexpr const char* kTaScannerCode = "TASCANNER_FOLDER.SI";
constexpr const char* kTaFilterFeature = "Ta Filter";
// The number of watchlist and chart icons the channel buttons' menus use.
constexpr int kChannelIcons = 30;
constexpr int kWatchlistMoveBase = 28500;
constexpr int kWatchlistCopyBase = 29000;

// Toolbars by bar id, caption and resource, in the order they are created.
struct BarEntry {
  int id;
  const char* caption;
  int resource;
};
constexpr BarEntry kBars[] = {
    {COrbiskMainFrame::kStandardBar, "Standard", 50},
    {COrbiskMainFrame::kChannelsBar, "Channels", 210},
    {COrbiskMainFrame::kStockDatabaseBar, "Stock Database", 205},
    {COrbiskMainFrame::kMarketSummaryBar, "Market Summary", 1150},
    {COrbiskMainFrame::kClockBar, "Clock", 209},
    {COrbiskMainFrame::kAnnouncementsBar, "User Announcements", 211},
    {COrbiskMainFrame::kSearchBar, "Search", 1135},
    {COrbiskMainFrame::kChangeUserBar, "Change User", 1169},
    {COrbiskMainFrame::kPaneLayoutBar, "PaneLayout", 207},
};

// Icons of the commands, by (picture, command), registered in this order; a
// later pair of a command replaces an earlier one when its picture exists.
const std::vector<kit::CommandIcons::Pair>& CommandIconTable() {
  static const std::vector<kit::CommandIcons::Pair> table = {
      // The connection light, window modes, the default panelets, popups.
      {1260, COrbiskMainFrame::kConnection},       {1253, COrbiskMainFrame::kFullScreen},
      {1349, COrbiskMainFrame::kUpgrade},
      {1245, COrbiskMainFrame::kMinimizeToTray},   {1247, COrbiskMainFrame::kWebSite},
      {1225, COrbiskMainFrame::kToggleStockFrame}, {213, COrbiskMainFrame::kToggleNews},
      {1166, COrbiskMainFrame::kToggleNavigator},  {1168, 1167},
      {1263, 1163},                                {1118, 1118},
      {1133, COrbiskMainFrame::kRestoreFromTray},  {1245, COrbiskMainFrame::kTickerMode},
      {1225, 320},                                 {1166, 321},
      {1240, 325},                                 {1118, 310},
      // Channels, watchlists, charts, scans, alerts, trading.
      {1255, COrbiskMainFrame::kChannelsButton},   {1190, COrbiskMainFrame::kWatchlistButton},
      {1263, COrbiskMainFrame::kChartButton},      {1229, COrbiskMainFrame::kTaFilterButton},
      {1240, COrbiskMainFrame::kChannelsMenu},     {1229, 341},
      {1229, 3188},                                {1234, 1179},
      {1234, 348},                                 {1124, COrbiskMainFrame::kTradingPanel},
      {1190, 3121},                                {1190, 3093},
      {1263, 3122},                                {1263, 3189},
      {1263, 3201},                                {1263, 3202},
      // Web pages and dialogs of the stock database.
      {1247, 312},                                 {1247, 313},
      {1247, 314},                                 {1247, 3017},
      {213, 343},                                  {213, 346},
      {1247, 335},                                 {1247, 336},
      {1247, 337},                                 {1247, 340},
      {1247, 3100},
      // The places of the live controls, shown while their windows are missing.
      {1263, COrbiskMainFrame::kSummaryStrip},     {1263, COrbiskMainFrame::kMiniChart},
      {1240, COrbiskMainFrame::kChannelStrip},     {213, COrbiskMainFrame::kAnnouncementStrip},
      {1229, COrbiskMainFrame::kSearchMarket},     {1229, COrbiskMainFrame::kSearchCombo},
      // Formulas of the staff and the layouts.
      {1124, COrbiskMainFrame::kUploadFormula},        {10149, COrbiskMainFrame::kDeleteFormula},
      {1255, COrbiskMainFrame::kLayoutsButton},    {1255, 316},
      {1255, 322},                                 {1255, 327},
      {1255, 330},                                 {1255, 332},
      {1255, 333},                                 {1255, 334},
      {1253, COrbiskMainFrame::kResetScreen},
  };
  return table;
}

// Commands whose icon tells the user that the feature is not theirs.
struct IconSwap {
  bool (*granted)(const UserPrivileges&);
  int icon;
  std::vector<int> commands;
};
const std::vector<IconSwap>& PrivilegeIconSwaps() {
  static const std::vector<IconSwap> swaps = {
      {[](const UserPrivileges& p) { return p.HasPrivilege12(); }, 1137, {3060, 3068}},
      {[](const UserPrivileges& p) { return p.HasCustomScriptPrivilege(); }, 1161, {3062}},
      {[](const UserPrivileges& p) { return p.HasChartPrivilege(); }, 1141, {3064}},
      {[](const UserPrivileges& p) { return p.HasDdePrivilege(); }, 1243, {3111, 3112}},
  };
  return swaps;
}

kit::ToolBarItem BarButton(int id, const char* label) {
  kit::ToolBarItem item;
  item.id = id;
  item.label = label;
  item.text = true;
  return item;
}

kit::ToolBarItem BarSeparator() {
  kit::ToolBarItem item;
  item.kind = kit::ToolBarItem::Kind::Separator;
  return item;
}

void Erase(kit::ToolBarLayout& layout, int id) {
  std::erase_if(layout.items, [id](const kit::ToolBarItem& item) { return item.id == id; });
}

}  // namespace

void COrbiskMainFrame::RegisterCommandIcons() {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle) return;
  kit::CommandIcons& icons = bars_->Icons();
  icons.Register(CommandIconTable(), *bundle);
  const UserPrivileges& privileges = UserPrivileges::instance();
  for (const IconSwap& swap : PrivilegeIconSwaps()) {
    if (swap.granted(privileges)) continue;
    for (int command : swap.commands) icons.Register(swap.icon, command, *bundle);
  }
  // The channel buttons' menus number their watchlists from these bases.
  for (int i = 0; i < kChannelIcons; ++i) {
    const wxBitmap icon = qv2::load_channel_icon(i);
    if (!icon.IsOk()) continue;
    for (int base : {qv::channels::kAddToWatchlistBase, kWatchlistMoveBase, kWatchlistCopyBase})
      icons.Set(base + i, qv::channels::channel_icon_id(i), icon);
  }
}

bool COrbiskMainFrame::CreateCommandBars() {
  bars_->SetCreateControl([this](wxAuiToolBar& bar, const kit::ToolBarItem& item) {
    return CreateToolbarControl(bar, item);
  });
  bars_->SetCreatePopup([this](wxAuiToolBar& bar, const kit::ToolBarItem& item,
                               kit::PopupButton& popup) { FillToolbarPopup(bar, item, popup); });
  const UserPrivileges& privileges = UserPrivileges::instance();
  const bool staff = is_service_account(LoginProfile::instance().user_id);
  for (const BarEntry& bar : kBars) {
    if (bar.id == kChangeUserBar && !staff) continue;
    if (bar.id == kPaneLayoutBar && !privileges.HasEdition()) continue;
    kit::CommandBars::EditLayout edit;
    if (bar.id == kChannelsBar) {
      edit = [&privileges](kit::ToolBarLayout& layout) {
        if (!privileges.HasCustomScriptPrivilege()) Erase(layout, kChartButton);
        if (!privileges.HasTradePrivilege(5)) Erase(layout, kTradingPanel);
      };
    } else if (bar.id == kChangeUserBar) {
      edit = [](kit::ToolBarLayout& layout) {
        for (const kit::ToolBarItem& button :
             {BarButton(kUploadFormula, "Upload Fml"), BarButton(kDeleteFormula, "Delete Fml")}) {
          layout.items.push_back(BarSeparator());
          layout.items.push_back(button);
        }
      };
    }
    // A toolbar the bundle lacks is left out.
    bars_->AddToolBar(bar.id, bar.resource, bar.caption, edit);
  }
  // The announcements run on to the frame's right edge.
  bars_->StretchControl(kAnnouncementStrip, FromDIP(150));
  CConnectStatusManager::instance().attach(this);
  return true;
}

void COrbiskMainFrame::DockToolBars() {
  bars_->DockToolBars({{kStandardBar, kChannelsBar, kStockDatabaseBar, kClockBar, kAnnouncementsBar},
                       {kMarketSummaryBar, kSearchBar, kChangeUserBar, 29, kPaneLayoutBar}});
}

wxControl* COrbiskMainFrame::CreateToolbarControl(wxAuiToolBar& bar, const kit::ToolBarItem& item) {
  if (item.id == kChangeUser) return CreateChangeUserBox(bar);
  if (item.id == kMiniChart) return CreateMiniChart(bar);
  if (item.id == kSearchCombo) return CreateSearchCombo(bar);
  if (item.id == kChannelStrip) {
    // The top counters scrolling like a tape.
    auto* strip = qv2::CreateChannelStrip(&bar, kChannelStrip, bar.FromDIP(wxSize(431, 20)),
                                          kTopCountersChannel);
    channel_strip_ = strip;
    return strip;
  }
  if (item.id == kSummaryStrip) {
    // The market at a glance, as wide as its labels need in the custom font.
    auto* summary = new qv2::CMarketSummaryBar();
    const wxSize size(summary->PreferredWidth(), bar.FromDIP(20));
    if (!summary->Create(&bar, kSummaryStrip, wxDefaultPosition, size)) {
      delete summary;
      return nullptr;
    }
    if (summary->tooltip.HasWindow() || summary->tooltip.Create(summary))
      show_info_tooltip(summary->tooltip, summary, super_tooltip_text(7));
    summary->attach_code(OptionManagerImpl::instance().GetIndexCode());
    summary_bar_ = summary;
    return summary;
  }
  if (item.id == kAnnouncementStrip) {
    // The announcements that arrive from now on; a click opens one.
    auto* strip = qv2::CreateAnnouncementStrip(&bar, kAnnouncementStrip, bar.FromDIP(wxSize(150, 20)));
    announcement_strip_ = strip;
    return strip;
  }
  if (item.id != kClock) return nullptr;
  // A new clock for each request; the one before goes.
  if (clock_) clock_->Destroy();
  auto* clock = new COrbiskMarketTime();
  if (!clock->Create(&bar, kClock, "Clock", wxDefaultPosition, bar.FromDIP(wxSize(70, 18)))) {
    delete clock;
    return nullptr;
  }
  clock->SetTransparent(1);
  clock->SetBackColor(-1);
  clock->SetSegmentColor(-1);
  clock->SetShowGhostSegments(false);
  clock->Tick();
  clock->StartClock();
  clock_ = clock;
  return clock;
}

qv2::CQvMiniChartCtrl* COrbiskMainFrame::mini_chart() const {
  return dynamic_cast<qv2::CQvMiniChartCtrl*>(mini_chart_.get());
}

qv2::CDisplayContainer* COrbiskMainFrame::channel_strip() const {
  return dynamic_cast<qv2::CDisplayContainer*>(channel_strip_.get());
}

qv2::CMarketSummaryBar* COrbiskMainFrame::summary_bar() const {
  return dynamic_cast<qv2::CMarketSummaryBar*>(summary_bar_.get());
}

qv2::CDisplayContainer* COrbiskMainFrame::announcement_strip() const {
  return dynamic_cast<qv2::CDisplayContainer*>(announcement_strip_.get());
}

wxControl* COrbiskMainFrame::CreateMiniChart(wxAuiToolBar& bar) {
  auto* chart = new qv2::CQvMiniChartCtrl();
  if (!chart->Create(&bar, kMiniChart, wxDefaultPosition, bar.FromDIP(wxSize(100, 20)))) {
    delete chart;
    return nullptr;
  }
  chart->SetToolTip("Index chart");
  // The summary bar's index until the option changes.
  chart->attach_code(OptionManagerImpl::instance().GetIndexCode());
  mini_chart_ = chart;
  return chart;
}

void COrbiskMainFrame::FillToolbarPopup(wxAuiToolBar&, const kit::ToolBarItem& item,
                                        kit::PopupButton& popup) {
  wxMenu& menu = popup.menu();
  // The menu buttons stand at a placeholder, which they replace.
  auto placeholder = [&] { return menu.Append(item.id, wxString::FromUTF8(item.label)); };
  auto web_links = [&](int type) {
    auto button = std::make_shared<CQvWebLinksControlButton>(menu, type);
    // The links come in after the menu was made: rebuilt before each drop,
    // since an empty menu does not drop.
    popup.SetBeforeShow([button](wxMenu&) { button->Rebuild(); });
    KeepPopupOwner(button);
  };
  switch (item.id) {
    case kChannelsButton:
      KeepPopupOwner(std::make_shared<qv2::CChannelControlButton>(menu, placeholder(), this,
                                                                   qv::channels::kChannelsCode));
      break;
    case kTaFilterButton:
      if (UserPrivileges::instance().HasTaScanPrivilege(0)) {
        KeepPopupOwner(
            std::make_shared<qv2::CChannelControlButton>(menu, placeholder(), this, kTaScannerCode));
      } else {
        KeepPopupOwner(
            std::make_shared<qv2::CQvNoAccessControlButton>(menu, placeholder(), kTaFilterFeature));
      }
      break;
    case kWatchlistButton:
      KeepPopupOwner(std::make_shared<qv2::CWatchlistControlButton>(menu, placeholder(), this));
      break;
    case kChartButton:
      KeepPopupOwner(std::make_shared<qv2::CChartChannelControlButton>(menu, placeholder(), this));
      break;
    case kLayoutsButton:
      KeepPopupOwner(std::shared_ptr<CTemplateLayoutButton>(CreateTemplateLayoutButton(menu, placeholder())));
      break;
    case 312: web_links(194); break;
    case 313: web_links(195); break;
    case 314: web_links(193); break;
    case 3017: web_links(192); break;
    default:
      break;
  }
}

wxControl* COrbiskMainFrame::CreateSearchCombo(wxAuiToolBar& bar) {
  // A new box for each request; the one before goes.
  if (search_combo_) search_combo_->Destroy();
  auto* combo = new qv2::CCounterSearchCombo();
  if (!combo->Create(&bar, kSearchCombo, wxDefaultPosition, bar.FromDIP(wxSize(140, -1)))) {
    combo->Destroy();
    return nullptr;
  }
  combo->SetOwnerWindow(this);
  search_combo_ = combo;
  // Late markets' lists reach the box through the frame (all of them loaded:
  // the box lists every market again).
  data_module::InstrumentEngine& engine = CDataMediator::instance().instrument_engine();
  static_cast<SubjectSourceImpl<data_module::InstrumentListener>&>(engine).attach(this);
  return combo;
}

qv2::CCounterSearchCombo* COrbiskMainFrame::search_combo() const {
  return static_cast<qv2::CCounterSearchCombo*>(search_combo_.get());
}

void COrbiskMainFrame::OnSearchChoice(kit::GridComboChoiceEvent& event) {
  // The box's choice is the search-result message: the code is shown as
  // the quick search channel.
  if (!event.GetValue().empty()) OpenSearchResults(event.GetValue());
}

void COrbiskMainFrame::SetSearchMarketFilter(int market) {
  if (auto* combo = search_combo()) combo->SetMarketFilter(market);
}

void COrbiskMainFrame::ResetSearchMarketFilter() {
  ChooseSearchMarket(kSearchAllMarkets);
}

wxControl* COrbiskMainFrame::CreateChangeUserBox(wxAuiToolBar& bar) {
  auto* box = new wxComboBox(&bar, kChangeUser, wxEmptyString, wxDefaultPosition,
                             wxSize(bar.FromDIP(180), -1), 0, nullptr,
                             wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
  box->Bind(wxEVT_TEXT_ENTER, [this, box](wxCommandEvent&) {
    ChangeUser(box->GetValue().utf8_string());
  });
  // After a change of user the program starts once as that user: the box
  // names the user, and the next start is a normal one again.
  const std::string alternate = LoginProfile::instance().GetAlternateUser();
  if (!alternate.empty()) {
    box->ChangeValue(wxString::FromUTF8(alternate));
    box->Disable();
    if (const auto& settings = ConnectionShell::Program().connection_settings) {
      if (kit::PropExchange* px = settings()) LoginProfile::instance().SaveAlternateUser(*px, "");
    }
  }
  change_user_ = box;
  return box;
}

void COrbiskMainFrame::ChangeUser(const std::string& user) { change_user(user); }

std::vector<COrbiskMainFrame::SearchMarketEntry> COrbiskMainFrame::SearchMarketMenu(
    const std::string& caption) {
  return qv2::SearchMarketMenu(caption);
}

std::string COrbiskMainFrame::SearchMarketCaption() const {
  wxAuiToolBar* bar = bars_ ? bars_->GetToolBar(kSearchBar) : nullptr;
  wxAuiToolBarItem* first = bar && bar->GetToolCount() > 0 ? bar->FindToolByIndex(0) : nullptr;
  return first ? first->GetLabel().utf8_string() : std::string();
}

int COrbiskMainFrame::TrackBarMenu(wxAuiToolBar& bar, wxMenu& menu, const wxPoint& at) {
  const int chosen = bar.GetPopupMenuSelectionFromUser(menu, at);
  return chosen == wxID_NONE ? 0 : chosen;
}

void COrbiskMainFrame::OnSearchMarketMenu() {
  wxAuiToolBar* bar = bars_ ? bars_->GetToolBar(kSearchBar) : nullptr;
  if (!bar || bar->GetToolCount() == 0) return;
  // Below the bar's left edge.
  const auto choice = qv2::TrackSearchMarketMenu(SearchMarketCaption(), [&](wxMenu& menu) {
    return TrackBarMenu(*bar, menu, wxPoint(0, bar->GetClientSize().y));
  });
  if (choice) ChooseSearchMarket(choice->id);
}

void COrbiskMainFrame::ChooseSearchMarket(int chosen) {
  wxAuiToolBar* bar = bars_ ? bars_->GetToolBar(kSearchBar) : nullptr;
  wxAuiToolBarItem* first = bar && bar->GetToolCount() > 0 ? bar->FindToolByIndex(0) : nullptr;
  if (!first) return;
  const auto choice = qv2::SearchMarketOf(chosen);
  if (!choice) return;
  bars_->SetButtonText(first->GetId(), choice->caption);
  search_market_choice_ = chosen;
  SetSearchMarketFilter(choice->market);
}
