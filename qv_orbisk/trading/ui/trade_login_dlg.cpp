#include "qv_orbisk/trading/ui/trade_login_dlg.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/trading/trade_crypto.h"
#include "qv_orbisk/trading/trade_system_manager.h"
#include "qv_orbisk/trading/ui/trade_dialog_label.h"

namespace trading {

namespace {

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

CTradeSystemLoginDlg::CTradeSystemLoginDlg(CTradeSystemManager& client) : client_(client) {
  // An unattended run answers the login as its demo user would: the entries
  // come from the run's environment (never from its command line).
  if (qv2::RoadProbesArmed()) {
    std::string answer = env_text("QV_SMOKE_TRADE_LOGIN");
    if (const auto colon = answer.find(':'); colon != std::string::npos) {
      smoke_user_ = answer.substr(0, colon);
      smoke_password_ = answer.substr(colon + 1);
      smoke_answer_ = env_text("QV_SMOKE_TRADE_LOGIN_HOLD") != "1";
    }
    wipe_secret(answer);
  }
}

CTradeSystemLoginDlg::~CTradeSystemLoginDlg() { wipe_secret(smoke_password_); }

bool CTradeSystemLoginDlg::Create(wxWindow* parent) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent, kDialogResource)) return false;
  user_id_ = dynamic_cast<wxTextCtrl*>(FindWindow(kUserIdControl));
  password_ = dynamic_cast<wxTextCtrl*>(FindWindow(kPasswordControl));
  error_ = dynamic_cast<wxStaticText*>(FindWindow(kErrorControl));
  if (!user_id_ || !password_ || !error_) return false;
  Bind(wxEVT_BUTTON, &CTradeSystemLoginDlg::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CTradeSystemLoginDlg::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &CTradeSystemLoginDlg::OnClose, this);
  Bind(wxEVT_SHOW, &CTradeSystemLoginDlg::OnShown, this);
  Fit();
  CentreOnParent();
  user_id_->SetFocus();
  AddProbe();
  return true;
}

void CTradeSystemLoginDlg::AddProbe() {
  probe_ = qv2::AddRoadProbe(
      {"trade-login",
       // Ready once it waits for the user: shown, no logon under way and no
       // unattended answer still to come.
       [this] { return IsShownOnScreen() && !connecting_ && !smoke_answer_; },
       [this] {
         const std::string error = GetErrorText();
         return "trade login " + user_id_->GetValue().utf8_string() +
                (error.empty() ? std::string(": waiting for OK") : ": " + error);
       },
       this});
}

std::string CTradeSystemLoginDlg::GetErrorText() const {
  return connecting_ ? std::string() : shown_text(*error_);
}

void CTradeSystemLoginDlg::OnShown(wxShowEvent& event) {
  event.Skip();
  if (!event.IsShown() || smoke_user_.empty()) return;
  user_id_->ChangeValue(wxString::FromUTF8(smoke_user_));
  password_->ChangeValue(wxString::FromUTF8(smoke_password_));
  wipe_secret(smoke_password_);
  smoke_user_.clear();
  if (smoke_answer_) {
    CallAfter([this] {
      smoke_answer_ = false;
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      OnOK(ok);
    });
  }
}

void CTradeSystemLoginDlg::SetConnecting(bool connecting) {
  connecting_ = connecting;
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(!connecting);
  user_id_->Enable(!connecting);
  password_->Enable(!connecting);
  if (connecting) error_->SetLabelText("Connecting to KX Trade-Hub...");
}

void CTradeSystemLoginDlg::OnOK(wxCommandEvent&) {
  if (connecting_) return;
  SetConnecting(true);
  std::string password = password_->GetValue().utf8_string();
  std::weak_ptr<bool> alive = alive_;
  CTradeSystemManager* client = &client_;
  client_.ConnectInBackground(user_id_->GetValue().utf8_string(), std::move(password),
                              [this, alive, client](const std::string& error) {
                                if (alive.expired()) {
                                  // The user gave up waiting: a logon that
                                  // came after all is not wanted.
                                  if (error.empty()) client->Logout();
                                  return;
                                }
                                OnLogonDone(error);
                              });
}

void CTradeSystemLoginDlg::OnLogonDone(const std::string& error) {
  SetConnecting(false);
  if (error.empty()) return Finish(wxID_OK);
  show_red_text(*error_, error);
  Fit();
  password_->SetFocus();
  password_->SelectAll();
}

void CTradeSystemLoginDlg::Finish(int code) {
  // A logon still under way answers nobody now.
  alive_ = std::make_shared<bool>(true);
  connecting_ = false;
  smoke_answer_ = false;
  user_id_->Clear();
  password_->Clear();
  show_red_text(*error_, {});
  if (IsModal()) {
    EndModal(code);
  } else {
    SetReturnCode(code);
    Hide();
  }
}

void CTradeSystemLoginDlg::OnCancel(wxCommandEvent&) { Finish(wxID_CANCEL); }

void CTradeSystemLoginDlg::OnClose(wxCloseEvent&) { Finish(wxID_CANCEL); }

void CTradeSystemLoginDlg::OnOwnerGoing(wxEvent& event) {
  event.Skip();
  if (IsModal()) Finish(wxID_CANCEL);
}

bool RunTradeLoginDialog(wxWindow* parent, CTradeSystemManager& client) {
  // The dialog is no child of the window it waits over: the main frame going
  // while the login waits (closed, or destroyed at the next idle time inside
  // this modal loop) would delete its children, the dialog among them, in
  // the middle of its loop. That window closing or going ends the login as
  // Cancel instead, and the dialog is this function's to destroy.
  wxWindow* over = parent ? wxGetTopLevelParent(parent) : nullptr;
  auto* dialog = new CTradeSystemLoginDlg(client);
  if (!dialog->Create(nullptr)) {
    dialog->Destroy();
    return false;
  }
  wxWeakRef<wxWindow> owner(over);
  if (over) {
    const wxRect area = over->GetScreenRect();
    const wxSize size = dialog->GetSize();
    dialog->Move(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
    over->Bind(wxEVT_CLOSE_WINDOW, &CTradeSystemLoginDlg::OnOwnerGoing, dialog);
    over->Bind(wxEVT_DESTROY, &CTradeSystemLoginDlg::OnOwnerGoing, dialog);
  }
  const int answer = dialog->ShowModal();
  if (owner) {
    owner->Unbind(wxEVT_CLOSE_WINDOW, &CTradeSystemLoginDlg::OnOwnerGoing, dialog);
    owner->Unbind(wxEVT_DESTROY, &CTradeSystemLoginDlg::OnOwnerGoing, dialog);
  }
  dialog->Destroy();
  return answer == wxID_OK && client.GetLoginState() == CTradeSystemManager::kLoggedIn;
}

}  // namespace trading
