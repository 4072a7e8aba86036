// Any reply body of a chart history download: the body is unpacked (gzip or
// plain) and read whole, and its text is also read as a column definition and
// as a trading session. Nothing may crash, hang or throw; a record that is
// read has a date, the mark of a bad one (-1) or none, and a session lies
// within 100 hours.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "qv_orbisk/chart/data/history_format.h"

namespace {

void Check(const std::vector<BarRecord>& records, const std::vector<TradeSessionPeriod>& sessions) {
  for (const BarRecord& r : records) {
    // An OLE date of the years 100 to 9999, the mark of a bad date (-1), or
    // none at all (NaN) when the header names no date column.
    if (!(std::isnan(r.time) || r.time == -1.0 || (r.time >= -657434 && r.time < 2958466)))
      std::abort();
  }
  for (const TradeSessionPeriod& s : sessions) {
    if (s.start.count() < 0 || s.end.count() < 0 || s.start.count() > 99 * 3600 + 99 * 60 + 99 ||
        s.end.count() > 99 * 3600 + 99 * 60 + 99) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  std::string text;
  if (chart_history::reply_to_text(body, text) && text.find('\0') != std::string::npos) {
    std::abort();  // the text ends at a first zero byte
  }
  for (const std::string& input : {std::cref(body), std::cref(text)}) {
    std::vector<BarRecord> records;
    std::vector<TradeSessionPeriod> sessions;
    chart_history::parse_history_text(input, 1000, records, sessions);
    Check(records, sessions);
  }

  const std::string first_line = body.substr(0, body.find('\n'));
  const std::vector<int> columns = chart_history::parse_column_definition(first_line);
  if (columns.empty()) std::abort();  // even an empty definition names one column
  TradeSessionPeriod session;
  if (chart_history::parse_trade_session(first_line, session)) Check({}, {session});
  return 0;
}
