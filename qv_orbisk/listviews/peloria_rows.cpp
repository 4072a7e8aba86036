/*
 * Builds and updates the rows of a scan's result list as plain vectors of cells. NewRow lays out
 * the cells, and FillRecordCells then writes market data over them, leaving the arrow to a
 * separate UpdateArrow call that reads the change cell. The scan time a row gets at its creation
 * is what NewCodes and IsFresh later compare to tell new rows from old ones. ResultsCondition
 * reads the code and first value back from the rows to build one expression.
 */
#include "qv_orbisk/listviews/peloria_rows.h"

#include <algorithm>
#include <ctime>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/market_clock.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/listviews/channel_trigger_rows.h"
#include "qv_orbisk/listviews/inst_row_observer.h"

namespace qv2::peloria_rows {
namespace {

constexpr int kTradePrice = 41;
constexpr int kInstCode = 30;

template <class T>
void SetIfDifferent(widget::CellValue& cell, T value) {
  // A cell of another type gives a null pointer and so counts as different: an integer 0 is still
  // replaced by a double 0.0.
  if (const T* held = std::get_if<T>(&cell); held && *held == value) return;
  cell = std::move(value);
}

std::int64_t ScanTimeOf(const Row& row) {
  return widget::cell_value_as_time(row[kScanTime]).GetTime();
}

}  // namespace

Row NewRow(const std::string& code, const std::string& name, std::size_t position,
           std::int64_t scan_time, const std::vector<std::string>* values) {
  // Cells not set below stay at 0.0, so the change reads 0 and UpdateArrow gives 0 until a record
  // is filled in.
  Row row(kCellCount, widget::CellValue(0.0));
  row[kArrow] = std::int64_t{0};
  row[kPos] = static_cast<std::int64_t>(position);
  row[kName] = name;
  row[kCode] = code;
  row[kScanTime] = widget::CTime(scan_time);
  row[kLastTraded] = std::string();
  if (values) SetScanValues(*values, row);
  UpdateArrow(row);
  return row;
}

void SetScanValues(const std::vector<std::string>& values, Row& row) {
  // An eleventh value would land in cell 20, the last traded time. With three values only cells 10
  // to 12 are written; the rest keep what they held.
  const std::size_t n = std::min(values.size(), kValueCells);
  for (std::size_t i = 0; i < n; ++i)
    row[kFirstValue + i] = trigger_rows::ReadNumber(values[i]);
}

void FillRecordCells(const Instrument& r, bool end_of_day, Row& row) {
  SetIfDifferent(row[kLastValue], r.last_price);
  SetIfDifferent(row[kVolume], r.volume);
  SetIfDifferent(row[kPrevClose], r.prev_close);
  std::string text;
  AppendLastTradeText(r.updated_time, end_of_day, text);
  // Tested before the prefix goes on, so an empty time shows "-" at end of day too.
  if (text.empty()) {
    text = "-";
  } else if (end_of_day) {
    text.insert(0, "EOD ");
  }
  SetIfDifferent(row[kLastTraded], std::move(text));
  SetIfDifferent(row[kChange], r.change);
  SetIfDifferent(row[kChangePercent], PercentChange(r.last_price, r.change));
}

void UpdateArrow(Row& row) {
  const double change = widget::cell_value_as_double(row[kChange]);
  // A change that is not a number fails both comparisons and gives 0.
  row[kArrow] = std::int64_t{change > 0 ? 1 : change < 0 ? 3 : 0};
}

std::string ResultLabel(std::int64_t result_time, std::size_t rows) {
  const std::string count = "Result Number: " + std::to_string(rows);
  if (result_time == 0) return count;
  // The server writes the result's time in UTC; shown in the home market's time.
  const std::string shown = data_module::format_market_time(
      MarketTimerImpl::MarketTimeAt(result_time, qv::SI), "%d-%m-%y %H:%M:%S");
  if (shown.empty()) return count;
  return "Result last updated: " + shown + " | " + count;
}

bool MayPopUp(bool first_load, std::int64_t scan_time, std::int64_t result_time, bool end_of_day,
              std::size_t rows) {
  // An age of 599 s passes and 600 s does not; a result time 60 s ahead gives -60 and passes.
  return !first_load && result_time != 0 && scan_time - result_time < kFreshResultSeconds &&
         !end_of_day && rows > 0;
}

std::vector<std::string> NewCodes(const std::vector<Row>& rows, std::int64_t scan_time,
                                  std::int64_t now) {
  std::vector<std::string> codes;
  if (now - scan_time >= kNewRowSeconds) return codes;
  for (const Row& row : rows)
    if (ScanTimeOf(row) == scan_time) codes.push_back(widget::cell_value_as_text(row[kCode]));
  return codes;
}

bool IsFresh(const Row& row, bool first_load, std::int64_t now, std::int64_t first_list_time) {
  const std::int64_t scan_time = ScanTimeOf(row);
  return !first_load && scan_time != first_list_time && now - scan_time < kNewRowSeconds;
}

qv::ExprPtr ResultsCondition(const std::vector<Row>& rows, const std::string& signal) {
  const bool long_scan = signal == "long";
  qv::Term condition;
  for (const Row& row : rows) {
    const qv::Term price = qv::make_field_expr(kTradePrice);
    const qv::Term level = qv::make_double_expr(widget::cell_value_as_double(row[kFirstValue]));
    const qv::Term one =
        (long_scan ? price >= level : price <= level) &&
        (qv::make_field_expr(kInstCode) ==
         qv::make_code_expr(widget::cell_value_as_text(row[kCode])));
    // The first row's term stands alone because there is nothing to join yet; three rows give (a
    // or b) or c, and no rows return null.
    condition = condition.expr() ? (condition || one) : one;
  }
  return condition;
}

}  // namespace qv2::peloria_rows
