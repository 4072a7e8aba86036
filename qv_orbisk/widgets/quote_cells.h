// What the live quote rows of every list share: the "EOD " last-trade texts,
// the percentage change, the marker prices of quotes without a price, the
// trend letters and the row numbers. The instrument lists and the portfolio
// rows write their quote cells with these, so that both read the same.
// User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {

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

// Where a row keeps the cells of its trend.
struct TrendCells {
  int last;
  int volume;
  int trend;
};
// Appends 'U', '-' or 'D' to the trend of `old_cells` when a trade happened
// between the two rows (volume rose, both volumes and the old price not
// zero) and puts the trend, at most kTrendLength newest characters, into
// `cells`.
void UpdateTrend(const widget::ReportDataModel::Row& old_cells, widget::ReportDataModel::Row& cells,
                 TrendCells at);
// Empties the trend cell of every row that has a trend; rows without one
// are not written. `scratch` is the caller's row storage.
void ClearModelTrends(widget::ReportDataModel& model, int trend_cell,
                      widget::ReportDataModel::Row& scratch);
// Writes the 1-based position into the number cell of every row whose
// number is wrong, and only those, told to the model's listeners in one
// call; returns the row count.
std::size_t RenumberModelRows(widget::ReportDataModel& model, int number_cell);

// A price with a volume but no price: `marker` (kNoPriceMarker for a real
// zero price, kMarketOrderPrice for a market order); otherwise the price.
inline double MarkedPrice(double price, double volume, double marker) {
  return !is_zero(volume) && is_zero(price) ? marker : price;
}

}  // namespace qv2
