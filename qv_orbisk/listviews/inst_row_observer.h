// One row of an instrument list: its 54 cells, how a record of the
// instrument fills them, the cells derived from others (the arrow, the
// pre-session change, the trend string, the row number) and the observer
// that follows one code's record and hands each filled row to its view.
// User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/datacache/data_mediator.h"  // the instrument subscription
#include "qv_orbisk/widgets/quote_cells.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace qv2 {

// The cells of an instrument row.
enum InstCell : int {
  kArrowCell = 0,
  kPosCell = 1,
  kNameCell = 2,
  kCodeCell = 3,
  kRemarksCell = 4,
  kTrendCell = 5,
  kLastCell = 6,
  kOpenCell = 7,
  kPrevCloseCell = 8,
  kChangeCell = 9,
  kChangePercentCell = 10,
  kVolumeCell = 11,
  kBuyVolumeCell = 12,
  kBuyCell = 13,
  kSellCell = 14,
  kSellVolumeCell = 15,
  kHighCell = 16,
  kLowCell = 17,
  kMarketCapCell = 18,
  kIssuedSharesCell = 19,
  kEpsCell = 20,
  kRollingEpsCell = 21,
  kPeCell = 22,
  kRollingPeCell = 23,
  kNavCell = 24,
  kPriceNavCell = 25,
  kDividendCell = 26,
  kDividendYieldCell = 27,
  kPriceRevenueCell = 28,
  kRevenueGrowthCell = 29,
  kNetMarginCell = 30,
  kNetGrowthCell = 31,
  kRoaCell = 32,
  kRoeCell = 33,
  kCurrentRatioCell = 34,
  kPriceCashCell = 35,
  kCashNavCell = 36,
  kBeta75Cell = 37,
  kBeta500Cell = 38,
  kExercisePriceCell = 39,
  kExpiryCell = 40,
  kGearingCell = 41,
  kHigh52Cell = 42,
  kHighRatioCell = 43,
  kLow52Cell = 44,
  kLowRatioCell = 45,
  kLastTradedCell = 46,
  kTradeCell = 47,
  kTurnoverCell = 48,
  kPreSessionCell = 49,
  kBoardLotCell = 50,
  kScanTimeCell = 51,
  kRssVolumeCell = 52,
  kRssValueCell = 53,
  kInstCellCount = 54,
};

// Writes a record into the cells of its row (all but the arrow, number,
// name, code, trend, "Trade" and scan-time cells, and the two 52-week
// ratios when their denominator is not positive). `scratch` is the
// caller's value for the pre-session cell.
void FillInstrumentCells(const Instrument& record, bool end_of_day, widget::PriceVolumeInfo& scratch,
                         widget::ReportDataModel::Row& cells);
// The cells FillInstrumentCells does not write for every record: the row's
// own, which a row observer keeps from the row it starts from.
inline constexpr int kRowOwnedCells[] = {kArrowCell,    kPosCell,   kNameCell,
                                         kCodeCell,     kTrendCell, kHighRatioCell,
                                         kLowRatioCell, kTradeCell, kScanTimeCell};

// The arrow from the change, and the pre-session change from the
// pre-session and last prices.
void UpdateDerivedCells(widget::ReportDataModel::Row& cells);
inline constexpr TrendCells kInstrumentTrendCells{kLastCell, kVolumeCell, kTrendCell};
// Appends the trend letter of a trade to the row, in the instrument cells.
inline void UpdateTrend(const widget::ReportDataModel::Row& old_cells,
                        widget::ReportDataModel::Row& cells) {
  UpdateTrend(old_cells, cells, kInstrumentTrendCells);
}

// Follows one instrument's record. Each single record that is not a
// deletion is written into the observer's own row, which then goes to the
// callback; the row keeps what the view derived from it for the next one.
class InstRowObserver : public CodeObserverAdapter<InstrumentMonitor> {
 public:
  using RowCallback =
      std::function<void(const std::string& code, widget::ReportDataModel::Row& cells)>;

  InstRowObserver(RowCallback callback, widget::ReportDataModel::Row cells)
      : callback_(std::move(callback)), cells_(std::move(cells)) {}

  void on_records(const_iterator first, const_iterator last, int kind) override;
  const widget::ReportDataModel::Row& cells() const { return cells_; }
  // Starts again from `cells` (a code that comes back to its list), keeping
  // the callback: every row it hands over is the one a new observer of
  // `cells` would hand over. Only the row's own cells are taken; every other
  // cell is written by the next record before the row goes anywhere. Only
  // while detached.
  void Restart(const widget::ReportDataModel::Row& cells);

 private:
  RowCallback callback_;
  widget::ReportDataModel::Row cells_;
  widget::PriceVolumeInfo pre_session_;
};

}  // namespace qv2
