#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "peers/market_model/daily_history.h"
#include "peers/web_service/web_service.h"

namespace peers {

// The chart part of the web-service stand-in, behind the portal's redirect
// page "/home/redirect.html?&type=...&id=<code>":
//   dynamic_data_compressed  the history of a code: mode=0 daily bars under a
//                            QUOTES header, mode=1 one-minute bars of the last
//                            day under an INTRADAYQUOTES header with two
//                            trading sessions; gzip unless set plain
//   dynamic_ta_chart_event   the announcements of a code as XML (four of
//                            them; BADDATE.SI adds one of an impossible date)
//   historical_share_data    the shares outstanding of a code (3 dated rows)
// and "<any>/fundamental/fundamental_chart_data?counter=<code>": the chart
// fundamentals of a code (2 dated rows), answered only with the token as
// "Authorization" once a token is set (else 401).
// Codes with a meaning of their own:
//   FAIL.SI    a 500 error page        BADHDR.SI  a header whose first column
//   SLOW.SI    answered after a delay             is a number ("close,...,date")
// Bars are generated: daily bars on the weekdays from 2 January 2024, the
// close of bar i being 10 + i / 10. A code given its last close instead
// (SetLastClose: the live market's previous close) gets a history that ends on
// the weekday before today at that close, made by the live market's model
// (daily_history.h: a live day's volumes, gaps, the common candlestick
// patterns, a stock's dividends and splits in its adjusted closes, seeded by
// the code), and its one-minute bars are today's around it.
class ChartDataEndpoints {
 public:
  static constexpr const char* kRedirectPath = "/home/redirect.html";

  WebService::Handler Handler();

  void SetPlain(bool plain);
  void SetDailyBars(int count);
  void SetLastClose(const std::string& code, double close, HistoryOf of = HistoryOf::kStock);
  void SetDelay(std::chrono::milliseconds delay);
  // Requests answered per (code, mode).
  int Count(const std::string& code, int mode) const;
  int TotalHistoryRequests() const;
  // Chart-event requests answered per code.
  int NewsCount(const std::string& code) const;
  void SetToken(std::string token);
  // Every fundamentals request: its target and its "Authorization" header.
  std::vector<std::pair<std::string, std::string>> FundamentalRequests() const;
  // The counters the fundamentals requests named, decoded.
  std::vector<std::string> FundamentalCounters() const;

  // The query parameters of a target, decoded.
  static std::map<std::string, std::string> QueryOf(const std::string& target);
  // A gzip stream holding `text` (stored blocks: valid gzip, no compression).
  static std::string Gzip(const std::string& text);

 private:
  bool Handle(const WebService::Request& request, WebService::Reply& reply);
  bool HandleFundamentals(const WebService::Request& request, WebService::Reply& reply,
                          const std::string& code, bool shares);

  mutable std::mutex mutex_;
  bool plain_ = false;
  int dailyBars_ = 30;
  std::map<std::string, double> lastCloses_;
  std::map<std::string, HistoryOf> historyOf_;
  std::chrono::milliseconds delay_{1500};
  std::map<std::pair<std::string, int>, int> counts_;
  std::map<std::string, int> newsCounts_;
  std::string token_;
  std::vector<std::pair<std::string, std::string>> fundamentalRequests_;
  std::vector<std::string> fundamentalCounters_;
};

}  // namespace peers
