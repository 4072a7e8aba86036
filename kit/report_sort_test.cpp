#include "kit/report_sort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kit {
namespace {

using Value = ReportSortValue;
using Missing = ReportRowSorter::MissingCell;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One sort column as cells: a value per row, and the caption every cell shows.
struct Cells {
  std::vector<Value> values;
  std::vector<std::string> captions;
};

std::vector<std::uint32_t> SortRows(ReportRowSorter& sorter, const std::vector<Cells>& columns,
                                    const std::vector<bool>& ascending, Missing missing) {
  sorter.Begin(columns.front().values.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const Cells& cells = columns[c];
    sorter.AddColumn(
        ascending[c], missing,
        [&](std::size_t row, std::string& caption) {
          const Value v = cells.values[row];
          if (v.kind == Value::Kind::Caption) caption = cells.captions[row];
          return v;
        },
        [&](std::size_t row) { return cells.captions[row]; });
  }
  return sorter.Sort();
}

// A numeric-text cell; a number when `number` is given.
Value NumText(const char* text, double number = kNaN) {
  return Value::OfNumericText(text, !std::isnan(number), number);
}

TEST(ReportRowSorterTest, OrdersEachKindStablyInBothDirections) {
  struct Case {
    const char* name;
    Cells cells;
    std::vector<std::uint32_t> up, down;
  };
  const std::vector<Case> cases = {
      {"numbers, ties keep row order",
       {{Value::OfNumber(2), Value::OfNumber(1), Value::OfNumber(2), Value::OfNumber(-3)}, {}},
       {3, 1, 0, 2},
       {0, 2, 1, 3}},
      {"integers",
       {{Value::OfInteger(5), Value::OfInteger(-1), Value::OfInteger(5)}, {}},
       {1, 0, 2},
       {0, 2, 1}},
      {"texts by bytes",
       {{Value::OfText("b"), Value::OfText("B"), Value::OfText(""), Value::OfText("a")}, {}},
       {2, 1, 3, 0},
       {0, 3, 1, 2}},
      {"numeric texts by value, others ignoring case",
       {{NumText("10", 10), NumText("9", 9), NumText("abc"), NumText("ABD"), NumText("")}, {}},
       {4, 1, 0, 2, 3},
       {3, 2, 0, 1, 4}},
      {"captions",
       {{Value::OfCaption(), Value::OfCaption(), Value::OfCaption()}, {"-", "12.50", "1,000"}},
       {0, 2, 1},
       {1, 2, 0}},
  };
  ReportRowSorter sorter;  // reused: each sort starts afresh
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SortRows(sorter, {c.cells}, {true}, Missing::Equal), c.up);
    EXPECT_EQ(SortRows(sorter, {c.cells}, {false}, Missing::Equal), c.down);
  }
}

TEST(ReportRowSorterTest, NaNSortsAsTheNumberCellsAlwaysDid) {
  // NaN is "less" than whatever it meets, either way round, so where it
  // lands follows from the merge; the flat keys and the cell-by-cell path
  // (a second column forces it) must land it in the same place.
  const Cells numbers{{Value::OfNumber(3), Value::OfNumber(kNaN), Value::OfNumber(1),
                       Value::OfNumber(kNaN), Value::OfNumber(2)},
                      {}};
  const Cells same{{Value::OfInteger(0), Value::OfInteger(0), Value::OfInteger(0),
                    Value::OfInteger(0), Value::OfInteger(0)},
                   {}};
  ReportRowSorter sorter;
  for (const bool up : {true, false}) {
    EXPECT_EQ(SortRows(sorter, {numbers}, {up}, Missing::Equal),
              SortRows(sorter, {numbers, same}, {up, true}, Missing::Equal));
  }
}

TEST(ReportRowSorterTest, OneColumnOfNumbersOrIntegersSortsAsCellByCell) {
  // A sort by one column of numbers or integers goes by keys made of the
  // values' bits; a second column of equal cells forces the cell-by-cell
  // comparison. Both must give the same order, ties kept, for few rows and
  // many, over the values whose bits order differently from their numbers.
  std::mt19937 random(17);
  const std::vector<double> odd_numbers = {0.0,
                                           -0.0,
                                           -1.5,
                                           1.5,
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::denorm_min(),
                                           -std::numeric_limits<double>::denorm_min(),
                                           std::numeric_limits<double>::max(),
                                           std::numeric_limits<double>::lowest(),
                                           1e-300,
                                           -1e300};
  const std::vector<std::int64_t> odd_integers = {0,
                                                  -1,
                                                  1,
                                                  std::numeric_limits<std::int64_t>::min(),
                                                  std::numeric_limits<std::int64_t>::max(),
                                                  std::int64_t{1} << 40,
                                                  -(std::int64_t{1} << 40)};
  using Make =
      Value (*)(std::mt19937&, const std::vector<double>&, const std::vector<std::int64_t>&);
  const struct {
    const char* name;
    Make make;
  } kinds[] = {
      {"prices of two decimals",
       [](std::mt19937& r, const std::vector<double>& odd, const std::vector<std::int64_t>&) {
         if (r() % 8 == 0) return Value::OfNumber(odd[r() % odd.size()]);
         return Value::OfNumber(static_cast<double>(r() % 50000) / 100);
       }},
      {"integers",
       [](std::mt19937& r, const std::vector<double>&, const std::vector<std::int64_t>& odd) {
         if (r() % 8 == 0) return Value::OfInteger(odd[r() % odd.size()]);
         return Value::OfInteger(static_cast<std::int64_t>(r() % 1000) - 500);
       }},
      {"times",
       [](std::mt19937& r, const std::vector<double>&, const std::vector<std::int64_t>&) {
         return Value::OfTime(1'700'000'000 + static_cast<std::int64_t>(r() % 5000));
       }},
  };
  ReportRowSorter sorter;
  for (const auto& kind : kinds) {
    for (const std::size_t rows : {2u, 7u, 255u, 256u, 3000u}) {
      SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(rows) + " rows");
      Cells cells, same;
      for (std::size_t row = 0; row < rows; ++row) {
        cells.values.push_back(kind.make(random, odd_numbers, odd_integers));
        same.values.push_back(Value::OfInteger(0));
      }
      for (const bool up : {true, false}) {
        EXPECT_EQ(SortRows(sorter, {cells}, {up}, Missing::Equal),
                  SortRows(sorter, {cells, same}, {up, true}, Missing::Equal));
      }
    }
  }
}

TEST(ReportRowSorterTest, MissingCellsEitherTieOrComeFirst) {
  const Cells first{{Value::OfNumber(2), Value::Missing(), Value::OfNumber(1), Value::Missing()},
                    {}};
  ReportRowSorter sorter;
  EXPECT_EQ(SortRows(sorter, {first}, {true}, Missing::First),
            (std::vector<std::uint32_t>{1, 3, 2, 0}));
  EXPECT_EQ(SortRows(sorter, {first}, {false}, Missing::First),
            (std::vector<std::uint32_t>{0, 2, 1, 3}));
  // Equal: the next column decides between a missing cell and any other;
  // First: missing cells go first, the next column orders them.
  const Cells some{{Value::Missing(), Value::OfNumber(1), Value::Missing(), Value::OfNumber(1)},
                   {}};
  const Cells then{
      {Value::OfInteger(2), Value::OfInteger(2), Value::OfInteger(1), Value::OfInteger(1)}, {}};
  EXPECT_EQ(SortRows(sorter, {some, then}, {true, true}, Missing::Equal),
            (std::vector<std::uint32_t>{2, 3, 0, 1}));
  EXPECT_EQ(SortRows(sorter, {some, then}, {true, true}, Missing::First),
            (std::vector<std::uint32_t>{2, 0, 3, 1}));
}

TEST(ReportRowSorterTest, CaptionCellsAmongOtherKindsCompareCaptions) {
  // A caption cell reads the other cell's caption; a number cell meeting a
  // caption cell ties.
  const Cells mixed{{Value::OfNumber(5), Value::OfCaption(), Value::OfNumber(1)},
                    {"5.00", "3", "1.00"}};
  ReportRowSorter sorter;
  // Row 1 ("3") goes before row 0 ("5.00") by caption; row 2 (1) before row
  // 0 by number, but ties with row 1.
  EXPECT_EQ(SortRows(sorter, {mixed}, {true}, Missing::Equal),
            (std::vector<std::uint32_t>{1, 2, 0}));
}

TEST(ReportSortValueTest, KindsThatDoNotMeetAreEqual) {
  EXPECT_EQ(CompareReportSortValues(Value::OfNumber(1), Value::OfInteger(2)), 0);
  EXPECT_EQ(CompareReportSortValues(Value::OfInteger(1), Value::OfTime(2)), 0);
  EXPECT_EQ(CompareReportSortValues(NumText("a"), Value::OfText("b")), 0);
  EXPECT_EQ(CompareReportSortValues(Value::OfText("a"), NumText("b")), -1);
  EXPECT_EQ(CompareReportSortValues(Value::Missing(), Value::OfNumber(1)), 0);
}

}  // namespace
}  // namespace kit
