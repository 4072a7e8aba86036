// The pop-up that tells the user which instruments of a channel have just
// come up (a partner scan's new results): one row per code with its short
// name, last value, volume, the scan's result values and the last traded
// time, and a toolbar that opens the usual windows for the chosen row. It
// behaves as an alert does: the alert sound, the main window brought
// forward, and nothing at all while alerts are switched off.
#pragma once

#include <string>
#include <vector>

#include "qv_orbisk/listviews/channel_trigger_rows.h"
#include "qv_orbisk/listviews/pop_out_dialogs.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

class wxToolBar;

namespace qv2 {

class CChannelTriggerInfoDlg : public CPopOutDialog {
 public:
  static constexpr int kResource = 1333;
  static constexpr int kGridPlaceholder = 2096;
  // The toolbar's buttons, in order (3056 starts a group); 3058 has none but
  // is carried out as the others are.
  static constexpr int kToolCommands[] = {3043, 3056, 3057, 3059, 3060, 3061, 3062};
  static constexpr int kCommands[] = {3043, 3056, 3057, 3058, 3059, 3060, 3061, 3062};

  CChannelTriggerInfoDlg(std::string channel_code, std::vector<std::string> codes);
  ~CChannelTriggerInfoDlg() override;

  // Makes the window from its layout, without a parent, and fills it; false
  // when it cannot be made. With alerts off it only posts its own close.
  bool Create();
  bool IsClosing() const { return closing_; }
  // The channel's newer results in place of the rows shown, told as a new
  // alert; false (nothing changed) while alerts are switched off.
  bool ShowNewResults(std::vector<std::string> codes);

  // An instrument command on the focused row's code; nothing without one.
  void OnInstrumentCommand(int id);

  widget::ReportDataModel& GetModel() { return model_; }
  widget::ReportCtrl& GetGrid() { return grid_; }
  wxToolBar* GetToolBar() const { return toolbar_; }
  const std::string& GetChannelCode() const { return channel_code_; }

 private:
  void SetupColumns();
  void FillRows();
  void CreateToolBar();

  widget::ReportDataModel model_;
  widget::ReportCtrl grid_{"ReportCtrlBase"};
  std::string channel_code_;
  std::vector<std::string> codes_;
  wxToolBar* toolbar_ = nullptr;
  bool closing_ = false;
  RoadProbeRegistration probe_;
};

// The trigger window of the channel with these codes (the instrument views'
// and the partner scan view's new results): the channel's open window
// refreshed, else a new one; null when it was not made or alerts are
// switched off.
CChannelTriggerInfoDlg* show_channel_trigger_info_dialog(std::string channel_code,
                                                         std::vector<std::string> codes);

}  // namespace qv2
