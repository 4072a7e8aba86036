// What a position would bring a few ticks above or below the last price: the
// price-spread window of an instrument (command 3055 of the instrument
// menu). It prices a position, lists the ladder of prices stepped by the
// market's ticks around one price snapshot, and turns the focused row into a
// stop-loss or take-profit alert.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/datacache/account_records.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/listviews/pop_out_dialogs.h"
#include "qv_orbisk/portfolio/price_spread.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

class wxComboBox;
class wxButton;

namespace qv2 {

// The ladder: six figures a row; the row at the position's own price and the
// row at the base price stand out.
class CPriceSpreadListCtrl : public widget::ReportCtrl {
 public:
  static constexpr const char* kSettingsName = "PriceSpreadList";
  // Theme colours of the two marked rows.
  static constexpr int kBuyPriceColor = 15;
  static constexpr int kBasePriceColor = 18;

  CPriceSpreadListCtrl();
  ~CPriceSpreadListCtrl() override;

  bool OnInitControl() override;
  void LoadRows(const PriceSpreadTable& table);
  void SetBuyPrice(double price) { buy_price_ = price; }
  void SetBasePrice(double price) { base_price_ = price; }
  const widget::ReportDataModel& GetModel() const { return model_; }

  void NotifyItemMetrics(int record_index, int column_item_index, int child_index,
                         widget::ReportItemMetrics& metrics) override;

 private:
  widget::ReportDataModel model_{PriceSpreadTable::kColumns};
  double buy_price_ = 0;
  double base_price_ = 0;
};

class CPriceSpreadDlg : public CPopOutDialog,
                        public CodeObserverAdapter<InstrumentMonitor>,
                        public widget::ReportFocusedRowListener {
 public:
  static constexpr int kResource = 1289;
  static constexpr int kPriceEdit = 2149;
  static constexpr int kQuantityEdit = 2132;
  static constexpr int kFeeEdit = 2012;
  static constexpr int kTotalEdit = 2011;
  static constexpr int kRowCountCombo = 2166;
  static constexpr int kBrokerCombo = 2169;
  static constexpr int kListPlaceholder = 2073;
  static constexpr int kCalculateButton = 2229;
  static constexpr int kCloseButton = 2228;
  static constexpr int kAlertButton = 2230;
  static constexpr int kInitialRows = 16;
  static constexpr std::int64_t kInitialQuantity = 10000;

  // What the alert button asks for; the window side that owns the alerts
  // opens their edit dialog with it.
  struct AlertRequest {
    bool stop_loss;
    std::string code;
    double price;
    std::string note;
  };
  using AlertMaker = std::function<void(const AlertRequest&)>;

  explicit CPriceSpreadDlg(std::string code, AlertMaker alerts = {});
  ~CPriceSpreadDlg() override;

  // Loads the layout, the ladder and the combos, then subscribes the code.
  bool Create(wxWindow* parent);

  // Starts from a held position: its quantity, average price and
  // commission stay until the user edits the quantity or the price.
  void SetHolding(std::int64_t shares, double price, double commission);

  // False when a box held no number (the rows are kept then).
  bool Recalculate();
  void OnCreateAlert();

  const data_module::Transaction& GetPosition() const { return position_; }
  double GetBasePrice() const { return base_price_; }
  double GetTotal() const { return total_; }
  bool IsHolding() const { return holding_; }
  const PriceSpreadTable& GetTable() const { return table_; }
  CPriceSpreadListCtrl& List() { return list_; }
  wxButton* AlertButton() const { return alert_button_; }

  void on_records(const_iterator first, const_iterator last, int kind) override;
  void on_focused_row_changed(int row) override;

 private:
  bool Exchange(bool saving);
  void FillRowCountCombo();
  void FillBrokerCombo();
  int ChosenRowCount() const;

  AlertMaker alerts_;
  data_module::Transaction position_;
  double base_price_ = 1.0;
  double total_ = 0;
  bool holding_ = false;
  wxComboBox* rows_combo_ = nullptr;
  wxComboBox* broker_combo_ = nullptr;
  std::vector<std::int64_t> broker_ids_;  // of the combo's entries, in order
  wxButton* alert_button_ = nullptr;
  CPriceSpreadListCtrl list_;
  PriceSpreadTable table_;
  bool snapshot_ = false;  // a record's price came
  RoadProbeRegistration probe_;
};

// Opens one more price-spread window for the code; null when it could not
// be made. The window deletes itself when closed.
CPriceSpreadDlg* show_price_spread_dialog(const std::string& code, wxWindow* parent,
                                          CPriceSpreadDlg::AlertMaker alerts);

}  // namespace qv2
