// The alert history on a report grid: one row per firing of an alert, newest
// first, with when it fired (market time), the instrument, the condition as
// it stood and the detail, a news alert's headline opening its story on a
// double click. Attached to "ALL" it shows every entry of the user (the
// alert list's "Alert History" pane); attached to an alert's id, that
// alert's unread entries (the trigger pop-up). A right click offers
// "&Clear All...".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/window.h>

#include "qv_orbisk/alerts/alert_history.h"
#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/listviews/alert_list_view.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

class CAlertManager;

namespace qv2 {

class CQvAlertHistoryListCtrl : public widget::ReportCtrl,
                                public widget::ReportCellEventListener,
                                public CodeObserverAdapter<AlertHistoryMonitor> {
 public:
  static constexpr const char* kSettingsName = "AlertHistoryListCtrl";
  static constexpr const char* kWindowText = "Alert History";
  static constexpr int kClearAllCommand = 383;

  // Mode 0 in the alert list, 1 in the trigger pop-up (narrower, without
  // the instrument and condition, which stay filled and in the column menu).
  explicit CQvAlertHistoryListCtrl(int popup_mode = 0);
  ~CQvAlertHistoryListCtrl() override;

  // The manager whose alerts the entries belong to (the process's one until
  // set; tests give their own).
  void SetAlertManager(const CAlertManager* manager) { manager_ = manager; }

  bool OnInitControl() override;
  int GetPopupMode() const { return popup_mode_; }
  const widget::ReportDataModel& GetModel() const { return model_; }

  void on_records(const_iterator first, const_iterator last, int kind) override {
    OnHistoryUpdated(first, last, kind);
  }
  void OnHistoryUpdated(const_iterator first, const_iterator last, int kind);

  // The clear menu, and the story of a news entry.
  void on_cell_right_click(int row, int column) override;
  void on_cell_double_click(int row, int /*column*/) override { OpenNews(row); }
  // Deletes the entries of the list's key at the server and empties the
  // list at once.
  void ClearAll();
  // Opens the row's news story in the news window; false for a row that is
  // no news entry or a story the portal does not serve.
  bool OpenNews(int row);
  // What a road run waits for in the alert list's pane: the entries shown,
  // and what `also_ready` waits for (added again each time the view comes
  // forward).
  void AddProbe(std::function<bool()> also_ready = {});
  // The visible columns in order, each with its width, as the layout keeps
  // them: "Triggerred Time 60, Detail 240".
  std::string ColumnLayoutText() const;
  // The first row's time as drawn, beside the room its column has on screen:
  // 'newest shown "10:30:00 19/12/26" (101 of 120 px)'.
  std::string ShownNewestTimeText() const;
  // Resizes and hides columns as the user does through the header:
  // "Detail=240 -Alert_Content" (parts apart by spaces, "_" for a space in a
  // caption). False, changing nothing, when a part names no column or holds
  // no width.
  bool TypeColumnLayout(const std::string& text);

 private:
  void SetupColumns();

  int popup_mode_;
  const CAlertManager* manager_ = nullptr;
  widget::ReportDataModel model_{alert_history::kCellCount};
  RoadProbeRegistration probe_;
};

// The alert list's "Alert History" pane: the list fills it and follows every
// entry of the user; the layout keeps the list's columns.
class AlertHistoryPaneWindow : public wxWindow, public AlertHistoryPane {
 public:
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
  void OnViewActivated() override;
  void DoPropExchange(kit::PropExchange& px, int mode) { list_.DoPropExchange(px, mode); }
  CQvAlertHistoryListCtrl& list() { return list_; }

 private:
  CQvAlertHistoryListCtrl list_;
};

// Tools > "Alerts": the history pane of the alert list shows every entry of
// the user. Installed once at start-up.
void InstallAlertHistoryPanel();

}  // namespace qv2
