// What the quote movement list decides, without a window: the rows of the
// day's best bid and ask moves and trades, newest first (a best ask that
// rose or a best bid that fell also shows the old level as removed), the
// direction mark of each row beside the model, the row limit of the market
// and the tint of a cell. The window (ui/quote_movement_list_ctrl.h) shows
// what this decides.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "qv_orbisk/datacache/market_data_records.h"
#include "qv_orbisk/widgets/report_ctrl_base.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace widget {

class QuoteMovementBook {
 public:
  enum Item {
    kDate = 0,
    kTime = 1,
    kBuyVol = 2,
    kBuyPrice = 3,
    kVolDone = 4,
    kPriceDone = 5,
    kType = 6,
    kSellPrice = 7,
    kSellVol = 8,
  };
  static constexpr int kColumnCount = 9;
  static constexpr int kBidType = 8;
  static constexpr int kAskType = 9;
  enum Mark { kNone = 0, kBidDown = 1, kBidUp = 2, kAskDown = 3, kAskUp = 4 };
  enum Kind { kBatch = 0, kUpdated = 1, kDeleted = 2, kComplete = 3 };
  static constexpr int kDefaultRowLimit = 3000;
  static constexpr int kDefaultThreshold = 1000;
  using Records = std::deque<data_module::QuoteMovementRecord>;

  static void AddColumns(ReportCtrlBase& grid, int price_decimals, int volume_decimals);

  // The instrument followed: market 2 keeps 4 rows; markets 0 and 1 show
  // market orders as such; the others keep 3000 rows or, with `show_all`,
  // every row.
  void SetInstrument(int market, int price_decimals, int volume_decimals, bool show_all);
  int row_limit() const { return row_limit_; }

  // Empties the list and forgets the last quotes.
  void Reset(ReportDataModel& model);
  // A delivery: a batch adds its rows on top. A complete set that is the
  // entries the rows were made from less some of the oldest and plus new
  // ones (the store a removal of the oldest entry sends) takes away the rows
  // of the entries that went and adds those of the new ones: the rows shown
  // stay as they are. Any other complete set (a correction, a removal among
  // the entries) starts again from an empty list. Either way the list comes
  // back to the row limit.
  void OnData(Records::const_iterator first, Records::const_iterator last, int kind,
              ReportDataModel& model);
  const std::deque<int>& marks() const { return marks_; }

  int threshold() const { return threshold_; }
  void set_threshold(int threshold) { threshold_ = threshold < 0 ? 0 : threshold; }
  // The tint of a cell of model row `row`.
  void ItemMetrics(const ReportDataModel& model, int row, int item,
                   ReportItemMetrics& metrics) const;

 private:
  void Side(const data_module::QuoteMovementRecord& r, bool ask);
  // The rows of one entry, added to the batch (none for an empty one).
  void EntryRows(const data_module::QuoteMovementRecord& r);
  // For a complete set: when it is the held entries less some of the oldest
  // and plus new ones, removes the rows of those that went, moves `first`
  // to the first new entry and returns true; false (nothing changed)
  // otherwise.
  bool DropEntriesGone(Records::const_iterator& first, Records::const_iterator last,
                       ReportDataModel& model);
  // The figure a row's tint compares with the threshold.
  static double RowFigure(const ReportDataModel::Row& cells);

  int row_limit_ = kDefaultRowLimit;
  bool market_orders_ = false;
  int price_decimals_ = 3;
  int volume_decimals_ = -1;
  int threshold_ = kDefaultThreshold;
  data_module::QuoteMovementRecord last_bid_, last_ask_;
  double bid_mark_price_ = 0;
  double ask_mark_price_ = 0;
  std::deque<int> marks_;
  std::deque<double> figures_;  // by model row, beside the marks
  std::vector<ReportDataModel::Row> batch_;  // oldest first
  std::vector<int> batch_marks_;
  std::vector<double> batch_figures_;
  // The entries the rows were made from, oldest first (no more than the row
  // limit), each with the number of rows it made; held_rows_ sums them.
  struct Held {
    data_module::QuoteMovementRecord entry;
    std::size_t rows = 0;
  };
  std::deque<Held> held_;
  std::size_t held_rows_ = 0;
};

}  // namespace widget
