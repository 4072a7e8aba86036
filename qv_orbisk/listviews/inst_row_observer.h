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

// The trend string keeps this many of its newest characters.
inline constexpr std::size_t kTrendLength = 12;

// True when the user's data of the code's market are end-of-day (or
// delayed to the end of day): rows then show "EOD " and the date.
bool IsEndOfDayMarket(const std::string& code);

// The last-trade text of a market time (the data cache's market-time form,
// broken down as the grid's time cells are): "%d/%m/%y" at end of day, else
// "%H:%M:%S %d/%m/%y"; nothing before 1980 or when it cannot be broken
// down. Appended to `out`, so that a cell's storage is reused.
void AppendLastTradeText(std::int64_t market_time, bool end_of_day, std::string& out);
// The whole last-trade cell text: "EOD " before the text at end of day.
void SetLastTradeCell(std::int64_t market_time, bool end_of_day, widget::CellValue& cell);

// The percentage change: 0 when the change or the price before it is zero.
double PercentChange(double last, double change);

// Writes a record into the cells of its row (all but the arrow, number,
// name, code, trend, "Trade" and scan-time cells). `scratch` is the
// caller's value for the pre-session cell.
void FillInstrumentCells(const Instrument& record, bool end_of_day, widget::PriceVolumeInfo& scratch,
                         widget::ReportDataModel::Row& cells);

// The arrow from the change, and the pre-session change from the
// pre-session and last prices.
void UpdateDerivedCells(widget::ReportDataModel::Row& cells);
// Where a row keeps the cells of its trend.
struct TrendCells {
  int last;
  int volume;
  int trend;
};
inline constexpr TrendCells kInstrumentTrendCells{kLastCell, kVolumeCell, kTrendCell};
// Appends 'U', '-' or 'D' to the trend of `old_cells` when a trade happened
// between the two rows (volume rose, both volumes and the old price not
// zero) and puts the trend, at most kTrendLength newest characters, into
// `cells`.
void UpdateTrend(const widget::ReportDataModel::Row& old_cells, widget::ReportDataModel::Row& cells,
                 TrendCells at = kInstrumentTrendCells);
// Empties the trend cell of every row that has a trend; rows without one
// are not written. `scratch` is the caller's row storage.
void ClearModelTrends(widget::ReportDataModel& model, int trend_cell,
                      widget::ReportDataModel::Row& scratch);
// Writes the 1-based position into the number cell of every row whose
// number is wrong, and only those; returns the row count.
std::size_t RenumberModelRows(widget::ReportDataModel& model, int number_cell);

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

 private:
  RowCallback callback_;
  widget::ReportDataModel::Row cells_;
  widget::PriceVolumeInfo pre_session_;
};

}  // namespace qv2
