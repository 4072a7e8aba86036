/*
 * Scans a model's cells for the latest time and words its distance from a given clock, either as a
 * plain status text or as a fault when the distance exceeds the slack.
 */
#include "qv_orbisk/widgets/newest_row_time.h"

#include <algorithm>
#include <variant>

#include "qv_orbisk/datacache/market_time.h"

namespace widget {

std::int64_t NewestRowTime(const ReportDataModel& model) {
  std::int64_t newest = 0;
  for (const ReportDataModel::Row& row : model.rows()) {
    for (const CellValue& cell : row) {
      if (const CTime* time = std::get_if<CTime>(&cell)) newest = std::max(newest, time->GetTime());
    }
  }
  return newest;
}

std::string NewestBesideClock(std::int64_t newest, std::int64_t clock) {
  return "newest " + data_module::format_market_time(newest, "%H:%M:%S") + ", market clock " +
         data_module::format_market_time(clock, "%H:%M:%S");
}

std::string ClockGapFault(const std::string& list, std::int64_t newest, std::int64_t clock,
                          std::int64_t slack) {
  // Positive when the list trails the clock, negative when it runs ahead. With a slack of 10, a
  // gap of 10 or -10 still passes and 11 is a fault; the message prints the gap without its sign.
  const std::int64_t gap = clock - newest;
  if (gap >= -slack && gap <= slack) return {};
  return list + ": the newest row's time " +
         data_module::format_market_time(newest, "%d/%m/%y %H:%M:%S") + " is " +
         std::to_string(gap < 0 ? -gap : gap) + " s " + (gap < 0 ? "ahead of" : "behind") +
         " the market clock's " + data_module::format_market_time(clock, "%d/%m/%y %H:%M:%S");
}

}  // namespace widget
