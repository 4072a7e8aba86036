/*
 * Checks the length, shift and range rules of a series on lists short enough to follow by hand.
 * Expected lists with NaN go through same_values, because NaN does not equal itself and a plain
 * vector comparison would fail. Several tests set attribute series beside the values, since the
 * methods must treat both together or leave some out by key.
 */
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/series_values_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The same number gives a constant or a series depending on the constructor: a count of 1 clears
// the flag, while a vector with one element keeps it set.
TEST(FormulaDataTest, ConstructorsSetTheSeriesFlag) {
  EXPECT_FALSE(FormulaData(1u, 5.0).isSeries);
  EXPECT_TRUE(FormulaData(2u, 5.0).isSeries);
  EXPECT_TRUE(FormulaData(0u, 5.0).isSeries);
  EXPECT_TRUE(FormulaData(std::vector<double>{5.0}).isSeries);
  const FormulaData defaults;
  EXPECT_EQ(defaults.drawKind, kDrawLine);
  EXPECT_EQ(defaults.visualAttribute, VisualAttribute());
}

TEST(FormulaDataTest, ExtendToRepeatsAConstantAndPadsASeries) {
  FormulaData constant(1u, 5.0);
  constant.attributeSeries[FormulaData::kHighSeries] = {7};
  constant.visualAttribute.barColors1 = {0xFF000000u};
  // The colour list is filled with kNoColor even for a constant; only numbers are repeated. The
  // second list is empty and must stay so.
  constant.ExtendTo(3);
  EXPECT_EQ(constant.values, (std::vector<double>{5, 5, 5}));
  EXPECT_EQ(constant.attributeSeries[FormulaData::kHighSeries], (std::vector<double>{7, 7, 7}));
  EXPECT_EQ(constant.visualAttribute.barColors1,
            (std::vector<std::uint32_t>{0xFF000000u, kNoColor, kNoColor}));
  EXPECT_TRUE(constant.visualAttribute.barColors2.empty());

  FormulaData series(std::vector<double>{1, 2});
  series.attributeSeries[FormulaData::kLowSeries] = {1, 2, 3, 4, 5};
  series.ExtendTo(4);
  EXPECT_TRUE(same_values(series.values, {1, 2, kNaN, kNaN}));
  EXPECT_EQ(series.attributeSeries[FormulaData::kLowSeries].size(), 5u);
  series.ExtendTo(2);
  EXPECT_EQ(series.values.size(), 4u);
}

TEST(FormulaDataTest, Displace) {
  struct Case {
    int k;
    bool lengthen;
    std::vector<double> expected;
  };
  // A shift of 5 on 4 bars leaves nothing but NaN, and lengthening has no effect for a negative k:
  // -1 gives the same list with either flag.
  const std::vector<Case> cases = {
      {1, false, {kNaN, 1, 2, 3}},
      {1, true, {kNaN, 1, 2, 3, 4}},
      {-1, true, {2, 3, 4, kNaN}},
      {5, false, {kNaN, kNaN, kNaN, kNaN}},
      {0, true, {1, 2, 3, 4}},
      {-1, false, {2, 3, 4, kNaN}},
      {-5, false, {kNaN, kNaN, kNaN, kNaN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("k = " + std::to_string(c.k));
    FormulaData data(std::vector<double>{1, 2, 3, 4});
    data.attributeSeries[FormulaData::kOpenSeries] = {1, 2, 3, 4};
    data.Displace(c.k, c.lengthen);
    EXPECT_TRUE(same_values(data.values, c.expected));
    EXPECT_TRUE(same_values(data.attributeSeries[FormulaData::kOpenSeries], c.expected));
    EXPECT_TRUE(data.visualAttribute.barColors1.empty());

    // Values viewed in another vector (a data name's bars) move the same
    // way, and the viewed vector stays as it was.
    const std::vector<double> bars{1, 2, 3, 4};
    FormulaData viewing;
    viewing.values.View(bars);
    viewing.Displace(c.k, c.lengthen);
    EXPECT_EQ(viewing.values.IsView(), c.k == 0);  // k = 0 changes nothing
    EXPECT_TRUE(same_values(viewing.values, c.expected));
    EXPECT_EQ(bars, (std::vector<double>{1, 2, 3, 4}));
  }
}

TEST(FormulaDataTest, RangeReadersSkipSeriesOffThePriceScale) {
  FormulaData data(std::vector<double>{kNaN, 3, kNaN, 7});
  EXPECT_EQ(data.MaxInRange(0, 4), 7);
  EXPECT_EQ(data.MinInRange(0, 10), 3);
  data.attributeSeries[FormulaData::kHighSeries] = {9, 9, 9, 9};
  data.attributeSeries[FormulaData::kVolumeSeries] = {100, 100, 100, 100};
  data.attributeSeries[FormulaData::kConditionSeries] = {-5, -5, -5, -5};
  // Bars 1 and 2 hold 3 and NaN, so the 9 comes from the high series. Without the key filter the
  // volumes would give 100 here, and the conditions -5 as the minimum below.
  EXPECT_EQ(data.MaxInRange(1, 2), 9);
  EXPECT_EQ(data.MinInRange(1, 2), 3);
  EXPECT_TRUE(std::isnan(FormulaData(std::vector<double>{kNaN}).MaxInRange(0, 1)));
  EXPECT_TRUE(data.IsEmptyRange(2, 1));
  EXPECT_TRUE(data.IsEmptyRange(10, 5));
  EXPECT_FALSE(data.IsEmptyRange(0, 2));

  // The count of 10 runs past the end and is clipped to bars 1 to 3, so bar 0 of the high series
  // keeps its 9.
  data.ScaleRange(1, 10, 2.0);
  EXPECT_TRUE(same_values(data.values, {kNaN, 6, kNaN, 14}));
  EXPECT_EQ(data.attributeSeries[FormulaData::kHighSeries], (std::vector<double>{9, 18, 18, 18}));
  EXPECT_EQ(data.attributeSeries[FormulaData::kVolumeSeries],
            (std::vector<double>{100, 100, 100, 100}));
}

TEST(FormulaDataTest, MaskFitLastValueAndEqualize) {
  FormulaData data(std::vector<double>{1, 2, 3});
  // The mask is one longer than the values, so the result has 3 bars; 5e-8 counts as zero under
  // the tolerance of 1e-7.
  EXPECT_TRUE(same_values(data.MaskedValues({1, 5e-8, kNaN, 1}), {1, kNaN, kNaN}));
  EXPECT_EQ(data.LastValue(), 3);
  EXPECT_TRUE(std::isnan(FormulaData().LastValue()));
  data.attributeSeries[1] = {1};
  data.attributeSeries[2] = {1, 2, 3, 4};
  data.FitAttributeSeries();
  EXPECT_TRUE(same_values(data.attributeSeries[1], {1, kNaN, kNaN}));
  EXPECT_EQ(data.attributeSeries[2].size(), 3u);

  FormulaData a(std::vector<double>{1});
  FormulaData b(1u, 4.0);
  FormulaData c(std::vector<double>{1, 2, 3, 4});
  // a and b both start with one value, but a is an ordinary series and is padded with NaN, whereas
  // b repeats its 4.
  equalize_lengths(a, b, c);
  EXPECT_EQ(a.values.size(), 4u);
  EXPECT_EQ(b.values, (std::vector<double>{4, 4, 4, 4}));
}

TEST(FormulaDataTest, CopySharesObjectsOfAttributesMoveEmptiesTheSource) {
  FormulaData original(std::vector<double>{1, 2});
  original.name = "A";
  original.drawKind = kDrawStickLine;
  auto picture = std::make_shared<int>(13);
  original.attributeObjects[13] = picture;
  original.attributeSeries[1] = {1, 2};
  const FormulaData copy(original);
  // Copying a std::any copies what it holds, here a shared_ptr, so both maps point to the same
  // int.
  EXPECT_EQ(std::any_cast<std::shared_ptr<int>>(copy.attributeObjects.at(13)), picture);
  EXPECT_NE(&copy.attributeObjects, &original.attributeObjects);

  FormulaData moved(std::move(original));
  EXPECT_EQ(moved.values, (std::vector<double>{1, 2}));
  EXPECT_TRUE(original.values.empty());
  EXPECT_TRUE(original.attributeObjects.empty());
  EXPECT_TRUE(original.attributeSeries.empty());
  // Name and draw kind are copied by the move, not taken, so the source can still be asked for
  // them.
  EXPECT_EQ(original.name, "A");
  EXPECT_EQ(original.drawKind, kDrawStickLine);
}

TEST(FormulaDataTest, Shifts) {
  struct Case {
    int k;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      {1, {kNaN, 1, 2, 3}},           {-1, {2, 3, 4, kNaN}}, {5, {kNaN, kNaN, kNaN, kNaN}},
      {-5, {kNaN, kNaN, kNaN, kNaN}}, {0, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("k = " + std::to_string(c.k));
    std::vector<double> values{1, 2, 3, 4};
    shift_values(values, c.k, kNaN);
    EXPECT_TRUE(same_values(values, c.expected, 0));
  }
  std::vector<std::uint32_t> colors{1, 2, 3};
  shift_colors(colors, -2, kNoColor);
  EXPECT_EQ(colors, (std::vector<std::uint32_t>{3, kNoColor, kNoColor}));
  std::vector<double> none;
  // The lowest int cannot be negated as an int, so this pins the way shift computes the number of
  // places.
  shift_values(none, std::numeric_limits<int>::min(), 0);
  EXPECT_TRUE(none.empty());
}

}  // namespace
