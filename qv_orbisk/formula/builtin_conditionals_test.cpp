/*
 * Checks the choices, bar shifts and recursions on short series whose results can be worked out by
 * hand. The choices share one table: each row holds a function, its three inputs and the expected
 * values, and one loop runs them all. Shifts and recursions are called directly, since their
 * parameters differ. Results that contain NaN go through same_values, because comparing vectors
 * with == fails wherever a NaN stands.
 */
#include "qv_orbisk/formula/builtin_conditionals.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "qv_orbisk/formula/series_values_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Values = std::vector<double>;
using Ternary =
    std::function<FormulaData(const FormulaData&, const FormulaData&, const FormulaData&)>;

// Stands for a plain number in a formula: its one value repeats over the length of the other
// inputs. FormulaData(Values{1}) is a one-bar series instead and is filled up with NaN, as the row
// with shorter inputs shows.
FormulaData constant(double v) { return FormulaData(1u, v); }

TEST(ConditionalBuiltinsTest, Choices) {
  struct Case {
    const char* what;
    Ternary function;
    FormulaData a;
    FormulaData b;
    FormulaData c;
    Values expected;
  };
  // In the first IF_PREV row bar 0 is NaN, bar 1 adds 1 to that NaN, bar 2 takes 5 and so restarts
  // the sum, and bar 3 gives 1 + 5 = 6.
  const std::vector<Case> cases = {
      {"IF",
       if_then_else,
       FormulaData(Values{1, 0, kNaN}),
       FormulaData(Values{10, 20, 30}),
       constant(7),
       {10, 7, kNaN}},
      {"IF: tiny conditions are zero",
       if_then_else,
       FormulaData(Values{1e-8, -3}),
       FormulaData(Values{1, 2}),
       FormulaData(Values{5, 6}),
       {5, 2}},
      {"IF: a number as the first branch",
       if_then_else,
       FormulaData(Values{0, 2, kNaN, 1e-8}),
       constant(7),
       FormulaData(Values{1, 2, 3, 4}),
       {1, 7, kNaN, 4}},
      {"IF: numbers as both branches",
       if_then_else,
       FormulaData(Values{1, 0, kNaN}),
       constant(7),
       constant(-7),
       {7, -7, kNaN}},
      {"IF: shorter inputs get NaN",
       if_then_else,
       FormulaData(Values{1, 1, 0}),
       FormulaData(Values{1}),
       FormulaData(Values{4, 5}),
       {1, kNaN, kNaN}},
      {"IF_PREV",
       if_else_accumulate,
       FormulaData(Values{0, 0, 1, 0}),
       constant(5),
       constant(1),
       {kNaN, kNaN, 5, 6}},
      {"IF_PREV: a run accumulates",
       if_else_accumulate,
       FormulaData(Values{1, 1, 0, 0, kNaN, 0}),
       FormulaData(Values{3, 4, 0, 0, 0, 0}),
       constant(2),
       {kNaN, 4, 6, 8, kNaN, kNaN}},
      {"REPLACE NaN",
       replace_values,
       FormulaData(Values{1, kNaN, 3}),
       constant(kNaN),
       constant(0),
       {1, 0, 3}},
      {"REPLACE equal values",
       replace_values,
       FormulaData(Values{1, 2, 1.00000001}),
       constant(1),
       FormulaData(Values{7, 8, 9}),
       {7, 2, 9}},
      {"REPLACE keeps X's length",
       replace_values,
       FormulaData(Values{1, 1}),
       FormulaData(Values{1, 1, 1}),
       FormulaData(Values{5}),
       {5, kNaN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(same_values(c.function(c.a, c.b, c.c).values, c.expected));
  }
  const FormulaData one = if_then_else(constant(1), constant(2), constant(3));
  EXPECT_TRUE(one.isSeries);  // a one-bar result that lengthens with NaN
  EXPECT_EQ(one.values, Values{2});
}

TEST(ConditionalBuiltinsTest, ReferencesKeepTheSeries) {
  FormulaData x(Values{1, 2, 3});
  x.name = "X";
  x.attributeSeries[FormulaData::kHighSeries] = {4, 5, 6};
  x.visualAttribute.barColors1 = {1, 2, 3};
  const FormulaData later = reference(x, 1);
  EXPECT_EQ(later.name, "X");
  EXPECT_TRUE(same_values(later.values, {kNaN, 1, 2}));
  EXPECT_TRUE(same_values(later.attributeSeries.at(FormulaData::kHighSeries), {kNaN, 4, 5}));
  // The bar left free at the front gets kNoColor, since a whole-number colour cannot be NaN.
  EXPECT_EQ(later.visualAttribute.barColors1, (std::vector<std::uint32_t>{kNoColor, 1, 2}));
  EXPECT_TRUE(same_values(reference(x, -1).values, {2, 3, kNaN}));
  // A shift longer than the series leaves only NaN but keeps the three bars.
  EXPECT_TRUE(same_values(reference(x, 5).values, {kNaN, kNaN, kNaN}));
  EXPECT_TRUE(same_values(reference_expanded(x, 1).values, {kNaN, 1, 2, 3}));
  EXPECT_TRUE(same_values(reference_expanded(x, -1).values, {2, 3, kNaN}));
  // Checked after all the shifts, so that one working on X in place would show here.
  EXPECT_EQ(x.values, (Values{1, 2, 3}));
}

TEST(ConditionalBuiltinsTest, Recursion) {
  // With a = 2 and Y = 0.5, bar 1 is 2 * 1 = 2, the missing bar 0 counting as 0, and bar 2 is 2 *
  // 1 + 0.5 * 2 = 3.
  EXPECT_TRUE(same_values(recursion_scaled(FormulaData(Values{1, 1, 1}), constant(0.5), 2).values,
                          {kNaN, 2, 3}));
  // A NaN in X contributes nothing, and bar 1 does not depend on bar 0.
  EXPECT_TRUE(
      same_values(recursion_scaled(FormulaData(Values{1, kNaN, 1, 1}), constant(1), 1).values,
                  {kNaN, 0, 1, 2}));
  // Bar 1 is 2 * 1 + 1 = 3. The NaN of Y at bar 2 passes into the result, unlike a NaN in X in the
  // scaled form.
  EXPECT_TRUE(same_values(
      recursion_shifted(FormulaData(Values{1, 1, 1}), 0.5, 2, FormulaData(Values{0, 1, kNaN}))
          .values,
      {kNaN, 3, kNaN}));
  // Whole-number coefficients: 2.4 is read as 2 and 0.6 as 1.
  EXPECT_TRUE(same_values(
      recursion_multiplied(FormulaData(Values{1, 1, 1}), 1, 2.4, constant(0), 0.6).values,
      {kNaN, 2, 4}));
  // A shorter Y is lengthened with NaN, which gives NaN on its bars.
  EXPECT_TRUE(same_values(
      recursion_shifted(FormulaData(Values{1, 1, 1, 1}), 1, 1, FormulaData(Values{0, 0})).values,
      {kNaN, 1, kNaN, kNaN}));
}

}  // namespace
