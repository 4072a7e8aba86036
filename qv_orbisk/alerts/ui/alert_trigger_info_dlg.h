// The pop-up of a fired alert: one modeless window per firing, with its own
// copy of the alert. It plays the alert sound and brings the program forward
// (as the "Alert" settings say), names the instrument in its caption, shows
// the condition in red and the note, fills the alert's unread history three
// seconds later, and offers the instrument's windows on its toolbar. Closing
// it sends the alert back kept active or switched off, as its box says, and
// marks the history read; with alerts switched off it does that at once,
// unseen, keeping the alert as the user set it.
#pragma once

#include <string>

#include "kit/timer_service.h"
#include "qv_orbisk/alerts/ui/alert_history_list_ctrl.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/datacache/account_records.h"
#include "qv_orbisk/listviews/pop_out_dialogs.h"

class CAlertManager;
class wxCheckBox;
class wxTextCtrl;
class wxToolBar;

namespace qv2 {

class CAlertTriggerInfoDlg : public CPopOutDialog {
 public:
  static constexpr int kResource = 1319;
  static constexpr int kCondition = 2247;
  static constexpr int kNote = 2246;
  static constexpr int kKeepActive = 2216;
  static constexpr int kHistoryPlaceholder = 2248;
  static constexpr int kEditButton = 1272;
  static constexpr auto kHistoryDelay = std::chrono::milliseconds(3000);
  // The commands carried out on the alert's instrument: the toolbar's, and
  // 3058, which has no button.
  static constexpr int kCommands[] = {3043, 3056, 3057, 3058, 3059, 3060, 3061, 3062};

  CAlertTriggerInfoDlg(const data_module::Alert& alert, CAlertManager& manager);
  ~CAlertTriggerInfoDlg() override;

  // Makes the window from its layout, without a parent, and fills it; false
  // when it cannot be made. With alerts switched off it only posts its close.
  bool Create();
  bool IsClosing() const { return closing_; }

  // The toolbar's commands on the alert's instrument; nothing without one.
  void OnInstrumentCommand(int id);
  // The edit button: the alert edit dialog on the pop-up's copy; a cancelled
  // edit closes as the close button does, a confirmed one has sent the alert.
  void OnEditAlert();

  const data_module::Alert& GetAlert() const { return alert_; }
  CQvAlertHistoryListCtrl& GetHistory() { return history_; }
  wxToolBar* GetToolBar() const { return toolbar_; }
  wxCheckBox* GetKeepActive() const { return keep_active_; }
  wxTextCtrl* GetConditionText() const { return condition_; }
  std::string GetNote() const;

 protected:
  void OnOK() override;
  void OnCancel() override;

 private:
  void CreateToolBar(const std::string& short_name, const std::string& type);
  void AttachHistory();
  // Sends the alert as the box says and marks its history read, once.
  void CloseProcessing();

  data_module::Alert alert_;
  CAlertManager& manager_;
  CQvAlertHistoryListCtrl history_{1};
  wxTextCtrl* condition_ = nullptr;
  wxTextCtrl* note_ = nullptr;
  wxCheckBox* keep_active_ = nullptr;
  wxToolBar* toolbar_ = nullptr;
  bool keep_active_at_start_ = false;
  bool closing_ = false;
  bool processed_ = false;
  kit::TimerService::TimerId history_timer_ = 0;
  RoadProbeRegistration probe_;
};

// The alert manager's pop-up: one more window for the fired alert; null when
// it was not made or alerts are switched off (it then closes by itself).
CAlertTriggerInfoDlg* show_alert_trigger_popup(const data_module::Alert& alert,
                                               CAlertManager& manager);

}  // namespace qv2
