/*
 * Runs the bar-by-bar builtins, the calendar fields, the text drawings and the number formatting
 * against results worked out by hand. Most tests loop over a table of cases and put the case into
 * the failure trace, so a failing row names itself. NaN is an expected result in many rows, and
 * since it never equals itself, results go through checks that allow for it instead of plain
 * equality.
 */
#include "qv_orbisk/formula/builtin_elementwise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "qv_orbisk/formula/series_values_fixture.h"
#include "qv_orbisk/formula/value_format.h"
#include "testing/scoped_locale.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
using Values = std::vector<double>;
using Unary = std::function<FormulaData(const FormulaData&)>;

// Arg is deduced from both the function pointer and the value, so the two must have exactly the
// same type: log_to_base needs 2.0, because a plain 2 would deduce int against double and not
// compile.
template <class Arg>
Unary bind(FormulaData (*f)(const FormulaData&, Arg), Arg arg) {
  return [f, arg](const FormulaData& x) { return f(x, arg); };
}

TEST(ElementwiseBuiltinsTest, WorkedExamples) {
  struct Case {
    const char* what;
    Unary function;
    Values x;
    Values expected;
  };
  // ROUND 1 shows the upward halves on both sides of zero: 2.25 gives floor(22.5 + 0.5) / 10 =
  // 2.3, and -2.25 gives floor(-22.5 + 0.5) / 10 = -2.2. With -1 decimals the factor is 0.1, so 15
  // becomes floor(1.5 + 0.5) / 0.1 = 20.
  const std::vector<Case> cases = {
      {"ABS", absolute, {-2, 3, kNaN}, {2, 3, kNaN}},
      {"ROUND 1", bind(round_to, 1), {2.25, -2.25}, {2.3, -2.2}},
      {"ROUND -1", bind(round_to, -1), {15, 14}, {20, 10}},
      {"ROUND halves upwards", round_whole, {2.5, -2.5, kNaN}, {3, -2, kNaN}},
      {"FLOOR", round_down_whole, {-1.5, 1.5}, {-2, 1}},
      {"FLOOR 1", bind(round_down, 1), {1.29}, {1.2}},
      {"CEIL 1", bind(round_up, 1), {1.01}, {1.1}},
      {"CEIL", round_up_whole, {-1.5, 1.2}, {-1, 2}},
      {"EXP", exponential, {0, 1}, {1, std::exp(1.0)}},
      {"LN", natural_log, {1, 0, -1}, {0, -kInf, kNaN}},
      {"LOG base 2", bind(log_to_base, 2.0), {8, 0.5}, {3, -1}},
      {"LOG10", decimal_log, {1000, kNaN}, {3, kNaN}},
      {"POW", bind(power, 0.5), {9, -1}, {3, kNaN}},
      {"SQR", square, {-3, kNaN}, {9, kNaN}},
      {"SQRT", square_root, {-1e-12, -1, 4}, {0, kNaN, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FormulaData result = c.function(FormulaData(c.x));
    // An assertion rather than an expectation, because the loop below indexes the result by the
    // expected length.
    ASSERT_EQ(result.values.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const double r = result.values[i];
      const double e = c.expected[i];
      // The exact comparison is needed for the infinite logarithm of 0: -inf minus -inf is NaN,
      // which fails the tolerance test. The tolerance absorbs rounding in results such as the
      // quotient of two logarithms.
      EXPECT_TRUE((std::isnan(r) && std::isnan(e)) || r == e || std::fabs(r - e) < 1e-12)
          << "bar " << i << ": " << r << ", expected " << e;
    }
  }
}

TEST(ElementwiseBuiltinsTest, ConstantsStayConstants) {
  const FormulaData constant(1u, -4.0);
  const FormulaData a = absolute(constant);
  EXPECT_FALSE(a.isSeries);
  EXPECT_EQ(a.values, Values{4});
  // The flag decides, not the length: one value built from a vector is still a series, and the
  // transform carries that over.
  EXPECT_TRUE(square(FormulaData(Values{2})).isSeries);
}

TEST(ElementwiseBuiltinsTest, CalendarFields) {
  struct Case {
    double time;
    double dayOfWeek;
    double dayOfMonth;
  };
  // For -1.25 the integer part is day -1 and the fraction 0.25 is 6:00 of that day, so rounding
  // down to -2 would be wrong. The weekday is then (-1 + 6) % 7 = 5. The rows at -657434 and
  // 2958465.5 sit just inside the accepted range, their neighbours just outside.
  const std::vector<Case> cases = {
      {2, 1, 1},            // 1 January 1900, a Monday
      {0.99999999, 0, 31},  // a moment before midnight counts as 31 December 1899
      {0.5, 6, 30},         // noon of 30 December 1899, a Saturday
      {-1.25, 5, 29},       // 29 December 1899 6:00, a Friday
      {46008.75, 3, 17},    // 17 December 2025 18:00, a Wednesday
      {36950, 3, 28},       // 28 February 2001 ...
      {36951, 4, 1},        // ... followed by 1 March
      {-657434, 5, 1},      // 1 January 100
      {-657435, -2, -1},    // before the year 100
      {2958465.5, 5, 31},   // 31 December 9999
      {2958466, -2, -1},    // after 9999
      {kNaN, kNaN, kNaN},
  };
  Values times;
  for (const Case& c : cases) {
    times.push_back(c.time);
  }
  const FormulaData week = day_of_week(FormulaData(times));
  const FormulaData month = day_of_month(FormulaData(times));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].time);
    EXPECT_TRUE(same_values({week.values[i]}, {cases[i].dayOfWeek}));
    EXPECT_TRUE(same_values({month.values[i]}, {cases[i].dayOfMonth}));
  }
}

TEST(ElementwiseBuiltinsTest, DrawTextMarksACopyOfThePrice) {
  FormulaData price(Values{10, 11, 12});
  price.name = "P";
  // One bar shorter than the price, so the stored condition has to be padded with NaN for the
  // third bar.
  const FormulaData condition(Values{1, 0});
  const FormulaData text = draw_text(condition, price, "buy");
  EXPECT_EQ(text.name, "P");
  EXPECT_EQ(text.values, price.values);
  EXPECT_EQ(text.drawKind, kDrawText);
  EXPECT_EQ(text.visualAttribute.valueMode, 0);
  EXPECT_TRUE(same_values(text.attributeSeries.at(FormulaData::kConditionSeries), {1, 0, kNaN}));
  EXPECT_EQ(std::any_cast<std::string>(text.attributeObjects.at(kDrawTextObject)), "buy");
  EXPECT_EQ(condition.values.size(), 2u);  // the argument itself is not lengthened

  const FormulaData texts(Values{7, 8, 9, 10});
  // The constant condition is brought to the three prices first and then to the four texts. It
  // repeats its value on the way, where the shorter series above was filled with NaN.
  const FormulaData series = draw_text_series(FormulaData(1u, 1.0), price, texts);
  EXPECT_EQ(series.attributeSeries.at(FormulaData::kConditionSeries), (Values{1, 1, 1, 1}));
  EXPECT_EQ(std::any_cast<FormulaData>(series.attributeObjects.at(kDrawTextObject)).values,
            texts.values);
}

TEST(ValueFormatTest, OnlyFixedPointFormatsAreUsed) {
  struct Case {
    std::string format;
    double value;
    std::string expected;
  };
  // 2.5 without decimals gives 2 because printf rounds an exact tie to the even digit. Fifteen
  // decimals are the most accepted here; sixteen already take the fallback.
  const std::vector<Case> cases = {
      {"%.2f", 3.14159, "3.14"},
      {"%.0f", 2.5, "2"},
      {"%.3f", -1, "-1.000"},
      {"%f", 1.5, "1.500000"},
      {"%.15f", 0.5, "0.500000000000000"},
      {"%.1f", kNaN, ""},
      // Anything else is never handed to printf: the fallback's three decimals.
      {"%s", 1, "1.000"},
      {"%n", 1, "1.000"},
      {"%.2f%s", 1, "1.000"},
      {"%.16f", 1, "1.000"},
      {"%.2d", 1, "1.000"},
      {"%10.2f", 1, "1.000"},
      {"%.-1f", 1, "1.000"},
      {"abc", 1, "1.000"},
      {"", 2, "2.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(format_value(c.value, c.format), c.expected);
  }
  // The third argument sets the decimals of the fallback, here one instead of three.
  EXPECT_EQ(format_value(1, "%x", 1), "1.0");
  EXPECT_EQ(value_format_decimals("%.12f"), 12);
  EXPECT_FALSE(value_format_decimals("%.2F").has_value());  // the attribute text lower-cases it

  FormulaData series(Values{1});
  series.SetAttributes("FORMAT.2F");
  // The double nearest to 2.345 lies slightly above it, so two decimals round up to 2.35.
  EXPECT_EQ(format_value(2.345, series.visualAttribute.textAttributes.at(0)), "2.35");
  series.SetAttributes("FORMAT%S%S%N");
  // Three decimals show that the fallback ran and that the second call replaced the earlier
  // format, which would have given 2.35 again.
  EXPECT_EQ(format_value(2.345, series.visualAttribute.textAttributes.at(0)), "2.345");
}

// The toolkit sets the C library's locale from the environment; values are
// still written with "." as the decimal point.
TEST(ValueFormatTest, WritesAPointUnderACommaDecimalLocale) {
  // Constructed before the checks so that they run under the comma locale.
  qv::testing::CommaDecimalLocale locale;
  if (locale.Name().empty()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  EXPECT_EQ(format_value(1.5, "%.2f"), "1.50");
  EXPECT_EQ(format_value(-1234.5, "%f"), "-1234.500000");
  EXPECT_EQ(format_fixed(2.0 / 3.0, 15), "0.666666666666667");
}

}  // namespace
