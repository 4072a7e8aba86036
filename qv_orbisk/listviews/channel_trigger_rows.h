// The rows of the channel trigger window without the toolkit: its 15 cells
// for one code (the code, the short name, the reply of the code's query and
// the scan's result values), the query itself and the captions of the scan's
// result columns. Of more names or values than there are result columns,
// the first ten count.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/query.h"
#include "lib_qv_protocol/source/data_source.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace qv2::trigger_rows {

using Row = widget::ReportDataModel::Row;

enum Cell : int {
  kCode = 0,
  kName = 1,
  kLastValue = 2,
  kVolume = 3,
  kFirstResult = 4,  // "R1" to "R10": cells 4 to 13
  kLastTraded = 14,
  kCellCount = 15,
};
inline constexpr std::size_t kResultColumns = 10;

// Fields 41 "TradePrice", 81 "CumulativeTradeVolume" and 35 "InstUpdatedTime"
// of the code from domain 0, in the code's market.
qv::Query TriggerRowQuery(const std::string& code);

// The row of a code: the code and name; from the first record of the reply
// (none: the cells keep their defaults) the last value, the volume in the
// instrument's units (`volume_unit` 0 counts as 1) and the last traded time
// on the market's clock; then the scan's values, read as decimal numbers.
Row BuildTriggerRow(const std::string& code, const std::string& short_name, int volume_unit,
                    const qv::Records* reply, const std::vector<std::string>* values);

// The result columns' captions: the scan's field names by position, at most ten.
std::vector<std::string> ResultCaptions(const std::vector<std::string>& fields);

// A decimal number as the scan writes it; 0 for a text that is none.
double ReadNumber(const std::string& text);

}  // namespace qv2::trigger_rows
