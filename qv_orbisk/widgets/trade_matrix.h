// What the time-sales matrix list decides, without a window: one level per
// traded price (the price times 10000, rounded half away from zero), the
// volume traded there in total, by trade type and in how many trades; its
// rows, highest price first, kept in a row model with as few changes as a
// batch needs; and which row its mark tints. The window
// (ui/tsm_list_ctrl.h) shows the model.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "qv_orbisk/datacache/market_data_records.h"
#include "qv_orbisk/widgets/report_ctrl_base.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace widget {

class TradeMatrix {
 public:
  enum Item {
    kPrice = 0,
    kSellDown = 1,
    kBuyUp = 2,
    kTotal = 3,
    kTrades = 4,
    kMid = 5,
    kUnknown = 6,
    kPreOpen = 7,
    kPreClose = 8,
    kTradeCancel = 9,
    kOthers = 10,
  };
  static constexpr int kColumnCount = 11;
  // The mark modes (and their menu commands).
  static constexpr int kMarkLastDone = 46983;
  static constexpr int kMarkSignificant = 46984;
  enum Kind { kBatch = 0, kUpdated = 1, kDeleted = 2, kComplete = 3 };
  using Trades = std::deque<data_module::TimeSalesRecord>;

  struct PriceLevel {
    std::int64_t key = 0;
    std::int64_t trades = 0;
    double buy_up = 0;
    double sell_down = 0;
    double mid = 0;
    double unknown = 0;
    double pre_open = 0;
    double pre_close = 0;
    double trade_cancel = 0;
    double total = 0;
  };

  // The price × 10000, rounded half away from zero (1.23005 -> 12301).
  static std::int64_t PriceKey(double price);

  // The eleven columns with prototypes of these decimals; the Mid column
  // reads "SL" for market 5.
  static void AddColumns(ReportCtrlBase& grid, int price_decimals, int volume_decimals, int market);

  // A delivery of the data cache: a complete set replaces every level, a
  // batch adds to them; updates and deletions change nothing. The model's
  // rows follow (see Apply).
  void OnData(Trades::const_iterator first, Trades::const_iterator last, int kind,
              ReportDataModel& model);
  // No levels, no rows.
  void Reset(ReportDataModel& model);

  // The row of a level: price (the no-price marker for key 0), sell down,
  // buy up, total, trades, mid, unknown, pre-open, pre-close, trade cancel
  // and the others.
  static ReportDataModel::Row BuildRow(const PriceLevel& level);

  // The "Total" row: the sums of every level's columns (the price left
  // empty), as the default summary would add them up from the rows.
  void SummaryValues(std::vector<CellValue>& cells) const;

  // Whether the row (model position) carries the mark.
  bool IsMarked(const ReportDataModel& model, int row) const;

  const std::vector<PriceLevel>& levels() const { return levels_; }
  double last_price() const { return last_price_; }
  std::int32_t largest_volume() const { return largest_; }
  int mark_mode() const { return mark_mode_; }
  void set_mark_mode(int mode) { mark_mode_ = mode; }

 private:
  // Brings the model to the levels, highest first: new levels are inserted
  // where they stand, levels that changed are updated, the rest left alone,
  // so that a batch costs the grid what it changed.
  void Apply(ReportDataModel& model);

  std::vector<PriceLevel> levels_;  // ascending key
  std::vector<ReportDataModel::Row> fresh_;
  // The keys a batch touched and those it added (as levels of its own).
  std::vector<std::int64_t> touched_;
  std::vector<std::int64_t> added_;
  std::vector<std::uint8_t> state_;
  double last_price_ = 0;
  std::int32_t largest_ = 0;
  int mark_mode_ = kMarkLastDone;
};

}  // namespace widget
