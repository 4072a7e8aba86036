// The alerts channel's window: one row per alert the user keeps on the
// server (its instrument, its condition as it reads, its delivery methods,
// repeat and state), the "Main" toolbar and the context menu that create,
// edit, delete, activate, disable and reorder alerts, and the "Alert History"
// pane docked below. The view never changes a row itself: every write goes
// through the alert manager and shows when the server's update comes back.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/listviews/alert_list_rows.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/panels/panelet.h"

class wxTimer;

namespace qv2 {

// The window of the "Alert History" pane, told when its view comes forward
// (a road run then looks at what it shows).
class AlertHistoryPane {
 public:
  virtual ~AlertHistoryPane() = default;
  virtual void OnViewActivated() = 0;
};

class CAlertListView : public CChannelListView, public widget::ReportFocusedRowListener {
 public:
  static constexpr const char* kSettingsName = "AlertListView";
  static constexpr int kMainBar = 1179;  // the "Main" toolbar: bar and resource
  static constexpr unsigned kHistoryFlags = 0x4201;
  static constexpr int kSmsCreditLink = 59;  // "sms_credit"
  // How long a move's updates may take to come back before the alerts are
  // put back (the "Alert" section's "MoveReplyTimeout", in seconds).
  static constexpr int kDefaultMoveReplySeconds = 10;
  // "Alert Content" keeps the width of its longest condition, up to this
  // (96-dpi pixels), while the user has not given it a width of their own
  // (kept with the layout as "FitAlertContent").
  static constexpr int kMaxContentWidth = 320;

  using Row = alert_rows::Row;

  // Follows the alert store for one alert: every batch reaches every row's
  // observer, and each picks its own alert out of it.
  class AlertRowObserver : public SingletonObserveraAdapter<AlertMonitor> {
   public:
    using Callback = std::function<void(const std::string& id_text, Row& cells)>;
    AlertRowObserver(Callback callback, Row cells, std::int64_t alert_id)
        : callback_(std::move(callback)), cells_(std::move(cells)), alert_id_(alert_id) {}
    void on_records(const_iterator first, const_iterator last, int kind) override;
    std::int64_t alert_id() const { return alert_id_; }

   private:
    Callback callback_;
    Row cells_;
    std::int64_t alert_id_;
  };

  explicit CAlertListView(kit::MdiTabHost& host);
  ~CAlertListView() override;

  // Row accessors; a row is valid from 0 to below the model's row count.
  std::string GetRowCode(int row) const;
  std::int64_t GetRowAlertId(int row) const;
  std::vector<std::int64_t> GetAlertIds(const std::vector<int>& rows) const;
  std::deque<std::string> GetRowCodes(const std::vector<int>& rows) const;

  // Runs a command of the toolbar or of the context menu on the rows.
  void ExecuteCommand(int id, const std::vector<int>& rows);
  void CreateAlertForRow(int row);
  void CreateAlertsForRows(const std::vector<int>& rows);
  void EditAlerts(const std::vector<int>& rows);
  void DeleteAlerts(const std::vector<int>& rows);
  void ActivateAlerts(const std::vector<int>& rows);
  void DisableAlerts(const std::vector<int>& rows);
  void MoveFocusedAlert(alert_rows::MoveMode mode, int step);
  void OnCheckSmsCredits();

  // Whether the toolbar's command is enabled now; `current` for a command
  // whose rule leaves the state as it is (no focused row).
  bool IsCommandEnabled(int id, bool current) const;
  bool OnCommand(int id) override;

  const alert_rows::AlertMoveTracker& GetMoveTracker() const { return moves_; }
  // Looks at a move's replies now: a refused or late move is put back.
  void CheckMoveReplies();
  // The clock of the move's limit, in milliseconds (tests step their own).
  void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
  void SetMoveReplyLimit(std::int64_t milliseconds) { move_limit_ms_ = milliseconds; }

  PaneletPtr GetHistoryPanel() const { return history_panel_; }
  // The maker of the "Alert History" pane's panelet (the alert windows
  // install theirs); without one the pane says the feature is not open.
  // Returns the one it replaces.
  using HistoryPanelMaker = std::function<PaneletPtr(int pane_id)>;
  static HistoryPanelMaker SetHistoryPanelMaker(HistoryPanelMaker maker);
  // Every row shows its alert (or the channel is there and lists none).
  bool IsFilled();

  void on_cell_right_click(int row, int column) override;
  void on_cell_double_click(int row, int column) override;
  void on_row_enter(int row) override { on_cell_double_click(row, 0); }
  void on_focused_row_changed(int /*row*/) override {}

  void DoPropExchange(kit::PropExchange& px, int mode) override;
  void activate() override;

 protected:
  void SetupReport() override;
  void BuildRowValues(Row& row, const std::string& code) override;
  std::unique_ptr<AttachableObserver> CreateRowObserver(const std::string& code,
                                                        const Row& cells) override;
  void RenumberRows() override;
  int pre_install_panes() override;
  bool post_install_panes() override;

  void OnRowDataUpdated(const std::string& id_text, Row& cells);

 private:
  static HistoryPanelMaker& HistoryMaker();
  void CreateToolbar();
  void AddProbe();
  bool IsValidRow(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < GetRowCount();
  }
  bool MoveAlertTo(const data_module::Alert& copy, int target,
                   std::vector<alert_rows::AlertMoveTracker::Restore>& sent);
  void OnMoveRefused(std::int64_t id, const std::string& reason);
  std::int64_t Now() const;
  void ArmMoveTimer();
  void FitContentColumn(const Row& cells);
  // False once the user's width differs from the one the view gave.
  bool IsContentFitted();

  PaneletPtr history_panel_;
  alert_rows::AlertMoveTracker moves_;
  std::function<std::int64_t()> clock_;
  std::int64_t move_limit_ms_ = kDefaultMoveReplySeconds * 1000;
  std::unique_ptr<wxTimer> move_timer_;
  CodeDragStarter drag_{*this, alert_rows::kCode};
  RoadProbeRegistration probe_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  // The width "Alert Content" was last given by the view; another one was
  // chosen by the user (or a saved view) and is kept.
  int content_width_ = 0;
  bool fit_content_ = true;
};

}  // namespace qv2
