#include <gtest/gtest.h>

#include "qv_orbisk/formula/candle_bars_fixture.h"

namespace {

using namespace candle_test;

TEST(LongCandlePatterns, FixturesAndTheConditionsEachRowBreaks) {
  for (const PatternCase& c : long_candle_cases()) {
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
