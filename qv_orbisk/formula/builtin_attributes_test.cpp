/*
 * Checks the attribute built-ins by calling them directly with hand-made argument deques, without
 * the function table or the formula language. Most calls pass a null provider, because only the
 * parameter colour needs bars. Series are shared pointers, so a test keeps its own pointer to an
 * argument and inspects it after the call to see a change made in place. The cases also pin down
 * the edges: wrong or absent arguments, a series used as both source and target, lengths that
 * differ, absent keys and NaN.
 */
#include "qv_orbisk/formula/builtin_attributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/series_values_fixture.h"

namespace {

using Values = std::vector<double>;

FormulaDataPtr series(Values v) { return std::make_shared<FormulaData>(std::move(v)); }

// std::get throws when the built-in returned a number or a text, so a wrong result kind fails the
// test here.
FormulaDataPtr result_series(const FormulaValue& v) { return std::get<FormulaDataPtr>(v); }

TEST(AttributeBuiltinsTest, CloneAndNames) {
  const FormulaDataPtr x = series({1, 2});
  x->name = "X";
  BuiltinArguments one{x};
  const FormulaDataPtr copy = result_series(builtin_clone(nullptr, one));
  // Renaming the clone must leave x alone, which shows that the clone is a separate object and not
  // a second pointer to x.
  BuiltinArguments rename{copy, std::string("X2")};
  EXPECT_EQ(builtin_set_name(nullptr, rename), FormulaValue(1));
  EXPECT_EQ(copy->name, "X2");
  EXPECT_EQ(x->name, "X");
  // A number given as the name is read as an empty text, not as "5" and not as an error.
  BuiltinArguments notText{x, 5};
  builtin_set_name(nullptr, notText);
  EXPECT_EQ(x->name, "");  // renamed in place, for every holder
  // Both failures are FormulaErrors, caught here through std::runtime_error: first a text in place
  // of a series, then a call with no arguments.
  BuiltinArguments text{std::string("t")};
  EXPECT_THROW(builtin_clone(nullptr, text), std::runtime_error);
  BuiltinArguments none;
  EXPECT_THROW(builtin_last_value(nullptr, none), std::runtime_error);
}

TEST(AttributeBuiltinsTest, CopyAndSetAttributeSeries) {
  const FormulaDataPtr source = series({1, 2, 3});
  // Four values on a three-bar series: longer than the owner, so that both the copy and the later
  // self-copy have something to cut.
  source->attributeSeries[1] = {7, 8, 9, 10};
  source->attributeObjects[9] = std::string("name");
  const FormulaDataPtr target = series({5, 6});
  BuiltinArguments pair{source, target};
  EXPECT_EQ(builtin_copy_numeric_attr(nullptr, pair), FormulaValue(1));
  EXPECT_EQ(target->attributeSeries.at(1), (Values{7, 8}));  // fitted to the target
  EXPECT_EQ(builtin_copy_misc_attr(nullptr, pair), FormulaValue(1));
  EXPECT_EQ(std::any_cast<std::string>(target->attributeObjects.at(9)), "name");

  // With one series on both sides the objects must survive and the attribute series must still be
  // fitted, here from four values to three.
  BuiltinArguments self{source, source};
  builtin_copy_misc_attr(nullptr, self);
  EXPECT_EQ(source->attributeObjects.size(), 1u);
  builtin_copy_numeric_attr(nullptr, self);
  EXPECT_EQ(source->attributeSeries.at(1), (Values{7, 8, 9}));  // still fitted

  // 90 values on 100 bars: index 89 is the last one given and index 90 the first one padded with
  // NaN.
  const FormulaDataPtr hundred = series(Values(100, 1));
  BuiltinArguments set{hundred, 10, series(Values(90, 2))};
  EXPECT_EQ(builtin_set_numeric_attr(nullptr, set), FormulaValue(1));
  const Values& stored = hundred->attributeSeries.at(10);
  ASSERT_EQ(stored.size(), 100u);
  EXPECT_EQ(stored[89], 2);
  EXPECT_TRUE(std::isnan(stored[90]));
  // The count-and-value constructor makes a one-value series, so only the first of the three
  // values is kept.
  const FormulaDataPtr constant = std::make_shared<FormulaData>(1u, 3.0);
  BuiltinArguments setOnConstant{constant, 10, series({4, 5, 6})};
  builtin_set_numeric_attr(nullptr, setOnConstant);
  EXPECT_EQ(constant->attributeSeries.at(10), Values{4});

  BuiltinArguments get{hundred, 10};
  // The stored series ends in NaNs, and NaN never equals itself, so a plain == on the vectors
  // would fail; same_values is used instead.
  EXPECT_TRUE(same_values(result_series(builtin_get_numeric_attr(nullptr, get))->values, stored));
  BuiltinArguments missing{hundred, 3};
  EXPECT_TRUE(result_series(builtin_get_numeric_attr(nullptr, missing))->values.empty());
}

TEST(AttributeBuiltinsTest, AxisBoundsAndColourScripts) {
  struct Case {
    FormulaValue low;
    FormulaValue high;
    std::string lowText;
    std::string highText;
  };
  // The bounds come as whole numbers, a fraction and a one-value series; 1e6 must be written out
  // in full, not with an exponent.
  const std::vector<Case> cases = {
      {0, 100, "0.000", "100.000"},
      {0.5, 1, "0.500", "1.000"},
      {std::make_shared<FormulaData>(1u, -2.25), 1e6, "-2.250", "1000000.000"},
  };
  for (const Case& c : cases) {
    const FormulaDataPtr x = series({1});
    BuiltinArguments args{x, c.low, c.high};
    EXPECT_EQ(builtin_set_y_min_max(nullptr, args), FormulaValue(0));
    EXPECT_EQ(x->visualAttribute.textAttributes.at(VisualAttribute::kAxisLower), c.lowText);
    EXPECT_EQ(x->visualAttribute.textAttributes.at(VisualAttribute::kAxisUpper), c.highText);
  }
  const FormulaDataPtr x = series({1});
  BuiltinArguments first{x, std::string("Trend"), std::string("a")};
  BuiltinArguments second{x, std::string("Trend"), std::string("b")};
  builtin_set_color_script(nullptr, first);
  EXPECT_EQ(builtin_set_color_script(nullptr, second), FormulaValue(1));
  // Comparing the whole map proves that the second script replaced "a" under the same name and
  // added no other entry.
  EXPECT_EQ(x->visualAttribute.colorScripts, (std::map<std::string, std::string>{{"Trend", "b"}}));
}

TEST(AttributeBuiltinsTest, ColourSeries) {
  auto provider = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses({1, 2, 3}));
  struct Case {
    std::string text;
    double value;
  };
  // The expected numbers are 32-bit colours with alpha in the top byte: 4294901760 is 0xFFFF0000,
  // 4278190080 is 0xFF000000 and 2164195328 is 0x80FF0000. "COLORRED" loses its first five
  // characters and is read as RED; lower-case "red" does not match the name.
  const std::vector<Case> cases = {
      {"COLORRED", 4294901760.0},  {"RED", 4294901760.0}, {"#FF0000", 4294901760.0},
      {"REDCOLOR", 4278190080.0},  {"red", 4278190080.0}, {"", 4278190080.0},
      {"#80FF0000", 2164195328.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BuiltinArguments args{c.text};
    const FormulaDataPtr colour = result_series(builtin_param_color(provider, args));
    EXPECT_EQ(colour->drawKind, kDrawColorSeries);
    // One copy of the colour for each of the provider's three bars.
    EXPECT_EQ(colour->values, Values(3, c.value));
  }
  // A single bar gives a single value, which counts as a number and not as a series.
  auto oneBar = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses({1}));
  BuiltinArguments red{std::string("RED")};
  EXPECT_FALSE(result_series(builtin_param_color(oneBar, red))->isSeries);

  BuiltinArguments colours{series({1, 2})};
  const FormulaDataPtr fill = result_series(builtin_set_bar_fill_color(nullptr, colours));
  EXPECT_TRUE(fill->values.empty());
  EXPECT_EQ(fill->drawKind, kDrawColorSeries);
  // any_cast throws unless the stored type is exactly a vector of doubles, so this also fixes the
  // type that readers of the key can rely on.
  EXPECT_EQ(std::any_cast<Values>(fill->attributeObjects.at(attribute_object::kFillColors)),
            (Values{1, 2}));
  EXPECT_EQ(std::any_cast<Values>(fill->attributeObjects.at(attribute_object::kBorderColors)),
            (Values{1, 2}));
  const FormulaDataPtr border = result_series(builtin_set_bar_border_color(nullptr, colours));
  EXPECT_EQ(border->attributeObjects.count(attribute_object::kFillColors), 0u);
  EXPECT_EQ(border->attributeObjects.count(attribute_object::kBorderColors), 1u);
}

TEST(AttributeBuiltinsTest, LastValue) {
  BuiltinArguments some{series({1, 2, 5})};
  EXPECT_EQ(builtin_last_value(nullptr, some), FormulaValue(5.0));
  BuiltinArguments empty{series({})};
  EXPECT_TRUE(std::isnan(std::get<double>(builtin_last_value(nullptr, empty))));
  // A plain number is read as a series of one value, so its last value is the number itself.
  BuiltinArguments number{2};
  EXPECT_EQ(builtin_last_value(nullptr, number), FormulaValue(2.0));
}

}  // namespace
