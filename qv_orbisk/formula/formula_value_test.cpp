/*
 * Checks the conversions of formula values against a table with one row per kind or edge case,
 * then the text and series conversions, then the stream output. The rows pin the limits that are
 * easy to shift by accident: halves on both sides of zero, NaN, numbers beyond int, and series of
 * no, one or two values.
 */
#include "qv_orbisk/formula/formula_value.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>

#include "qv_orbisk/formula/formula_data.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FormulaValueTest, ConversionsOfEveryKind) {
  struct Case {
    const char* label;
    FormulaValue value;
    int asInt;
    double asDouble;  // NaN stands for "not a number"
  };
  const auto series = [](std::vector<double> v) -> FormulaValue {
    return std::make_shared<FormulaData>(std::move(v));
  };
  const std::vector<Case> cases = {
      {"int", 7, 7, 7.0},
      {"2.5", 2.5, 3, 2.5},
      {"-2.5", -2.5, -3, -2.5},
      {"2.4999", 2.4999, 2, 2.4999},
      {"NaN", kNaN, INT_MIN, kNaN},
      {"beyond int", 3e10, INT_MIN, 3e10},
      {"text", std::string("12"), 0, kNaN},
      {"one-value series", make_formula_data_from_double(7.6), 8, 7.6},
      {"series of one element", series({5.0}), 5, 5.0},
      {"series of two", series({1, 2}), 0, kNaN},
      {"constant of count 2", std::make_shared<FormulaData>(2u, 5.0), 0, kNaN},
      {"empty pointer", FormulaDataPtr(), 0, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(to_int(c.value), c.asInt);
    const double d = to_double(c.value);
    // NaN is unequal even to itself, so a plain comparison would fail for the rows that expect it.
    EXPECT_TRUE(std::isnan(c.asDouble) ? std::isnan(d) : d == c.asDouble) << d;
  }
}

TEST(FormulaValueTest, TextAndSeriesConversions) {
  EXPECT_EQ(to_text(std::string("abc")), "abc");
  EXPECT_EQ(to_text(5), "");
  EXPECT_EQ(to_series(std::string("x")), nullptr);
  const FormulaDataPtr five = to_series(5);
  ASSERT_TRUE(five);
  EXPECT_FALSE(five->isSeries);
  EXPECT_EQ(five->values, std::vector<double>{5.0});
  const FormulaValue shared = std::make_shared<FormulaData>(std::vector<double>{1, 2});
  // Comparing the pointers proves that the series is shared and not copied; equal contents would
  // not show that.
  EXPECT_EQ(to_series(shared), std::get<FormulaDataPtr>(shared));
  // A default-made variant holds its first alternative, here the int 0.
  EXPECT_EQ(FormulaValue(), FormulaValue(0));
}

TEST(FormulaValueTest, StreamOutput) {
  std::ostringstream out;
  out.precision(15);
  out << FormulaValue(42) << '|' << FormulaValue(0.1) << '|' << FormulaValue(std::string("t"));
  EXPECT_EQ(out.str(), "42|0.1|t");
}

}  // namespace
