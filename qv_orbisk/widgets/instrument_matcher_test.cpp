#include "qv_orbisk/widgets/instrument_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Entry = std::vector<std::string>;

// The first field of each entry the search lists, in result order.
std::vector<std::string> Found(const std::vector<Entry>& entries, std::size_t fields,
                               const std::string& text) {
  widget::InstrumentMatcher matcher(fields);
  for (const Entry& e : entries) {
    std::vector<std::string_view> views(e.begin(), e.end());
    while (views.size() < 3) views.emplace_back();
    matcher.Add({views[0], views[1], views[2]});
  }
  std::vector<std::uint32_t> order;
  matcher.Search(text, order);
  std::vector<std::string> names;
  for (std::uint32_t i : order) names.push_back(entries[i][0]);
  return names;
}

struct Case {
  const char* what;
  std::vector<Entry> entries;
  std::size_t fields;
  std::string text;
  std::vector<std::string> found;
};

// Entries of the search combo's list: short name, full name, code; of the
// stock listings: short name, code.
TEST(InstrumentMatcherTest, OrdersExactThenLeadingThenOtherMatches) {
  const std::vector<Case> cases = {
      {"abc: exact, leading, then a full name holding it",
       {{"XABCY", "Holds abc inside", "X1.SI"}, {"ABCD", "Abcd Ltd", "A2.SI"},
        {"ABC", "Abc Group", "A1.SI"}, {"QQQ", "Midabcname", "Q.SI"}},
       3, "abc", {"ABC", "ABCD", "XABCY", "QQQ"}},
      {"D05, D05X, ZD05 whatever their order",
       {{"ZD05", "", "Z.SI"}, {"D05X", "", "DX.SI"}, {"D05", "", "D05.SI"}},
       2, "D05", {"D05", "D05X", "ZD05"}},
      {"two exact matches: the later entry first",
       {{"UOB", "", "U11.SI"}, {"X", "", "X.SI"}, {"uob", "", "U12.SI"}},
       2, "Uob", {"uob", "UOB"}},
      {"S.P is literal: SXP is not found", {{"SXP", "", "1.SI"}, {"S.P", "", "2.SI"}}, 2, "s.p",
       {"S.P"}},
      {"other pattern characters are literal",
       {{"A*B", "", "1"}, {"AXB", "", "2"}, {"C(1", "", "3"}, {"C1", "", "4"}}, 2, "*", {"A*B"}},
      {"a parenthesis matches itself", {{"C(1", "", "3"}, {"C1", "", "4"}}, 2, "(", {"C(1"}},
      {"empty text: every entry in entry order", {{"B", "", "1"}, {"A", "", "2"}}, 2, "",
       {"B", "A"}},
      {"no match: nothing", {{"B", "", "1"}}, 2, "zz", {}},
      {"a code match counts when the name does not hold the text",
       {{"KEPPEL", "BN4.SI"}, {"OTHER", "XBN4.SI"}}, 2, "bn4", {"KEPPEL", "OTHER"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(c.entries, c.fields, c.text), c.found) << c.what;
}

TEST(InstrumentMatcherTest, AShortNameHitIsNeverTriedOnTheCode) {
  // "D05" is inside the short name "XD05Y" (an other match), so the code
  // "D05", which would be exact, is not looked at; the full name's exact
  // match of the second entry counts in the three-field order.
  const std::vector<Entry> two_fields = {{"XD05Y", "D05"}, {"D05AB", "Q.SI"}};
  EXPECT_EQ(Found(two_fields, 2, "D05"), (std::vector<std::string>{"D05AB", "XD05Y"}));

  widget::InstrumentMatcher matcher(2);
  matcher.Add({"XD05Y", "D05"});
  EXPECT_EQ(matcher.Match(0, "d05"), widget::MatchKind::kOther);
}

TEST(InstrumentMatcherTest, FieldMarks) {
  using widget::MatchKind;
  EXPECT_EQ(widget::InstrumentMatcher::MatchField("abc", "abc"), MatchKind::kExact);
  EXPECT_EQ(widget::InstrumentMatcher::MatchField("abcd", "abc"), MatchKind::kLeading);
  EXPECT_EQ(widget::InstrumentMatcher::MatchField("xabc", "abc"), MatchKind::kOther);
  EXPECT_EQ(widget::InstrumentMatcher::MatchField("ab", "abc"), MatchKind::kNone);
  // Only the first occurrence counts: "abab" holds "ab" at 0.
  EXPECT_EQ(widget::InstrumentMatcher::MatchField("abab", "ab"), MatchKind::kLeading);
}

TEST(InstrumentMatcherTest, FoldsCaseBeyondAscii) {
  EXPECT_EQ(Found({{"CAF\xC3\x89 HOLDINGS", "", "1"}, {"CAFE", "", "2"}}, 2, "caf\xC3\xA9"),
            (std::vector<std::string>{"CAF\xC3\x89 HOLDINGS"}));
}

TEST(InstrumentMatcherTest, ASearchReusesItsOutputAndClearsIt) {
  widget::InstrumentMatcher matcher(2);
  matcher.Add({"A", "1"});
  std::vector<std::uint32_t> out = {7, 8, 9};
  matcher.Search("b", out);
  EXPECT_TRUE(out.empty());
  matcher.Clear();
  matcher.Search("", out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
