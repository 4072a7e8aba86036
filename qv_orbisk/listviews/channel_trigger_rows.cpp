/*
 * Turns a code's query reply and the scan's text values into one row of 15 cells, and builds the
 * query that asks for the reply. The field numbers are shared by the query and the row, so a field
 * added to the select also needs its case in the switch of `BuildTriggerRow`. Nothing here keeps
 * state between calls, and data that is absent or unreadable shows as a default and not as an
 * error.
 */
#include "qv_orbisk/listviews/channel_trigger_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/market_time.h"

namespace qv2::trigger_rows {
namespace {

constexpr int kTradePrice = 41;
constexpr int kVolumeField = 81;
constexpr int kUpdatedTime = 35;
constexpr int kInstCode = 30;

}  // namespace

qv::Query TriggerRowQuery(const std::string& code) {
  qv::Query query(qv::market_of_instrument(code));
  query
      .select({qv::FieldID(kTradePrice), qv::FieldID(kVolumeField), qv::FieldID(kUpdatedTime)})
      .domain(0)
      .where(qv::make_field_expr(kInstCode) == qv::make_code_expr(code));
  return query;
}

double ReadNumber(const std::string& text) {
  // In the scan's own form whatever the machine's locale; leading blanks and
  // a plus sign as the server may write them.
  std::size_t from = text.find_first_not_of(" \t");
  if (from == std::string::npos) return 0.0;
  if (text[from] == '+') ++from;
  double value = 0.0;
  // `std::from_chars` accepts neither leading blanks nor a plus sign, hence the skipping above: "
  // +4" reads as 4. It does accept "inf" and "nan", which the finite check turns into 0.
  const auto [end, error] = std::from_chars(text.data() + from, text.data() + text.size(), value);
  if (error != std::errc() || !std::isfinite(value)) return 0.0;
  return value;
}

Row BuildTriggerRow(const std::string& code, const std::string& short_name, int volume_unit,
                    const qv::Records* reply, const std::vector<std::string>* values) {
  // Starting from 0.0 lets result cells without a value read as 0.
  Row row(kCellCount, widget::CellValue(0.0));
  row[kCode] = code;
  row[kName] = short_name;
  row[kLastTraded] = widget::CTime(0);
  if (reply && !reply->empty()) {
    for (const auto& [field, value] : reply->front().fields) {
      try {
        switch (static_cast<int>(field)) {
          case kTradePrice:
            row[kLastValue] = qv::field_value_to_double(value);
            break;
          case kVolumeField:
            // The cast comes before the division so that part units survive: 150 at a unit of 100
            // gives 1.5, not 1.
            row[kVolume] = static_cast<double>(qv::field_value_to_int64(value)) /
                           (volume_unit == 0 ? 1 : volume_unit);
            break;
          case kUpdatedTime: {
            std::int64_t time = qv::field_value_to_time(value);
            row[kLastTraded] = widget::CTime(data_module::shift_to_market_time(
                time, static_cast<int>(qv::market_of_instrument(code))));
            break;
          }
          default:
            break;
        }
      } catch (const std::exception&) {
        // A field that does not read keeps its default; the others count.
      }
    }
  }
  if (values) {
    const std::size_t n = std::min(values->size(), kResultColumns);
    for (std::size_t i = 0; i < n; ++i) row[kFirstResult + i] = ReadNumber((*values)[i]);
  }
  return row;
}

std::vector<std::string> ResultCaptions(const std::vector<std::string>& fields) {
  const std::size_t n = std::min(fields.size(), kResultColumns);
  return {fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace qv2::trigger_rows
