/*
 * Checks parsed screens against plain predicates over a small made-up market, and checks that
 * broken XML yields no criteria. In the first test each case goes through parse_screen_xml and
 * screen_matches for every counter and has to agree with its own `meets` function, which reads the
 * counter directly. The second feeds malformed text and one unreadable number.
 */
#include "peers/web_service/screen_criteria.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace peers {
namespace {

// The counters of a market as the demo's stand-in has them: indices and stocks.
std::vector<ScreenCounter> market() {
  std::vector<ScreenCounter> counters;
  counters.push_back(screen_counter("STI.SI", 3210.5, true));
  counters.push_back(screen_counter("SI0001.SI", 1450.2, true));
  for (int n = 4; n < 40; ++n) {
    // Pads to four digits: 4 gives SI0004.SI and 12 gives SI0012.SI. Prices run from 1.68 at n = 4
    // to 14.63 at n = 39, so the price case below splits the stocks: 4.64 at n = 12 fails and 5.01
    // at n = 13 passes.
    const std::string code = "SI00" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".SI";
    counters.push_back(screen_counter(code, 0.2 + 0.37 * n, false));
  }
  return counters;
}

// A missing figure reads as a huge negative number, which would pass a "less than" test; the
// predicates on fundamentals therefore check the index flag first.
double figure(const ScreenCounter& c, const std::string& name) {
  const auto it = c.figures.find(name);
  return it == c.figures.end() ? -1e300 : it->second;
}

// Each criterion as the terminal sends it, with what a row must show to meet it.
TEST(ScreenCriteria, EveryAnswerMeetsItsCriteriaAndNoneIsLeftOut) {
  struct Case {
    const char* name;
    const char* xml;
    std::function<bool(const ScreenCounter&)> meets;
  };
  // Closes the AND that each case's XML leaves open, so the two strings parse only when joined.
  const std::string market_tail =
      "<EQ><Field>unlimitedStockList</Field><StrVal>1</StrVal></EQ>"
      "<EQ><Field>generalMarket</Field><StrVal>sgx</StrVal></EQ></AND>";
  const auto pe = [](const ScreenCounter& c) { return figure(c, "faPE"); };
  const std::vector<Case> cases{
      {"PE Ratio Less than 10",
       "<AND><LTEQ><Field>faPE</Field><DblVal>10</DblVal></LTEQ>",
       [&](const ScreenCounter& c) { return !c.index && pe(c) <= 10; }},
      {"PE Ratio More than 20 over 1 year",
       "<AND><GTEQ><Field>faPE</Field><StrVal>1:20</StrVal></GTEQ>",
       [&](const ScreenCounter& c) { return !c.index && pe(c) >= 20; }},
      {"PE between 8 and 12",
       "<AND><AND><GTEQ><Field>faPE</Field><DblVal>8</DblVal></GTEQ>"
       "<LTEQ><Field>faPE</Field><DblVal>12</DblVal></LTEQ></AND>",
       [&](const ScreenCounter& c) { return !c.index && pe(c) >= 8 && pe(c) <= 12; }},
      {"a dividend yield of 4 % or a price-to-book below 0.8",
       "<AND><OR><GTEQ><Field>faDividendYield</Field><DblVal>4</DblVal></GTEQ>"
       "<LTEQ><Field>faPriceToNAV</Field><DblVal>0.8</DblVal></LTEQ></OR>",
       [](const ScreenCounter& c) {
         return !c.index &&
                (figure(c, "faDividendYield") >= 4 || figure(c, "faPriceToNAV") <= 0.8);
       }},
      {"price at least 5: indices too",
       "<AND><GTEQ><Field>quoteLastDonePrice</Field><DblVal>5</DblVal></GTEQ>",
       [](const ScreenCounter& c) { return figure(c, "quoteLastDonePrice") >= 5; }},
      {"a technical study the stand-in cannot compute",
       "<AND><NA><Field>taCross</Field><StrVal>CLOSE:SMA(CLOSE,20):1</StrVal></NA>",
       [](const ScreenCounter&) { return false; }},
  };
  const std::vector<ScreenCounter> counters = market();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto criteria = parse_screen_xml(c.xml + market_tail);
    ASSERT_TRUE(criteria);
    int found = 0, expected = 0;
    for (const ScreenCounter& counter : counters) {
      const bool meets = c.meets(counter);
      EXPECT_EQ(screen_matches(*criteria, counter), meets) << counter.code;
      found += screen_matches(*criteria, counter);
      expected += meets;
    }
    EXPECT_EQ(found, expected);
    // Agreement alone would also hold if nothing matched, so a case has to find at least one
    // counter unless its name contains "cannot"; renaming a case can switch this check on or off.
    if (std::string(c.name).find("cannot") == std::string::npos) {
      EXPECT_GT(found, 0);
    }
  }
}

TEST(ScreenCriteria, MalformedCriteriaAreRefused) {
  for (const char* xml :
       {"", "<EQ/>", "<AND><LTEQ><Field>faPE</Field><DblVal>10</DblVal></LTEQ>",
        "<LTEQ><DblVal>10</DblVal></LTEQ>", "<SCRIPT><Field>faPE</Field></SCRIPT>",
        "<AND></AND><AND></AND>", "<LTEQ><Field>faPE</Field><DblVal>10</DblVal></GTEQ>"}) {
    EXPECT_FALSE(parse_screen_xml(xml)) << xml;
  }
  // A number that does not read as one is no criterion the figures meet.
  const auto odd = parse_screen_xml("<LTEQ><Field>faPE</Field><DblVal>1O</DblVal></LTEQ>");
  // The value ends in the letter O. The XML is well formed, so parsing succeeds, but the condition
  // holds for no counter.
  ASSERT_TRUE(odd);
  EXPECT_FALSE(screen_matches(*odd, screen_counter("SI0004.SI", 1, false)));
}

}  // namespace
}  // namespace peers
