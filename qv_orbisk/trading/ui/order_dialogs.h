// The order dialogs: a new futures order, the replacement and the cancel of
// an order of the list, and the confirmation before an order goes out. Each
// reads its controls into the order model (order_dialog_model.h), shows the
// model's error in an "Error" box and keeps the user's entries, and sends
// through the trade-hub client; a send the client refuses keeps the dialog
// open with the client's text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "kit/wx/date_field.h"
#include "kit/wx/item_data_combo.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/trading/order_dialog_model.h"
#include "qv_orbisk/trading/trade_user_interface.h"

namespace kit {
class UiDispatcher;
}

namespace trading {

class CTradeSystemManager;

// Where the new-order dialog finds its contracts: market 5's instruments
// and one instrument by code (all texts empty when the data cache holds
// none). Default() reads the data cache.
struct OrderContracts {
  std::function<std::vector<OrderContract>()> market;
  std::function<OrderContract(const std::string& code)> find;
  static OrderContracts Default();
};

// The confirmation; OK stores its hide-confirmations check in the client.
class TradeSystemOrderConfirmDlg : public wxDialog {
 public:
  static constexpr int kDialogResource = 1997;
  static constexpr int kHideCheck = 4045;

  TradeSystemOrderConfirmDlg(CTradeSystemManager& client, OrderConfirmation order);
  bool Create(wxWindow* parent);

 private:
  void OnOK(wxCommandEvent& event);
  CTradeSystemManager& client_;
  OrderConfirmation order_;
  qv2::RoadProbeRegistration probe_;
};

// True when the order may go out: confirmations are off, or the user
// confirmed it (false also without the dialog's layout).
bool ConfirmOrder(wxWindow* parent, CTradeSystemManager& client, const OrderConfirmation& order);

class CTradeSystemNewOrderDlg : public wxDialog {
 public:
  static constexpr int kDialogResource = 1991;
  static constexpr int kClientBox = 4016;
  static constexpr int kBuyButton = 4021;
  static constexpr int kSellButton = 4001;
  static constexpr int kSideButton = 4024;
  static constexpr int kTimeInForceBox = 4004;
  static constexpr int kContractBox = 2125;
  static constexpr int kProductBox = 4019;
  static constexpr int kQuantityBox = 4002;
  static constexpr int kQuantitySpin = 4044;
  static constexpr int kExpiryPicker = 4022;
  static constexpr int kExpiryLabel = 2031;
  static constexpr int kFirstOrderType = 4005;
  static constexpr int kLimitPriceLabel = 4039;
  static constexpr int kLimitPriceBox = 4010;
  static constexpr int kStopPriceLabel = 4040;
  static constexpr int kStopPriceBox = 4011;
  static constexpr int kPriceNote = 4041;
  static constexpr int kForceSellCheck = 4017;

  CTradeSystemNewOrderDlg(CTradeSystemManager& client, NewOrderDialogValues values,
                          OrderContracts contracts = OrderContracts::Default());
  ~CTradeSystemNewOrderDlg() override;
  bool Create(wxWindow* parent);

  kit::ItemDataCombo& ClientBox() { return clients_; }
  kit::ItemDataCombo& ContractBox() { return contracts_box_; }
  kit::DateField& ExpiryField() { return expiry_; }
  // Sends an order of this side, as the side's button does.
  void SubmitOrder(const std::string& side_text);

 private:
  void OnOrderTypeChanged();
  void OnTimeInForceChanged();
  void OnProductChanged();
  int OrderTypeKey() const;
  void ShowError(const std::string& text);
  // An unattended run that places an order (QV_SMOKE_PLACE_ORDER): once
  // shown and painted, a price, the dialog's picture and the side's button;
  // first the price of QV_SMOKE_ORDER_PRICE, its refusal and its picture.
  void AnswerSmokeRun();

  CTradeSystemManager& client_;
  NewOrderDialogValues values_;
  OrderContracts contracts_;
  std::vector<OrderContract> market_;
  kit::ItemDataCombo clients_;
  kit::ItemDataCombo products_;
  kit::ItemDataCombo contracts_box_;
  kit::ItemDataCombo times_;
  kit::DateField expiry_;
  double limit_price_ = 0;
  double stop_price_ = 0;
  wxTimer smoke_timer_;
  bool smoke_price_typed_ = false;
  // The contract's quote an unattended run bids at, subscribed while it waits.
  struct SmokeQuote;
  std::unique_ptr<SmokeQuote> smoke_quote_;
  int smoke_quote_waits_ = 0;
  qv2::RoadProbeRegistration probe_;
};

class CTradeSystemReplaceOrderDlg : public wxDialog {
 public:
  static constexpr int kDialogResource = 1993;
  static constexpr int kTitle = 4003;

  CTradeSystemReplaceOrderDlg(CTradeSystemManager& client, TradeOrder order, std::string cl_ord_id);
  bool Create(wxWindow* parent);

 private:
  void OnOK(wxCommandEvent& event);

  CTradeSystemManager& client_;
  TradeOrder order_;
  std::string cl_ord_id_;
  std::string client_label_;
  double limit_price_ = 0;
  double stop_price_ = 0;
  qv2::RoadProbeRegistration probe_;
};

class CTradeSystemCancelOrderDlg : public wxDialog {
 public:
  static constexpr int kDialogResource = 1994;
  static constexpr int kTitle = 4003;
  static constexpr int kTransactionId = 4018;

  CTradeSystemCancelOrderDlg(CTradeSystemManager& client, TradeOrder order, std::string cl_ord_id);
  bool Create(wxWindow* parent);

 private:
  void OnOK(wxCommandEvent& event);

  CTradeSystemManager& client_;
  TradeOrder order_;
  std::string cl_ord_id_;
  qv2::RoadProbeRegistration probe_;
};

// Each runs its dialog modally over `parent`; the return code of the run
// (wxID_OK when an order went out), wxID_NONE without the layout.
int RunNewOrderDialog(wxWindow* parent, CTradeSystemManager& client,
                      const NewOrderDialogValues& values);
int RunReplaceOrderDialog(wxWindow* parent, CTradeSystemManager& client, const TradeOrder& order,
                          const std::string& cl_ord_id);
int RunCancelOrderDialog(wxWindow* parent, CTradeSystemManager& client, const TradeOrder& order,
                         const std::string& cl_ord_id);

// Shows each refusal of an order the hub sends ("D", "G", "F") once, in an
// "Error" box on the user-interface thread, for as long as it lives.
class OrderRefusalNotice : public CTradeSystemMsgListener {
 public:
  OrderRefusalNotice(CTradeSystemManager& client, std::shared_ptr<kit::UiDispatcher> dispatcher);
  ~OrderRefusalNotice() override;

  void OnAccountSummary(const TradeAccountSummary&) override {}
  void OnClosedPositions(const TradePositionList&) override {}
  void OnActivePositions(const TradePositionList&) override {}
  void OnOrderRows(const TradeOrderRowMap&) override {}
  void OnOrderList(const TradeOrderList&) override {}
  void OnRequestRefused(const std::string& type, const std::string& text) override;

 private:
  CTradeSystemManager& client_;
  std::shared_ptr<kit::UiDispatcher> dispatcher_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace trading
