/*
 * Pins down how grid cells compare, read and add up, since a change in any of these would alter
 * what counts as a changed cell or a summary total. Cells are built straight from C++ values, so
 * the type of the initialiser picks the alternative. The readers are run on their own kind and on
 * a foreign one, while equality and addition are driven by tables of cases. The addition table
 * judges its results with cell_value_equals, so a fault in equality can show up there as well.
 */
#include "qv_orbisk/widgets/cell_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace widget {
namespace {

TEST(CellValueTest, ADefaultCellIsTheIntegerZeroAndTheIndicesKeepTheirOrder) {
  // A default variant builds its first alternative value-initialised, which is why the integer has
  // to stay first in the list.
  const CellValue cell;
  EXPECT_EQ(cell.index(), 0u);
  EXPECT_EQ(std::get<std::int64_t>(cell), 0);
  EXPECT_EQ(CellValue(std::int64_t{1}).index(), kCellInt64);
  EXPECT_EQ(CellValue(1.0).index(), kCellDouble);
  EXPECT_EQ(CellValue(std::string("a")).index(), kCellText);
  EXPECT_EQ(CellValue(CTime(5)).index(), kCellTime);
  EXPECT_EQ(CellValue(true).index(), kCellBool);
  EXPECT_EQ(CellValue(PriceVolumeInfo(1, 2, 3)).index(), kCellPriceVolume);
}

// Six cells, one per alternative, so that a reader can also be given a cell of another kind and
// must then return its empty value.
TEST(CellValueTest, ReadersGiveTheHeldValueOrTheEmptyOneWithoutConverting) {
  const CellValue integer = std::int64_t{42};
  const CellValue real = 2.5;
  const CellValue text = std::string("abc");
  const CellValue time = CTime(1000);
  const CellValue flag = true;
  const CellValue pv = PriceVolumeInfo(1.5, 200, 3);

  EXPECT_EQ(cell_value_as_int64(integer), 42);
  EXPECT_EQ(cell_value_as_int64(real), 0);
  EXPECT_EQ(cell_value_as_double(real), 2.5);
  EXPECT_EQ(cell_value_as_double(integer), 0.0);  // no conversion
  EXPECT_EQ(cell_value_as_text(text), "abc");
  EXPECT_EQ(cell_value_as_text(integer), "");
  EXPECT_EQ(cell_value_as_time(time).GetTime(), 1000);
  EXPECT_EQ(cell_value_as_time(integer).GetTime(), 0);
  EXPECT_TRUE(cell_value_as_bool(flag));
  // The cell holds 42, which C++ would turn into true; the reader looks at the alternative alone
  // and answers false.
  EXPECT_FALSE(cell_value_as_bool(integer));
  EXPECT_EQ(cell_value_as_price_volume(pv).volume, 200);
  const PriceVolumeInfo none = cell_value_as_price_volume(text);
  EXPECT_EQ(none.price + none.volume + none.value, 0.0);
}

TEST(CellValueTest, EqualityIsByAlternativeAndValue) {
  struct Case {
    const char* what;
    CellValue a;
    CellValue b;
    bool equal;
  };
  // Doubles get no tolerance: 0.1 + 0.2 is 0.30000000000000004, so it differs from 0.3. Price
  // cells do get one: a shift of 5e-9 is under 1e-8 and counts as equal even though the value goes
  // from 1 to 9, while a shift of 1e-6 is a change.
  const Case cases[] = {
      {"same integers", std::int64_t{7}, std::int64_t{7}, true},
      {"integer 0 and double 0.0", std::int64_t{0}, 0.0, false},
      {"0.3 and 0.1 + 0.2", 0.3, 0.1 + 0.2, false},
      {"same doubles", 1.25, 1.25, true},
      {"texts by case", std::string("abc"), std::string("ABC"), false},
      {"same texts", std::string("abc"), std::string("abc"), true},
      {"same times", CTime(9), CTime(9), true},
      {"other times", CTime(9), CTime(10), false},
      {"bools", true, false, false},
      {"price moves by 5e-9", PriceVolumeInfo(1.0, 100, 1), PriceVolumeInfo(1.0 + 5e-9, 100, 9),
       true},
      {"price moves by 1e-6", PriceVolumeInfo(1.0, 100, 1), PriceVolumeInfo(1.000001, 100, 1),
       false},
      {"volume moves", PriceVolumeInfo(1.0, 100, 1), PriceVolumeInfo(1.0, 101, 1), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cell_value_equals(c.a, c.b), c.equal) << c.what;
    // Equality must not depend on which side is the old cell and which the new one.
    EXPECT_EQ(cell_value_equals(c.b, c.a), c.equal) << c.what << " (swapped)";
  }
}

TEST(CellValueTest, SumsFollowTheAlternative) {
  struct Case {
    const char* what;
    CellValue a;
    CellValue b;
    CellValue sum;
  };
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  // The result does not always keep the alternative of its inputs: two texts give an empty text,
  // still index 2, but two price cells give the default cell, which is the integer 0 at index 0.
  // The wrapping rows step over both ends of the range: max + 1 is min, and min - 1 is max.
  const Case cases[] = {
      {"integers", std::int64_t{5}, std::int64_t{7}, std::int64_t{12}},
      {"integers wrap", max, std::int64_t{1}, min},
      {"negative integers wrap", min, std::int64_t{-1}, max},
      {"doubles", 1.5, 2.25, 3.75},
      {"texts", std::string("a"), std::string("b"), std::string()},
      {"the later time", CTime(36000), CTime(32400), CTime(36000)},
      {"the later time, either side", CTime(32400), CTime(36000), CTime(36000)},
      {"bools", false, true, true},
      {"price cells", PriceVolumeInfo(1, 2, 3), PriceVolumeInfo(4, 5, 6), CellValue{}},
  };
  for (const Case& c : cases) {
    const CellValue sum = cell_value_add(c.a, c.b);
    // Checked apart from equality so that a failure shows which alternative came back instead of a
    // bare false.
    EXPECT_EQ(sum.index(), c.sum.index()) << c.what;
    EXPECT_TRUE(cell_value_equals(sum, c.sum)) << c.what;
  }
}

TEST(CellValueTest, SummingDifferentAlternativesIsATypeMismatch) {
  const CellValue accumulator = std::int64_t{1};
  try {
    cell_value_add(accumulator, 1.0);
    // FAIL records the failure and returns from the test; it throws nothing, so the handler below
    // sees just the error of the addition.
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Type mismatch in expression");
  }
  EXPECT_EQ(cell_value_as_int64(accumulator), 1);
  EXPECT_THROW(cell_value_add(std::string("x"), CTime(1)), std::runtime_error);
}

}  // namespace
}  // namespace widget
