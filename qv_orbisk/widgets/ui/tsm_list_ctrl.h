// The trade summary matrix panel of one instrument: one row per traded price
// of the day, highest first, with the volume traded there in total, by
// trade type and in how many trades, a "Total" row over all prices, and a
// mark on the row of the last done price or of the largest volume. It
// follows the instrument code given to it and folds the code's trades from
// the data cache into its levels.
#pragma once

#include <array>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/time_sales_group.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/report_header_menu.h"
#include "qv_orbisk/widgets/trade_matrix.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace widget {

class CTSMListCtrl : public ReportCtrl,
                     public ReportCellEventListener,
                     public ReportMouseListener,
                     public CodeObserverAdapter<TimeSalesMonitor> {
 public:
  enum Command { kExport = 46981, kPrint = 46982 };
  // The window's title and icon in the resource bundle.
  static constexpr int kTitleResource = 1123;

  CTSMListCtrl();
  ~CTSMListCtrl() override;

  bool OnInitControl() override;
  void NotifyItemMetrics(int record, int column, int child, ReportItemMetrics& metrics) override;
  void DoPropExchange(kit::PropExchange& px, int mode) override;
  // No levels and no rows.
  void Reset();

  void on_records(TimeSalesMonitor::const_iterator first, TimeSalesMonitor::const_iterator last,
                  int kind) override;
  void on_cell_right_click(int row, int column) override;
  void on_left_button_up(unsigned flags, CellPoint point) override;

  std::vector<MenuEntry> ContextMenu() const;
  void OnCommand(int id);

  const TradeMatrix& matrix() const { return matrix_; }
  const ReportDataModel& model() const { return model_; }
  const std::string& title() const { return title_; }
  using FileChooser = std::function<std::optional<std::string>(const std::string&)>;
  void SetFileChooser(FileChooser chooser) { file_chooser_ = std::move(chooser); }
  // Deliveries that changed the levels since the code was attached.
  int GetBatchCount() const { return batches_; }

 protected:
  void attach(const std::string& code) override;

 private:
  void SetupColumns();
  // A column grows (never shrinks) to its figure in the "Total" row, the
  // widest it holds, measured each time that figure gains a character: the
  // starting widths hold a few digits, a busy day's sums more.
  void WidenToTotals();

  ReportDataModel model_{TradeMatrix::kColumnCount};
  TradeMatrix matrix_;
  int market_ = 0;
  int price_decimals_ = 3;
  int volume_decimals_ = -1;
  std::string title_;
  std::string shown_code_;
  FileChooser file_chooser_;
  int batches_ = 0;
  std::array<std::size_t, TradeMatrix::kColumnCount> fitted_lengths_{};
  qv2::RoadProbeRegistration probe_;
};

}  // namespace widget
