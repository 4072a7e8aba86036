/*
 * Builds the window of one fired alert and turns the way it is closed into what goes back through
 * the alert manager. Create finds the controls, sets the keep-active box and lets AnnounceAlert
 * decide whether the rest is filled in; the history follows from a timer. OK, cancel and a
 * cancelled edit all pass through CloseProcessing, where processed_ keeps the alert from being
 * sent twice. The alert is a copy owned by the window, while the manager is held by reference and
 * must outlive it.
 */
#include "qv_orbisk/alerts/ui/alert_trigger_info_dlg.h"

#include <algorithm>
#include <iterator>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/alerts/alert_history.h"
#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/listviews/alert_notice.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv2 {
namespace {

namespace H = alert_history;

// The condition's colours: light text on red.
const wxColour kConditionText(248, 248, 255);
const wxColour kConditionBackground(255, 0, 0);

}  // namespace

// The list gets the same manager as the window, before any key is attached to it, so its entries
// are matched against the right alerts.
CAlertTriggerInfoDlg::CAlertTriggerInfoDlg(const data_module::Alert& alert, CAlertManager& manager)
    : alert_(alert), manager_(manager) {
  history_.SetAlertManager(&manager_);
}

// A nonzero id means the timer is still waiting, since AttachHistory resets it on firing.
CAlertTriggerInfoDlg::~CAlertTriggerInfoDlg() {
  if (history_timer_ != 0) kit::TimerService::Instance()->Cancel(history_timer_);
}

// True does not mean the window is filled: when the alert is not to be shown, closing_ is set and
// the texts, history and toolbar are left out. IsClosing tells the two apart.
bool CAlertTriggerInfoDlg::Create() {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, nullptr, kResource)) return false;
  condition_ = dynamic_cast<wxTextCtrl*>(FindWindow(kCondition));
  note_ = dynamic_cast<wxTextCtrl*>(FindWindow(kNote));
  keep_active_ = dynamic_cast<wxCheckBox*>(FindWindow(kKeepActive));
  // The casts give null for a missing control and for one of another type; stopping here lets the
  // rest of Create use all three unchecked.
  if (!condition_ || !note_ || !keep_active_) return false;
  const AlertSettings settings = ReadAlertSettings();
  // A forever alert stays active unless the user unticks the box. The box
  // is set before anything else, so that a pop-up closed at once (alerts
  // switched off) keeps the alert as the user set it.
  keep_active_at_start_ = H::InitialKeepActive(alert_);
  keep_active_->SetValue(keep_active_at_start_);
  if (!AnnounceAlert(*this, settings)) {
    closing_ = true;
    return true;
  }

  const Instrument record =
      CDataMediator::instance().instrument_engine().get_instrument(alert_.code);
  // Without a code the name is left empty whatever the engine returned. An empty name gives the
  // caption "Alert Triggered - Any Counter".
  const std::string short_name = alert_.code.empty() ? std::string() : record.short_name;
  SetTitle(wxString::FromUTF8(H::TriggerCaption(short_name)));
  condition_->SetValue(wxString::FromUTF8(
      manager_.GetConditionText(alert_.condition, alert_.folder_id, short_name)));
  condition_->SetBackgroundColour(kConditionBackground);
  condition_->SetForegroundColour(kConditionText);
  condition_->SetFont(wxFont(wxFontInfo(10).FaceName("Arial")));
  note_->SetValue(wxString::FromUTF8(alert_.description));

  if (!PutGridInPlaceholder(kHistoryPlaceholder, history_)) return false;
  // The alert's unread entries, a little after the pop-up opened: the
  // server has stored the new one by then.
  wxWeakRef<CAlertTriggerInfoDlg> self(this);
  // The pop-up may be closed within the delay; the weak reference is then null and the callback
  // does nothing.
  history_timer_ = kit::TimerService::Instance()->Schedule(kHistoryDelay, [self] {
    if (self) self->AttachHistory();
  });
  CreateToolBar(short_name, record.type);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnEditAlert(); }, kEditButton);
  Layout();
  Fit();
  // Centred once its toolbar and list have given it its size.
  Centre();
  if (wxWindow* close = FindWindow(wxID_OK)) close->SetFocus();
  // Counts as ready only once the history has a row, so not before the delay has passed. For alert
  // 5 its text begins: alert trigger 5 "Alert Triggered - Any Counter".
  probe_ = AddRoadProbe({"alert-trigger",
                         [this] { return history_.GetModel().row_count() > 0; },
                         [this]() -> std::string {
                           return "alert trigger " + std::to_string(alert_.id) + " \"" +
                                  GetTitle().utf8_string() +
                                  "\": " + condition_->GetValue().utf8_string() + "; history " +
                                  std::to_string(history_.GetModel().row_count()) + " rows";
                         },
                         this,
                         {},
                         true});
  return true;
}

// Empty as long as Create has not found the note control.
std::string CAlertTriggerInfoDlg::GetNote() const {
  return note_ ? note_->GetValue().utf8_string() : std::string();
}

void CAlertTriggerInfoDlg::AttachHistory() {
  history_timer_ = 0;
  history_.attach_code(std::to_string(alert_.id));
}

void CAlertTriggerInfoDlg::CreateToolBar(const std::string& short_name, const std::string& type) {
  const bool scripts = UserPrivileges::instance().HasCustomScriptPrivilege();
  toolbar_ =
      AddInstrumentToolBar(*this, {std::begin(H::kToolCommands), std::end(H::kToolCommands)},
                           [&](int id) { return H::ToolEnabled(id, short_name, type, scripts); });
  // Binds the whole command table and not just the buttons, so that 3058 is handled too.
  for (int id : kCommands)
    Bind(
        wxEVT_TOOL, [this, id](wxCommandEvent&) { OnInstrumentCommand(id); }, id);
}

// Does nothing for an id outside the table, for an alert without an instrument, or when no command
// hook is installed.
void CAlertTriggerInfoDlg::OnInstrumentCommand(int id) {
  if (std::find(std::begin(kCommands), std::end(kCommands), id) == std::end(kCommands)) return;
  if (alert_.code.empty()) return;
  if (const auto& hook = GetInstrumentViewHooks().execute_command) hook(id, CodeDeque{alert_.code});
}

// The flag is set before anything is sent, so a second close on the way finds the work done. If
// Create failed before finding the box, the value kept at the start stands in for it.
void CAlertTriggerInfoDlg::CloseProcessing() {
  if (processed_) return;
  processed_ = true;
  const bool keep = keep_active_ ? keep_active_->GetValue() : keep_active_at_start_;
  alert_edit::ManagerSender sender(manager_);
  const bool service_account = !LoginProfile::instance().GetAlternateUser().empty();
  H::CloseTriggeredAlert(
      sender, [this](std::int64_t id) { manager_.MarkHistoryRead(id); }, alert_, keep,
      service_account);
}

void CAlertTriggerInfoDlg::OnOK() {
  // Sent first, while the box can still be read; the base class then closes the window.
  CloseProcessing();
  CPopOutDialog::OnOK();
}

void CAlertTriggerInfoDlg::OnCancel() {
  CloseProcessing();
  CPopOutDialog::OnCancel();
}

void CAlertTriggerInfoDlg::OnEditAlert() {
  // A confirmed edit has sent the alert itself: nothing more is sent or
  // marked here.
  if (manager_.ShowEditAlertDialog(alert_))
    processed_ = true;
  else
    CloseProcessing();
  // Either branch has left processed_ set, so removing the window sends nothing further.
  Destroy();
}

CAlertTriggerInfoDlg* show_alert_trigger_popup(const data_module::Alert& alert,
                                               CAlertManager& manager) {
  return ShowAlertWindow(new CAlertTriggerInfoDlg(alert, manager));
}

}  // namespace qv2
