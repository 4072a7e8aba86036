/*
 * Calls the drawing built-ins directly and checks what the chart would receive: values, draw kind,
 * attribute series and objects. Built-ins that work from their arguments alone are given a null
 * provider, while the others read a fixture with fixed bars. The tests keep their own pointers to
 * the argument series, because the built-ins change lengths in place and that effect is checked as
 * well.
 */
#include "qv_orbisk/formula/builtin_drawing.h"

#include <gtest/gtest.h>

#include <limits>

#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/series_values_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Values = std::vector<double>;

FormulaDataPtr series(Values v) { return std::make_shared<FormulaData>(std::move(v)); }
// Throws if the built-in returned another kind of value, which fails the test at once.
FormulaDataPtr result_series(const FormulaValue& v) { return std::get<FormulaDataPtr>(v); }

// Both steps throw on a mismatch: at when no picture was attached, any_cast when it was stored
// under a type other than FormulaPicturePtr.
int picture_icon(const FormulaData& s) {
  return std::any_cast<FormulaPicturePtr>(s.attributeObjects.at(attribute_object::kPicture))
      ->iconId;
}

TEST(DrawingBuiltinsTest, Signals) {
  using Body = FormulaValue (*)(BuiltinProvider, BuiltinArguments&);
  struct Case {
    Body body;
    int kind;
    int icon;
    int alignment;
  };
  // Kinds 0, -1 and 2 show that only exactly 1 selects the first icon and the bottom alignment; a
  // test for nonzero or positive would fail here.
  const std::vector<Case> cases = {
      {builtin_draw_signal, 1, FormulaPicture::kSignalUp, 2},
      {builtin_draw_signal, 0, FormulaPicture::kSignalDown, 1},
      {builtin_draw_signal, -1, FormulaPicture::kSignalDown, 1},
      {builtin_draw_other_signal, 1, FormulaPicture::kOtherSignalUp, 2},
      {builtin_draw_other_signal, 2, FormulaPicture::kOtherSignalDown, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    // Made anew for each case, since the call lengthens the condition and a reused one would no
    // longer be shorter than the price.
    const FormulaDataPtr condition = series({0, 1});
    const FormulaDataPtr price = series({5, 6, 7});
    price->name = "L";
    BuiltinArguments args{condition, price, c.kind};
    const FormulaDataPtr result = result_series(c.body(nullptr, args));
    EXPECT_EQ(result->name, "L");
    // The price is the longest argument, so it gains no NaN and plain equality works. The padded
    // condition below needs same_values, because NaN never equals itself.
    EXPECT_EQ(result->values, price->values);
    EXPECT_EQ(result->drawKind, kDrawIcon);
    EXPECT_EQ(result->visualAttribute.valueMode, 0);
    EXPECT_EQ(result->visualAttribute.verticalAlignment, c.alignment);
    EXPECT_EQ(picture_icon(*result), c.icon);
    EXPECT_TRUE(
        same_values(result->attributeSeries.at(FormulaData::kConditionSeries), {0, 1, kNaN}));
    EXPECT_EQ(condition->values.size(), 3u);  // the script's condition is lengthened too
  }
}

TEST(DrawingBuiltinsTest, IconsShapesAndRegions) {
  // Built from a length and a value, this condition spreads its 1 over both bars of the price,
  // giving {1, 1}. The one-bar series({1}) further down is padded with NaN instead.
  const FormulaDataPtr constant = std::make_shared<FormulaData>(1u, 1.0);
  const FormulaDataPtr price = series({5, 6});
  // Set on the price to show that an icon from a file keeps the price's alignment, where the
  // signals choose their own.
  price->visualAttribute.verticalAlignment = 2;
  BuiltinArguments icon{constant, price, std::string("arrow.png")};
  const FormulaDataPtr picture = result_series(builtin_draw_icon(nullptr, icon));
  EXPECT_EQ(picture->attributeSeries.at(FormulaData::kConditionSeries), (Values{1, 1}));
  EXPECT_EQ(picture->visualAttribute.verticalAlignment, 2);
  const auto file =
      std::any_cast<FormulaPicturePtr>(picture->attributeObjects.at(attribute_object::kPicture));
  EXPECT_EQ(file->fileName, "arrow.png");
  EXPECT_EQ(file->iconId, 0);

  BuiltinArguments shape{series({1, 0}), price, std::string("circle")};
  const FormulaDataPtr marked = result_series(builtin_draw_shape(nullptr, shape));
  EXPECT_EQ(marked->drawKind, kDrawShape);
  EXPECT_EQ(marked->visualAttribute.shape, 6);
  EXPECT_EQ(marked->visualAttribute.valueMode, 0);
  // The attribute text is applied after the value mode is set to 0, so its 3 has the last word.
  BuiltinArguments labelled{series({1, 0}), price, std::string("VALUEONLY")};
  EXPECT_EQ(result_series(builtin_draw_shape(nullptr, labelled))->visualAttribute.valueMode, 3);

  // Three different lengths, so that both the condition and the first boundary have to grow to the
  // three bars of b.
  const FormulaDataPtr condition = series({1});
  const FormulaDataPtr a = series({1, 2});
  const FormulaDataPtr b = series({3, 4, 5});
  BuiltinArguments region{condition, a, b};
  const FormulaDataPtr filled = result_series(builtin_fill_region(nullptr, region));
  EXPECT_EQ(condition->values.size(), 3u);
  EXPECT_EQ(a->values.size(), 3u);
  EXPECT_EQ(filled->drawKind, kDrawFillRgn);
  EXPECT_TRUE(same_values(filled->values, {1, 2, kNaN}));
  EXPECT_EQ(filled->attributeSeries.at(FormulaData::kSecondBoundarySeries), (Values{3, 4, 5}));
  EXPECT_TRUE(
      same_values(filled->attributeSeries.at(FormulaData::kConditionSeries), {1, kNaN, kNaN}));

  // By now a has three bars, the last NaN, from the region call above.
  BuiltinArguments area{a};
  const FormulaDataPtr under = result_series(builtin_fill_area(nullptr, area));
  EXPECT_EQ(under->drawKind, kDrawFillArea);
  EXPECT_EQ(under->visualAttribute.valueMode, 0);
}

TEST(DrawingBuiltinsTest, SeriesOfTheProvider) {
  // For closes 10 and 20 the fixture's opens are 1 lower, highs 2 higher and lows 2 lower, so a
  // mix-up between the series shows in the values.
  auto provider = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses({10, 20}));
  provider->texts[DataProvider::kName] = "Acme";
  BuiltinArguments none;
  const FormulaDataPtr stock = result_series(builtin_stock(provider, none));
  EXPECT_EQ(stock->values, (Values{10, 20}));
  EXPECT_EQ(stock->attributeSeries.at(FormulaData::kOpenSeries), (Values{9, 19}));
  EXPECT_EQ(stock->attributeSeries.at(FormulaData::kHighSeries), (Values{12, 22}));
  EXPECT_EQ(stock->attributeSeries.at(FormulaData::kLowSeries), (Values{8, 18}));
  EXPECT_EQ(stock->drawKind, kDrawStock);
  EXPECT_EQ(stock->visualAttribute.stockStyle, 2);
  EXPECT_EQ(stock->visualAttribute.valueMode, 2);
  EXPECT_EQ(stock->visualAttribute.textAttributes.at(VisualAttribute::kValueFormat), "%.3f");
  EXPECT_EQ(
      std::any_cast<std::string>(stock->attributeObjects.at(attribute_object::kInstrumentName)),
      "Acme");
  // A provider without bars is no error: the result is an empty series that still carries its draw
  // kind.
  const FormulaDataPtr empty =
      result_series(builtin_stock(std::make_shared<FixedBarProvider>(), none));
  EXPECT_TRUE(empty->values.empty());
  EXPECT_EQ(empty->drawKind, kDrawStock);

  BuiltinArguments buckets{24};
  const FormulaDataPtr profile = result_series(builtin_volume_over_price(provider, buckets));
  EXPECT_EQ(profile->values, (Values{10, 20}));
  EXPECT_EQ(profile->attributeSeries.at(FormulaData::kVolumeSeries), (Values{100, 200}));
  // The cast also pins the stored type; a count kept as another integer type would throw here.
  EXPECT_EQ(std::any_cast<int>(profile->attributeObjects.at(attribute_object::kCount)), 24);
  EXPECT_EQ(profile->drawKind, kDrawVolumeOverPrice);
  // Unlike a provider without bars, a null one is refused with an exception.
  EXPECT_THROW(builtin_stock(nullptr, none), std::runtime_error);
}

}  // namespace
