/*
 * Fills the last-trade, percentage, trend and number cells of quote rows. The cell writers reuse
 * the string a cell already holds, so frequent quote updates need fewer allocations. The
 * model-wide helpers go through the model's own update calls rather than changing its rows
 * directly.
 */
#include "qv_orbisk/widgets/quote_cells.h"

#include <ctime>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv2 {

using widget::CellValue;
using Row = widget::ReportDataModel::Row;

bool IsEndOfDayMarket(const std::string& code) {
  const int market = qv::market_of_instrument(code);
  const UserPrivileges& rights = UserPrivileges::instance();
  return rights.HasMarketBit2(market) || rights.HasMarketBit4(market);
}

void AppendLastTradeText(std::int64_t market_time, bool end_of_day, std::string& out) {
  // Market times read the market's wall clock through the UTC calendar (the
  // time cells of the grid read them the same way).
  std::tm parts{};
  // On this return `out` is left as it was, so SetLastTradeCell then shows just its prefix, or an
  // empty text.
  if (!data_module::market_calendar(market_time, parts) || parts.tm_year + 1900 < 1980) return;
  char buffer[128];
  const std::size_t n =
      std::strftime(buffer, sizeof buffer, end_of_day ? "%d/%m/%y" : "%H:%M:%S %d/%m/%y", &parts);
  out.append(buffer, n);
}

void SetLastTradeCell(std::int64_t market_time, bool end_of_day, CellValue& cell) {
  // Built in the cell's own storage when it already holds a text.
  std::string* text = std::get_if<std::string>(&cell);
  if (!text) text = &cell.emplace<std::string>();
  text->assign(end_of_day ? "EOD " : "");
  AppendLastTradeText(market_time, end_of_day, *text);
}

// The base is the price before the change: last 11 with change 1 gives 1 / 10, so 10 percent.
double PercentChange(double last, double change) {
  const double before = last - change;
  if (is_zero(change) || is_zero(before)) return 0.0;
  return change / before * 100.0;
}

void UpdateTrend(const Row& old_cells, Row& cells, TrendCells at) {
  const double prev_last = widget::cell_value_as_double(old_cells[at.last]);
  const double prev_volume = widget::cell_value_as_double(old_cells[at.volume]);
  const double last = widget::cell_value_as_double(cells[at.last]);
  const double volume = widget::cell_value_as_double(cells[at.volume]);
  const std::string& old_trend = widget::cell_value_text_ref(old_cells[at.trend]);
  std::string* trend = std::get_if<std::string>(&cells[at.trend]);
  if (!trend) trend = &cells[at.trend].emplace<std::string>();
  // The old trend is carried over before the early return below, so a row without a new trade
  // keeps its letters. The test skips the copy when both rows are the same object.
  if (trend != &old_trend) *trend = old_trend;
  if (is_zero(prev_volume) || is_zero(volume - prev_volume) || is_zero(prev_last)) return;
  trend->push_back(last > prev_last ? 'U' : last < prev_last ? 'D' : '-');
  // The grid shows only the newest characters; the cell keeps no more.
  if (trend->size() > kTrendLength) trend->erase(0, trend->size() - kTrendLength);
}

void ClearModelTrends(widget::ReportDataModel& model, int trend_cell, Row& scratch) {
  const auto cell = static_cast<std::size_t>(trend_cell);
  for (std::size_t i = 0; i < model.row_count(); ++i) {
    const CellValue& trend = model.get_row(i)[cell];
    if (widget::cell_value_text_ref(trend).empty()) continue;  // nothing to clear
    // The row is copied whole because update_row is given every column; only the trend cell
    // differs.
    scratch = model.get_row(i);
    scratch[cell] = std::string();
    model.update_row(i, scratch, 0, model.column_count());
  }
}

std::size_t RenumberModelRows(widget::ReportDataModel& model, int number_cell) {
  // The index counts from 0, the numbers shown from 1.
  model.set_column(number_cell, [](std::size_t i) {
    return widget::CellValue(static_cast<std::int64_t>(i + 1));
  });
  return model.row_count();
}

}  // namespace qv2
