/*
 * Checks the element-wise operations through their public functions, with small literal series and
 * expected values. A table runs the two-operand functions over unequal lengths, constants, NaN and
 * values near the tolerance; separate tests cover the constant flag, untouched operands and the
 * one-operand functions. No test opens a pool scope, so buffers are plain allocations.
 */
#include "qv_orbisk/formula/series_operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qv_orbisk/formula/series_values_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Braced values make an ordinary series, even a single one as in ser({1}); con makes a one-value
// constant, which is repeated over a longer operand.
FormulaData ser(std::vector<double> v) { return FormulaData(std::move(v)); }
FormulaData con(double v) { return FormulaData(1u, v); }

// NaN is expected in many results and never equals itself, so comparing the vectors with == would
// fail on them.
void expect_values(const FormulaData& got, const std::vector<double>& expected) {
  EXPECT_TRUE(same_values(got.values, expected, 0));
}

using Operation = FormulaData (*)(const FormulaData&, const FormulaData&);

TEST(SeriesOperationsTest, TwoOperandRules) {
  struct Case {
    const char* label;
    Operation op;
    FormulaData left;
    FormulaData right;
    std::vector<double> expected;
  };
  // Values on both sides of the tolerance pin it down: 5e-8 counts as zero, so 1 / 5e-8 is
  // expected as 0, while 2e-7 does not, so 1 / 2e-7 is a real quotient.
  const std::vector<Case> cases = {
      {"sum aligns to the longer",
       series_sum,
       ser({1, 2, 3, 4, 5}),
       ser({1, 1, 1}),
       {2, 3, 4, kNaN, kNaN}},
      {"constant meets every bar", series_product, ser({1, 2, 3, 4, 5}), con(2), {2, 4, 6, 8, 10}},
      {"empty with a constant", series_sum, ser({}), con(4), {kNaN}},
      {"difference", series_difference, ser({5, kNaN}), ser({1, 1}), {4, kNaN}},
      {"quotient by near zero",
       series_quotient,
       ser({1, 1, 1, 1, 0, kNaN}),
       ser({0, 5e-8, -5e-8, 2e-7, 0, 0}),
       {0, 0, 0, 1 / 2e-7, 0, kNaN}},
      {"remainder by zero", series_remainder, ser({7, 7.5}), ser({0, 2}), {kNaN, 1.5}},
      {"maximum guards NaN", series_maximum, ser({1, kNaN, 3}), ser({2, 2, kNaN}), {2, kNaN, kNaN}},
      {"minimum", series_minimum, ser({1, 5}), ser({2, 2}), {1, 2}},
      {"equality tolerance",
       series_equal,
       ser({1.00000005, 1.0000002, kNaN}),
       con(1),
       {1, 0, kNaN}},
      {"inequality", series_not_equal, ser({1.00000005, 1.0000002}), con(1), {0, 1}},
      {"greater needs more than e", series_greater, ser({1.00000005, 1.0000002}), con(1), {0, 1}},
      {"greater or equal", series_greater_equal, ser({1.00000005, 0.9}), con(1), {1, 0}},
      {"less", series_less, ser({0.99999995, 0.9}), con(1), {0, 1}},
      {"less or equal", series_less_equal, ser({0.99999995, 1.1, kNaN}), con(1), {1, 0, kNaN}},
      {"logical and", series_logical_and, ser({5e-8, 2, kNaN}), con(3), {0, 1, kNaN}},
      {"logical or", series_logical_or, ser({kNaN, 0, 0}), ser({1, 0, 1e-6}), {kNaN, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const FormulaData result = c.op(c.left, c.right);
    expect_values(result, c.expected);
    // Each case has a series on the left, so the flag must be set even where that series is empty
    // or the right side is a constant.
    EXPECT_TRUE(result.isSeries);
  }
}

TEST(SeriesOperationsTest, ConstantFlagAndOperandsUntouched) {
  const FormulaData a = con(2);
  const FormulaData b = con(3);
  const FormulaData both = series_sum(a, b);
  EXPECT_FALSE(both.isSeries);
  expect_values(both, {5});
  const FormulaData shortSeries = ser({1});
  const FormulaData longSeries = ser({1, 2, 3});
  // The result is dropped on purpose: shortSeries is read at length 3 through a copy, and its own
  // size must still be 1 afterwards.
  series_sum(shortSeries, longSeries);
  EXPECT_EQ(shortSeries.values.size(), 1u);
  EXPECT_FALSE(series_negation(a).isSeries);
}

TEST(SeriesOperationsTest, OneOperandRules) {
  expect_values(series_increment(ser({1, kNaN})), {2, kNaN});
  expect_values(series_decrement(ser({1})), {0});
  const FormulaData negated = series_negation(ser({0.0, 2, kNaN}));
  expect_values(negated, {0.0, -2, kNaN});
  // 0.0 and -0.0 compare equal, so the value check above cannot tell them apart; only the sign bit
  // shows that zero was negated.
  EXPECT_TRUE(std::signbit(negated.values[0]));
}

}  // namespace
