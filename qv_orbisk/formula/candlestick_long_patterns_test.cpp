#include <gtest/gtest.h>

#include "qv_orbisk/formula/candle_bars_fixture.h"

namespace {

using namespace candle_test;

TEST(LongCandlePatterns, FixturesAndTheConditionsEachRowBreaks) {
  const std::vector<PatternCase> cases = {
      {"CSP_3LINESTRIKE",
       Trend::kRising,
       {{100, 101.25, 99.75, 101},
        {101.5, 102.25, 101.25, 102},
        {102.25, 103.25, 102, 103},
        {103.5, 103.75, 99.25, 99.5}},
       10,
       {{"second opens above the widened first body", {{2, 'o', 101.625}}},
        {"second opens on the widened first bottom", {{2, 'o', 99.5}, {2, 'l', 99.25}}, 10},
        {"fourth closes at the first open", {{4, 'c', 100}}}}},
      {"CSP_3LINESTRIKE",
       Trend::kFalling,
       {{101, 101.25, 99.75, 100},
        {99.5, 99.75, 98.75, 99},
        {98.75, 99, 97.75, 98},
        {97.5, 101.5, 97.25, 101.25}},
       -10,
       {}},
      {"CSP_BREAKAWAY",
       Trend::kFalling,
       {{105, 105.25, 101.75, 102},
        {101, 101.25, 99.75, 100},
        {99.5, 100.75, 98.75, 99},
        {98.5, 100, 97.75, 98},
        {98, 101.75, 97.5, 101.5}},
       10,
       {{"third white", {{3, 'o', 99}, {3, 'c', 99.5}}, 10},
        {"first body at the long level", {{1, 'o', 103}}},
        {"fifth closes at the second open", {{5, 'c', 101}}},
        {"second body touches the first", {{2, 'o', 102}, {2, 'h', 102.25}}}}},
      {"CSP_BREAKAWAY",
       Trend::kRising,
       {kLongWhite,
        {104, 105.25, 103.75, 105},
        {105.5, 106, 104.5, 105.75},
        {106, 106.75, 105, 106.5},
        {106.25, 106.5, 103.25, 103.5}},
       -10,
       {}},
      {"CSP_CONCEALBABYSWALL",
       Trend::kFalling,
       {{104, 104, 102, 102},
        {101.5, 101.5, 99.5, 99.5},
        {99, 100, 98.5, 98.75},
        {100.25, 100.5, 97.75, 98}},
       10,
       {{"first with an upper shadow", {{1, 'h', 104.125}}},
        {"first high 1e-9 above its open", {{1, 'h', 104 + 1e-9}}, 10},
        {"third high at the second close", {{3, 'h', 99.5}}},
        {"fourth low inside the third", {{4, 'l', 98.5}}}},
       0,
       10},
      {"CSP_LADDERBOTTOM",
       Trend::kFalling,
       {{106, 106.25, 103.75, 104},
        {105, 105.25, 102.75, 103},
        {104, 104.25, 101.75, 102},
        {101.5, 102.5, 100.75, 101},
        {102, 103, 101.75, 102.75}},
       10,
       {{"fifth closes at the fourth high", {{5, 'c', 102.5}}},
        {"third opens at the second open", {{3, 'o', 105}, {3, 'h', 105.25}}},
        {"fourth upper shadow at the very-short level", {{4, 'h', 101.75}}},
        {"fifth opens at the fourth open", {{5, 'o', 101.5}}}}},
      {"CSP_MATHOLD",
       Trend::kRising,
       {kLongWhite,
        {104, 104.25, 103.25, 103.5},
        {103.25, 103.5, 102.5, 102.75},
        {103, 103.125, 102.5, 102.75},
        {103, 105.5, 102.75, 105}},
       10,
       {{"third white", {{3, 'o', 102.75}, {3, 'c', 103.25}}, 10},
        {"third bottom at the first close", {{3, 'c', 103}}},
        {"fifth closes at the second high", {{5, 'c', 104.25}}},
        {"third dips a tenth into the first body", {{3, 'c', 103 - 0.1 * 3}}}}},
      {"CSP_RISEFALL3METHODS",
       Trend::kFalling,
       {kLongWhite,
        {102.75, 103, 102.25, 102.5},
        {102.25, 102.5, 101.75, 102},
        {101.75, 102, 101.25, 101.5},
        {102, 104.25, 101.75, 104}},
       10,
       {{"fifth closes at the first close", {{5, 'c', 103}}},
        {"third closes at the second close", {{3, 'c', 102.5}, {3, 'h', 102.625}}},
        {"second body above the first range",
         {{2, 'o', 103.5}, {2, 'c', 103.25}, {2, 'h', 103.75}, {2, 'l', 103.25}}}}},
      {"CSP_RISEFALL3METHODS",
       Trend::kFalling,
       {kLongBlack,
        {100.25, 100.75, 100, 100.5},
        {100.75, 101.25, 100.5, 101},
        {101.25, 101.75, 101, 101.5},
        {101, 101.25, 98.75, 99}},
       -10,
       {}},
      // An inside bar, a break below it, and a close above its high two bars later.
      {"CSP_HIKKAKE",
       Trend::kNone,
       {{99.5, 100.5, 98.5, 100},
        {99, 100, 98, 98.5},
        {99, 100, 98.5, 99.5},
        {99.5, 101.25, 99.25, 101}},
       10,
       {{"closes at the inside bar's high", {{4, 'c', 100.5}}},
        {"no inside bar", {{1, 'h', 100.75}}}}},
      {"CSP_HIKKAKE",
       Trend::kNone,
       {{99.5, 100.5, 98.5, 99}, {100, 101, 99, 100.5}, {99.5, 100.25, 98, 98.25}},
       -10,
       {{"closes at the inside bar's low", {{3, 'c', 98.5}}},
        {"breaks out on both sides", {{2, 'l', 98}}}}},
  };
  for (const PatternCase& c : cases) {
    check_case(c);
  }
}

// The hikkake remembers its setup bar: it confirms up to three bars after
// it, once, and a newer setup replaces an unconfirmed one.
TEST(LongCandlePatterns, HikkakeConfirmsWithinThreeBarsOfItsSetup) {
  const Bar inside{99.5, 100.5, 98.5, 100};
  const Bar breakDown{99, 100, 98, 98.5};
  const Bar quiet{99, 100, 98.5, 99.5};
  const Bar confirm{99.5, 101.25, 99.25, 101};
  struct Case {
    std::string label;
    std::vector<Bar> candles;
    std::vector<double> marks;  // of the bars after the lead-in
  };
  const std::vector<Case> cases = {
      {"third bar after the setup", {inside, breakDown, quiet, quiet, confirm}, {0, 0, 0, 0, 10}},
      {"fourth bar after the setup",
       {inside, breakDown, quiet, quiet, quiet, confirm},
       {0, 0, 0, 0, 0, 0}},
      {"confirmed once", {inside, breakDown, confirm, confirm}, {0, 0, 10, 0}},
      // The second setup's inside bar has its high at 99.75: a close of 100.25
      // confirms it, though it stays below the first inside bar's high.
      {"a newer setup replaces the first",
       {inside, breakDown, {99, 99.75, 98.25, 99}, {99, 99.5, 97.5, 98}, {99, 100.5, 99, 100.25}},
       {0, 0, 0, 0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const FormulaData out = run_pattern("CSP_HIKKAKE", with_lead(Lead::kRising, c.candles), {});
    const std::vector<double> tail(out.values.begin() + kLeadBars, out.values.end());
    EXPECT_EQ(tail, c.marks);
  }
}

}  // namespace
