// What the trading core needs of the user interface and of the session: the
// windows implement it, and the session gives the hub address through
// CTradeSystemManager::SetHubAddress. Every call comes on the user-interface
// thread; calls caused by the hub's replies are posted there first.
#pragma once

#include <string>

namespace trading {

// The initial values of the new-order dialog.
struct NewOrderDialogValues {
  std::string client;           // empty: the dialog picks
  std::string instrument_code;  // e.g. "D05.SI"
  std::string side_text;        // "Buy", "Sell" or empty
  double price = 0;
  double quantity = 0;
  int order_type_index = 0;  // position in trade_order_types()
};

class TradeUserInterface {
 public:
  virtual ~TradeUserInterface() = default;

  // Runs the modal trade login dialog (which calls Connect); true when it
  // ended with OK.
  virtual bool RunLoginDialog() = 0;
  // Runs the modal new-order dialog with these initial values.
  virtual void RunNewOrderDialog(const NewOrderDialogValues& values) = 0;
  // A message box without owner, caption "Error", error icon, OK and Cancel;
  // true when the user chose OK.
  virtual bool AskErrorOkCancel(const std::string& text) = 0;
  // An error box without owner: the caption, the text, error icon, OK.
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;
  // Posts a command to the main window (4023 opens the trading window).
  virtual void PostMainWindowCommand(int command) = 0;
};

// The main window's command that opens the trading window.
inline constexpr int kOpenTradingWindowCommand = 4023;

}  // namespace trading
