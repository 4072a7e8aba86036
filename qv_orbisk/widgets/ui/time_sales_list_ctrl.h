// The time-and-sales panel of one instrument: every trade of the day, newest
// first, a trade's sub-trades folded under it, big and recent trades tinted,
// and below the rows the trade summary bar (buy share, sell share, average
// price) and the statistic bar (change, session high, session low). It
// follows the instrument code given to it, subscribes the code's trades in
// the data cache and asks the server for the statistic fields itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/market_clock.h"
#include "qv_orbisk/datacache/time_sales_group.h"
#include "qv_orbisk/widgets/report_header_menu.h"
#include "qv_orbisk/widgets/time_sales_book.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"
#include "qv_orbisk/widgets/ui/statistic_subscription.h"
#include "qv_orbisk/widgets/ui/threshold_menu.h"

namespace kit {
class NumberPopup;
}

namespace widget {

class CTimeSalesListCtrl : public ReportCtrl,
                           public ReportCellEventListener,
                           public ReportMouseListener,
                           public CodeObserverAdapter<TimeSalesMonitor> {
 public:
  // The menu's commands.
  enum Command {
    kExport = 39339,
    kExportBreakDown = 39340,
    kPrint = 39341,
    kSummaryBar = 39342,
    kStatisticBar = 39343,
    kAutoScroll = 39344,
    kGreaterThan = 39345,
    kFirstMark = 39346,  // to 39349
  };
  static constexpr const char* kTitle = "Time & Sales";

  CTimeSalesListCtrl();
  ~CTimeSalesListCtrl() override;

  bool OnInitControl() override;
  void Populate() override;
  void OnColumnsChanged() override;
  void NotifyItemMetrics(int record, int column, int child, ReportItemMetrics& metrics) override;
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  // The data cache's deliveries.
  void on_records(const_iterator first, const_iterator last, int kind) override;
  // The statistic query's replies.
  void OnStatisticResult(const qv::AsyncQueryResult& result);

  void on_cell_right_click(int row, int column) override;
  void on_left_button_up(unsigned flags, CellPoint point) override;

  // The right-click menu as it stands, and what its commands do.
  std::vector<MenuEntry> ContextMenu() const;
  void OnCommand(int id);
  // The "Greater Than" popup while it is open.
  kit::NumberPopup* GetThresholdPopup() const { return threshold_menu_.popup(); }
  // What the popup's Enter does with its text: a number sets the threshold;
  // another text is refused with the note.
  bool AcceptThreshold(const std::string& text, std::string& note);

  const TimeSalesBook& book() const { return book_; }
  TimeSalesBook& book() { return book_; }
  bool IsSummaryBarShown() const { return summary_bar_; }
  bool IsStatisticBarShown() const { return statistic_bar_; }
  bool IsAutoScroll() const { return auto_scroll_; }
  bool IsStatisticSubscribed() const { return statistic_.IsSubscribed(); }
  // Draws the bars into a rectangle (the strip's painter).
  void DrawBars(kit::Canvas& canvas, const wxRect& strip);
  // The market's time now, as trade times read (tests give their own).
  using Now = std::function<std::int64_t(int market)>;
  void SetNow(Now now) { now_ = std::move(now); }
  // The export's file chooser (tests answer it themselves).
  using FileChooser = std::function<std::optional<std::string>(const std::string&)>;
  void SetFileChooser(FileChooser chooser) { file_chooser_ = std::move(chooser); }
  // Batches of new trades since the code was attached.
  int GetBatchCount() const { return batches_; }
  // Statistic queries asked so far.
  int GetStatisticQueryCount() const { return statistic_.GetQueryCount(); }

 protected:
  void attach(const std::string& code) override;
  void detach() override;

 private:
  void QueryStatistic();
  void UpdateStrip();
  void AddProbe();

  TimeSalesBook book_;
  bool summary_bar_;
  bool statistic_bar_;
  bool coloured_bars_;
  bool auto_scroll_ = true;
  std::string shown_code_;
  bool retry_posted_ = false;
  std::unique_ptr<MarketTimerImpl> timer_;
  Now now_;
  FileChooser file_chooser_;
  ThresholdMenu threshold_menu_;
  int batches_ = 0;
  StatisticSubscription statistic_{
      [this](const qv::AsyncQueryResult& result) { OnStatisticResult(result); }};
  qv2::RoadProbeRegistration probe_;
};

}  // namespace widget
