// How alert conditions read: the converter's words, the own-part parser,
// the news and time rewrites, and the whole line per alert shape.
#include "qv_orbisk/alerts/alert_condition_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "lib_qv_protocol/query/xml_expr_converter.h"
#include "qv_orbisk/alerts/alert_volume.h"

namespace {

using qv::make_code_expr;
using qv::make_double_expr;
using qv::make_field_expr;
using qv::make_int64_expr;
using qv::Term;

constexpr int kInstCode = 30;
constexpr int kTradePrice = 41;
constexpr int kCumulativeVolume = 81;
constexpr int kDateTime = 18;
constexpr int kNewsType = 106;
constexpr int kHeadline = 102;
constexpr int kBody = 103;

Term code_is(const std::string& code) { return make_field_expr(kInstCode) == make_code_expr(code); }
Term source_is(const char* key) { return make_field_expr(kNewsType) == make_code_expr(key); }
// Both bounds are whole numbers read as HHMMSS without a leading zero, so 93000 is 09:30:00. The
// result is one "and" of two comparisons, the shape whose text GetTimeConditionText rewrites.
Term window(int from, int to) {
  return (make_field_expr(kDateTime) >= make_int64_expr(from)) &&
         (make_field_expr(kDateTime) <= make_int64_expr(to));
}

TEST(ExprParserTest, TakesTheLeftOfATopAndAndOtherwiseTheWholeCondition) {
  const qv::ExprPtr own = make_field_expr(kTradePrice) > make_int64_expr(3);
  // Two levels of "and": parsing strips the outermost one and does not go down into its left
  // operand.
  const qv::ExprPtr inner = Term(own) && code_is("A.SI");
  EXPECT_TRUE(qv::same_expr(ExprParser().parse(Term(own) && code_is("A.SI")), own));
  // An "and" on the left comes back whole.
  EXPECT_TRUE(qv::same_expr(ExprParser().parse(Term(inner) && code_is("B.SI")), inner));
  EXPECT_FALSE(ExprParser().parse(nullptr));
  // Shapes only a server record can have are their own part, never an error.
  const qv::ExprPtr either = code_is("A.SI") || code_is("B.SI");
  // The parser has no visit for an "or" or a leaf, so the walk throws UnknownVisitorError and
  // parse hands back the expression it was given.
  EXPECT_TRUE(qv::same_expr(ExprParser().parse(either), either));
  const qv::ExprPtr leaf = make_int64_expr(1);
  EXPECT_TRUE(qv::same_expr(ExprParser().parse(leaf), leaf));
}

TEST(NewsConditionTest, TheNewsDomainTermAnywhereMarksANewsCondition) {
  const Term news = source_is("sgxnet");
  // The term sits two levels down here, and under an "or" in the next check, so a look at the top
  // operands alone would miss it.
  EXPECT_TRUE(IsNewsCondition((news && Term(news_domain_term())) && code_is("A.SI")));
  EXPECT_TRUE(IsNewsCondition(code_is("A.SI") || (news && Term(news_domain_term()))));
  EXPECT_FALSE(IsNewsCondition((make_field_expr(kTradePrice) > make_int64_expr(6)) &&
                               code_is("A.SI")));
  // The same field with another value is not the term.
  EXPECT_FALSE(IsNewsCondition(make_field_expr(14) == qv::make_long_expr(7)));
  // Nor is a text a user typed that spells the term out as the server's XML.
  EXPECT_FALSE(IsNewsCondition(
      qv::like(make_field_expr(107), qv::make_string_expr(qv::expr_to_xml(news_domain_term())))));
  EXPECT_FALSE(IsNewsCondition(nullptr));
}

TEST(NewsConditionTest, SourcesAndKeywordsReadAsWords) {
  struct Case {
    const char* raw;
    const char* shown;
  };
  // The converter's parentheses around each term stay. Tests of headline and body joined by "or"
  // shrink into one phrase with the first keyword; "a&b" stays because the pattern takes letters,
  // digits and blanks.
  const std::vector<Case> cases = {
      {"((Type = sgxnet) or (Type = bursa_link)) and (Type = qv_express)",
       "((News = SGXNet) or (News = Bursa Link)) and (News = QV Express)"},
      {"(Type = trading_central) or (Type = stbt)",
       "(News = Trading Central) or (News = Business Times / Straits Times)"},
      {"((Type = sgxnet)) and ((Headline like %gold%) or (Body like %gold%))",
       "((News = SGXNet)) and (\"gold\" in Headline and Body)"},
      {"((Type = sgxnet)) and (Body like %gold mine%)",
       "((News = SGXNet)) and (\"gold mine\" in Body)"},
      // Two keyword clauses both become the words of the first.
      {"(Headline like %oil%) and (Headline like %gas%)",
       "(\"oil\" in Headline) and (\"oil\" in Headline)"},
      // A keyword with other characters is left as it is.
      {"(Headline like %a&b%)", "(Headline like %a&b%)"},
      {"Price Done > 1", "Price Done > 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetNewsConditionText(c.raw), c.shown) << c.raw;
}

TEST(TimeConditionTest, WindowsReadAsClockTimes) {
  struct Case {
    const char* raw;
    const char* shown;
  };
  // A bound of five or three digits gets a leading zero before it is cut: 93000 becomes "093000"
  // and reads 09:30, 905 becomes "0905" and reads 09:05. A bound of 0 is not padded and has no
  // minutes, hence "0:".
  const std::vector<Case> cases = {
      {"(Price Done >= 1.5) and ((DateTime >= 93000) and (DateTime <= 160000))",
       "(Price Done >= 1.5) and (Time between 09:30 and 16:00)"},
      {"(Price Done >= 1.5)", "(Price Done >= 1.5)"},
      {"((DateTime >= 0) and (DateTime <= 120000))", "(Time between 0: and 12:00)"},
      // Bounds of hours and minutes only.
      {"((DateTime >= 930) and (DateTime <= 1600))", "(Time between 09:30 and 16:00)"},
      {"((DateTime >= 905) and (DateTime <= 93005))", "(Time between 09:05 and 09:30)"},
      {"((A > 1) and ((DateTime >= 90000) and (DateTime <= 103000))) or ((DateTime >= "
       "140000) and (DateTime <= 170000))",
       "((A > 1) and (Time between 09:00 and 10:30)) or (Time between 14:00 and 17:00)"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetTimeConditionText(c.raw), c.shown) << c.raw;
}

TEST(ConditionDisplayText, EachAlertShapeReadsAsOneLine) {
  // Knows watchlist 7 alone; the case with folder 8 gets the empty answer and so ends right after
  // "Portfolio = ".
  const auto watchlist_name = [](std::int64_t id) {
    return id == 7 ? std::string("Tech") : std::string();
  };
  const Term price = make_field_expr(kTradePrice) >= make_double_expr(1.5);
  const Term timed = price && window(93000, 120000);
  // An "or" of codes is no instrument term, so as the right operand it does not make a
  // one-instrument condition, and it shows when the alert has no name.
  const Term list = (code_is("K1.SI") || code_is("K2.SI")) || code_is("K3.SI");
  const Term news =
      (source_is("sgxnet") || source_is("bursa_link")) &&
      (qv::like(make_field_expr(kHeadline), "%gold%") || qv::like(make_field_expr(kBody), "%gold%"));
  struct Case {
    qv::ExprPtr condition;
    std::int64_t folder;
    const char* name;
    const char* shown;
  };
  // For a news condition the left operand is taken when it holds the domain term, and the term is
  // then removed: (news and term) and code leaves news. With the term alone on the left nothing
  // remains, hence the empty text. With a source on the left and the term on the right, the whole
  // condition is taken and the source remains.
  const std::vector<Case> cases = {
      {nullptr, 0, "DBS", ""},
      {timed && code_is("D05.SI"), 0, "DBS",
       "(Price Done >= 1.5) and (Time between 09:30 and 12:00)"},
      // Without a name (a watchlist alert) the whole condition shows, codes
      // included, and no watchlist name is added.
      {price && list, 7, "",
       "(Price Done >= 1.5) and (((Instrument Code = K1.SI) or (Instrument Code = K2.SI)) or "
       "(Instrument Code = K3.SI))"},
      {(news && Term(news_domain_term())) && code_is("D05.SI"), 0, "DBS",
       "((News = SGXNet) or (News = Bursa Link)) and (\"gold\" in Headline and Body)"},
      {(news && Term(news_domain_term())) && list, 7, "",
       "(((News = SGXNet) or (News = Bursa Link)) and (\"gold\" in Headline and Body)) and "
       "Portfolio = Tech"},
      {(source_is("stbt") && Term(news_domain_term())) && list, 8, "",
       "(News = Business Times / Straits Times) and Portfolio = "},
      // A target alert whose instrument has no name yet still hides its code.
      {price && code_is("Z74.SI"), 0, "", "Price Done >= 1.5"},
      // A news alert of no source or keyword shows no domain marker, with an
      // instrument or without.
      {Term(news_domain_term()) && code_is("D05.SI"), 0, "DBS", ""},
      {(source_is("sgxnet") && Term(news_domain_term())), 0, "", "News = SGXNet"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(condition_display_text(c.condition, c.folder, c.name, watchlist_name), c.shown);
  }
}

TEST(ConditionDisplayText, AConditionSurvivesItsXmlForm) {
  // The values strain the XML form: "&" and "<" have to be escaped in XML, 0.125 has to come back
  // exact, and 5000000000 does not fit in 32 bits.
  const std::vector<qv::ExprPtr> conditions = {
      ((make_field_expr(kTradePrice) <= make_double_expr(0.125)) && window(93000, 160000)) &&
          code_is("A&B.SI"),
      (((source_is("qv_express") && qv::like(make_field_expr(kBody), "%<rate> cut%")) &&
        Term(news_domain_term())) &&
       code_is("C.SI")),
      (make_field_expr(kCumulativeVolume) >= make_int64_expr(5000000000LL)) &&
          (code_is("K1.SI") || code_is("K2.SI")),
  };
  for (const qv::ExprPtr& condition : conditions) {
    const std::string xml = qv::expr_to_xml(condition);
    const qv::ExprPtr back = qv::expr_from_xml(xml);
    EXPECT_TRUE(qv::same_expr(back, condition)) << xml;
    // The lookup can be empty because the folder id is 0, for which no watchlist name is asked.
    EXPECT_EQ(condition_display_text(back, 0, "X", {}),
              condition_display_text(condition, 0, "X", {}));
  }
}

TEST(AlertVolume, AnUnknownBoardLotCountsAsOneShare) {
  struct Case {
    double lots;
    int board_lot;
    std::int64_t shares;
  };
  // Shares are lots times the board lot, with a lot of 0 or below taken as 1: 3 lots at -5 give 3.
  // Half a lot at an unknown board lot gives 0 shares, not 1.
  for (const Case& c : std::vector<Case>{{10, 100, 1000}, {10, 1000, 10000}, {10, 0, 10},
                                         {2.5, 100, 250}, {0.5, 0, 0}, {3, -5, 3}}) {
    EXPECT_EQ(volume_threshold_shares(c.lots, c.board_lot), c.shares);
  }
  // The way back from shares to lots uses the same rule, so 1000 shares with a board lot of 0 read
  // as 1000 lots.
  EXPECT_DOUBLE_EQ(volume_threshold_lots(1000, 100), 10);
  EXPECT_DOUBLE_EQ(volume_threshold_lots(1000, 0), 1000);
}

}  // namespace
