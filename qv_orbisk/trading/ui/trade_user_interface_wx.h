// The trading core's windows (TradeUserInterface) on screen: the login
// dialog over the main window, the message boxes through kit::MessageBox,
// commands posted to the main window. The program gives it to the client at
// start-up (CTradeSystemManager::SetUserInterface).
#pragma once

#include <functional>

#include "qv_orbisk/trading/trade_user_interface.h"

class wxWindow;

namespace trading {

class CTradeSystemManager;

class WxTradeUserInterface : public TradeUserInterface {
 public:
  using NewOrderDialog = std::function<void(const NewOrderDialogValues&)>;

  // `main_window` names the main window as it is now (null while there is
  // none): the login dialog's owner and where commands are posted.
  WxTradeUserInterface(CTradeSystemManager& client, std::function<wxWindow*()> main_window);

  // The new-order dialog's runner, from the window that owns it; until one is
  // given an order entry opens nothing.
  void SetNewOrderDialog(NewOrderDialog dialog) { new_order_dialog_ = std::move(dialog); }

  bool RunLoginDialog() override;
  void RunNewOrderDialog(const NewOrderDialogValues& values) override;
  bool AskErrorOkCancel(const std::string& text) override;
  void ShowError(const std::string& caption, const std::string& text) override;
  void PostMainWindowCommand(int command) override;

 private:
  CTradeSystemManager& client_;
  std::function<wxWindow*()> main_window_;
  NewOrderDialog new_order_dialog_;
};

}  // namespace trading
