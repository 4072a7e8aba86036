// The partner scan list view: the instruments a partner's scan picked, as a
// live grid of 21 cells per row with the time each entered the result and
// up to ten of the scan's values under the scan's own field names. A "Main"
// bar tells when the result was last updated and how many there are, and
// offers one price alert over every result when the scan's first field is
// "Alert Price". Rows that came with a fresh result are lit for ten seconds
// and open the trigger window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/account_records.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/listviews/peloria_rows.h"

class wxControl;

namespace qv2 {

class CPeloriaListView : public CChannelListView, public widget::ReportMetricsListener {
 public:
  static constexpr const char* kSettingsName = "PeloriaListView";
  static constexpr int kMainBar = 141;
  static constexpr int kBarResource = 1168;
  static constexpr int kResultLabel = 3186;
  static constexpr int kAddToAlerts = 3175;
  static constexpr int kRecentlyChangedColor = 16;
  static constexpr auto kRefreshPeriod = std::chrono::milliseconds(10000);
  static constexpr int kCommands[] = {3056, 3057, 3060, 3061, 3062, 3064, 3076, 3078};

  // What "Add to Alerts" hands its one new alert to; empty: the alert
  // manager's edit dialog.
  using AlertOpener = std::function<void(std::vector<data_module::Alert>& alerts)>;

  explicit CPeloriaListView(kit::MdiTabHost& host);
  ~CPeloriaListView() override;

  // Whether a command's update rule allows it for the focused row; without
  // a focused row the state stays `current`.
  bool IsCommandEnabled(int command, bool current) const;
  bool OnCommand(int id) override;
  void OnAddToAlerts();
  void SetAlertOpener(AlertOpener opener) { alert_opener_ = std::move(opener); }

  void on_contents_changed(const qv::channels::CodeList& codes) override;
  void on_cell_right_click(int row, int column) override;
  void on_cell_double_click(int row, int column) override;
  void on_row_enter(int row) override { on_cell_double_click(row, 0); }
  void on_item_metrics(int record, int column, int child,
                       widget::ReportItemMetrics& metrics) override;

  const std::string& GetSignal() const { return signal_; }
  std::int64_t GetScanTime() const { return scan_time_; }
  bool IsFirstLoad() const { return first_load_; }
  wxControl* GetResultLabel() const { return result_label_; }
  // Whether bar 141 still has the "Add to Alerts" button.
  bool HasAddToAlerts() const;

  class PeloriaRowObserver : public CodeObserverAdapter<InstrumentMonitor> {
   public:
    PeloriaRowObserver(InstRowObserver::RowCallback callback, Row cells)
        : callback_(std::move(callback)), cells_(std::move(cells)) {}
    void on_records(const_iterator first, const_iterator last, int kind) override;

   private:
    InstRowObserver::RowCallback callback_;
    Row cells_;
  };

 protected:
  void SetupReport() override;
  void BuildRowValues(Row& row, const std::string& code) override;
  std::unique_ptr<AttachableObserver> CreateRowObserver(const std::string& code,
                                                        const Row& cells) override;
  void RenumberRows() override;
  int pre_install_panes() override;
  void attach(const std::string& code) override;
  void OnRowData(const std::string& code, Row& cells);

 private:
  void CreateMainBar();
  void NameValueColumns();
  void ShowResult();

  std::string signal_;
  std::int64_t scan_time_ = 0;
  bool first_load_ = true;
  // The scan time of the first list's rows, which are never lit.
  std::int64_t first_list_time_ = peloria_rows::kNoFirstList;
  wxControl* result_label_ = nullptr;
  AlertOpener alert_opener_;
  CodeDragStarter drag_{*this, peloria_rows::kCode};
};

}  // namespace qv2
