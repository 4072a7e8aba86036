// The rows of a partner scan's result list without the toolkit: the 21
// cells, what an instrument record writes into them, the scan's values (of
// more than ten, the first ten count), the result label, which rows count as
// new results of a fresh scan, and the one price alert over all results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "qv_orbisk/datacache/instrument.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace qv2::peloria_rows {

using Row = widget::ReportDataModel::Row;

enum Cell : int {
  kArrow = 0,
  kPos = 1,
  kName = 2,
  kCode = 3,
  kLastValue = 4,
  kVolume = 5,
  kChange = 6,
  kChangePercent = 7,
  kPrevClose = 8,
  kScanTime = 9,
  kFirstValue = 10,  // the scan's values: cells 10 to 19
  kLastTraded = 20,
  kCellCount = 21,
};
inline constexpr std::size_t kValueCells = 10;
// A result counts as fresh this long after the result time, and a row as
// new (highlighted, popped up) this long after it came.
inline constexpr std::int64_t kFreshResultSeconds = 600;
inline constexpr std::int64_t kNewRowSeconds = 10;
inline constexpr const char* kAlertPriceField = "Alert Price";

// A new row: the code, the name, its position, the scan time and the
// scan's values; the arrow from the change.
Row NewRow(const std::string& code, const std::string& name, std::size_t position,
           std::int64_t scan_time, const std::vector<std::string>* values);
// The scan's values read as decimal numbers into cells 10 on, at most ten.
void SetScanValues(const std::vector<std::string>& values, Row& row);
// What an instrument record writes: prices, volume, change and its
// percentage, and the last traded time ("EOD " and the date at end of day;
// "-" for a time that is none or before 1980).
void FillRecordCells(const Instrument& record, bool end_of_day, Row& row);
// 1 up, 3 down, 0 none, from the change.
void UpdateArrow(Row& row);

// "Result Number: n" without a readable result time (0), else
// "Result last updated: dd-mm-yy HH:MM:SS | Result Number: n".
std::string ResultLabel(std::int64_t result_time, std::size_t rows);

// Whether a new result list may pop up its new rows: not the first list,
// a result not older than 600 s at the list's arrival, no end-of-day data,
// and rows to show. Both times are on the home market's clock.
bool MayPopUp(bool first_load, std::int64_t scan_time, std::int64_t result_time, bool end_of_day,
              std::size_t rows);
// The codes of the rows that came with this list (their scan time is the
// list's), in row order, while the market's clock is within 10 s of it.
std::vector<std::string> NewCodes(const std::vector<Row>& rows, std::int64_t scan_time,
                                  std::int64_t now);
// Whether the row is lit as a new result at `now`: not during the first list
// nor as one of its rows (those of scan time `first_list_time`), which are
// no news.
inline constexpr std::int64_t kNoFirstList = -1;
bool IsFresh(const Row& row, bool first_load, std::int64_t now,
             std::int64_t first_list_time = kNoFirstList);

// The alert over every row: for each its price against its first value
// (>= for a "long" scan, else <=) and its code, joined with "or" left to right.
qv::ExprPtr ResultsCondition(const std::vector<Row>& rows, const std::string& signal);

}  // namespace qv2::peloria_rows
