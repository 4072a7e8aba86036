// The market depth panel of one instrument: the order book as a price
// ladder (one row per price, falling from the top) or compact (one row per
// level), a changed size lit for two seconds, and below the rows up to three
// bars: the buy/sell summary, the depth statistic and the trade statistic.
// A click on a price or size asks for an order on that price; the panel
// hands it on to whoever places orders.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/widgets/market_depth_book.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/report_header_menu.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"
#include "qv_orbisk/widgets/ui/statistic_subscription.h"

namespace widget {

class CMarketDepthListCtrl : public ReportCtrl,
                             public ReportCellEventListener,
                             public CodeObserverAdapter<MarketDepthMonitor> {
 public:
  enum Command {
    kSummaryBar = 19334,
    kDepthStatisticBar = 19335,
    kTradeStatisticBar = 19336,
    kCompactMode = 19337,
    // 19338 to 19344: the level choices.
  };
  static constexpr int kVersion = 3721;
  static constexpr int kTitleResource = 1148;
  static constexpr unsigned kRefreshPeriodMs = 2000;

  // Code, side ("Buy" or "Sell"), price (0 for a market order) and quantity.
  using OrderSink =
      std::function<void(const std::string&, const std::string&, double, double)>;

  CMarketDepthListCtrl();
  ~CMarketDepthListCtrl() override;

  bool OnInitControl() override;
  void Populate() override;
  void NotifyItemMetrics(int record, int column, int child, ReportItemMetrics& metrics) override;
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  void on_records(const_iterator first, const_iterator last, int kind) override;
  void OnStatisticResult(const qv::AsyncQueryResult& result);

  void on_cell_click(int row, int column) override;
  void on_cell_right_click(int row, int column) override;
  // Asks for the order a click on the cell (model row, item) starts, unless
  // the code is a "-CC" one or the user may not trade its market.
  void PlaceOrderFromCell(int row, int item);

  std::vector<MenuEntry> ContextMenu() const;
  void OnCommand(int id);

  void SetOrderSink(OrderSink sink) { order_sink_ = std::move(sink); }
  // The time now in whole seconds (tests give their own).
  using Now = std::function<std::int64_t()>;
  void SetNow(Now now) { now_ = std::move(now); }

  const MarketDepthBook& book() const { return book_; }
  const ReportDataModel& model() const { return model_; }
  const std::string& code() const { return shown_code_; }
  bool IsSummaryBarShown() const { return summary_bar_; }
  bool IsDepthStatisticBarShown() const { return depth_statistic_bar_; }
  bool IsTradeStatisticBarShown() const { return trade_statistic_bar_; }
  int GetBookCount() const { return books_; }
  // The number of bars the strip shows now.
  int ShownBars() const;
  // Draws the bars into a rectangle (the strip's painter).
  void DrawBars(kit::Canvas& canvas, const wxRect& strip);

 protected:
  void attach(const std::string& code) override;
  void detach() override;

 private:
  void SetupColumns();
  void RebuildRows();
  // The ladder's first rows in the grid open with the spread in the middle
  // of the view (the best ask above it, the best bid below), not at the
  // top of the asks, and the compact list's with its best level on top;
  // after that the user's scrolling stays.
  void CentreLadder();
  void QueryStatistic();
  void UpdateStrip();
  std::int64_t NowSeconds() const;

  ReportDataModel model_{MarketDepthBook::kColumnCount};
  MarketDepthBook book_;
  std::vector<MarketDepthBook::Row> rows_;
  bool summary_bar_;
  bool depth_statistic_bar_;
  bool trade_statistic_bar_;
  bool side_backgrounds_;
  bool show_change_;
  int market_ = -1;
  int volume_unit_ = 1;
  bool forex_fields_ = false;
  std::string shown_code_;
  StatisticSubscription statistic_{
      [this](const qv::AsyncQueryResult& result) { OnStatisticResult(result); }};
  OrderSink order_sink_;
  Now now_;
  int books_ = 0;
  bool centre_ladder_ = true;
  qv2::RoadProbeRegistration probe_;
};

}  // namespace widget
