#include "qv_orbisk/chart/data/history_format.h"

#include <cryptopp/filters.h>
#include <cryptopp/gzip.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include <boost/regex.hpp>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "qv_orbisk/common/http_session.h"
#include "qv_orbisk/common/ole_date.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/shell/redirect_links.h"

namespace chart_history {

namespace {

constexpr int kHistoryRedirectType = 35;  // "dynamic_data_compressed"

const boost::regex& session_pattern() {
  static const boost::regex pattern(R"re(<TradeSession\s+period="([^"]*)"/>)re");
  return pattern;
}
const boost::regex& daily_header_pattern() {
  static const boost::regex pattern(R"re(<QUOTES\s+def="([^"]+)")re");
  return pattern;
}
const boost::regex& intraday_header_pattern() {
  static const boost::regex pattern(R"re(<INTRADAYQUOTES\s+def="([^"]+)")re");
  return pattern;
}

// The longest leading decimal number of a text, plus 1e-10 against
// rounding down a value written exactly.
double number_of(const std::string& text) {
  double value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  std::from_chars_result r = std::from_chars(begin, end, value);
  // from_chars takes the longest prefix that reads as a number.
  if (r.ec != std::errc()) value = 0;
  return value + 1e-10;
}

bool digits(const std::string& text, std::size_t from, std::size_t count, int& out) {
  if (text.size() < from + count) return false;
  const auto r = std::from_chars(text.data() + from, text.data() + from + count, out);
  return r.ec == std::errc() && r.ptr == text.data() + from + count;
}

double date_time_of(const std::string& text, bool withTime) {
  ole_date::Calendar c;
  c.hour = c.minute = c.second = 0;
  bool ok = digits(text, 0, 4, c.year) && digits(text, 4, 2, c.month) && digits(text, 6, 2, c.day);
  if (withTime) {
    ok = ok && digits(text, 9, 2, c.hour) && digits(text, 11, 2, c.minute) &&
         digits(text, 13, 2, c.second);
  }
  if (!ok || c.year < 100 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1 ||
      c.hour > 23 || c.minute > 59 || c.second > 59) {
    return -1.0;
  }
  // A day past the month's end is no date.
  ole_date::Calendar check;
  const double t = ole_date::from_calendar(c);
  if (!ole_date::to_calendar(t, check) || check.day != c.day) return -1.0;
  return t;
}

// A line the regex library gives up on (it throws past its bound of work)
// is a line that is not read; the rest of the reply still is.
bool search_line(const std::string& line, boost::smatch& m, const boost::regex& pattern) {
  try {
    return boost::regex_search(line, m, pattern);
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace

std::vector<int> parse_column_definition(const std::string& definition) {
  static const std::pair<const char*, int> kNames[] = {
      {"date", kDate},     {"datetime", kDateTime}, {"open", kOpen},
      {"high", kHigh},     {"low", kLow},           {"close", kClose},
      {"ivolume", kIVolume}, {"volume", kVolume},   {"oi", kOpenInterest},
      {"adjclose", kAdjustedClose}, {"short_sell_vol", kShortSellVolume},
      {"short_sell_value", kShortSellValue}};
  std::vector<int> columns;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = definition.find(',', start);
    const std::string name = definition.substr(start, comma == std::string::npos ? std::string::npos
                                                                              : comma - start);
    int code = kOtherColumn;
    for (const auto& [text, c] : kNames) {
      if (name == text) code = c;
    }
    columns.push_back(code);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return columns;
}

namespace {

// "^" and one capture per column, numeric columns allowing any commas before
// them. Throws boost::regex_error for a pattern the library refuses.
boost::regex build_line_pattern(const std::vector<int>& columns) {
  std::string pattern = "^";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) pattern += ",";
    if (columns[i] == kDate) {
      pattern += R"((\d{8}))";
    } else if (columns[i] == kDateTime) {
      pattern += R"((\d{8}:\d{6}))";
    } else {
      // After a comma the "*" lets more commas stand before the number; at the
      // start of the line it would repeat the anchor, which is no pattern.
      // A number takes all its digits ("++" gives none back): cutting a run of
      // digits among the columns in every possible way is exponential work.
      pattern += i > 0 ? "*(-?[0-9.]++)" : "(-?[0-9.]++)";
    }
  }
  return boost::regex(pattern, boost::regex::perl);
}

// Fills the record from one capture per column (volumes divided by the
// unit); false when the counts differ.
bool parse_bar_line(const std::vector<int>& columns, const boost::smatch& captures,
                    BarRecord& record, double unit) {
  if (captures.size() != columns.size() + 1) return false;
  if (!(unit > 0)) unit = 1;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string text = captures[static_cast<int>(i) + 1].str();
    switch (columns[i]) {
      case kDate: record.time = date_time_of(text, false); break;
      case kDateTime: record.time = date_time_of(text, true); break;
      case kOpen: record.open = number_of(text); break;
      case kHigh: record.high = number_of(text); break;
      case kLow: record.low = number_of(text); break;
      case kClose: record.close = number_of(text); break;
      case kIVolume:
      case kVolume: record.volume = number_of(text) / unit; break;
      case kOpenInterest: record.open_interest = number_of(text) / unit; break;
      case kAdjustedClose: record.adjusted_close = number_of(text); break;
      case kShortSellVolume: record.short_sell_volume = number_of(text) / unit; break;
      default: break;
    }
  }
  return true;
}

}  // namespace

bool parse_trade_session(const std::string& period, TradeSessionPeriod& result) {
  const std::size_t dash = period.find('-');
  if (dash == std::string::npos || period.find('-', dash + 1) != std::string::npos) return false;
  const std::string pieces[2] = {period.substr(0, dash), period.substr(dash + 1)};
  std::chrono::seconds spans[2];
  for (int p = 0; p < 2; ++p) {
    int h = 0, m = 0, s = 0;
    if (!digits(pieces[p], 0, 2, h) || !digits(pieces[p], 2, 2, m) || !digits(pieces[p], 4, 2, s)) {
      return false;
    }
    spans[p] = std::chrono::hours(h) + std::chrono::minutes(m) + std::chrono::seconds(s);
  }
  result.start = spans[0];
  result.end = spans[1];
  return true;
}

bool parse_history_text(const std::string& text, double unit, std::vector<BarRecord>& records,
                        std::vector<TradeSessionPeriod>& sessions, std::string* error) {
  if (text.empty()) {
    if (error) *error = "empty reply";
    return false;
  }
  std::vector<int> columns;
  boost::regex line_pattern;
  bool have_pattern = false;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    const std::string line = text.substr(start, end - start);
    boost::smatch m;
    if (boost::regex_search(line, m, session_pattern())) {
      TradeSessionPeriod session;
      if (parse_trade_session(m[1].str(), session)) sessions.push_back(session);
    } else if (have_pattern) {
      if (search_line(line, m, line_pattern)) {
        BarRecord record;
        if (parse_bar_line(columns, m, record, unit)) records.push_back(record);
      }
    } else if (boost::regex_search(line, m, daily_header_pattern()) ||
               boost::regex_search(line, m, intraday_header_pattern())) {
      columns = parse_column_definition(m[1].str());
      try {
        line_pattern = build_line_pattern(columns);
      } catch (const boost::regex_error& e) {
        if (error) *error = std::string("bad column definition: ") + e.what();
        return false;
      }
      have_pattern = true;
    }
  }
  return true;
}

bool reply_to_text(const std::string& body, std::string& text) {
  text.clear();
  std::string content;
  try {
    CryptoPP::StringSource source(body, true,
                                  new CryptoPP::Gunzip(new CryptoPP::StringSink(content)));
  } catch (const CryptoPP::Exception&) {
    content = body;  // not gzip: taken as it is
  }
  text = content.substr(0, content.find('\0'));
  return !text.empty();
}

bool chart_http_get(const std::string& url, std::string& body, const std::string& authorization,
                    const std::string& userAgent) {
  CHttpSession session;
  session.SetTimeouts(60000);
  session.SetOption(CHttpSession::INTERNET_OPTION_CONNECT_RETRIES, 1);
  if (!authorization.empty()) session.SetRequestHeader("Authorization", authorization);
  if (!userAgent.empty()) session.SetRequestHeader("User-Agent", userAgent);
  // Only a 2xx answer is a reply; an error page is a failed attempt. Why it
  // failed ("timed out", refused, an error page) goes to the log, without the
  // address, which may carry the user's key.
  std::string error;
  const int status = session.Get(url, body, &error);
  if (status == CHttpSession::kSuccess) return true;
  static const log4cplus::Logger logger = log4cplus::Logger::getInstance("orbisk.chart");
  LOG4CPLUS_WARN(logger, "A chart download failed (status " << status << "): "
                             << (error.empty() ? std::string("no reason given") : error));
  return false;
}

std::string build_history_url(const std::string& code, const RequestOptions& o) {
  std::string url = build_redirect_url(kHistoryRedirectType, code, false);
  url += "&mode=" + std::to_string(o.mode) +
         "&chg_pretrades_timing=" + std::to_string(o.mergePreTradeTiming ? 1 : 0) +
         "&with_married_deals=" + std::to_string(o.marriedDeals ? 1 : 0) +
         "&short_sell=1&datetime=yyyymmdd";
  if (o.mode == 0 && o.marketBit4) {
    // The market's own date (market times read through the UTC calendar).
    url += "&fromdate=" + data_module::format_market_time(o.marketNow - 94608000, "%Y%m%d");
  }
  if (o.mode == 1 && (o.marketBit2 || o.marketBit4)) {
    url += "&to=" + data_module::format_market_time(o.marketNow, "%Y%m%d:000000");
  }
  return url;
}

}  // namespace chart_history
