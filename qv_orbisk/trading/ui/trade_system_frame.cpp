#include "qv_orbisk/trading/ui/trade_system_frame.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <utility>

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "kit/prop_exchange.h"
#include "kit/wx/command_bars.h"
#include "kit/wx/docking_pane_manager.h"
#include "kit/wx/message_box.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/common/ui/input_box.h"
#include "qv_orbisk/panels/panelet_container.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/trading/order_rows.h"
#include "qv_orbisk/trading/ui/change_password_dlg.h"
#include "qv_orbisk/widgets/ui/header_menu_popup.h"

namespace trading {

namespace {

struct DefaultTab {
  const char* caption;
  int id;
};
constexpr DefaultTab kDefaultTabs[] = {
    {"All", 0}, {"Active", 1}, {"Partial/Filled", 2}, {"Cancel/Expired", 3}};
constexpr std::size_t kDefaultTabCount = std::size(kDefaultTabs);

// The toolbar's icons by command.
const std::vector<kit::CommandIcons::Pair> kToolBarIcons = {
    {1117, CTradeSystemFrame::kAddOrder},  {1116, CTradeSystemFrame::kCancelSelected},
    {1115, CTradeSystemFrame::kRevise},    {1999, CTradeSystemFrame::kLogout},
    {1998, CTradeSystemFrame::kChangePassword}};

// The statuses whose order a trader may still cancel or revise from the
// toolbar: a rejected replace leaves the order standing.
bool EnablesOrderCommands(const std::string& status) {
  return status == "New" || status == "Partially Filled" || status == "Replaced" ||
         status == "Rejected";
}

}  // namespace

// --- the tab view ---

bool CTradeSystemFrame::CTradeSystemTab::Create(wxWindow* parent) {
  if (notebook_ != nullptr) return false;
  notebook_ = new wxAuiNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS);
  notebook_->Bind(wxEVT_AUINOTEBOOK_TAB_RIGHT_UP, &CTradeSystemTab::OnTabRightUp, this);
  return true;
}

bool CTradeSystemFrame::CTradeSystemTab::AddTab(const std::string& caption, int id, int filter,
                                               const std::string& keyword,
                                               const TradeOrderList& orders) {
  if (notebook_ == nullptr) return false;
  auto view = std::make_shared<CTradeSystemView>(id, filter, keyword, frame_.ViewClient());
  if (!view->Create(notebook_)) return false;
  notebook_->AddPage(view->GetWindow(), wxString::FromUTF8(caption), false);
  view->SetOrders(orders);
  views_.push_back(std::move(view));
  return true;
}

std::size_t CTradeSystemFrame::CTradeSystemTab::GetTabCount() const {
  return notebook_ ? notebook_->GetPageCount() : 0;
}

std::string CTradeSystemFrame::CTradeSystemTab::GetTabCaption(std::size_t index) const {
  if (index >= GetTabCount()) return {};
  return notebook_->GetPageText(index).utf8_string();
}

std::shared_ptr<CTradeSystemView> CTradeSystemFrame::CTradeSystemTab::GetCurrentView() const {
  if (notebook_ == nullptr) return nullptr;
  const int selected = notebook_->GetSelection();
  if (selected < 0 || static_cast<std::size_t>(selected) >= views_.size()) return nullptr;
  return views_[static_cast<std::size_t>(selected)];
}

void CTradeSystemFrame::CTradeSystemTab::RemoveAllTabs() {
  if (notebook_ != nullptr) notebook_->DeleteAllPages();
  views_.clear();
}

void CTradeSystemFrame::CTradeSystemTab::RestoreTabs() {
  TemplateList list(kTemplateGroup);
  CTemplateGroupHelper helper(&list, "", get_template_extension());
  helper.Enumerate();
  const auto stored = list.Find(kTemplateName);
  // A stored set that cannot be read (a damaged file) counts as none.
  if (stored == list.items.end() || !(*stored)->Load(this)) {
    RemoveAllTabs();
    for (const DefaultTab& tab : kDefaultTabs) AddTab(tab.caption, tab.id, kFilterNone, "", {});
  }
  if (GetTabCount() > 0) notebook_->SetSelection(0);
}

void CTradeSystemFrame::CTradeSystemTab::OnDeleteTab() {
  const int selected = notebook_ ? notebook_->GetSelection() : -1;
  if (selected < static_cast<int>(kDefaultTabCount)) {
    kit::MessageBox(kDefaultTabsText, kit::kWarningCaption, wxOK | wxICON_WARNING, &frame_);
    return;
  }
  const auto index = static_cast<std::size_t>(selected);
  notebook_->DeletePage(index);
  // Views and tabs stay aligned: the views after it move down by one.
  if (index < views_.size()) views_.erase(views_.begin() + static_cast<std::ptrdiff_t>(index));
}

void CTradeSystemFrame::CTradeSystemTab::OnTabRightUp(wxAuiNotebookEvent& event) {
  const int tab = event.GetSelection();
  if (tab < 0) return;
  notebook_->SetSelection(static_cast<std::size_t>(tab));
  const int chosen =
      widget::ChooseFromPopupMenu(*notebook_, {widget::MenuItem(kDeleteTab, "Delete Tab")});
  if (chosen == kDeleteTab) OnDeleteTab();
}

void CTradeSystemFrame::CTradeSystemTab::DoPropExchange(kit::PropExchange& px, int /*mode*/) {
  std::unique_ptr<kit::PropExchange> section = px.GetSection("TradeSystemTab");
  kit::PropEnumerator list = section->GetEnumerator("Source");
  if (px.IsLoading()) {
    RemoveAllTabs();
    const std::size_t count = list.Begin();
    for (std::size_t i = 0; i < count; ++i) {
      std::unique_ptr<kit::PropExchange> entry = list.Item(i);
      std::string name;
      std::string keyword;
      int id = 0;
      int filter = kFilterNone;
      entry->Exchange("Name", name);
      entry->Exchange("ID", id);
      entry->Exchange("Filter", filter, kFilterNone);
      entry->Exchange("Keyword", keyword);
      // A field code outside the "By" list filters nothing.
      if (filter < kFilterClientName || filter > kFilterNone) filter = kFilterNone;
      AddTab(name, id, filter, keyword, {});
    }
    return;
  }
  list.Begin(views_.size());
  for (std::size_t i = 0; i < views_.size(); ++i) {
    std::unique_ptr<kit::PropExchange> entry = list.Item(i);
    std::string name = GetTabCaption(i);
    int id = views_[i]->GetId();
    int filter = views_[i]->GetFilter();
    std::string keyword = views_[i]->GetKeyword();
    entry->Exchange("Name", name);
    entry->Exchange("ID", id);
    entry->Exchange("Filter", filter);
    entry->Exchange("Keyword", keyword);
  }
}

// --- the frame ---

CTradeSystemFrame::CTradeSystemFrame()
    : CTradeSystemFrame(CTradeSystemManager::instance(), TradeViewClient::Default()) {}

CTradeSystemFrame::CTradeSystemFrame(CTradeSystemManager& client, TradeViewClient views)
    : client_(client), view_client_(std::move(views)), tabs_(*this) {}

CTradeSystemFrame::~CTradeSystemFrame() {
  // The tabs go with the window: their set is kept first, while every tab
  // still stands.
  if (!saved_ && tabs_.GetNotebook() != nullptr) SaveTabs();
  // Waits for a notification in progress, so none reaches a gone window;
  // then the logout, whose answers no longer come here.
  if (attached_) client_.Detach(this);
  client_.Logout();
  tick_.Stop();
  aui_.UnInit();
}

TradeViewClient CTradeSystemFrame::ViewClient() { return view_client_; }

bool CTradeSystemFrame::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style) {
  if (!wxPanel::Create(parent, id, pos, size, style | wxTAB_TRAVERSAL, "Trade System"))
    return false;
  SetName("Trade System");
  aui_.SetManagedWindow(this);
  bars_ = std::make_unique<kit::CommandBars>(aui_);
  CreateToolBar();
  tabs_.Create(this);
  aui_.AddPane(tabs_.GetNotebook(), wxAuiPaneInfo().Name("tabs").CenterPane().PaneBorder(false));
  CreateLostBar();
  aui_.Update();

  tick_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ApplyLatestOrders(); });
  Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
    switch (event.GetId()) {
      case kNewTab: OnNewTab(); break;
      case kAddOrder: OnAddOrder(); break;
      case kBuy: OnBuy(); break;
      case kSell: OnSell(); break;
      case kCancelSelected: OnCancelSelected(); break;
      case kCancelAllUnmatched: OnCancelAllUnmatched(); break;
      case kRevise: OnRevise(); break;
      case kChangePassword: OnChangePassword(); break;
      case kClientPortfolio: OnClientPortfolio(); break;
      case kLogout: OnLogout(); break;
      default: event.Skip();
    }
  });
  Bind(wxEVT_UPDATE_UI, &CTradeSystemFrame::OnUpdateOrderCommand, this, kCancelSelected);
  Bind(wxEVT_UPDATE_UI, &CTradeSystemFrame::OnUpdateOrderCommand, this, kRevise);
  for (int command : {kAddOrder, kBuy, kSell, kCancelAllUnmatched, kChangePassword})
    Bind(wxEVT_UPDATE_UI, &CTradeSystemFrame::OnUpdateHubCommand, this, command);

  tabs_.RestoreTabs();
  // The orders of the logon under way, then every list that comes; logged
  // out, the client still holds the last session's, which are not shown.
  client_.Attach(this);
  attached_ = true;
  if (client_.GetLoginState() == CTradeSystemManager::kLoggedIn) orders_ = client_.GetOrders();
  ShowOrdersInTabs();
  AddProbe();
  // Logged out, the user logs in to the hub as soon as the window stands
  // where it belongs: its panel is still being docked while this runs, and
  // a modal dialog's event loop in the middle of that leaves it unplaced.
  // The window stays whether the login succeeds or is cancelled.
  if (client_.GetLoginState() == CTradeSystemManager::kLoggedOut) CallAfter([this] { AskLogin(); });
  return true;
}

void CTradeSystemFrame::AskLogin() {
  // One login dialog at a time, however many windows ask for it.
  static bool asking = false;
  if (asking || client_.GetLoginState() != CTradeSystemManager::kLoggedOut) return;
  asking = true;
  client_.ShowLoginDialog();
  asking = false;
  if (client_.GetLoginState() == CTradeSystemManager::kLoggedIn) ClearHubLost();
  // The window the dialog closed over comes forward again; the trading
  // window the user asked for belongs in front.
  if (wxWindow* top = wxGetTopLevelParent(this)) top->Raise();
}

void CTradeSystemFrame::Reveal() {
  if (wxWindow* top = wxGetTopLevelParent(this)) top->Raise();
  AddProbe();
  if (client_.GetLoginState() == CTradeSystemManager::kLoggedOut) CallAfter([this] { AskLogin(); });
}

void CTradeSystemFrame::CreateToolBar() {
  if (auto bundle = kit::ResourceBundle::Current()) bars_->Icons().Register(kToolBarIcons, *bundle);
  bars_->SetCreatePopup([](wxAuiToolBar&, const kit::ToolBarItem& item, kit::PopupButton& popup) {
    if (item.id != kCancelSelected) return;
    popup.menu().Append(kCancelSelected, "Cancel selected");
    popup.menu().Append(kCancelAllUnmatched, "Cancel all unmatched");
  });
  bars_->AddToolBar(kToolBar, kToolBar, "Standard");
  bars_->DockToolBars({{kToolBar}});
}

void CTradeSystemFrame::OnUpdateOrderCommand(wxUpdateUIEvent& event) {
  const std::optional<bool> enabled = OrderCommandsEnabled();
  if (!enabled) return;
  // The bar shows "Cancel" and its arrow as one tool: it stays usable while
  // there is a tab, so that the arrow always offers "Cancel all unmatched";
  // its click then cancels only an order that can be (OnCancelSelected).
  const bool cancel_tool = event.GetId() == kCancelSelected &&
                           dynamic_cast<wxAuiToolBar*>(event.GetEventObject()) != nullptr;
  event.Enable((cancel_tool && !IsHubLost()) || *enabled);
}

std::optional<bool> CTradeSystemFrame::OrderCommandsEnabled() const {
  const std::shared_ptr<CTradeSystemView> view = tabs_.GetCurrentView();
  if (!view) return std::nullopt;
  return !IsHubLost() && EnablesOrderCommands(view->GetSelectedStatus());
}

void CTradeSystemFrame::OnUpdateHubCommand(wxUpdateUIEvent& event) { event.Enable(!IsHubLost()); }

void CTradeSystemFrame::CreateLostBar() {
  lost_bar_ = new wxPanel(this, wxID_ANY);
  lost_bar_->SetName("trade hub status");
  lost_text_ = new wxStaticText(lost_bar_, wxID_ANY, "");
  auto* again = new wxButton(lost_bar_, wxID_ANY, kLoginAgainText);
  again->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnLoginAgain(); });
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(lost_text_, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, FromDIP(6));
  row->Add(again, 0, wxALL, FromDIP(2));
  lost_bar_->SetSizer(row);
  aui_.AddPane(lost_bar_, wxAuiPaneInfo()
                              .Name("hub_status")
                              .Bottom()
                              .Layer(1)
                              .CaptionVisible(false)
                              .PaneBorder(false)
                              .Resizable(false)
                              .BestSize(lost_bar_->GetBestSize())
                              .Hide());
}

std::string CTradeSystemFrame::HubLostStatus() const {
  if (!IsHubLost()) return {};
  return std::string(kHubLostText) + ": " + hub_lost_ + ". The order commands are off until you " +
         "log in again.";
}

void CTradeSystemFrame::OnConnectionLost(const std::string& reason) {
  // Reader or heartbeat thread: the window changes on its own thread.
  CallAfter([this, reason] { ShowHubLost(reason); });
}

void CTradeSystemFrame::OnLoggedOn() {
  CallAfter([this] {
    if (client_.GetLoginState() == CTradeSystemManager::kLoggedIn) ClearHubLost();
  });
}

void CTradeSystemFrame::ShowHubLost(const std::string& reason) {
  // A logon came meanwhile: that connection stands.
  if (client_.GetLoginState() == CTradeSystemManager::kLoggedIn) return;
  hub_lost_ = reason.empty() ? std::string("the connection closed") : reason;
  lost_text_->SetLabel(HubLostStatus());
  lost_bar_->Layout();
  aui_.GetPane(lost_bar_).Show().BestSize(lost_bar_->GetBestSize());
  aui_.Update();
  lost_bar_->Layout();
  lost_bar_->Refresh();
  ShowCaption();
  UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

void CTradeSystemFrame::ClearHubLost() {
  if (!IsHubLost()) return;
  hub_lost_.clear();
  aui_.GetPane(lost_bar_).Hide();
  aui_.Update();
  ShowCaption();
  UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

void CTradeSystemFrame::OnLoginAgain() {
  if (client_.GetLoginState() == CTradeSystemManager::kLoggedIn) return ClearHubLost();
  AskLogin();
}

Panelet* CTradeSystemFrame::FindOwnPanelet() const {
  for (wxWindow* top : wxTopLevelWindows) {
    auto* container = dynamic_cast<PaneletContainer*>(top);
    if (container == nullptr) continue;
    for (const PaneletPtr& panelet : *container) {
      if (panelet && panelet->get_wnd() == this) return panelet.get();
    }
  }
  return nullptr;
}

void CTradeSystemFrame::ShowCaption() {
  Panelet* panelet = FindOwnPanelet();
  kit::DockingPaneManager* manager = panelet ? panelet->find_pane() : nullptr;
  if (manager == nullptr) return;
  // The pane shows the mark; the panelet keeps its own caption, which is
  // what a saved layout stores.
  std::string caption = panelet->get_caption();
  if (const std::size_t mark = caption.find(kHubLostCaption); mark != std::string::npos)
    caption.erase(mark);
  if (IsHubLost()) caption += kHubLostCaption;
  manager->SetTitle(panelet->get_pane_id(), caption);
}

void CTradeSystemFrame::OnNewTab() {
  CInputBox box(std::string(), 1);
  if (box.ShowDialog("Input box", "Please enter name", this) != 1) return;
  AddUserTab(box.GetText());
}

void CTradeSystemFrame::AddUserTab(const std::string& name) {
  // A name of blanks only names no tab.
  const std::string caption(qv2::trim_blanks(name));
  if (caption.empty()) return;
  tabs_.AddTab(caption, static_cast<int>(tabs_.GetTabCount()), kFilterNone, "", orders_);
}

void CTradeSystemFrame::OnAddOrder() {
  if (auto view = tabs_.GetCurrentView(); view && view_client_.new_order)
    view_client_.new_order(view->GetSelectedClient(), "");
}

void CTradeSystemFrame::OnBuy() {
  if (auto view = tabs_.GetCurrentView(); view && view_client_.new_order)
    view_client_.new_order(view->GetSelectedClient(), "Buy");
}

void CTradeSystemFrame::OnSell() {
  if (auto view = tabs_.GetCurrentView(); view && view_client_.new_order)
    view_client_.new_order(view->GetSelectedClient(), "Sell");
}

void CTradeSystemFrame::OnCancelSelected() {
  const std::optional<bool> enabled = OrderCommandsEnabled();
  if (enabled != std::optional<bool>(true)) {
    // The button stays usable for its arrow: a click in a tab without an
    // order it can cancel says so rather than doing nothing.
    if (enabled) kit::MessageBox(kNothingToCancelText, "Cancel", wxOK | wxICON_INFORMATION, this);
    return;
  }
  if (auto view = tabs_.GetCurrentView()) view->CancelSelected();
}

void CTradeSystemFrame::OnCancelAllUnmatched() {
  if (auto view = tabs_.GetCurrentView()) view->CancelAllUnmatched();
}

void CTradeSystemFrame::OnRevise() {
  if (auto view = tabs_.GetCurrentView()) view->ReviseSelected();
}

void CTradeSystemFrame::OnChangePassword() {
  // The dialog sends the change itself and keeps open on the hub's refusal.
  RunChangePasswordDialog(this, client_);
}

void CTradeSystemFrame::OnClientPortfolio() {
  if (!portfolio_) {
    auto* dialog = new CTradeSystemPortfolioDlg(client_);
    if (!dialog->Create(this)) {
      dialog->Destroy();
      return;
    }
    portfolio_ = dialog;
  }
  if (auto view = tabs_.GetCurrentView()) portfolio_->SetClient(view->GetSelectedClient());
  portfolio_->Show();
  portfolio_->Raise();
}

void CTradeSystemFrame::OnLogout() {
  if (kit::MessageBox(kLogoutQuestion, kit::kWarningCaption, wxYES_NO | wxICON_QUESTION, this) !=
      wxID_YES)
    return;
  client_.Logout();
  RemoveOwnPanel();
}

void CTradeSystemFrame::RemoveOwnPanel() {
  // The panel goes after this command has ended: its window is the one
  // handling it.
  wxWeakRef<CTradeSystemFrame> self(this);
  wxTheApp->CallAfter([self] {
    if (!self) return;
    Panelet* own = self->FindOwnPanelet();
    PaneletContainer* container = own ? own->get_container() : nullptr;
    if (container == nullptr) return;
    for (const PaneletPtr& panelet : *container) {
      if (panelet.get() == own) {
        container->remove_panelet(panelet);
        return;
      }
    }
  });
}

void CTradeSystemFrame::SaveTabs() {
  TemplateList list(kTemplateGroup);
  CTemplateGroupHelper helper(&list, "", get_template_extension());
  helper.Enumerate();
  helper.SaveAs(&tabs_, kTemplateName);
  saved_ = true;
}

void CTradeSystemFrame::OnOrderList(const TradeOrderList& orders) {
  // Reader thread: only the copy and, for the first list of a burst, one
  // notice to the window's thread.
  if (!latest_.Post(orders)) return;
  CallAfter([this] {
    if (!tick_.IsRunning())
      tick_.StartOnce(static_cast<int>(kit::ReportControl::PaintTick().count()));
  });
}

void CTradeSystemFrame::ApplyLatestOrders() {
  if (!latest_.Take(orders_)) return;
  ShowOrdersInTabs();
}

void CTradeSystemFrame::ShowOrdersInTabs() {
  const TradeAccountMap accounts = view_client_.accounts ? view_client_.accounts() : TradeAccountMap();
  digest_.Update(orders_, accounts, [this](const TradeOrder& order) {
    return view_client_.short_name ? view_client_.short_name(order) : std::string();
  });
  for (const auto& view : tabs_.GetViews()) view->SetOrders(orders_, &digest_);
}

std::size_t CTradeSystemFrame::ShownOrderCount() const {
  const auto view = tabs_.GetViews().empty() ? nullptr : tabs_.GetViews().front();
  const kit::ReportControl* grid = view ? view->GetGrid().GetControl() : nullptr;
  return grid ? static_cast<std::size_t>(grid->GetRecordCount()) : 0;
}

void CTradeSystemFrame::AddProbe() {
  const char* place = std::getenv("QV_SMOKE_PLACE_ORDER");
  const std::string placing = place != nullptr ? place : "";
  smoke_place_order_ = qv2::RoadProbesArmed() && (placing == "1" || placing == "fill");
  smoke_await_fill_ = smoke_place_order_ && placing == "fill";
  if (smoke_place_order_) return AddPlaceOrderProbe();
  if (const char* fault = std::getenv("QV_SMOKE_HUB_FAULT");
      qv2::RoadProbesArmed() && fault != nullptr && *fault != '\0')
    return AddHubFaultProbe(fault);
  probe_ = qv2::AddRoadProbe(
      {"trading",
       [this] {
         // Logged in, and the first tab shows the orders the hub sent.
         return !smoke_portfolio_ &&
                client_.GetLoginState() == CTradeSystemManager::kLoggedIn && !orders_.empty() &&
                ShownOrderCount() > 0 && !tick_.IsRunning();
       },
       [this] { return "orders: " + std::to_string(orders_.size()); }, this,
       [this](int command) {
         if (command == kChangePassword) {
           // "Change Password" as the toolbar sends it; the dialog fills
           // itself in such a run, and this window is pictured once the hub
           // has taken the new password.
           smoke_portfolio_ = true;
           password_probe_ = qv2::AddRoadProbe(
               {"trade_password", [this] { return smoke_password_changed_; },
                [] { return std::string("trade password changed at the hub"); }, this});
           CallAfter([this] {
             smoke_password_changed_ = RunChangePasswordDialog(this, client_);
           });
           return true;
         }
         if (command != kClientPortfolio) return false;
         // "Client Portfolio" as the toolbar sends it; the run then waits for
         // the dialog's own probe, and this window is done.
         smoke_portfolio_ = true;
         CallAfter([this] { OnClientPortfolio(); });
         return true;
       }});
}

void CTradeSystemFrame::AddPlaceOrderProbe() {
  // Once the hub's orders show, "Add" as the toolbar sends it; the new-order
  // dialog answers itself in such a run. Ready when the order it placed has
  // come back and the "Active" tab shows it; in a run that waits for the
  // market to fill it, once the hub's fill has come back and the
  // "Partial/Filled" tab shows it.
  const bool fill = smoke_await_fill_;
  probe_ = qv2::AddRoadProbe(
      {fill ? "order_filled" : "order_placed",
       [this, fill] {
         const bool shown = client_.GetLoginState() == CTradeSystemManager::kLoggedIn &&
                            !orders_.empty() && ShownOrderCount() > 0 && !tick_.IsRunning();
         if (!shown) return false;
         if (!smoke_order_sent_) {
           smoke_order_sent_ = true;
           for (const TradeOrder& order : orders_) smoke_ids_before_.push_back(order.cl_ord_id);
           CallAfter([this] {
             wxCommandEvent add(wxEVT_MENU, kAddOrder);
             add.SetEventObject(this);
             GetEventHandler()->ProcessEvent(add);
           });
           return false;
         }
         const TradeOrder* placed = SmokePlacedOrder();
         if (!placed) return false;
         if (fill && placed->status_text != "Filled" && placed->status_text != "Partially Filled")
           return false;
         const char* wanted = fill ? "Partial/Filled" : "Active";
         for (std::size_t tab = 0; tab < tabs_.GetTabCount(); ++tab) {
           if (tabs_.GetTabCaption(tab) != wanted) continue;
           if (tabs_.GetNotebook()->GetSelection() != static_cast<int>(tab)) {
             tabs_.GetNotebook()->SetSelection(tab);
             return false;
           }
           const auto& view = tabs_.GetViews()[tab];
           const kit::ReportControl* grid = view ? view->GetGrid().GetControl() : nullptr;
           return grid && grid->GetRecordCount() > 0;
         }
         return false;
       },
       [this, fill] {
         const TradeOrder* placed = SmokePlacedOrder();
         if (!placed) return std::string(fill ? "filled: none placed" : "active: none placed");
         const std::string line = placed->side_text + " " + placed->order_qty + " " +
                                  placed->security_desc + " " + placed->status_text;
         if (!fill) return "active: " + line;
         return "filled: " + line + ", matched " + placed->cum_qty + " at " + placed->last_px +
                " (limit " + placed->price + ")";
       },
       this});
}

void CTradeSystemFrame::AddHubFaultProbe(const std::string& fault) {
  const auto elapsed_ms = [this] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 smoke_hub_since_)
        .count();
  };
  probe_ = qv2::AddRoadProbe(
      {"trading-hub-" + fault,
       [this, fault, elapsed_ms] {
         const bool shown = client_.GetLoginState() == CTradeSystemManager::kLoggedIn &&
                            !IsHubLost() && !orders_.empty() && ShownOrderCount() > 0 &&
                            !tick_.IsRunning();
         switch (smoke_hub_phase_) {
           case 0:
             if (!shown || !qv2::TellRoadFaultProxy("hub-" + fault, fault)) return false;
             std::cout << "hub fault " << fault << ": the trade hub goes " << fault << std::endl;
             smoke_hub_since_ = std::chrono::steady_clock::now();
             smoke_hub_phase_ = 1;
             return false;
           case 1:
             if (!IsHubLost()) return false;
             std::cout << "hub fault " << fault << ": the trading window says \""
                       << HubLostStatus() << "\" after " << elapsed_ms() << " ms" << std::endl;
             smoke_hub_phase_ = 2;
             return false;
           case 2: {
             // A tick later: the status line has painted.
             qv2::SaveRoadPicture(*this, "trading-hub-" + fault + "-lost");
             if (!qv2::TellRoadFaultProxy("hub-" + fault, "pass")) return false;
             std::cout << "hub fault " << fault << ": the trade hub is good again" << std::endl;
             smoke_hub_since_ = std::chrono::steady_clock::now();
             smoke_hub_phase_ = 3;
             // "Log in again" as the user presses it; the login answers itself.
             CallAfter([this] {
               auto* again = dynamic_cast<wxButton*>(
                   wxWindow::FindWindowByLabel(kLoginAgainText, lost_bar_));
               if (again == nullptr) return;
               wxCommandEvent click(wxEVT_BUTTON, again->GetId());
               click.SetEventObject(again);
               again->ProcessWindowEvent(click);
             });
             return false;
           }
           default:
             if (!shown) return false;
             if (smoke_hub_phase_ == 3) {
               std::cout << "hub fault " << fault << ": recovered after " << elapsed_ms()
                         << " ms, logged in" << std::endl;
               smoke_hub_phase_ = 4;
             }
             return true;
         }
       },
       [this] { return "orders: " + std::to_string(orders_.size()); }, this});
}

const TradeOrder* CTradeSystemFrame::SmokePlacedOrder() const {
  for (const TradeOrder& order : orders_) {
    if (std::find(smoke_ids_before_.begin(), smoke_ids_before_.end(), order.cl_ord_id) ==
        smoke_ids_before_.end())
      return &order;
  }
  return nullptr;
}

}  // namespace trading
