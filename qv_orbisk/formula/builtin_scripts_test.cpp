// The built-in families called by name from compiled scripts, over a close
// series with missing values at the start, inside and at the end.

#include <gtest/gtest.h>

#include <limits>

#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/builtin_conditionals.h"
#include "qv_orbisk/formula/builtin_crosses.h"
#include "qv_orbisk/formula/builtin_dispersion.h"
#include "qv_orbisk/formula/builtin_elementwise.h"
#include "qv_orbisk/formula/builtin_extremes.h"
#include "qv_orbisk/formula/builtin_moving.h"
#include "qv_orbisk/formula/builtin_zigzag.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/series_values_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Values = std::vector<double>;

// The gaps are at bars 0, 4 and 9, counted from zero. The conditions written out below can be
// checked against this row: C > 4 holds at bars 5, 6 and 8.
const Values kCloses = {kNaN, 3, 1, 4, kNaN, 5, 9, 2, 6, kNaN};

class BuiltinScriptsTest : public ::testing::Test {
 protected:
  // The provider must be declared before the high series, since members are initialised in order
  // of declaration and the high is read from it.
  std::shared_ptr<FixedBarProvider> provider =
      std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses(kCloses));
  FormulaData close{kCloses};
  FormulaData high{provider->fields[DataProvider::kHigh]};

  // Compiles the script without parameters and runs it on the fixture's bars. When there is no
  // output the expectation fails but the test goes on, so an empty series is returned in place of
  // calling back() on an empty list.
  FormulaDataPtr LastOutput(const std::string& script) {
    const FormulaOutputs outputs = compile_script(script, {})->Calculate(provider);
    EXPECT_FALSE(outputs.empty());
    return outputs.empty() ? std::make_shared<FormulaData>() : outputs.back();
  }
};

TEST_F(BuiltinScriptsTest, FamiliesAnswerByName) {
  struct Case {
    std::string script;
    Values expected;
  };
  // Where a C++ function supplies the expected values, the case checks that the name finds that
  // function and passes its arguments in the right order, not the arithmetic. The lists written
  // out check the numbers too. In VALUEWHENBARS(C > 4, 2), bar 8 has hits at 5, 6 and 8, the
  // second latest is 6, and 8 - 6 gives 2. In IF_PREV, bar 7 fails the condition and takes the 9
  // before it plus 1, which is 10. LastValue of REF(C, 1) is the 6 of bar 8, and adding 0 * C
  // spreads it over the bars while keeping the gaps.
  const std::vector<Case> cases = {
      {"X : MA(C, 2);", moving_average(close, 2).values},
      {"X : ema('close', 3);", exponential_moving_average(close, 3).values},
      {"X : Wma(C, 2);", weighted_moving_average(close, 2).values},
      {"X : SMA(C, 3, 1);", smoothed_moving_average(close, 3, 1).values},
      {"X : WILDERSUM(C, 2);", wilder_sum(close, 2).values},
      {"X : SUM(C, 0);", cumulative_sum(close).values},
      {"X : COUNT(C > 3, 3);",
       window_sum(FormulaData(Values{kNaN, 0, 0, 1, kNaN, 1, 1, 0, 1, kNaN}), 3).values},
      {"X : MUL(C);", cumulative_product(close).values},
      {"X : STD(C, 2);", standard_deviation(close, 2).values},
      {"X : VAR(C, 2);", variance(close, 2).values},
      {"X : AVEDEV(C, 2);", average_deviation(close, 2).values},
      {"X : SLOPE(C, 2);", slope(close, 2).values},
      {"X : SLOPE('high', 2);", slope(high, 2).values},
      {"X : CORR(C, H, 2);", correlation(close, high, 2).values},
      {"X : HHV(C, 2);", highest_values(close, 2).values},
      {"X : LLV(C, 0);", lowest_values(close, 0).values},
      {"X : HHVBARS(C, 3);", bars_since_highest(close, 3).values},
      {"X : MAX_LAST_N_DATASET(C, 3);", highest_of_last(close, 3).values},
      {"X : HIGHESTSINCE(C > 4, C, 1);",
       highest_since(FormulaData(Values{kNaN, 0, 0, 0, kNaN, 1, 1, 0, 1, kNaN}), close, 1).values},
      {"X : MAX(C, 4);", series_max(close, FormulaData(1u, 4.0)).values},
      {"X : ABS(C - 5);", Values{kNaN, 2, 4, 1, kNaN, 0, 4, 3, 1, kNaN}},
      {"X : ROUND(C / 4, 1);",
       round_to(FormulaData(Values{kNaN, 0.75, 0.25, 1, kNaN, 1.25, 2.25, 0.5, 1.5, kNaN}), 1)
           .values},
      {"X : LOG(C, 2) - LN(C) / LN(2);", Values{kNaN, 0, 0, 0, kNaN, 0, 0, 0, 0, kNaN}},
      {"X : SQRT(SQR(C));", close.values},
      {"X : POW(C, 2) - SQR(C);", Values{kNaN, 0, 0, 0, kNaN, 0, 0, 0, 0, kNaN}},
      {"X : DAYOFWEEK;", Values{0, 1, 2, 3, 4, 5, 6, 0, 1, 2}},
      {"X : DAYOFMONTH();", Values{31, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"X : CROSS(C, 3, 1);", cross_number_right(close, 3, 1).values},
      {"X : ABOVE(C, 0, 2);", Values(10, 1.0)},  // the missing last bar is passed over
      {"X : BELOW(C, 10, 3);", Values(10, 1.0)},
      {"X : CROSSOVER_SINCE(C, 5, 1, 3);",
       with_number_right<crossed_over_since>(close, 5, 1, 3).values},
      {"X : CROSSOVER_SINCE_ALL(C, 5, 1);", with_number_right<crossed_over>(close, 5, 1).values},
      {"X : BARSSINCE(C > 4);", Values{0, 0, 0, 0, 0, 0, 0, 1, 0, 1}},
      {"X : BARSCOUNT(C);", Values{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"X : BACKSET(C > 8, 2);", Values{0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
      {"X : NEWHIGH(C, 3);", new_high(close, 3).values},
      {"X : VALUEWHEN(C > 4, C, 1);", Values{kNaN, kNaN, kNaN, kNaN, kNaN, 5, 9, 9, 6, 6}},
      {"X : VALUEWHENBARS(C > 4, 2);", Values{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 1, 2, 2, 3}},
      {"X : IF(C > 4, C, 0);", Values{kNaN, 0, 0, 0, kNaN, 5, 9, 0, 6, kNaN}},
      {"X : IF_PREV(C > 4, C, 1);", Values{kNaN, kNaN, kNaN, kNaN, kNaN, 5, 9, 10, 6, kNaN}},
      {"X : REPLACE(C, NAN, 0);", Values{0, 3, 1, 4, 0, 5, 9, 2, 6, 0}},
      {"X : REF(C, 1);", reference(close, 1).values},
      {"X : RECUSIVE_LOOP(C, 0.5, 1);", recursion_scaled(close, FormulaData(1u, 0.5), 1).values},
      {"X : RECUSIVE_LOOP(C, 0.5, 1, C);", recursion_shifted(close, 0.5, 1, close).values},
      {"X : RECUSIVE_LOOP(C, 1, 2, C, 3);", recursion_multiplied(close, 1, 2, close, 3).values},
      {"X : ZIG(C, 10);", zig_zag_of(close, 10).values},
      {"X : FINDPEAK(L, H, 10);",
       find_peaks(FormulaData(provider->fields[DataProvider::kLow]), high, 10).values},
      {"X : LastValue(SUM(C, 2)) + 0 * C;", Values(10, kNaN)},
      {"X : LastValue(REF(C, 1)) + 0 * C;", Values{kNaN, 6, 6, 6, kNaN, 6, 6, 6, 6, kNaN}},
  };
  for (const Case& c : cases) {
    // One loop runs all the cases, so the trace is what names the script in a failure message.
    SCOPED_TRACE(c.script);
    const FormulaDataPtr output = LastOutput(c.script);
    // The tolerance is needed by cases such as LOG(C, 2) - LN(C) / LN(2), whose two sides may
    // differ by rounding. Plain vector equality would not do either, because a NaN is never equal
    // to itself.
    EXPECT_TRUE(same_values(output->values, c.expected, 1e-12))
        << ::testing::PrintToString(output->values);
  }
}

TEST_F(BuiltinScriptsTest, DrawingsAndAttributesThroughScripts) {
  const FormulaDataPtr text = LastOutput("T : DRAWTEXT(C > 4, H, 'sell');");
  EXPECT_EQ(text->name, "T");
  EXPECT_EQ(text->drawKind, kDrawText);
  // The condition travels with the drawing as an attached series and keeps its gaps, so a missing
  // close is neither a hit nor a miss.
  EXPECT_TRUE(same_values(text->attributeSeries.at(FormulaData::kConditionSeries),
                          {kNaN, 0, 0, 0, kNaN, 1, 1, 0, 1, kNaN}));

  // The last argument, 1, ends up as vertical alignment 2, so the script's number is not stored as
  // it stands.
  const FormulaDataPtr signal = LastOutput("S : DRAWSIGNAL(CROSS(C, 3, 1), L, 1);");
  EXPECT_EQ(signal->drawKind, kDrawIcon);
  EXPECT_EQ(signal->visualAttribute.verticalAlignment, 2);

  // The setters change the output series in place.
  const FormulaDataPtr range = LastOutput("A : C; @SetYMinMax(A, 0, 100.5);");
  EXPECT_EQ(range->name, "A");
  // The limit is kept as text with three decimals, so 100.5 reads back as "100.500".
  EXPECT_EQ(range->visualAttribute.textAttributes.at(VisualAttribute::kAxisUpper), "100.500");
}

}  // namespace
