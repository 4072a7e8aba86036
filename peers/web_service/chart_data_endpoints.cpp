/*
 * Serves made-up chart data: price histories, news events and fundamental tables. Handler() gives
 * the web service a function that calls Handle, which sorts requests by path and by the query's
 * type, then picks a text builder; the text goes out through Gzip unless plain_ is set. For
 * histories and news, a code given to SetLastClose gets data leading up to today, while other
 * codes get fixed data from January 2024. Settings, counters and recorded requests are shared
 * between the setters, the getters and the handler, and are guarded by mutex_.
 */
#include "peers/web_service/chart_data_endpoints.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>
#include <cstdio>

#include "peers/market_model/daily_history.h"

namespace peers {

namespace {

// The CRC-32 that a gzip trailer carries, worked out a byte at a time. The table is built on the
// first call and holds the effect of eight single-bit steps for each byte value. The register
// starts with all bits set and is inverted at the end, so empty data gives 0.
std::uint32_t crc32(const std::string& data) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Appends the lowest byte first, as gzip wants its trailer: 0x12345678 goes out as 78 56 34 12.
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Returns -1 for anything but a hex digit, which decode() uses to leave a malformed escape as it
// stands.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes the escaping of a query name or value: "%41+b" becomes "A b". A '%' without two hex
// digits after it is copied literally, so "5%" stays "5%".
std::string decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else if (text[i] == '+') {
      out.push_back(' ');
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Days from 1 January 1970 of a date, and back (proleptic Gregorian).
long days_of(int y, int m, int d) {
  // Counts years from March, so the leap day falls at the end of a year and needs no special case.
  // For 1 January 1970, y becomes 1969, era 4, yoe 369 and doy 306; the sum is 719468, and taking
  // 719468 off gives day 0.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}
void date_of(long z, int& y, int& m, int& d) {
  z += 719468;
  // Rounds down for negative days too, so doe stays within 0 to 146096, the days of one 400-year
  // cycle.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Turns the month counted from March back into a calendar month: 0 is March, 9 is December, 10
  // is January. January and February then belong to the next calendar year, which the line below
  // adds.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Returns true because the request counts as handled, so callers can return its result directly.
// The page is never compressed.
bool error_page(WebService::Reply& reply) {
  reply.status = 500;
  reply.contentType = "text/html";
  reply.body = "<html><body>Internal Server Error</body></html>";
  return true;
}

// Mode 0 gives one row per weekday from 2 January 2024; mode 1 gives thirty one-minute bars on the
// last of those days. The first daily row is 20240102 with open 9.95, high 10.10, low 9.90, close
// 10.00 and volume 1000.
std::string history_text(const std::string& code, int mode, int dailyBars) {
  std::string text = "<HISTORY code=\"" + code + "\">\n";
  char line[128];
  long day = days_of(2024, 1, 2);
  long lastDay = day;
  if (mode == 0) {
    // BADHDR.SI gets its columns in another order and without volume; the rows written below
    // follow the same order.
    text += code == "BADHDR.SI" ? "<QUOTES def=\"close,open,high,low,date\">\n"
                                : "<QUOTES def=\"date,open,high,low,close,volume,adjclose\">\n";
  }
  for (int i = 0; i < dailyBars; ++i, ++day) {
    while ((day + 4) % 7 == 0 || (day + 4) % 7 == 6) ++day;  // 1970-01-01 was a Thursday
    int y, m, d;
    date_of(day, y, m, d);
    lastDay = day;
    // In mode 1 the loop only walks the calendar to find lastDay. With no daily bars, lastDay
    // stays at 2 January.
    if (mode != 0) continue;
    const double close = 10 + i / 10.0;
    if (code == "BADHDR.SI") {
      std::snprintf(line, sizeof line, "%.2f,%.2f,%.2f,%.2f,%04d%02d%02d\n", close, close, close,
                    close, y, m, d);
    } else {
      std::snprintf(line, sizeof line, "%04d%02d%02d,%.2f,%.2f,%.2f,%.2f,%d,%.2f\n", y, m, d,
                    close - 0.05, close + 0.1, close - 0.1, close, 1000 * (i + 1), close);
    }
    text += line;
  }
  if (mode == 1) {
    int y, m, d;
    date_of(lastDay, y, m, d);
    text += "<TradeSession period=\"090000-120000\"/>\n<TradeSession period=\"130000-170000\"/>\n";
    text += "<INTRADAYQUOTES def=\"datetime,open,high,low,close,volume\">\n";
    for (int minute = 0; minute < 30; ++minute) {
      std::snprintf(line, sizeof line, "%04d%02d%02d:09%02d00,%.2f,%.2f,%.2f,%.2f,%d\n", y, m, d,
                    minute, 20 + minute / 10.0, 20.1 + minute / 10.0, 19.9 + minute / 10.0,
                    20 + minute / 10.0, 100);
      text += line;
    }
  }
  return text;
}

// The chart events of a code whose bars lead up to today: news of several
// sources on recent weekdays, insider trades titled "Purchase", "Sold" and
// "Company Share Buyback" (a purchase and a sale on one day), items with and
// without url, one with a url that is no web address.
std::string live_news_text() {
  // Read anew for each request, so the events move along with the calendar.
  const long today = home_market_today();
  auto weekend = [](long day) { return (day + 4) % 7 == 0 || (day + 4) % 7 == 6; };
  // The weekday `back` trading days before today.
  auto weekday = [&](int back) {
    long day = today;
    // Only weekdays are counted: from a Monday, one back is Friday and two back is Thursday.
    for (int n = 0; n < back;)
      if (!weekend(--day)) ++n;
    int y, m, d;
    date_of(day, y, m, d);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return std::string(text);
  };
  struct Event {
    const char* type;
    int back;
    const char* time;
    const char* title;
    const char* id;
    const char* url;
  };
  const Event events[] = {
      {"Company News", 3, "09:30:00", "Quarterly results ahead of estimates", "n101",
       "https://news.example.com/n101"},
      {"Company News", 3, "14:05:00", "Board approves interim dividend", "n102", ""},
      {"Company News", 12, "10:15:00", "Annual general meeting: all resolutions passed", "n103", ""},
      {"Company News", 30, "08:45:00", "Chief executive to retire at year end", "n104",
       "javascript:alert(1)"},
      {"QV Express", 5, "11:00:00", "Shares climb after upgrade by two brokers", "q201", ""},
      {"QV Express", 18, "16:20:00", "Volume surges as index rebalancing nears", "q202", ""},
      {"Market Announcements", 8, "17:30:00",
       "Notice of change in interest of substantial shareholder following the placement of new "
       "shares to institutional investors",
       "m301", ""},
      {"Insider Trades", 2, "18:00:00", "Purchase by director of 20,000 shares", "i401", ""},
      {"Insider Trades", 2, "18:10:00", "Sold by substantial shareholder: 5,000 shares", "i402",
       ""},
      {"Insider Trades", 10, "18:00:00", "Purchase by chief financial officer", "i403", ""},
      {"Insider Trades", 22, "18:00:00", "Sold by director: 12,500 shares", "i404", ""},
      {"Insider Trades", 26, "18:00:00", "Company Share Buyback of 100,000 shares", "i405", ""},
  };
  std::string text = "<?xml version=\"1.0\"?>\n<announcements>\n";
  for (const Event& e : events) {
    text += std::string("<announcement type=\"") + e.type + "\" datetime=\"" + weekday(e.back) +
            "T" + e.time + "\" title=\"" + e.title + "\" redirect_id=\"" + e.id + "\"";
    // An event without an address gets no url attribute at all, rather than an empty one.
    if (*e.url) text += std::string(" url=\"") + e.url + "\"";
    text += "/>\n";
  }
  return text + "</announcements>\n";
}

// The history of a code whose last close is known: weekdays up to the one
// before today, closes in a wave that ends at that close.
std::string live_history_text(const std::string& code, int mode, int dailyBars, double last,
                              HistoryOf of) {
  std::string text = "<HISTORY code=\"" + code + "\">\n";
  char line[160];
  const long today = home_market_today();
  auto weekend = [](long day) { return (day + 4) % 7 == 0 || (day + 4) % 7 == 6; };
  std::vector<long> days;
  // Walks back from yesterday and inserts at the front, so the oldest day comes first and days[i]
  // belongs to bars[i]. For three bars on a Monday this gives Wednesday, Thursday and Friday.
  for (long day = today - 1; static_cast<int>(days.size()) < dailyBars; --day)
    if (!weekend(day)) days.insert(days.begin(), day);
  const int n = static_cast<int>(days.size());
  auto round3 = [](double v) { return std::round(v * 1000) / 1000; };
  if (mode == 0) {
    // The live market's model: its day's volumes, gaps and patterns, the
    // prices as they traded and, adjusted for the dividends and splits since,
    // the closes in today's terms.
    text += "<QUOTES def=\"date,open,high,low,close,volume,adjclose\">\n";
    const std::vector<DailyBar> bars =
        daily_history(n, last, typical_day_volume(last), history_seed(code), of);
    for (int i = 0; i < n; ++i) {
      const DailyBar& bar = bars[static_cast<std::size_t>(i)];
      int y, m, d;
      date_of(days[static_cast<std::size_t>(i)], y, m, d);
      std::snprintf(line, sizeof line, "%04d%02d%02d,%.3f,%.3f,%.3f,%.3f,%lld,%.3f\n", y, m, d,
                    bar.open, bar.high, bar.low, bar.close, bar.volume, bar.adjusted_close);
      text += line;
    }
    return text;
  }
  int y, m, d;
  date_of(today, y, m, d);
  text += "<TradeSession period=\"090000-120000\"/>\n<TradeSession period=\"130000-170000\"/>\n";
  text += "<INTRADAYQUOTES def=\"datetime,open,high,low,close,volume\">\n";
  for (int minute = 0; minute < 30; ++minute) {
    // A wave within one percent of the last close, starting exactly on it at minute 0, apart from
    // the rounding to three decimals.
    const double close = round3(last * (1 + 0.01 * std::sin(minute / 4.0)));
    // A minute's share of the day's volume, busier in the first minutes.
    const long long volume =
        std::max<long long>(100, typical_day_volume(last) / 480 * (60 - minute) / 45 / 100 * 100);
    std::snprintf(line, sizeof line, "%04d%02d%02d:09%02d00,%.3f,%.3f,%.3f,%.3f,%lld\n", y, m, d,
                  minute, close, round3(close * 1.002), round3(close * 0.998), close, volume);
    text += line;
  }
  return text;
}

}  // namespace

// Wraps the text in the gzip format without shrinking it: a ten-byte header, stored deflate
// blocks, then the checksum and the length. "abc" becomes 26 bytes: 10 of header, 5 of block
// header, 3 of text and 8 of trailer.
std::string ChartDataEndpoints::Gzip(const std::string& text) {
  std::string out = {'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, '\xff'};
  std::size_t pos = 0;
  // Runs at least once, because even an empty text needs one final block.
  do {
    // A stored block's length has 16 bits, so 70000 bytes are split into blocks of 65535 and 4465.
    const std::size_t n = std::min<std::size_t>(65535, text.size() - pos);
    const bool last = pos + n == text.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
    // The length is repeated with its bits inverted, which lets a reader check the block header.
    out.push_back(static_cast<char>(~n & 0xFF));
    out.push_back(static_cast<char>((~n >> 8) & 0xFF));
    out.append(text, pos, n);
    pos += n;
  } while (pos < text.size());
  put32(out, crc32(text));
  put32(out, static_cast<std::uint32_t>(text.size()));
  return out;
}

// Collects the parameters after '?'; a target without one gives an empty map. Empty pairs are
// skipped, and a repeated name keeps its last value. "/x?id=A%2EB&type" gives id "A.B" and an
// empty type.
std::map<std::string, std::string> ChartDataEndpoints::QueryOf(const std::string& target) {
  std::map<std::string, std::string> query;
  const std::size_t q = target.find('?');
  if (q == std::string::npos) return query;
  std::size_t start = q + 1;
  while (start <= target.size()) {
    std::size_t end = target.find('&', start);
    if (end == std::string::npos) end = target.size();
    const std::string pair = target.substr(start, end - start);
    const std::size_t eq = pair.find('=');
    if (!pair.empty()) {
      // Decoded only after splitting, so an escaped '&' or '=' stays part of its name or value.
      query[decode(pair.substr(0, eq))] = eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
    }
    start = end + 1;
  }
  return query;
}

WebService::Handler ChartDataEndpoints::Handler() {
  // The function holds a bare pointer to this object, which must therefore outlive each use of the
  // handler.
  return [this](const WebService::Request& request, WebService::Reply& reply) {
    return Handle(request, reply);
  };
}

void ChartDataEndpoints::SetPlain(bool plain) {
  std::lock_guard lock(mutex_);
  plain_ = plain;
}

void ChartDataEndpoints::SetDailyBars(int count) {
  std::lock_guard lock(mutex_);
  dailyBars_ = count;
}

void ChartDataEndpoints::SetLastClose(const std::string& code, double close, HistoryOf of) {
  // Both maps change under one lock, so a request that finds a close also finds the matching
  // HistoryOf.
  std::lock_guard lock(mutex_);
  lastCloses_[code] = close;
  historyOf_[code] = of;
}

void ChartDataEndpoints::SetDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  delay_ = delay;
}

int ChartDataEndpoints::Count(const std::string& code, int mode) const {
  std::lock_guard lock(mutex_);
  // Looks up without inserting, so asking about a code that was never requested gives 0 and adds
  // no entry. Handle stores mode as 0 or 1 only.
  const auto it = counts_.find({code, mode});
  return it == counts_.end() ? 0 : it->second;
}

int ChartDataEndpoints::NewsCount(const std::string& code) const {
  std::lock_guard lock(mutex_);
  const auto it = newsCounts_.find(code);
  return it == newsCounts_.end() ? 0 : it->second;
}

int ChartDataEndpoints::TotalHistoryRequests() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  // Adds up both modes of each code; news and fundamental requests are counted elsewhere.
  for (const auto& [key, count] : counts_) n += count;
  return n;
}

void ChartDataEndpoints::SetToken(std::string token) {
  std::lock_guard lock(mutex_);
  // An empty token turns the check off; otherwise the whole Authorization header has to equal it.
  token_ = std::move(token);
}

std::vector<std::pair<std::string, std::string>> ChartDataEndpoints::FundamentalRequests() const {
  std::lock_guard lock(mutex_);
  return fundamentalRequests_;
}

std::vector<std::string> ChartDataEndpoints::FundamentalCounters() const {
  std::lock_guard lock(mutex_);
  return fundamentalCounters_;
}

bool ChartDataEndpoints::HandleFundamentals(const WebService::Request& request,
                                            WebService::Reply& reply, const std::string& code,
                                            bool shares) {
  // Takes the mutex itself, so Handle calls this function before locking.
  std::lock_guard lock(mutex_);
  // Recorded before the token is checked, so refused requests show up in both lists too.
  fundamentalRequests_.emplace_back(request.target, request.Header("Authorization"));
  fundamentalCounters_.push_back(code);
  reply.contentType = "text/plain";
  // Only the fundamentals table asks for the token; the shares table is served without it.
  if (!shares && !token_.empty() && request.Header("Authorization") != token_) {
    reply.status = 401;
    reply.body = "unauthorised";
    return true;
  }
  if (code == "FAIL.SI") return error_page(reply);
  if (code == "SLOW.SI") reply.delay = delay_;
  // The rows are uneven on purpose of variety in the input a reader meets: the shares table mixes
  // in a row of another kind with 999, and the second fundamentals row has six fields where the
  // header names seven.
  const std::string text =
      shares ? "date,value,kind,shares\n"
               "20050103,,shares_outstanding_normalised,100\n"
               "20100104,,shares_outstanding,999\n"
               "20100104,,shares_outstanding_normalised,200\n"
               "20150105,,shares_outstanding_normalised,300\n"
             : "date,price,earnings,nav,nta,cashflow,dividend\n"
               "20200101,,1,2,3,4,5\n"
               "20200701,,6,7,8,9\n"
               "20210104,,6,7,8,9,10\n";
  reply.body = plain_ ? text : Gzip(text);
  return true;
}

// Returns true when the reply is filled in and false when the request is none of its own, in which
// case the reply is left untouched.
bool ChartDataEndpoints::Handle(const WebService::Request& request, WebService::Reply& reply) {
  const std::string path = request.target.substr(0, request.target.find('?'));
  const auto query = QueryOf(request.target);
  // Matched by the end of the path, so any prefix may precede it, while the redirect path below
  // must stand at the start of the target.
  if (path.ends_with("/fundamental/fundamental_chart_data")) {
    return HandleFundamentals(request, reply, query.count("counter") ? query.at("counter") : "",
                              false);
  }
  if (request.target.rfind(kRedirectPath, 0) != 0) return false;
  const auto type = query.find("type");
  const std::string code = query.count("id") ? query.at("id") : std::string();
  if (type != query.end() && type->second == "historical_share_data") {
    return HandleFundamentals(request, reply, code, true);
  }
  if (type != query.end() && type->second == "dynamic_ta_chart_event") {
    std::lock_guard lock(mutex_);
    // Counted before the choice between live and fixed events, so NewsCount covers both.
    ++newsCounts_[code];
    if (lastCloses_.count(code)) {
      reply.contentType = "application/x-gzip";
      const std::string live = live_news_text();
      reply.body = plain_ ? live : Gzip(live);
      return true;
    }
    // The fixed events include awkward ones: a title escaped twice, which still reads "&amp;"
    // after one round of XML decoding, an item without id and url, and a date in year 0000.
    // BADDATE.SI adds a month 13.
    std::string text =
        "<?xml version=\"1.0\"?>\n<announcements>\n"
        "<announcement type=\"Company News\" datetime=\"2024-01-02T09:30:00\" "
        "title=\"Results &amp;amp; outlook\" redirect_id=\"n1\" url=\"u1\"/>\n"
        "<announcement type=\"QV Express\" datetime=\"2024-01-03T10:00:00\" title=\"Flash\"/>\n"
        "<announcement type=\"Dow Jones Market Talk\" datetime=\"2024-01-03T10:00:00\" "
        "title=\"Talk\"/>\n";
    if (code == "BADDATE.SI") {
      text += "<announcement type=\"Company News\" datetime=\"2024-13-45T99:00:00\" "
              "title=\"Bad date\"/>\n";
    }
    text += "<announcement type=\"Company News\" datetime=\"0000-01-01T00:00:00\" "
            "title=\"Undated\"/>\n</announcements>\n";
    reply.contentType = "application/x-gzip";
    reply.body = plain_ ? text : Gzip(text);
    return true;
  }
  if (type == query.end() || type->second != "dynamic_data_compressed") return false;
  // Anything but exactly "1", including a missing mode, counts as 0.
  const int mode = query.count("mode") && query.at("mode") == "1" ? 1 : 0;
  std::lock_guard lock(mutex_);
  // Counted before the error page is chosen, so failed requests are included.
  ++counts_[{code, mode}];
  if (code == "FAIL.SI") return error_page(reply);
  // The delay is only noted in the reply, so the mutex is not held while it runs.
  if (code == "SLOW.SI") reply.delay = delay_;
  const auto last = lastCloses_.find(code);
  const std::string text = last != lastCloses_.end()
                               ? live_history_text(code, mode, dailyBars_, last->second,
                                                   historyOf_[code])
                               : history_text(code, mode, dailyBars_);
  reply.contentType = plain_ ? "text/plain" : "application/x-gzip";
  reply.body = plain_ ? text : Gzip(text);
  return true;
}

}  // namespace peers
