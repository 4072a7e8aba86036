/*
 * Tests the numeric built-ins directly and the adaptors that convert formula arguments for them.
 * The adaptor tests wrap a recording function in each adaptor through received_by, then compare
 * the recorded texts, so they check what the inner function was handed rather than what it
 * computes. Expected series contain NaN, which is unequal to itself, hence same_values in place of
 * a plain comparison.
 */
#include "qv_orbisk/formula/builtin_functions.h"
#include "qv_orbisk/formula/series_values_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/builtin_adaptors.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

FormulaData ser(std::vector<double> v) { return FormulaData(std::move(v)); }

TEST(BuiltinFunctionsTest, MovingAverage) {
  struct Case {
    std::vector<double> x;
    int n;
    std::vector<double> expected;
  };
  // A bar has an average only when its whole window is present: with n = 2 the NaN at bar 1 blanks
  // bars 1 and 2, and bar 3 gives (3 + 4) / 2 = 3.5. A period of zero, below zero or longer than
  // the series leaves every bar NaN.
  const std::vector<Case> cases = {
      {{1, 2, 3, 4}, 2, {kNaN, 1.5, 2.5, 3.5}},
      {{1, kNaN, 3, 4}, 2, {kNaN, kNaN, kNaN, 3.5}},
      {{1, 2, 3, 4}, 4, {kNaN, kNaN, kNaN, 2.5}},
      {{1, 2, 3}, 4, {kNaN, kNaN, kNaN}},
      {{1, 2, 3}, -1, {kNaN, kNaN, kNaN}},
      {{1, 2, 3}, 0, {kNaN, kNaN, kNaN}},
      {{}, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n));
    EXPECT_TRUE(same_values(moving_average(ser(c.x), c.n).values, c.expected));
  }
}

TEST(BuiltinFunctionsTest, Cross) {
  struct Case {
    std::vector<double> x;
    std::vector<double> y;
    int n;
    std::vector<double> expected;
  };
  // A bar is marked when x is above y after at least n bars in a row that were not above. For 1,
  // 3, 1, 3 against 2, one low bar comes before each rise, so n = 1 marks both rises and n = 2
  // marks none. With n = 0 every bar above is marked, and the result is as long as the shorter
  // input.
  const std::vector<Case> cases = {
      {{1, 3, 1, 3}, {2, 2, 2, 2}, 1, {0, 1, 0, 1}},
      {{1, 3, 1, 3}, {2, 2, 2, 2}, 2, {0, 0, 0, 0}},
      {{1, 2, 3}, {2, 2, 2}, 2, {0, 0, 1}},  // the equal bar counts as not above
      {{3, 1, 3}, {2, 2, 2}, 0, {1, 0, 1}},
      {{1, kNaN, 3}, {2, 2, 2}, 1, {0, 1, 0}},  // a missing bar ends the run like a rise
      {{1, 3, 5}, {2, 2}, 1, {0, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same_values(cross(ser(c.x), ser(c.y), c.n).values, c.expected));
  }
  // Here the number is the left side: 2 is above the series only at bar 1, where it is 1.
  EXPECT_TRUE(same_values(cross_number_left(2, ser({3, 1, 3}), 1).values, {0, 1, 0}));
  EXPECT_TRUE(same_values(cross_number_right(ser({1, 3}), 2, 1).values, {0, 1}));
}

TEST(BuiltinFunctionsTest, ConstantsAndSetters) {
  std::deque<FormulaValue> none;
  EXPECT_EQ(builtin_true(nullptr, none), FormulaValue(1));
  EXPECT_EQ(builtin_false(nullptr, none), FormulaValue(0));
  const FormulaDataPtr nan = std::get<FormulaDataPtr>(builtin_nan(nullptr, none));
  // A FormulaData built from a count and a value is not flagged as a series, unlike one built from
  // a vector.
  EXPECT_FALSE(nan->isSeries);
  EXPECT_TRUE(std::isnan(nan->values.at(0)));
  EXPECT_EQ(nan->visualAttribute.valueMode, 0);

  const auto target = std::make_shared<FormulaData>(std::vector<double>{1});
  std::deque<FormulaValue> args{target, std::string("colorred")};
  EXPECT_EQ(builtin_set_attribute(nullptr, args), FormulaValue(0));
  EXPECT_EQ(target->visualAttribute.color.argb, 0xFFFF0000u);
}

// Records what an adaptor hands to its inner function.
struct Received {
  std::vector<std::string> items;
  void Add(const FormulaData& s) {
    std::string text = "S";
    for (double v : s.values) {
      // Four characters of the six-decimal text are kept, so 3 is recorded as "3.00" and 100 as
      // "100.", with the point.
      text += " " + (std::isnan(v) ? std::string("nan") : std::to_string(v).substr(0, 4));
    }
    items.push_back(text);
  }
  void Add(int i) { items.push_back("I " + std::to_string(i)); }
  void Add(double d) {
    items.push_back(std::isnan(d) ? "D nan" : "D " + std::to_string(d).substr(0, 4));
  }
  void Add(const std::string& t) { items.push_back("T " + t); }
};

template <class Adaptor, class... P>
std::vector<std::string> received_by(std::deque<FormulaValue> arguments,
                                     std::shared_ptr<DataProvider> provider = nullptr) {
  Received received;
  // The parameter types P are given by the test because they decide which Add overload records
  // each value. The comma fold records them from left to right, so items follow the parameter
  // order.
  const Adaptor adaptor([&received](P... p) {
    (received.Add(p), ...);
    return FormulaData(std::vector<double>{42});
  });
  const FormulaValue result = adaptor(provider, arguments);
  // The fixed 42 proves that the adaptor passes on the inner function's result as a series.
  EXPECT_EQ(std::get<FormulaDataPtr>(result)->values, std::vector<double>{42});
  return received.items;
}

using Strings = std::vector<std::string>;
using SeriesRef = const FormulaData&;

TEST(BuiltinAdaptorsTest, ArgumentConversions) {
  const FormulaValue several = std::make_shared<FormulaData>(std::vector<double>{1, 2});
  const FormulaValue single = std::make_shared<FormulaData>(1u, 7.0);
  EXPECT_EQ((received_by<F_1P, SeriesRef>({3})), Strings{"S 3.00"});
  // A one-value series serves as a number or a series, while a longer one gives NaN as a double
  // and 0 as an int. Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
  EXPECT_EQ((received_by<F_3P_D1_I3, double, SeriesRef, int>({50, single, 2.5})),
            (Strings{"D 50.0", "S 7.00", "I 3"}));
  EXPECT_EQ((received_by<F_3P_D2_I3, SeriesRef, double, int>({single, several, -2.5})),
            (Strings{"S 7.00", "D nan", "I -3"}));
  EXPECT_EQ((received_by<F_2P_I2, SeriesRef, int>({several, several})),
            (Strings{"S 1.00 2.00", "I 0"}));
  EXPECT_EQ(
      (received_by<F_5P, SeriesRef, double, double, SeriesRef, double>({single, 2, 3, single, 4})),
      (Strings{"S 7.00", "D 2.00", "D 3.00", "S 7.00", "D 4.00"}));
  EXPECT_EQ((received_by<F_3P_S3, SeriesRef, SeriesRef, std::string>({single, single, 5})),
            (Strings{"S 7.00", "S 7.00", "T "}));
  // Text is refused where a series is needed, whereas a number given for a text parameter above
  // becomes empty text.
  EXPECT_THROW((received_by<F_1P, SeriesRef>({std::string("x")})), std::runtime_error);
}

TEST(BuiltinAdaptorsTest, SeriesFromTheProvider) {
  auto provider = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses({10, 20}));
  // The missing low at bar 1 must show up in every price that uses the low.
  provider->fields[DataProvider::kLow][1] = kNaN;
  struct Case {
    std::string text;
    std::string received;
  };
  // Names match in any case but are not trimmed, so " HIGH" is treated like an unknown name and
  // falls back to the close. At bar 0 the high is 12, the low 8 and the close 10, so the typical,
  // median and weighted prices are all 10.
  const std::vector<Case> cases = {
      {"high", "S 12.0 22.0"},  {"Close", "S 10.0 20.0"},         {"", "S 10.0 20.0"},
      {"XYZ", "S 10.0 20.0"},   {" HIGH", "S 10.0 20.0"},         {"open", "S 9.00 19.0"},
      {"LOW", "S 8.00 nan"},    {"VOLUME", "S 100. 200."},        {"TYPICAL", "S 10.0 nan"},
      {"median", "S 10.0 nan"}, {"Weighted Close", "S 10.0 nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ((received_by<F_2P_PRICE, SeriesRef, int>({c.text, 3}, provider)),
              (Strings{c.received, "I 3"}));
  }
  // The order handed over is open, close, high, low.
  EXPECT_EQ((received_by<F_4P_TA, SeriesRef, SeriesRef, SeriesRef, SeriesRef>({}, provider)),
            (Strings{"S 9.00 19.0", "S 10.0 20.0", "S 12.0 22.0", "S 8.00 nan"}));
  EXPECT_EQ(
      (received_by<F_4P_TA_I1, SeriesRef, SeriesRef, SeriesRef, SeriesRef, int>({2.5}, provider))
          .back(),
      "I 3");
  EXPECT_EQ((received_by<F_DATE, SeriesRef>({}, provider)), Strings{"S 1.00 2.00"});
}

}  // namespace
