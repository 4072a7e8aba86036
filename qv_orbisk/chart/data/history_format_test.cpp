/*
 * Checks how a chart history reply becomes bars and sessions, and how its request is built and
 * sent. Most tests hand literal text to the parser, where the first header fixes the columns for
 * the lines after it, and compare the records field by field. Others cover unpacking, the options
 * in the address, and a download from a local peer that is too slow. Expected prices carry the
 * 1e-10 that the parser adds to each number.
 */
#include "qv_orbisk/chart/data/history_format.h"

#include <gtest/gtest.h>

#include <cryptopp/filters.h>
#include <cryptopp/gzip.h>

#include <cmath>

#include "qv_orbisk/common/ole_date.h"
#include "qv_orbisk/common/http_session.h"
#include "testing/log_capture.h"
#include "testing/raw_tcp_peer.h"
#include "testing/scoped_time_zone.h"

namespace {

using namespace chart_history;

double day(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  ole_date::Calendar c;
  c.year = y;
  c.month = m;
  c.day = d;
  c.hour = hh;
  c.minute = mm;
  c.second = ss;
  return ole_date::from_calendar(c);
}

// The true pumps the whole text inside the constructor, and each filter owns the one passed to it,
// so out is complete after this statement and nothing needs deleting.
std::string gzip(const std::string& text) {
  std::string out;
  CryptoPP::StringSource(text, true, new CryptoPP::Gzip(new CryptoPP::StringSink(out)));
  return out;
}

TEST(HistoryFormatTest, ReadsADailyReply) {
  // The second session has four digits a side instead of six and is refused. Once a header is in
  // force, lines are only tried as bars, so the second header matches nothing and the columns stay
  // as they were.
  const std::string text =
      "<REPLY>\n"
      "<TradeSession period=\"090000-120000\"/>\n"
      "<TradeSession period=\"0900-1200\"/>\n"
      "<QUOTES def=\"date,open,high,low,close,volume\">\n"
      "20240311,10.5,11,10,10.75,250000\r\n"
      "20240312,,10.5,11.5,9.5,11,1000\n"  // extra commas before a number
      "not a bar\n"
      "<QUOTES def=\"datetime,close\">\n"  // a later header is no header
      "20240230,1,2,3,4,5\n"               // no such day
      "20240313,1,2,3,4,5";                // no line feed: not read
  std::vector<BarRecord> records;
  std::vector<TradeSessionPeriod> sessions;
  ASSERT_TRUE(parse_history_text(text, 1000, records, sessions));
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].start, std::chrono::hours(9));
  EXPECT_EQ(sessions[0].end, std::chrono::hours(12));
  // Two good bars and the 30 February line, which fits the pattern and is kept with the time -1.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].time, day(2024, 3, 11));
  EXPECT_DOUBLE_EQ(records[0].open, 10.5 + 1e-10);
  // The 1e-10 is added before the division by the unit, so 250000 gives a little over 250. Fields
  // without a column stay NaN.
  EXPECT_DOUBLE_EQ(records[0].volume, (250000 + 1e-10) / 1000);
  EXPECT_TRUE(std::isnan(records[0].adjusted_close));
  EXPECT_TRUE(std::isnan(records[0].open_interest));
  EXPECT_TRUE(std::isnan(records[0].short_sell_volume));
  EXPECT_DOUBLE_EQ(records[1].open, 10.5 + 1e-10);
  EXPECT_EQ(records[2].time, -1.0);
}

TEST(HistoryFormatTest, ReadsIntradayColumnsAndIgnoresUnknownOnes) {
  // Every column needs a number in the line, even those whose value is dropped: short_sell_value
  // and the unknown Extra are matched but stored nowhere.
  const std::string text =
      "<INTRADAYQUOTES def=\"datetime,close,ivolume,volume,oi,adjclose,short_sell_vol,"
      "short_sell_value,Extra\">\n"
      "20240311:093000,5,1,2,3,4,6,7,8\n";
  std::vector<BarRecord> records;
  std::vector<TradeSessionPeriod> sessions;
  ASSERT_TRUE(parse_history_text(text, 1, records, sessions));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].time, day(2024, 3, 11, 9, 30));
  // Both volume columns write the same field from left to right, so 2 replaces the 1 of ivolume.
  EXPECT_DOUBLE_EQ(records[0].volume, 2 + 1e-10);  // the later volume column wins
  EXPECT_DOUBLE_EQ(records[0].open_interest, 3 + 1e-10);
  EXPECT_DOUBLE_EQ(records[0].adjusted_close, 4 + 1e-10);
  EXPECT_DOUBLE_EQ(records[0].short_sell_volume, 6 + 1e-10);
  EXPECT_TRUE(std::isnan(records[0].open));
}

TEST(HistoryFormatTest, AHeaderStartingWithANumberIsAPatternAfterAll) {
  // A first column that is no date once built a pattern the regex library
  // refuses; it now reads as the other numeric columns do.
  std::vector<BarRecord> records;
  std::vector<TradeSessionPeriod> sessions;
  // These columns build the pattern ^(-?[0-9.]++),(\d{8}), which puts 7.5 in the first capture and
  // the date in the second.
  ASSERT_TRUE(parse_history_text("<QUOTES def=\"close,date\">\n7.5,20240311\n", 1, records, sessions));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_DOUBLE_EQ(records[0].close, 7.5 + 1e-10);
  EXPECT_EQ(records[0].time, day(2024, 3, 11));
}

TEST(HistoryFormatTest, DigitsRunTogetherCostOnlyTheirLine) {
  // Too few numbers for the columns, their digits run together: the pattern
  // once tried every way of cutting the digits among the columns until the
  // regex library gave up with an error that ended the whole reply.
  std::string def = "date";
  std::string good = "20240312";
  for (int i = 0; i < 29; ++i) {
    def += ",close";
    good += ",1";
  }
  // The bad line has 28 digits for 29 number columns. The first column takes all of them and gives
  // none back, so the second finds no digit and the line fails at once; the good line after it
  // must still be read.
  const std::string text =
      "<QUOTES def=\"" + def + "\">\n20240311," + std::string(28, '1') + "\n" + good + "\n";
  std::vector<BarRecord> records;
  std::vector<TradeSessionPeriod> sessions;
  ASSERT_TRUE(parse_history_text(text, 1, records, sessions));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].time, day(2024, 3, 12));
  // All 29 columns are named close and write one field, so the last value remains.
  EXPECT_DOUBLE_EQ(records[0].close, 1 + 1e-10);
}

TEST(HistoryFormatTest, EmptyAndHeaderlessReplies) {
  std::vector<BarRecord> records;
  std::vector<TradeSessionPeriod> sessions;
  std::string error;
  EXPECT_FALSE(parse_history_text("", 1, records, sessions, &error));
  EXPECT_EQ(error, "empty reply");
  // Only an empty text counts as a failure. Lines before a header, or a header without a line
  // feed, are passed over and the result is true with no records.
  EXPECT_TRUE(parse_history_text("20240311,1,2,3,4,5\n", 1, records, sessions));  // no header
  EXPECT_TRUE(parse_history_text("\n<QUOTES def=\"date,close\">", 1, records, sessions));
  EXPECT_TRUE(records.empty());
}

TEST(HistoryFormatTest, SessionPeriods) {
  struct Case {
    const char* text;
    bool ok;
  };
  // A session may run past midnight, as no order of start and end is checked: 23:00 to 02:00 is
  // accepted. The others fail for missing seconds, a missing dash, a second dash and a letter
  // among the minutes.
  for (const Case& c : {Case{"090000-120000", true}, Case{"230000-020000", true},
                        Case{"0900-1200", false}, Case{"090000", false},
                        Case{"090000-120000-130000", false}, Case{"09x000-120000", false}}) {
    TradeSessionPeriod p;
    EXPECT_EQ(parse_trade_session(c.text, p), c.ok) << c.text;
  }
}

TEST(HistoryFormatTest, GzipAndPlainRepliesGiveTheSameText) {
  const std::string text = "<QUOTES def=\"date,close\">\n20240311,5\n";
  std::string a, b;
  ASSERT_TRUE(reply_to_text(gzip(text), a));
  ASSERT_TRUE(reply_to_text(text, b));
  EXPECT_EQ(a, text);
  EXPECT_EQ(b, text);
  // The length is given because a plain literal would already end at the zero byte. The text is
  // cut there too, which leaves nothing and makes the reply a failure.
  EXPECT_FALSE(reply_to_text(std::string("\0abc", 4), a));
}

// The dates asked for are the market's, whatever the machine's zone.
TEST(HistoryFormatTest, RequestAddressesCarryTheOptionsAndLimits) {
  RequestOptions o;
  o.mode = 0;
  o.marketBit4 = true;
  o.marketNow = 1710201600;  // 2024-03-12 00:00
  const std::string daily = build_history_url("A&B.SI", o);
  // The "&" of the code is escaped so that it stays inside the id. The start date is 94608000
  // seconds, or 1095 days, before marketNow; with 29 February 2024 in between, that is 13 March
  // 2021 and not the 12th.
  EXPECT_NE(daily.find("type=dynamic_data_compressed&id=A%26B.SI&mode=0&chg_pretrades_timing=0"
                       "&with_married_deals=0&short_sell=1&datetime=yyyymmdd&fromdate=20210313"),
            std::string::npos)
      << daily;
  o.mode = 1;
  o.marketBit4 = false;
  o.marriedDeals = true;
  o.mergePreTradeTiming = true;
  const std::string intraday = build_history_url("D05.SI", o);
  EXPECT_NE(intraday.find("&mode=1&chg_pretrades_timing=1&with_married_deals=1"), std::string::npos);
  // An intraday request has an end date only when one of the two market bits is set; both are off
  // here, and marketBit2 alone adds it below.
  EXPECT_EQ(intraday.find("&to="), std::string::npos);
  o.marketBit2 = true;
  EXPECT_NE(build_history_url("D05.SI", o).find("&to=20240312:000000"), std::string::npos);
}

}  // namespace

// A web service that trickles its reply ends at the session's whole-request
// limit, and the log says it timed out.
TEST(HistoryFormatTest, ADownloadFromATricklingServiceIsLoggedAsTimedOut) {
  using namespace std::chrono_literals;
  qv::testing::RawTcpPeer peer(qv::testing::RawTcpPeer::TricklingHttpReply());
  // Must exist before the download, which writes its warning during the call.
  qv::testing::LogCapture log("orbisk.chart");
  std::string body;
  CHttpSession::SetDefaultRequestTimeLimit(300ms);
  const bool fetched = chart_history::chart_http_get("http://" + peer.Address() + "/", body);
  // The limit is shared by the whole process, so it is put back right after the call; later tests
  // would otherwise run with 300 ms.
  CHttpSession::SetDefaultRequestTimeLimit(CHttpSession::kDefaultRequestTimeLimit);
  EXPECT_FALSE(fetched);
  EXPECT_TRUE(log.contains(log4cplus::WARN_LOG_LEVEL, "timed out"));
}
