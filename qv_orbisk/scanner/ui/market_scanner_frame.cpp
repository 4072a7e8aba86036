/*
 * Runs the market screener panel: the user picks a market, a portfolio and criteria, and the
 * matching counters fill a results view that can be exported or printed. The panel opens with a
 * waiting pane; once the service's configuration has loaded, OnLoaded swaps in the criteria page
 * and creates the job that runs screens. A screen goes from OnScreenNow to the job's worker, which
 * leaves its result under a mutex and posts a message, so that OnScreenResult shows it on the
 * window's own thread. The processing_ flag ties these steps together: it locks the inputs, sets
 * the buttons' states and decides whether an arriving result is still wanted. User templates are
 * fetched on a second thread. The last function sets up the service and registers the panel with
 * the factory.
 */
#include "qv_orbisk/scanner/ui/market_scanner_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "kit/prop_exchange.h"
#include "kit/settings_store.h"
#include "kit/ui_dispatcher.h"
#include "kit/wx/command_bars.h"
#include "kit/wx/message_box.h"
#include "kit/wx/shortcut_bar.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/channels/watchlist_lookup.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/common/url_escape.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/scanner/screener_config.h"
#include "qv_orbisk/scanner/screener_service.h"
#include "qv_orbisk/scanner/ui/criteria_task_panel.h"
#include "qv_orbisk/scanner/ui/screen_template_dialogs.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/report_exporter.h"

namespace {

// A market with this id is left out of the market choice even when it is active and the user may
// see its data.
constexpr int kUnlistedMarket = 5;

// The commands' icons, as the bars and the criteria panel's groups show them.
const std::vector<kit::CommandIcons::Pair> kIcons = {
    {10167, 12299}, {10167, 12308}, {10167, 12292}, {10093, 12291}, {10147, 12309}, {10086, 12297},
    {10160, 12294}, {10082, 12295}, {1231, 12296},  {10155, 12307}, {10097, 12311}, {10193, 12310}};

// Only describes the place of a control on a bar. The window itself is made by the callback
// BuildToolBar installs, which recognises the item by its id; an id it doesn't know gets a null
// control.
kit::ToolBarItem Control(int id, const char* label) {
  kit::ToolBarItem item;
  item.kind = kit::ToolBarItem::Kind::Control;
  item.id = id;
  item.label = label;
  item.text = true;
  return item;
}

// The label serves as the tooltip too. Passing Kind::Popup gives a button that opens a menu, as
// "Template" does.
kit::ToolBarItem Button(int id, const char* label,
                        kit::ToolBarItem::Kind kind = kit::ToolBarItem::Kind::Button) {
  kit::ToolBarItem item;
  item.kind = kind;
  item.id = id;
  item.label = label;
  item.tip = label;
  item.text = true;
  return item;
}

kit::ToolBarItem Separator() {
  kit::ToolBarItem item;
  item.kind = kit::ToolBarItem::Kind::Separator;
  return item;
}

}  // namespace

// --- the warning ---

CLimitedScannerDlg::CLimitedScannerDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Market Screener") {
  // Both buttons go on to screen; they differ only in scope. wxID_OK stands for the limited screen
  // and wxID_CANCEL for the whole market, so the caller must not read wxID_CANCEL as "do nothing".
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* warning = new wxStaticText(this, 3250, kWarning);
  warning->SetFont(warning->GetFont().Bold());
  auto* advice = new wxStaticText(this, 3251, kAdvice);
  advice->Wrap(FromDIP(360));
  sizer->Add(warning, 0, wxALL, FromDIP(10));
  sizer->Add(advice, 0, wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "Top 1200 Counters"), 0, wxRIGHT, FromDIP(6));
  buttons->Add(new wxButton(this, wxID_CANCEL, "Whole Market"));
  sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(10));
  SetSizerAndFit(sizer);
  SetEscapeId(wxID_NONE);  // closing with Escape must not screen the whole market
  SetAffirmativeId(wxID_OK);
}

// --- the window ---

CMarketScannerFrame::CMarketScannerFrame() = default;

// The order counts. The alive flag falls first, so that a template reply still waiting in the
// dispatcher's queue leaves this window's members alone; the two threads end next, and only then
// are the view and the pane manager taken down.
CMarketScannerFrame::~CMarketScannerFrame() {
  *alive_ = false;
  // The worker stops its web request and ends before the window goes; its
  // outcome is never delivered.
  job_.reset();
  // Destroying a std::thread that is still joinable terminates the program. The join waits for the
  // template request to return, as nothing here cuts it short.
  if (refresher_.joinable()) refresher_.join();
  view_.ResetResults();
  // wxAuiManager hooks itself into the window it manages and has to be detached before that window
  // is destroyed.
  aui_.UnInit();
}

// Builds the window in dependency order and returns false if the panel or the results view can't
// be created. LoadConfiguration comes last because it may call back at once, and OnLoaded then
// needs the bars, the shortcut bar, the waiting pane and the message target in place.
bool CMarketScannerFrame::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style) {
  if (!wxPanel::Create(parent, id, pos, size, style | wxTAB_TRAVERSAL, kTitle)) return false;
  SetName(kTitle);
  SetLabel(kTitle);
  aui_.SetManagedWindow(this);
  bars_ = std::make_unique<kit::CommandBars>(aui_);
  // Registered ahead of BuildToolBar, and shared later with the criteria page, which gets the same
  // icon set in OnLoaded. Without a resource bundle the step is skipped and the window is built
  // all the same.
  if (auto bundle = kit::ResourceBundle::Current()) bars_->Icons().Register(kIcons, *bundle);
  BuildToolBar();

  if (!view_.Create(this, wxID_ANY)) return false;
  aui_.AddPane(view_.GetControl(), wxAuiPaneInfo().Name("results").CenterPane().PaneBorder(false));
  // Assigned before the item is added, since MakeWaitingPane uses shortcuts_ as the parent of its
  // panel.
  shortcuts_ = new kit::ShortcutBar(this, CCriteriaTaskPanel::kId);
  shortcuts_->AddItem(CCriteriaTaskPanel::kId, "Criteria", MakeWaitingPane());
  aui_.AddPane(shortcuts_, wxAuiPaneInfo()
                               .Name("criteria")
                               .Left()
                               .CaptionVisible(false)
                               .CloseButton(false)
                               .MinSize(FromDIP(wxSize(340, 300)))
                               .BestSize(FromDIP(wxSize(340, 400))));
  shortcuts_->SetExpandedLinesCount(1);
  aui_.Update();
  // The pane opens wide enough for a criterion's rows; the user may narrow
  // it down to its minimum afterwards.
  aui_.GetPane(shortcuts_).MinSize(FromDIP(wxSize(220, 300)));
  aui_.Update();

  // The message carries no data, only the news that a result waits in result_; both parameters are
  // ignored.
  messages_.On(kScreenResult, [this](std::uintptr_t, std::intptr_t) {
    OnScreenResult();
    return 0L;
  });
  // Toolbar buttons, template menu entries and the commands sent by the probe all arrive here as
  // menu events, so the handlers can't rely on a button having been enabled and check the state
  // themselves.
  Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
    const int id = event.GetId();
    switch (id) {
      case kNewScreen:
        OnNewScreen();
        return;
      case kScreenNow:
        OnScreenNow();
        return;
      case kCancel:
        OnCancelScreen();
        return;
      case kSaveAs:
        OnSaveTemplate();
        return;
      case kOrganize:
        OnOrganizeTemplates();
        return;
      case kExport:
        OnExport();
        return;
      case kPrint:
        OnPrint();
        return;
      default:
        break;
    }
    // Template entries carry their id less kTemplateItemOffset, as FillTemplateMenu assigns them;
    // the offset is added back before the id is interpreted. Other ids are skipped, so that
    // handlers further up can have them.
    if (id >= kFirstPredefined - kTemplateItemOffset && id <= kLastTemplate - kTemplateItemOffset)
      OnTemplateCommand(id + kTemplateItemOffset);
    else
      event.Skip();
  });
  // The window sets its commands' states itself as they change.
  for (int id : {kTemplate, kNewScreen, kScreenNow, kCancel, kExport, kPrint})
    bars_->SetManualUpdate(id, true);
  UpdateCommands();

  AddProbe();
  LoadConfiguration();
  return true;
}

// Sets loading_ and try_again_, which LoadConfiguration and OnLoadFailed write to. They point into
// this pane and are set to null when OnLoaded takes it out.
wxWindow* CMarketScannerFrame::MakeWaitingPane() {
  auto* pane = new wxPanel(shortcuts_);
  loading_ = new wxStaticText(pane, wxID_ANY, kLoading);
  try_again_ = new wxButton(pane, wxID_ANY, kTryAgain);
  try_again_->Hide();
  // After the click: the configuration standing by then replaces this pane,
  // the button among it.
  try_again_->Bind(wxEVT_BUTTON,
                   [this](wxCommandEvent&) { CallAfter([this] { LoadConfiguration(); }); });
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(loading_, 0, wxEXPAND | wxALL, FromDIP(8));
  sizer->Add(try_again_, 0, wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  pane->SetSizer(sizer);
  return pane;
}

// Serves both the first load and "Try Again". Once criteria_ exists it must do nothing, because
// the label and the button it would update are gone.
void CMarketScannerFrame::LoadConfiguration() {
  if (criteria_) return;
  load_failed_ = false;
  loading_->SetLabel(kLoading);
  try_again_->Hide();
  loading_->GetParent()->Layout();
  // The load can outlast the window. The weak reference turns null when the window is destroyed,
  // and the callback then returns without touching it.
  wxWeakRef<CMarketScannerFrame> self(this);
  // Told on this thread, at once when the configuration stands.
  ScreenerService::instance().Load([self](bool loaded) {
    if (!self) return;
    if (loaded)
      self->OnLoaded();
    else
      self->OnLoadFailed();
  });
}

void CMarketScannerFrame::OnLoadFailed() {
  if (criteria_) return;
  load_failed_ = true;
  // Wrap works by putting line breaks into the label's present text, so the text is set first and
  // wrapped after.
  loading_->SetLabel(kLoadFailed);
  // The pane opens 340 wide; the text wraps inside its margins.
  loading_->Wrap(FromDIP(300));
  try_again_->Show();
  loading_->GetParent()->Layout();
}

void CMarketScannerFrame::BuildToolBar() {
  // Both callbacks are installed before the bars are added, so they are there for whichever items
  // need a control or a menu.
  bars_->SetCreateControl([this](wxAuiToolBar& bar, const kit::ToolBarItem& item) -> wxControl* {
    if (item.id == kMarketCombo) {
      market_box_ =
          new wxChoice(&bar, kMarketCombo, wxDefaultPosition, wxSize(bar.FromDIP(125), -1));
      // markets_ runs parallel to the box: entry i of one belongs to entry i of the other, so a
      // market left out must be left out of both. With active ids 2, 5 and 7 and access to all of
      // them, the box has two entries, markets_ is {2, 7}, and choosing index 1 selects market 7.
      for (const MarketInfo& market : MarketSettings::instance().get_active_markets()) {
        if (market.get_id() == kUnlistedMarket ||
            !UserPrivileges::instance().HasMarketDataAccess(market.get_id()))
          continue;
        market_box_->Append(wxString::FromUTF8(market.get_short_name()));
        markets_.push_back(market.get_id());
      }
      market_box_->Bind(wxEVT_CHOICE,
                        [this](wxCommandEvent& event) { SelectMarket(event.GetSelection()); });
      // Setting the selection from code sends no choice event, so market_ has to be set by hand.
      // criteria_ doesn't exist yet and is told of the market in OnLoaded.
      if (!markets_.empty()) {
        market_box_->SetSelection(0);
        market_ = markets_.front();
      }
      return market_box_;
    }
    if (item.id == kPortfolioCombo) {
      portfolio_box_ = new wxComboBox(&bar, kPortfolioCombo, kNoPortfolio, wxDefaultPosition,
                                      wxSize(bar.FromDIP(150), -1), 0, nullptr, wxCB_READONLY);
      portfolio_box_->Append(kNoPortfolio);
      // Id 0 stands for no portfolio and always takes position 0, next to kNoPortfolio in the box.
      portfolios_ = {0};
      portfolio_box_->SetSelection(0);
      // The list is read afresh at each drop-down, so that watchlists added or renamed since then
      // appear.
      portfolio_box_->Bind(wxEVT_COMBOBOX_DROPDOWN,
                           [this](wxCommandEvent&) { RefillPortfolios(); });
      portfolio_box_->Bind(
          wxEVT_COMBOBOX, [this](wxCommandEvent& event) { SelectPortfolio(event.GetSelection()); });
      return portfolio_box_;
    }
    return nullptr;
  });
  // The menu is filled just before it shows rather than here, when no templates have been loaded.
  // The weak reference covers a menu that outlives the window.
  bars_->SetCreatePopup(
      [this](wxAuiToolBar&, const kit::ToolBarItem& item, kit::PopupButton& popup) {
        if (item.id != kTemplate) return;
        wxWeakRef<CMarketScannerFrame> self(this);
        popup.SetBeforeShow([self](wxMenu& menu) {
          if (self) self->FillTemplateMenu(menu);
        });
      });
  // Two bars on one row; the commands' bar goes under the choices' when the
  // window is too narrow for both.
  kit::ToolBarLayout choices;
  choices.items = {Control(kMarketCombo, "Select Market: "),
                   Control(kPortfolioCombo, "Select Portfolio: ")};
  bars_->AddToolBar(kToolBar, choices, "Standard");
  kit::ToolBarLayout layout;
  layout.items = {Button(kTemplate, "Template", kit::ToolBarItem::Kind::Popup),
                  Button(kNewScreen, "New Screen"),
                  Separator(),
                  Button(kScreenNow, "Screen Now"),
                  Button(kCancel, "Cancel"),
                  Separator(),
                  Button(kExport, "Export"),
                  Button(kPrint, "Print")};
  bars_->AddToolBar(kCommandBar, layout, "Screen");
  bars_->DockToolBars({{kToolBar, kCommandBar}});
  bars_->KeepRowsInWidth();
}

// Turns the waiting window into a working one. The model is made before the page, which is built
// on a reference to it, and the job before ApplyStored and UpdateCommands, so that everything a
// screen needs stands when the buttons come on.
void CMarketScannerFrame::OnLoaded() {
  if (criteria_) return;
  ScreenerConfig& config = ScreenerService::instance().Config();
  criteria_ = std::make_unique<CriteriaPanelModel>(config, 0, &FormulaLibrary::instance());
  page_ = new CCriteriaPanelPage(shortcuts_, *criteria_, &bars_->Icons());
  // Both items use the same id, so the waiting pane goes before the page is added. The two
  // pointers into that pane are cleared with it.
  shortcuts_->RemoveItem(CCriteriaTaskPanel::kId);
  loading_ = nullptr;
  try_again_ = nullptr;
  load_failed_ = false;
  shortcuts_->AddItem(CCriteriaTaskPanel::kId, "Criteria", page_);
  shortcuts_->SelectItem(CCriteriaTaskPanel::kId);
  // This callback runs on the job's worker. It touches nothing of the window but result_, under
  // the mutex, and the message target it holds its own copy of; all work on controls is left to
  // OnScreenResult.
  job_ = std::make_unique<ScreenJob>(
      ScreenerService::instance().Client(),
      [this, target = messages_.Target()](const ScreenJob::Result& result) {
        {
          std::lock_guard lock(result_mutex_);
          result_ = result;
        }
        // Refused once the window is gone; the worker ends before it goes.
        target.PostMessage(kScreenResult);
      });
  // The market was chosen while the bar was built, before there was a model to tell. A stored
  // market, if there is one, replaces it in the next step.
  criteria_->SetMarket(market_);
  ApplyStored();
  UpdateCommands();
  AddProbe();
}

// Settings and configuration can arrive in either order, so both DoPropExchange and OnLoaded call
// this, and whichever comes second does the work. Each stored value is used once and then dropped:
// a market missing from the list leaves the current one selected, and criteria that don't decode
// are ignored.
void CMarketScannerFrame::ApplyStored() {
  if (!criteria_) return;
  if (stored_market_) {
    for (std::size_t i = 0; i < markets_.size(); ++i)
      if (markets_[i] == *stored_market_) {
        market_box_->SetSelection(static_cast<int>(i));
        SelectMarket(static_cast<int>(i));
      }
    stored_market_.reset();
  }
  if (!stored_criteria_.empty()) {
    if (auto screen = CriteriaPanelModel::DecodeCriteria(stored_criteria_))
      criteria_->ApplyScreen(*screen);
    stored_criteria_.clear();
  }
}

// One function for both directions. Loading only parks the values and lets ApplyStored use them
// when it can; saving writes the current state.
void CMarketScannerFrame::DoPropExchange(kit::PropExchange& px, int /*mode*/) {
  auto section = px.GetSection("MarketScanner");
  if (px.IsLoading()) {
    int market = -1;
    std::string criteria;
    section->Exchange("Market", market, -1);
    section->Exchange("Criteria", criteria);
    // -1 is the default for an absent entry, so only 0 and above count as a stored market.
    if (market >= 0) stored_market_ = market;
    stored_criteria_ = criteria;
    ApplyStored();
    return;
  }
  int market = market_;
  // Before the configuration has loaded there is no model to encode, so the criteria read earlier
  // are written back unchanged instead of being wiped.
  std::string criteria = criteria_ ? criteria_->EncodeCriteria() : stored_criteria_;
  section->Exchange("Market", market);
  section->Exchange("Criteria", criteria);
}

void CMarketScannerFrame::SelectMarket(int index) {
  // Also catches the -1 that wxWidgets uses for "nothing selected".
  if (index < 0 || index >= static_cast<int>(markets_.size())) return;
  market_ = markets_[static_cast<std::size_t>(index)];
  if (criteria_) criteria_->SetMarket(market_);
}

// Rebuilds the box and portfolios_ together to keep their positions matched. Clearing the box
// loses the selection, so it is found again by id, because a watchlist's position may have
// changed.
void CMarketScannerFrame::RefillPortfolios() {
  if (!portfolio_box_) return;
  portfolio_box_->Clear();
  portfolios_ = {0};
  portfolio_box_->Append(kNoPortfolio);
  // The cast keeps the lower 32 bits: an id of 0x500000007 is stored as 7. portfolio_ holds the
  // same shortened form, which is why the comparison below works.
  for (const std::string& name : qv::channels::list_watchlist_names()) {
    portfolio_box_->Append(wxString::FromUTF8(name));
    // Only the low half of the id travels; the service knows it by that.
    portfolios_.push_back(static_cast<std::uint32_t>(qv::channels::find_watchlist_id(name)));
  }
  std::size_t selected = 0;
  for (std::size_t i = 0; i < portfolios_.size(); ++i)
    if (portfolios_[i] == portfolio_) selected = i;
  portfolio_box_->SetSelection(static_cast<int>(selected));
}

void CMarketScannerFrame::SelectPortfolio(int index) {
  if (index < 0 || index >= static_cast<int>(portfolios_.size())) return;
  portfolio_ = portfolios_[static_cast<std::size_t>(index)];
}

bool CMarketScannerFrame::IsLargeMarket(int market) {
  // Markets whose whole screen takes minutes: HK, BK, JK, AX, NQ, NY and NM.
  static constexpr int kLarge[] = {2, 7, 8, 9, 15, 16, 17};
  return std::find(std::begin(kLarge), std::end(kLarge), market) != std::end(kLarge);
}

// The one place that decides a command's state. The starting commands and Cancel exclude each
// other through processing_, while Export and Print depend only on the view having rows.
bool CMarketScannerFrame::IsCommandEnabled(int id) const {
  switch (id) {
    case kScreenNow:
    case kNewScreen:
    case kTemplate:
      return IsLoaded() && !processing_;
    case kCancel:
      return processing_;
    case kExport:
    case kPrint:
      return !view_.IsEmpty();
    default:
      return true;
  }
}

// Market, portfolio and criteria are locked while a screen runs, so they stay as they were sent.
// processing_ is set first because UpdateCommands reads it through IsCommandEnabled.
void CMarketScannerFrame::SetProcessing(bool processing) {
  processing_ = processing;
  if (shortcuts_) shortcuts_->Enable(!processing);
  if (market_box_) market_box_->Enable(!processing);
  if (portfolio_box_) portfolio_box_->Enable(!processing);
  bars_->SetButtonText(kScreenNow, processing ? "Processing ..." : "Screen Now");
  UpdateCommands();
}

// Create puts these buttons under manual update, so nothing else refreshes them: call this after
// any change to loading, processing or the rows shown.
void CMarketScannerFrame::UpdateCommands() {
  for (int id : {kTemplate, kNewScreen, kScreenNow, kCancel, kExport, kPrint})
    bars_->EnableButton(id, IsCommandEnabled(id));
}

void CMarketScannerFrame::OnNewScreen() {
  if (criteria_ && !processing_) criteria_->Clear();
}

// Checks, asks about scope where the market is large, builds the request and hands it to the job.
// It returns at once; the outcome comes through OnScreenResult.
void CMarketScannerFrame::OnScreenNow() {
  if (!criteria_ || processing_) return;
  // Stays true for markets outside the large list, which are screened without a question. In the
  // dialog only "Whole Market" makes it false; any other way out keeps the limit.
  bool limited = true;
  if (IsLargeMarket(market_)) {
    CLimitedScannerDlg warning(this);
    limited = warning.ShowModal() != wxID_CANCEL;
  }
  SetFocus();
  const std::string xml = criteria_->BuildScreenXml(
      qv::market_code(static_cast<qv::Market>(market_)), portfolio_, limited);
  // Nothing to send. Leaving before ResetResults keeps the earlier rows on screen.
  if (xml.empty()) return;
  view_.ResetResults();
  // Set before the job starts, because OnScreenResult drops whatever arrives while processing_ is
  // false.
  SetProcessing(true);
  std::string prefix = MarketSettings::instance().find_market(market_).get_code_prefix();
  ++screens_started_;
  job_->Start(xml, prefix, market_);
}

// Doesn't wait for a result: clearing processing_ frees the inputs at once and makes
// OnScreenResult discard a message already on its way.
void CMarketScannerFrame::OnCancelScreen() {
  if (!processing_) return;
  if (job_) job_->Cancel();
  SetProcessing(false);
}

// Runs on the window's thread. The swap takes the result and leaves result_ empty, so the lock is
// held only briefly and a second message for the same result finds nothing to show.
void CMarketScannerFrame::OnScreenResult() {
  std::optional<ScreenJob::Result> result;
  {
    std::lock_guard lock(result_mutex_);
    result.swap(result_);
  }
  if (!result || !processing_) return;  // cancelled meanwhile: dropped
  SetProcessing(false);
  // The old rows were cleared when the screen started, so after an error the view stays empty.
  if (!result->error.empty()) {
    kit::MessageBox(result->error, kit::kErrorCaption, wxOK | wxICON_ERROR, this);
    return;
  }
  view_.ShowResults(ScreenerJsonParser::ParseResults(result->result), result->market,
                    ScreenerService::instance().Config());
  // Needed again although SetProcessing has just done it: at that point the view was still empty,
  // and Export and Print would stay disabled.
  UpdateCommands();
  AddProbe();
}

// The id alone tells the list and the position: below kFirstUser it is a predefined template, from
// kFirstSeries a portfolio series, otherwise one of the user's own. For instance kFirstUser + 2
// gives the user list and index 2, its third entry.
void CMarketScannerFrame::OnTemplateCommand(int id) {
  if (!criteria_) return;
  ScreenerConfig& config = ScreenerService::instance().Config();
  int kind = kUserTemplates;
  int index = id - kFirstUser;
  if (id < kFirstUser) {
    kind = kPredefinedTemplates;
    index = id - kFirstPredefined;
  } else if (id >= kFirstSeries - 1) {
    kind = kPortfolioSeriesTemplates;
    index = id - kFirstSeries;
  }
  const std::vector<ScreenTemplate> list =
      kind == kPredefinedTemplates ? config.GetPredefinedTemplates()
      : kind == kUserTemplates     ? config.GetUserTemplates()
                                   : config.GetPortfolioSeriesTemplates();
  // The id reflects the list as it was when the menu was filled. A refresh may have replaced that
  // list with a shorter one, hence the bounds check.
  if (index >= 0 && index < static_cast<int>(list.size()))
    criteria_->ApplyTemplate(kind, list[static_cast<std::size_t>(index)].name);
  else
    criteria_->ApplyTemplate(id, {});
}

// Emptied and rebuilt at each opening. Until the configuration has loaded only the two fixed
// commands are listed.
void CMarketScannerFrame::FillTemplateMenu(wxMenu& menu) {
  while (menu.GetMenuItemCount() > 0) menu.Destroy(menu.FindItemByPosition(0));
  menu.Append(kSaveAs, "Save as...");
  menu.AppendSeparator();
  menu.Append(kOrganize, "Organize...");
  menu.AppendSeparator();
  if (!criteria_) return;
  ScreenerConfig& config = ScreenerService::instance().Config();
  // An entry's id is its list's first id plus its position, shifted down by kTemplateItemOffset;
  // Create's menu handler undoes the shift. The cap keeps a long list from running on into the ids
  // of the next.
  const auto add = [&menu](const char* caption, int first,
                           const std::vector<ScreenTemplate>& list) {
    auto* sub = new wxMenu;
    for (std::size_t i = 0; i < list.size() && i < 999; ++i)  // 999 entries a list
      sub->Append(first + static_cast<int>(i) - kTemplateItemOffset,
                  wxString::FromUTF8(list[i].name));
    menu.AppendSubMenu(sub, caption);
  };
  add("Predefined Template", kFirstPredefined, config.GetPredefinedTemplates());
  add("Your Template", kFirstUser, config.GetUserTemplates());
  add("Portfolio Series", kFirstSeries, config.GetPortfolioSeriesTemplates());
  RefreshUserTemplates();
}

void CMarketScannerFrame::RefreshUserTemplates() {
  // The menu shows the lists last loaded; the user's own are fetched again
  // off this thread and shown from the next opening on.
  if (refreshing_templates_) return;
  // Read and written on the user-interface thread only, so a plain flag is enough. It is lowered
  // by the posted task, not by the worker.
  refreshing_templates_ = true;
  // The previous fetch is over but its thread object may still be joinable, and assigning a new
  // thread over a joinable one terminates the program.
  if (refresher_.joinable()) refresher_.join();
  std::weak_ptr<bool> alive = alive_;
  refresher_ = std::thread([this, alive] {
    std::string reply;
    const bool ok =
        ScreenerService::instance().Client().Get("/screener/templates?version=v4", reply);
    auto dispatcher = kit::UiDispatcher::Main();
    if (!dispatcher) return;
    dispatcher->Post([this, alive, ok, reply = std::move(reply)] {
      // The task may run after the window is gone. The template list belongs to the service and is
      // updated regardless; only the flag, a member of this window, needs the window alive. A
      // failed fetch leaves the list as it was.
      const auto live = alive.lock();
      if (ok)
        ScreenerService::instance().Config().SetUserTemplates(
            ScreenerJsonParser::ParseUserTemplates(reply));
      if (live && *live) refreshing_templates_ = false;
    });
  });
}

void CMarketScannerFrame::OnSaveTemplate() {
  if (!criteria_) return;
  SetFocus();
  // The criteria are encoded once, as the dialog is built, so what it saves is their state at that
  // moment.
  CSaveTmplDlg dialog(this, ScreenerService::instance().Client(),
                      ScreenerService::instance().Config(), criteria_->EncodeCriteria());
  dialog.ShowModal();
}

void CMarketScannerFrame::OnOrganizeTemplates() {
  if (!criteria_) return;
  CScreenTmplDlg dialog(this, ScreenerService::instance().Client(),
                        ScreenerService::instance().Config());
  dialog.ShowModal();
}

// An empty view returns false without starting an export.
bool CMarketScannerFrame::OnExport() { return !view_.IsEmpty() && view_.ExportToCsv(kTitle); }

void CMarketScannerFrame::OnPrint() {
  if (!view_.IsEmpty()) view_.PrintReport(kTitle);
}

// --- the road run ---

void CMarketScannerFrame::AddProbe() {
  // The callbacks tell when the window is ready to be reported on, describe it in one line, send
  // it a command and type text into it. It is called again after a load and after each result
  // shown.
  probe_ = qv2::AddRoadProbe(
      {"screener",
       [this] {
         // A load that failed shows what it is for too: the failure and
         // "Try Again".
         if (load_failed_) return true;
         if (!IsLoaded() || processing_) return false;
         // Once a screen was asked for: its rows, priced by their quotes.
         if (!road_screen_asked_) return true;
         // TypeForRoadRun sets its flag at once but starts the screen later; until then, rows
         // already in the view must not count as the answer.
         if (screens_started_ == 0) return false;
         const auto& rows = view_.Results().Rows();
         return std::any_of(rows.begin(), rows.end(),
                            [](const ScreenerResults::Row& r) { return !std::isnan(r.price); });
       },
       [this] {
         if (load_failed_) return std::string("screener: the load failed, \"Try Again\" shown");
         std::string line = "screener market " + std::to_string(market_) + ": " +
                            std::to_string(criteria_ ? criteria_->GroupCount() : 0) +
                            " criteria groups, " + std::to_string(view_.Results().Rows().size()) +
                            " rows";
         std::size_t priced = 0;
         // A row without a price holds NaN. Each comparison adds 0 or 1, so prices of 1.5, NaN and
         // 3 give 2.
         for (const auto& r : view_.Results().Rows()) priced += !std::isnan(r.price);
         line += ", " + std::to_string(priced) + " priced, " +
                 std::to_string(view_.SubscriptionCount()) + " subscriptions";
         if (road_screen_asked_) line += "; " + RoadCsv();
         return line;
       },
       this,
       [this](int id) {
         wxCommandEvent command(wxEVT_MENU, id);
         ProcessWindowEvent(command);
         return true;
       },
       false, [this](const std::string& text) { return TypeForRoadRun(text); }});
}

// Accepts only the exact name of a predefined template and returns false for anything else, or
// before the configuration has loaded.
bool CMarketScannerFrame::TypeForRoadRun(const std::string& text) {
  // A template's name: its criteria, then a screen of them.
  if (!criteria_) return false;
  ScreenerConfig& config = ScreenerService::instance().Config();
  for (const auto& t : config.GetPredefinedTemplates())
    if (t.name == text) {
      criteria_->ApplyTemplate(kPredefinedTemplates, text);
      road_screen_asked_ = true;
      // Once the criteria grid has read the template's values back.
      CallAfter([this] { CallAfter([this] { OnScreenNow(); }); });
      return true;
    }
  return false;
}

// Exports through the same exporter class with a file chooser that answers with a fixed path, so
// no dialog waits for a user. A missing or empty variable means the current folder.
std::string CMarketScannerFrame::RoadCsv() {
  // The export as the user makes it, into the run's folder, read back.
  const char* folder = std::getenv("QV_SMOKE_ROAD_DIR");
  const std::filesystem::path file =
      std::filesystem::path(folder && *folder ? folder : ".") / "screener.csv";
  widget::CReportCtrlExporter exporter(view_);
  exporter.SetFileChooser(
      [&](const std::string&) { return std::optional<std::string>(file.string()); });
  if (!exporter.ExportCsv(kTitle, false)) return "no CSV written";
  std::ifstream in(file);
  std::string line, header;
  std::size_t rows = 0;
  // The first line that isn't empty is the header and each one after it counts as a row: a header
  // and two lines give 2.
  while (std::getline(in, line)) {
    if (header.empty())
      header = line;
    else
      ++rows;
  }
  // Where lines end in CR LF and the stream doesn't translate them, getline leaves the CR on the
  // line; it is cut off to keep it out of the report.
  if (!header.empty() && header.back() == '\r') header.pop_back();
  return "CSV read back: " + std::to_string(rows) + " rows under " + header;
}

// --- installation ---

void RegisterMarketScreenerPanel() {
  // The service is configured before the window maker is registered, since a new window begins
  // loading from it in Create.
  WebServiceClient::Settings settings;
  try {
    std::string url;
    auto section = kit::ApplicationSettings().OpenSection("Connection", true);
    if (section) section->Exchange("SetScreenerUrl", url);
    // Only a setting that passes as a web address replaces the default; an empty or malformed one
    // is ignored.
    if (!url.empty() && is_web_address(url)) settings.baseUrl = url;
  } catch (const std::exception&) {
    // No settings: the fixed address serves.
  }
  ScreenerService::instance().Configure(settings, [](const std::string& caption,
                                                     const std::string& text) {
    // Failures come from workers: the box is shown on the user-interface thread.
    if (auto dispatcher = kit::UiDispatcher::Main())
      dispatcher->Post([caption, text] { kit::MessageBox(text, caption, wxOK | wxICON_ERROR); });
  });
  // Nothing is created here: the factory keeps this function and gets a new panel, holding its own
  // scanner window, from each call.
  PaneletFactoryImpl::instance().set_window_maker(
      CMarketScannerFrame::kPanelType, [](int type, int pane_id) -> PaneletPtr {
        return std::make_shared<CWndPanel<CMarketScannerFrame>>(type, pane_id);
      });
}
