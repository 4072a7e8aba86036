/*
 * Puts the trading core's requests on screen: login, new orders, errors and commands for the main
 * window. The main window is looked up anew at each use, so it may come and go during the run.
 */
#include "qv_orbisk/trading/ui/trade_user_interface_wx.h"

#include <wx/event.h>
#include <wx/window.h>

#include "kit/wx/message_box.h"
#include "qv_orbisk/trading/ui/trade_login_dlg.h"

namespace trading {

WxTradeUserInterface::WxTradeUserInterface(CTradeSystemManager& client,
                                           std::function<wxWindow*()> main_window)
    : client_(client), main_window_(std::move(main_window)) {}

bool WxTradeUserInterface::RunLoginDialog() {
  return RunTradeLoginDialog(main_window_ ? main_window_() : nullptr, client_);
}

void WxTradeUserInterface::RunNewOrderDialog(const NewOrderDialogValues& values) {
  if (new_order_dialog_) new_order_dialog_(values);
}

bool WxTradeUserInterface::AskErrorOkCancel(const std::string& text) {
  return kit::MessageBox(text, kit::kErrorCaption, wxOK | wxCANCEL | wxICON_ERROR) == wxID_OK;
}

void WxTradeUserInterface::ShowError(const std::string& caption, const std::string& text) {
  kit::MessageBox(text, caption, wxOK | wxICON_ERROR);
}

void WxTradeUserInterface::PostMainWindowCommand(int command) {
  wxWindow* window = main_window_ ? main_window_() : nullptr;
  if (!window) return;
  // wxQueueEvent takes ownership of the event, which must therefore be on the heap. The command
  // runs later from the event loop, after this call has returned.
  auto* event = new wxCommandEvent(wxEVT_MENU, command);
  event->SetEventObject(window);
  wxQueueEvent(window->GetEventHandler(), event);
}

}  // namespace trading
