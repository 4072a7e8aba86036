// Call texts as charts and scanners store them, and the old forms they
// still hold.

#include <gtest/gtest.h>

#include "qv_orbisk/formula/formula_call.h"

namespace {

// The near misses, such as an added blank, a sign or an extra letter in front, must come back
// character for character. Matched pieces are copied without normalising, so ".02" and "2." stay
// as written.
TEST(FormulaCallTest, LegacyRewritesMatchOnlyTheWholeText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"MA(13)", "MA(Close,13)"},
      {"EMA(5)", "EMA(Close,5)"},
      {"WMA(20)", "WMA(Close,20)"},
      {"MA (13)", "MA (13)"},
      {" MA(13)", " MA(13)"},
      {"MA(13) ", "MA(13) "},
      {"MA(-13)", "MA(-13)"},
      {"SMA(13)", "SMA(13)"},
      {"MA(Close,13)", "MA(Close,13)"},
      {"SAR(10,0.02,0.2)", "SAR(0.02,0.02,0.2)"},
      {"SAR(10,.02,2.)", "SAR(0.02,.02,2.)"},
      {"SAR(0.02,0.02,0.2)", "SAR(0.02,0.02,0.2)"},  // the first argument is no integer
      {"SAR(10,0.02)", "SAR(10,0.02)"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(rewrite_legacy_call(text), expected) << text;
  }
}

// Many failures come from leftover text: "X(12abc)" reads the integer 12 and then finds "a" where
// a comma or parenthesis must stand, and "X(a_b)" stops at the underscore, which is allowed in
// names but not in unquoted arguments.
TEST(FormulaCallTest, GrammarReadsWholeCallsOnly) {
  using Args = std::vector<FormulaValue>;
  // For a text that must not parse, name and arguments are fillers that the loop does not compare.
  struct Case {
    std::string text;
    bool parses;
    std::string name;
    Args arguments;
  };
  // The lowest int is written as -2147483647 - 1 because 2147483648 itself does not fit an int.
  const std::vector<Case> cases = {
      {"VOL(10)", true, "VOL", {10}},
      {"X(1.0)", true, "X", {1.0}},
      {"X(-3)", true, "X", {-3}},
      {"X(+3)", true, "X", {3}},
      {"X(.5,5.,-1.5e2,2e3)", false, "", {}},  // 2e3 has no point: 2 then "e3" is left over
      {"X(.5,5.,-1.5e2)", true, "X", {0.5, 5.0, -150.0}},
      {"MAIN", true, "MAIN", {}},
      {"  MAIN", true, "MAIN", {}},
      {"MAIN ", false, "", {}},
      {"MA(13) ", false, "", {}},
      {"MA ( Close , 13 )", true, "MA", {std::string("Close"), 13}},
      {"MA()", true, "MA", {std::string()}},
      {"MA(,)", true, "MA", {std::string(), std::string()}},
      {"MA(1,)", true, "MA", {1, std::string()}},
      {"Compare(\"SH600000\")", true, "Compare", {std::string("SH600000")}},
      {"X('a b',\"c,d\")", true, "X", {std::string("a b"), std::string("c,d")}},
      {R"(X('it\'s'))", true, "X", {std::string(R"(it\'s)")}},
      {"X(2147483647,-2147483648)", true, "X", {2147483647, -2147483647 - 1}},
      {"X(2147483648)", true, "X", {std::string("2147483648")}},
      {"X(-2147483649)", false, "", {}},
      {"X(12abc)", false, "", {}},
      {"X(abc12)", true, "X", {std::string("abc12")}},
      {"X(a_b)", false, "", {}},
      {"X('open)", false, "", {}},
      {"X(1", false, "", {}},
      {"X(1))", false, "", {}},
      {"A_1b", true, "A_1b", {}},
      {"_A", false, "", {}},
      {"1A", false, "", {}},
      {"", false, "", {}},
      {"(1)", false, "", {}},
      {"MA(13)x", false, "", {}},
  };
  for (const Case& c : cases) {
    const auto call = parse_formula_call(c.text);
    // ASSERT ends the test at the first wrong outcome, so the optional is not read while empty.
    ASSERT_EQ(call.has_value(), c.parses) << c.text;
    if (!call) continue;
    EXPECT_EQ(call->name, c.name) << c.text;
    EXPECT_EQ(call->arguments, c.arguments) << c.text;
  }
}

}  // namespace
