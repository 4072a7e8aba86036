// The change-password dialog of the trade hub: the old password, the new one
// and its confirmation, all masked. OK checks them against each other and
// shows what is wrong in red at the field it is about. With the trade-hub
// client given, OK then sends the change itself and waits for the hub: its
// consent closes the dialog, its refusal ("Fail to change PIN") is shown in
// red and the dialog stays for another try. The fields are emptied when the
// dialog closes; the passwords it kept for GetPasswords are wiped when it goes.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "qv_orbisk/trading/trade_system_manager.h"

class wxStaticText;
class wxTextCtrl;

namespace trading {

class CChangePasswordDlg : public wxDialog, private CTradeSystemMsgListener {
 public:
  static constexpr int kDialogResource = 1992;
  static constexpr int kOldPasswordControl = 4012;
  static constexpr int kNewPasswordControl = 4013;
  static constexpr int kConfirmPasswordControl = 4014;
  static constexpr int kErrorControl = 3186;
  static constexpr const char* kSameAsOld = "New password cannot be same as old password!";
  static constexpr const char* kNoMatch = "New password and confirm password do not match!";

  // `client`: the one to send the change through and wait for; none: OK
  // closes once the entries pass, and the caller sends them.
  explicit CChangePasswordDlg(CTradeSystemManager* client = nullptr,
                              std::chrono::milliseconds answer_limit = std::chrono::seconds(15));
  ~CChangePasswordDlg() override;

  bool Create(wxWindow* parent);

  // The old and the new password of an OK (never the confirmation).
  void GetPasswords(std::string& old_password, std::string& new_password) const;

  // What is wrong with the entries, empty when nothing is; `control` is set
  // to the id of the field the text is about. Comparisons are exact.
  static std::string CheckPasswords(const std::string& old_password,
                                    const std::string& new_password,
                                    const std::string& confirm_password, int* control = nullptr);

  std::string GetErrorText() const;
  bool IsWaitingForHub() const { return waiting_; }

 private:
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnAnswerLate(wxTimerEvent& event);
  void OnHubAnswer(const std::string& error);
  void ShowError(const std::string& text, int control);
  void SetWaiting(bool waiting);
  void Finish(int code);

  // CTradeSystemMsgListener: only the password change's answer matters.
  void OnAccountSummary(const TradeAccountSummary&) override {}
  void OnClosedPositions(const TradePositionList&) override {}
  void OnActivePositions(const TradePositionList&) override {}
  void OnOrderRows(const TradeOrderRowMap&) override {}
  void OnOrderList(const TradeOrderList&) override {}
  bool OnPasswordChangeReply(const std::string& error) override;

  CTradeSystemManager* client_;
  const std::chrono::milliseconds answer_limit_;
  wxTextCtrl* old_ = nullptr;
  wxTextCtrl* new_ = nullptr;
  wxTextCtrl* confirm_ = nullptr;
  wxStaticText* error_ = nullptr;
  wxTimer answer_timer_;
  std::atomic<bool> waiting_{false};
  bool attached_ = false;
  std::string old_password_;
  std::string new_password_;
};

// The trading window's change-password command: the dialog over `parent`,
// sending the change through `client`; true when the hub made it.
bool RunChangePasswordDialog(wxWindow* parent, CTradeSystemManager& client);

}  // namespace trading
