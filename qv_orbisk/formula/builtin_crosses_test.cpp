/*
 * Checks crosses, relations over the last bars and event counters against short series with
 * hand-worked results. Functions with different parameters are first wrapped into one call shape,
 * with their counts bound in, so that a table row needs only the inputs and the expected values.
 * One table covers two-series functions and another the one-series functions, while the forms
 * taking a number are called directly. Flag functions show up as the same value on all bars of the
 * expected result.
 */
#include "qv_orbisk/formula/builtin_crosses.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "qv_orbisk/formula/series_values_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Values = std::vector<double>;
using Binary = std::function<FormulaData(const FormulaData&, const FormulaData&)>;

// Binds the count n to a function of two series. Plain function pointers are enough because the
// functions tested take n as their last parameter.
Binary with(FormulaData (*f)(const FormulaData&, const FormulaData&, int), int n) {
  return [f, n](const FormulaData& x, const FormulaData& y) { return f(x, y, n); };
}

// Needed beside the wrapper above because this function takes two counts, n and the window.
Binary since(int n, int within) {
  return [n, within](const FormulaData& x, const FormulaData& y) {
    return crossed_over_since(x, y, n, within);
  };
}

TEST(CrossBuiltinsTest, TwoSeriesRelations) {
  struct Case {
    const char* what;
    Binary function;
    Values x;
    Values y;
    Values expected;
  };
  const Values two(4, 2.0);
  // In the row with an earlier rise too short, bar 2 is the only bar below before the last rise;
  // bar 1 is above again, so the search stops at one of the two bars wanted, and bar 0 does not
  // count.
  const std::vector<Case> cases = {
      {"CROSS 1", with(cross, 1), {1, 3, 1, 3}, two, {0, 1, 0, 1}},
      {"CROSS 2: each rise follows one bar", with(cross, 2), {1, 3, 1, 3}, two, {0, 0, 0, 0}},
      {"CROSS 2: the equal bar counts as not above",
       with(cross, 2),
       {1, 2, 3},
       {2, 2, 2},
       {0, 0, 1}},
      {"CROSS 0 marks every bar above", with(cross, 0), {3, 1, 3}, {2, 2, 2}, {1, 0, 1}},
      {"CROSS: a NaN ends a run", with(cross, 1), {1, kNaN, 3}, {2, 2, 2}, {0, 1, 0}},
      {"CROSS: the shorter length", with(cross, 1), {1, 3, 5}, {2, 2}, {0, 1}},
      {"ABOVE 2", with(above_for, 2), {5, 5, 5}, {1, 1, 1}, {1, 1, 1}},
      {"ABOVE 0", with(above_for, 0), {5, 5, 5}, {1, 1, 1}, {0, 0, 0}},
      {"ABOVE longer than the series", with(above_for, 4), {5, 5, 5}, {1, 1, 1}, {0, 0, 0}},
      {"ABOVE: an equal bar breaks", with(above_for, 2), {5, 1, 5}, {1, 1, 1}, {0, 0, 0}},
      {"ABOVE: NaN neither breaks nor counts",
       with(above_for, 2),
       {0, 5, kNaN},
       {1, 1, 1},
       {1, 1, 1}},
      {"ABOVE: only NaN", with(above_for, 2), {5, kNaN, kNaN}, {1, 1, 1}, {0, 0, 0}},
      {"BELOW 2", with(below_for, 2), {0, 0, 0}, {1, 1, 1}, {1, 1, 1}},
      {"CROSSOVER_SINCE: run began in the window", since(2, 2), {1, 1, 3}, {2, 2, 2}, {1, 1, 1}},
      {"CROSSOVER_SINCE: too few bars below", since(3, 0), {1, 1, 3}, {2, 2, 2}, {0, 0, 0}},
      {"CROSSOVER_SINCE: rise began too long ago",
       since(1, 2),
       {1, 3, 3, 3},
       {2, 2, 2, 2},
       {0, 0, 0, 0}},
      {"CROSSOVER_SINCE: rise within the whole series",
       since(1, 0),
       {1, 3, 3, 3},
       {2, 2, 2, 2},
       {1, 1, 1, 1}},
      {"CROSSOVER_SINCE: earlier rise too short",
       since(2, 0),
       {1, 3, 1, 3},
       {2, 2, 2, 2},
       {0, 0, 0, 0}},
      {"CROSSOVER_SINCE: NaN ends with 0", since(2, 0), {kNaN, 1, 3}, {2, 2, 2}, {0, 0, 0}},
      {"CROSSOVER_SINCE: not above at the end", since(1, 0), {1, 3, 1}, {2, 2, 2}, {0, 0, 0}},
      {"CROSSOVER_SINCE_ALL", with(crossed_over, 1), {1, 3, 3}, {2, 2, 2}, {1, 1, 1}},
      {"VALUEWHEN 1", with(value_when, 1), {1, 0, 1, 0}, {10, 20, 30, 40}, {10, 10, 30, 30}},
      {"VALUEWHEN 2", with(value_when, 2), {1, 0, 1, 0}, {10, 20, 30, 40}, {kNaN, kNaN, 10, 10}},
      {"VALUEWHEN 0",
       with(value_when, 0),
       {1, 0, 1, 0},
       {10, 20, 30, 40},
       {kNaN, kNaN, kNaN, kNaN}},
      {"VALUEWHEN: bars before the first event",
       with(value_when, 1),
       {0, 1, 0},
       {5, 6, 7},
       {kNaN, 6, 6}},
      {"VALUEWHEN: a longer X lengthens the condition",
       with(value_when, 1),
       {1},
       {5, 6, 7},
       {5, 5, 5}},
      {"VALUEWHENBARS (ignoring)",
       with(bars_since_event_ignoring, 2),
       {1, 0, 1, 0},
       {9},
       {kNaN, kNaN, 2, 3}},
  };
  for (const Case& c : cases) {
    // Puts the row's text into the failure message, since all rows fail at the same line of the
    // loop.
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(same_values(c.function(FormulaData(c.x), FormulaData(c.y)).values, c.expected));
  }
}

TEST(CrossBuiltinsTest, NumberForms) {
  const FormulaData x(Values{1, 3, 1, 3});
  EXPECT_EQ(cross_number_right(x, 2, 1).values, (Values{0, 1, 0, 1}));
  // The number is now X: 2 is below 3 at bar 1 and above 1 at bar 2, so only bar 2 is marked. Bar
  // 0 is above too, but has no bar before it to form a run.
  EXPECT_EQ(cross_number_left(2, x, 1).values, (Values{0, 0, 1, 0}));
  // The window of 4 covers the whole series, so the largest n that can still give 1 is used.
  EXPECT_EQ(with_number_right<above_for>(x, 0, 4).values, (Values{1, 1, 1, 1}));
  EXPECT_EQ(with_number_left<above_for>(5, x, 2).values, (Values{1, 1, 1, 1}));
  EXPECT_EQ(with_number_right<below_for>(x, 5, 2).values, (Values{1, 1, 1, 1}));
  EXPECT_EQ(with_number_left<below_for>(0, x, 2).values, (Values{1, 1, 1, 1}));
  // With a window of 1 the rise has to begin on the last bar itself, which it does: bar 2 is 1 and
  // bar 3 is 3.
  EXPECT_EQ(with_number_right<crossed_over_since>(x, 2, 1, 1).values, (Values{1, 1, 1, 1}));
  // The number 2 is not above 3 at the last bar, so the earlier crossing at bar 2 does not help.
  EXPECT_EQ(with_number_left<crossed_over_since>(2, x, 1, 0).values, (Values{0, 0, 0, 0}));
  EXPECT_EQ(with_number_right<crossed_over>(x, 2, 1).values, (Values{1, 1, 1, 1}));
  // Being above at the end is not enough: 4 is above every bar, so no crossing is found and the
  // flag stays 0.
  EXPECT_EQ(with_number_left<crossed_over>(4, x, 1).values, (Values{0, 0, 0, 0}));
}

TEST(CrossBuiltinsTest, OneSeriesCounters) {
  using Single = std::function<FormulaData(const FormulaData&)>;
  // Binds the count for functions of one series; those without a count, such as bars_since, go
  // into the table as they are.
  auto n = [](FormulaData (*f)(const FormulaData&, int), int count) -> Single {
    return [f, count](const FormulaData& x) { return f(x, count); };
  };
  struct Case {
    const char* what;
    Single function;
    Values x;
    Values expected;
  };
  // The NEWHIGH rows show the window at work on {5, 1, 3}: for n = 2 only 1 and 3 are compared and
  // 3 is the highest, while n = 3 brings in the 5 and the flag turns to 0. An n of 0 gives NaN
  // rather than 0, which sets these functions apart from ABOVE.
  const std::vector<Case> cases = {
      {"BARSSINCE", bars_since, {0, 1, 0, 0, 1}, {0, 0, 1, 2, 0}},
      {"BARSSINCE: NaN and tiny values are zero", bars_since, {kNaN, 1, kNaN, 1e-8}, {0, 0, 1, 2}},
      {"BARSCOUNT", bar_numbers, {kNaN, 5, 5}, {0, 1, 2}},
      {"BACKSET 2", n(back_set, 2), {0, 0, 0, 5}, {0, 0, 0, 5}},
      {"BACKSET 2, own values", n(back_set, 2), {2, 0, 7}, {2, 0, 7}},
      {"BACKSET 3, from bar 0", n(back_set, 3), {0, 4, 0}, {0, 4, 0}},
      {"BACKSET 0 copies nothing", n(back_set, 0), {1, 2}, {0, 0}},
      {"NEWHIGH 2", n(new_high, 2), {5, 1, 3}, {1, 1, 1}},
      {"NEWHIGH 3", n(new_high, 3), {5, 1, 3}, {0, 0, 0}},
      {"NEWHIGH: NaN passed over", n(new_high, 3), {1, kNaN, 3}, {1, 1, 1}},
      {"NEWHIGH: a NaN start stays NaN", n(new_high, 2), {1, kNaN, 3}, {0, 0, 0}},
      {"NEWHIGH 0", n(new_high, 0), {1, 2}, {kNaN, kNaN}},
      {"NEWLOW 2", n(new_low, 2), {5, 3, 1}, {1, 1, 1}},
      {"VALUEWHENBARS 1", n(bars_since_event, 1), {1, 0, 1, 0}, {0, 1, 0, 1}},
      {"VALUEWHENBARS 2", n(bars_since_event, 2), {1, 0, 1, 0}, {kNaN, kNaN, 2, 3}},
      {"VALUEWHENBARS 0", n(bars_since_event, 0), {1, 0, 1, 0}, {kNaN, kNaN, kNaN, kNaN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compared through same_values because several rows expect NaN, which is not equal to itself.
    EXPECT_TRUE(same_values(c.function(FormulaData(c.x)).values, c.expected));
  }
}

}  // namespace
