/*
 * Runs the change of the trade password around one state, waiting_. OnOK checks the entries,
 * enters the wait and sends them through the client; the wait ends with the hub's answer, the
 * timer, a failed send, or a cancel or close. The answer arrives on the reader thread, which only
 * reads waiting_ and posts to the dialog's own thread, where the controls are changed. Without a
 * client, OK ends the dialog at once and leaves the passwords for GetPasswords. Create must
 * succeed before the dialog is shown, since the handlers rely on its control pointers.
 */
#include "qv_orbisk/trading/ui/change_password_dlg.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/trading/trade_crypto.h"
#include "qv_orbisk/trading/ui/trade_dialog_label.h"

namespace trading {

CChangePasswordDlg::CChangePasswordDlg(CTradeSystemManager* client,
                                       std::chrono::milliseconds answer_limit)
    : client_(client), answer_limit_(answer_limit), answer_timer_(this) {}

CChangePasswordDlg::~CChangePasswordDlg() {
  // After this no answer of the hub reaches the dialog.
  if (attached_) client_->Detach(this);
  wipe_secret(old_password_);
  wipe_secret(new_password_);
}

bool CChangePasswordDlg::Create(wxWindow* parent) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent, kDialogResource)) return false;
  old_ = dynamic_cast<wxTextCtrl*>(FindWindow(kOldPasswordControl));
  new_ = dynamic_cast<wxTextCtrl*>(FindWindow(kNewPasswordControl));
  confirm_ = dynamic_cast<wxTextCtrl*>(FindWindow(kConfirmPasswordControl));
  error_ = dynamic_cast<wxStaticText*>(FindWindow(kErrorControl));
  if (!old_ || !new_ || !confirm_ || !error_) return false;
  Bind(wxEVT_BUTTON, &CChangePasswordDlg::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CChangePasswordDlg::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &CChangePasswordDlg::OnClose, this);
  Bind(wxEVT_TIMER, &CChangePasswordDlg::OnAnswerLate, this, answer_timer_.GetId());
  // Attaching waits until every control is found: an earlier return leaves attached_ false, and
  // the destructor then has nothing to detach.
  if (client_) {
    client_->Attach(this);
    attached_ = true;
  }
  Fit();
  CentreOnParent();
  old_->SetFocus();
  // An unattended run that changes the trade password types the trade
  // login's password as the old one and the new one twice, then presses OK.
  const char* login = std::getenv("QV_SMOKE_TRADE_LOGIN");
  const char* wanted = std::getenv("QV_SMOKE_NEW_TRADE_PASSWORD");
  if (qv2::RoadProbesArmed() && login && wanted && *wanted) {
    const std::string user_password = login;
    // Only the first colon splits the login, so the password may itself hold colons: user:a:b
    // gives a:b. A login without a colon gives an empty old password.
    const std::size_t colon = user_password.find(':');
    const std::string old_password =
        colon == std::string::npos ? std::string() : user_password.substr(colon + 1);
    const std::string new_password = wanted;
    CallAfter([this, old_password, new_password] {
      old_->SetValue(wxString::FromUTF8(old_password));
      new_->SetValue(wxString::FromUTF8(new_password));
      confirm_->SetValue(wxString::FromUTF8(new_password));
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      ok.SetEventObject(FindWindow(wxID_OK));
      ProcessWindowEvent(ok);
    });
  }
  return true;
}

std::string CChangePasswordDlg::CheckPasswords(const std::string& old_password,
                                               const std::string& new_password,
                                               const std::string& confirm_password, int* control) {
  // This test comes first, so three equal or three empty entries are reported as the same as the
  // old password, and the confirmation is looked at only once the new password differs.
  if (new_password == old_password) {
    if (control) *control = kNewPasswordControl;
    return kSameAsOld;
  }
  if (new_password != confirm_password) {
    if (control) *control = kConfirmPasswordControl;
    return kNoMatch;
  }
  return {};
}

void CChangePasswordDlg::GetPasswords(std::string& old_password, std::string& new_password) const {
  old_password = old_password_;
  new_password = new_password_;
}

std::string CChangePasswordDlg::GetErrorText() const {
  // During the wait the label holds the waiting notice, which is no error.
  return waiting_ ? std::string() : shown_text(*error_);
}

void CChangePasswordDlg::ShowError(const std::string& text, int control) {
  show_red_text(*error_, text);
  Fit();
  if (auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(control))) {
    field->SetFocus();
    field->SelectAll();
  }
}

// The label is written only on entering the wait; whoever ends the wait must replace the notice,
// through ShowError or Finish.
void CChangePasswordDlg::SetWaiting(bool waiting) {
  waiting_ = waiting;
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(!waiting);
  for (wxTextCtrl* field : {old_, new_, confirm_}) field->Enable(!waiting);
  if (waiting) {
    error_->SetLabelText("Waiting for KX Trade-Hub...");
    answer_timer_.StartOnce(static_cast<int>(answer_limit_.count()));
  } else {
    answer_timer_.Stop();
  }
}

void CChangePasswordDlg::OnOK(wxCommandEvent&) {
  if (waiting_) return;
  std::string old_password = old_->GetValue().utf8_string();
  std::string new_password = new_->GetValue().utf8_string();
  std::string confirm = confirm_->GetValue().utf8_string();
  int control = 0;
  const std::string problem = CheckPasswords(old_password, new_password, confirm, &control);
  wipe_secret(confirm);
  if (!problem.empty()) {
    wipe_secret(old_password);
    wipe_secret(new_password);
    return ShowError(problem, control);
  }
  wipe_secret(old_password_);
  wipe_secret(new_password_);
  old_password_ = std::move(old_password);
  new_password_ = std::move(new_password);
  // With no client the two members stay filled for GetPasswords after the dialog closes, until the
  // next OK or the destructor wipes them.
  if (!client_) return Finish(wxID_OK);
  // Waiting before the send: the hub's answer may come before it returns.
  SetWaiting(true);
  const std::string not_sent = client_->ChangePassword(old_password_, new_password_);
  wipe_secret(old_password_);
  wipe_secret(new_password_);
  if (!not_sent.empty()) {
    SetWaiting(false);
    ShowError(not_sent, kOldPasswordControl);
  } else if (waiting_) {
    // The wait for the answer starts with the send (a logon may have come
    // first).
    answer_timer_.StartOnce(static_cast<int>(answer_limit_.count()));
  }
}

bool CChangePasswordDlg::OnPasswordChangeReply(const std::string& error) {
  // The reader thread: the answer is handed to the dialog's own thread.
  if (!waiting_) return false;
  // The text is captured by value because the lambda runs after this call has returned, when the
  // caller's string may be gone.
  CallAfter([this, error] { OnHubAnswer(error); });
  return true;
}

void CChangePasswordDlg::OnHubAnswer(const std::string& error) {
  // A cancel or the timer may have ended the wait between the post and this call; without this
  // second test a stale answer would close the dialog or overwrite its text.
  if (!waiting_) return;
  SetWaiting(false);
  if (error.empty()) return Finish(wxID_OK);
  ShowError(error, kOldPasswordControl);
}

void CChangePasswordDlg::OnAnswerLate(wxTimerEvent&) {
  if (!waiting_) return;
  SetWaiting(false);
  ShowError("KX Trade-Hub did not answer the password change", kOldPasswordControl);
}

void CChangePasswordDlg::Finish(int code) {
  SetWaiting(false);
  for (wxTextCtrl* field : {old_, new_, confirm_}) field->Clear();
  show_red_text(*error_, {});
  // EndModal is valid only while ShowModal runs; shown any other way, the dialog just hides and
  // leaves its code for the owner.
  if (IsModal()) {
    EndModal(code);
  } else {
    SetReturnCode(code);
    Hide();
  }
}

void CChangePasswordDlg::OnCancel(wxCommandEvent&) { Finish(wxID_CANCEL); }

void CChangePasswordDlg::OnClose(wxCloseEvent&) { Finish(wxID_CANCEL); }

bool RunChangePasswordDialog(wxWindow* parent, CTradeSystemManager& client) {
  CChangePasswordDlg dialog(&client);
  if (!dialog.Create(parent)) return false;
  return dialog.ShowModal() == wxID_OK;
}

}  // namespace trading
