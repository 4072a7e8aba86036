// The trade login dialog: the hub user id and password. OK logs on through
// the trade-hub client on a worker thread while the dialog keeps painting
// with OK disabled; a logon closes it with OK, anything else shows the
// client's text in red and keeps the entries for another try. The password
// is masked, never logged, and both fields are emptied when the dialog
// closes: nothing of the entries outlives it.
#pragma once

#include <memory>
#include <string>

#include <wx/dialog.h>

#include "qv_orbisk/common/ui/road_probe.h"

class wxStaticText;
class wxTextCtrl;

namespace trading {

class CTradeSystemManager;

class CTradeSystemLoginDlg : public wxDialog {
 public:
  static constexpr int kDialogResource = 1995;
  static constexpr int kUserIdControl = 2001;
  static constexpr int kPasswordControl = 2108;
  static constexpr int kErrorControl = 3186;

  explicit CTradeSystemLoginDlg(CTradeSystemManager& client);
  ~CTradeSystemLoginDlg() override;

  // Makes the window from its layout in the resource bundle; false when the
  // bundle has none.
  bool Create(wxWindow* parent);

  // The error line as shown (empty when there is none).
  std::string GetErrorText() const;
  bool IsConnecting() const { return connecting_; }

  // The window the dialog waits over closes or goes: the login ends as
  // Cancel.
  void OnOwnerGoing(wxEvent& event);

 private:
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnShown(wxShowEvent& event);
  void OnLogonDone(const std::string& error);
  void SetConnecting(bool connecting);
  // Empties both fields and ends the modal run with `code`.
  void Finish(int code);
  void AddProbe();

  CTradeSystemManager& client_;
  wxTextCtrl* user_id_ = nullptr;
  wxTextCtrl* password_ = nullptr;
  wxStaticText* error_ = nullptr;
  bool connecting_ = false;
  // Owned by the dialog; a logon that ends after the dialog went finds it
  // expired.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // An unattended run's answer, filled in when the dialog shows.
  std::string smoke_user_;
  std::string smoke_password_;
  bool smoke_answer_ = false;
  qv2::RoadProbeRegistration probe_;
};

// Runs the modal trade login dialog over `parent`'s window; true when it
// ended with a logon. False also when the resource bundle has no layout for
// it, and when that window closes or goes while the dialog waits.
bool RunTradeLoginDialog(wxWindow* parent, CTradeSystemManager& client);

}  // namespace trading
