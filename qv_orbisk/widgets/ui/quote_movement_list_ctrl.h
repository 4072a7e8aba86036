// The quote movement panel of one instrument: every move of the best bid
// and ask and every trade of the day, newest first, rows whose size change
// or trade volume reaches the threshold marked, the price of a quote row
// tinted by the way the best price went.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/widgets/quote_movement_book.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/report_header_menu.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"
#include "qv_orbisk/widgets/ui/threshold_menu.h"

namespace kit {
class NumberPopup;
}

namespace widget {

class CQuoteMovementListCtrl : public ReportCtrl,
                               public ReportCellEventListener,
                               public CodeObserverAdapter<QuoteMovementMonitor> {
 public:
  enum Command {
    kExport = 39339,
    kPrint = 39340,
    kGreaterThan = 39341,
    kAutoScroll = 39342,
    kFirstMark = 39343,  // to 39346
  };
  static constexpr int kTitleResource = 1138;

  CQuoteMovementListCtrl();
  ~CQuoteMovementListCtrl() override;

  bool OnInitControl() override;
  void Populate() override;
  void NotifyItemMetrics(int record, int column, int child, ReportItemMetrics& metrics) override;
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  void on_records(const_iterator first, const_iterator last, int kind) override;
  void on_cell_right_click(int row, int column) override;

  std::vector<MenuEntry> ContextMenu() const;
  void OnCommand(int id);
  kit::NumberPopup* GetThresholdPopup() const { return threshold_menu_.popup(); }
  bool AcceptThreshold(const std::string& text, std::string& note);

  const QuoteMovementBook& book() const { return book_; }
  const ReportDataModel& model() const { return model_; }
  bool IsAutoScroll() const { return auto_scroll_; }
  int volume_unit() const { return volume_unit_; }

 protected:
  void attach(const std::string& code) override;

 private:
  void SetupColumns();

  ReportDataModel model_{QuoteMovementBook::kColumnCount};
  QuoteMovementBook book_;
  bool show_all_;
  bool auto_scroll_ = true;
  int volume_unit_ = 1;
  int price_decimals_ = 3;
  int volume_decimals_ = -1;
  bool had_columns_ = false;
  std::string title_;
  std::string shown_code_;
  int batches_ = 0;
  ThresholdMenu threshold_menu_;
  qv2::RoadProbeRegistration probe_;
};

}  // namespace widget
