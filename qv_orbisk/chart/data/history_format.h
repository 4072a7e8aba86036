#pragma once
// The chart history reply of the web portal: gzip-compressed (or plain)
// text of lines; a header line names the columns of the data lines that
// follow, session lines give the trading sessions of the day. Parsing runs on
// the downloader's worker thread and touches nothing shared.

#include <cstdint>
#include <string>
#include <vector>

#include "qv_orbisk/chart/data/bar_record.h"

namespace chart_history {

// Column codes of a column definition.
enum ColumnCode : int {
  kDate = 0,
  kDateTime = 1,
  kOpen = 2,
  kHigh = 3,
  kLow = 4,
  kClose = 5,
  kIVolume = 6,
  kVolume = 7,
  kOpenInterest = 8,
  kAdjustedClose = 9,
  kShortSellVolume = 10,
  kShortSellValue = 11,
  kOtherColumn = 12,
};

// The codes of a comma-separated definition, in order; names match exactly.
std::vector<int> parse_column_definition(const std::string& definition);
// "HHMMSS-HHMMSS"; false for anything else.
bool parse_trade_session(const std::string& period, TradeSessionPeriod& result);

// Reads a whole reply text: appends its data records and sessions. Only lines
// that end with a line feed are read. False (the attempt failed) when the
// text is empty or a header could not be turned into a pattern.
bool parse_history_text(const std::string& text, double unit, std::vector<BarRecord>& records,
                        std::vector<TradeSessionPeriod>& sessions, std::string* error = nullptr);

// The body of a reply as text: gzip is decompressed, anything else taken as
// it is (cut at a first zero byte). False when the text is empty.
bool reply_to_text(const std::string& body, std::string& text);

// One GET of the chart downloads (60 s time-outs, one connect retry), with an
// "Authorization" value and a user agent when given: true with the body for
// a 2xx answer, false for anything else.
bool chart_http_get(const std::string& url, std::string& body, const std::string& authorization = {},
                    const std::string& userAgent = {});

// What the request depends on besides the code.
struct RequestOptions {
  int mode = 0;  // 0 daily bars, 1 intraday bars
  bool mergePreTradeTiming = false;
  bool marriedDeals = false;
  bool marketBit2 = false;
  bool marketBit4 = false;
  std::int64_t marketNow = 0;  // the market clock: a market time (UTC calendar)
};
// The redirect address of the history of a code.
std::string build_history_url(const std::string& code, const RequestOptions& options);

}  // namespace chart_history
