// The trading window (panel type 35, "Trade System"): the user's desk at the
// broker's trade hub. A toolbar of order commands over tabs that each show
// the hub's order list through one order-list view with its own choice of
// orders. The set of tabs is kept in the template store (group
// "TradeSystem", item "Default") and comes back the next time the window
// opens. Opening the window while logged out of the hub first runs the trade
// login; closing it logs out.
//
// A hub connection lost after the logon (closed, or silent past the
// heartbeat's answer limit) shows in the window's status line and caption,
// greys the order commands and offers to log in again; the next logon
// clears it.
//
// Order lists come from the hub client's reader thread: the window keeps
// only the latest and hands it to every tab once per paint tick, so a burst
// of execution reports costs one refresh of the rows.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/trading/latest_order_list.h"
#include "qv_orbisk/trading/trade_system_manager.h"
#include "qv_orbisk/trading/ui/client_portfolio_dlg.h"
#include "qv_orbisk/trading/ui/trade_system_view.h"

class wxAuiNotebook;
class wxAuiNotebookEvent;
class wxStaticText;
class Panelet;
class wxUpdateUIEvent;

namespace kit {
class CommandBars;
}

namespace trading {

class CTradeSystemFrame : public wxPanel, public CTradeSystemMsgListener {
 public:
  static constexpr int kPanelType = 35;
  static constexpr int kToolBar = 2990;  // bar and toolbar resource
  static constexpr int kNewTab = 2994;
  static constexpr int kAddOrder = 2991;
  static constexpr int kCancelSelected = 2992;
  // What a click of "Cancel" says when the focused order cannot be cancelled.
  static constexpr const char* kNothingToCancelText =
      "Select an order that can still be cancelled (New or Partially Filled). "
      "\"Cancel all unmatched\" is under the arrow beside the button.";
  static constexpr int kCancelAllUnmatched = 2999;
  static constexpr int kRevise = 2993;
  static constexpr int kChangePassword = 2995;
  static constexpr int kLogout = 2997;
  static constexpr int kClientPortfolio = 2996;
  static constexpr int kBuy = 4021;
  static constexpr int kSell = 4001;
  static constexpr int kDeleteTab = 106;
  static constexpr const char* kTemplateGroup = "TradeSystem";
  static constexpr const char* kTemplateName = "Default";
  static constexpr const char* kDefaultTabsText = "Default tabs cannot be deleted.";
  static constexpr const char* kLogoutQuestion = "Are you sure you want to logout?";
  static constexpr const char* kHubLostText = "Connection to the trade hub lost";
  static constexpr const char* kHubLostCaption = " - Connection lost";
  static constexpr const char* kLoginAgainText = "Log in again";

  // The tab view: one order-list view per tab, in tab order, and the tab
  // set's persistence (section "TradeSystemTab", list "Source" of "Name",
  // "ID", "Filter" and "Keyword").
  class CTradeSystemTab : public SerializableUI {
   public:
    explicit CTradeSystemTab(CTradeSystemFrame& frame) : frame_(frame) {}

    bool Create(wxWindow* parent);
    wxAuiNotebook* GetNotebook() const { return notebook_; }
    // A tab at the end with a view of these; false (no tab) when the view's
    // window cannot be made.
    bool AddTab(const std::string& caption, int id, int filter, const std::string& keyword,
                const TradeOrderList& orders);
    // The view of the selected tab; empty for none.
    std::shared_ptr<CTradeSystemView> GetCurrentView() const;
    const std::vector<std::shared_ptr<CTradeSystemView>>& GetViews() const { return views_; }
    std::size_t GetTabCount() const;
    std::string GetTabCaption(std::size_t index) const;
    // The stored set, or the four default tabs when none is stored; tab 0
    // selected.
    void RestoreTabs();
    // Command 106 on the selected tab: the default tabs stay.
    void OnDeleteTab();
    void DoPropExchange(kit::PropExchange& px, int mode) override;

   private:
    void RemoveAllTabs();
    void OnTabRightUp(wxAuiNotebookEvent& event);

    CTradeSystemFrame& frame_;
    wxAuiNotebook* notebook_ = nullptr;
    std::vector<std::shared_ptr<CTradeSystemView>> views_;
  };

  // The process-wide client and its dialogs.
  CTradeSystemFrame();
  // A given client; `views` is what the tabs' views ask of it.
  CTradeSystemFrame(CTradeSystemManager& client, TradeViewClient views);
  ~CTradeSystemFrame() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
  // The window asked for again while it is open: it comes to the front (a
  // road run sees it open anew).
  void Reveal();

  CTradeSystemTab& GetTabs() { return tabs_; }
  kit::CommandBars* GetCommandBars() const { return bars_.get(); }
  const TradeOrderList& GetOrders() const { return orders_; }

  // The commands; each that needs the selected tab's view does nothing
  // without one.
  void OnNewTab();
  // "New Tab" with the name entered (blanks around it dropped; blanks only
  // add nothing); the tab's id is the number of tabs before it, and it shows
  // the orders so far.
  void AddUserTab(const std::string& name);
  void OnAddOrder();
  void OnBuy();
  void OnSell();
  void OnCancelSelected();
  void OnCancelAllUnmatched();
  void OnRevise();
  void OnChangePassword();
  // The client portfolio dialog, made on first use, on the client of the
  // selected tab's focused order (else of its first row).
  void OnClientPortfolio();
  CTradeSystemPortfolioDlg* GetPortfolioDialog() const { return portfolio_.get(); }
  void OnLogout();
  // Whether "Cancel" and "Revise" are on: the selected tab's focused order
  // is "New", "Partially Filled", "Replaced" or "Rejected", and the hub
  // connection stands; no view, no change (empty).
  std::optional<bool> OrderCommandsEnabled() const;

  // The hub connection was lost and no logon followed yet.
  bool IsHubLost() const { return !hub_lost_.empty(); }
  // The status line's text while the connection is lost, else empty.
  std::string HubLostStatus() const;
  // "Log in again": the trade login; a logon clears the lost state.
  void OnLoginAgain();

  // Stores the tab set as "Default" of "TradeSystem".
  void SaveTabs();

  // The hub client's notifications (reader thread).
  void OnAccountSummary(const TradeAccountSummary&) override {}
  void OnClosedPositions(const TradePositionList&) override {}
  void OnActivePositions(const TradePositionList&) override {}
  void OnOrderRows(const TradeOrderRowMap&) override {}
  void OnOrderList(const TradeOrderList& orders) override;
  void OnConnectionLost(const std::string& reason) override;
  void OnLoggedOn() override;
  // The paint tick after an order list came: the latest goes to every tab.
  void ApplyLatestOrders();
  // Gives every tab orders_, with the list's digest made once for them all.
  void ShowOrdersInTabs();
  bool IsOrderListPending() const { return tick_.IsRunning(); }

 private:
  TradeViewClient ViewClient();
  void CreateToolBar();
  void OnUpdateOrderCommand(wxUpdateUIEvent& event);
  // Add, Buy, Sell, "Cancel all unmatched" and the password: off while the
  // hub connection is lost.
  void OnUpdateHubCommand(wxUpdateUIEvent& event);
  void CreateLostBar();
  void ShowHubLost(const std::string& reason);
  void ClearHubLost();
  // The pane's caption, with the lost mark while the connection is lost;
  // the stored caption is not changed.
  void ShowCaption();
  Panelet* FindOwnPanelet() const;
  void OnDestroyWindow(wxWindowDestroyEvent& event);
  void RemoveOwnPanel();
  void AddProbe();
  void AddPlaceOrderProbe();
  // An unattended run's trade hub going bad (QV_SMOKE_HUB_FAULT cut or
  // silent): once the orders show, the run's fault proxy cuts the hub or
  // makes it silent; the lost connection shown is pictured, the hub comes
  // good again and "Log in again" is pressed; ready once logged in again.
  void AddHubFaultProbe(const std::string& fault);
  const TradeOrder* SmokePlacedOrder() const;
  void AskLogin();
  std::size_t ShownOrderCount() const;

  CTradeSystemManager& client_;
  TradeViewClient view_client_;
  CTradeSystemTab tabs_;
  TradeOrderList orders_;
  OrderListDigest digest_;
  LatestOrderList latest_;
  wxTimer tick_;
  wxAuiManager aui_;
  std::unique_ptr<kit::CommandBars> bars_;
  bool attached_ = false;
  // Why the hub connection was lost; empty while it stands.
  std::string hub_lost_;
  wxPanel* lost_bar_ = nullptr;
  wxStaticText* lost_text_ = nullptr;
  bool saved_ = false;
  wxWeakRef<CTradeSystemPortfolioDlg> portfolio_;
  qv2::RoadProbeRegistration probe_;
  // An unattended run that places an order from "Add" (QV_SMOKE_PLACE_ORDER):
  // the client order ids there were before it (none while it has not begun).
  bool smoke_place_order_ = false;
  // The run waits for the market to fill the order it placed.
  bool smoke_await_fill_ = false;
  bool smoke_order_sent_ = false;
  // An unattended run asked for the client portfolio from this window.
  bool smoke_portfolio_ = false;
  // A road run's "Change Password": its probe, ready once the hub took the change.
  qv2::RoadProbeRegistration password_probe_;
  bool smoke_password_changed_ = false;
  std::vector<std::string> smoke_ids_before_;
  int smoke_hub_phase_ = 0;
  std::chrono::steady_clock::time_point smoke_hub_since_;
};

}  // namespace trading
